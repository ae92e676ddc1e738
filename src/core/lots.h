#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

namespace gudang {

// Where a movement goes among the lots of its code (table tlot). Goods received with an expiry
// date or a lot number are held in lots from then on, and their lots always add up to the
// stock:
//  - a movement that names a lot by its number takes from it or adds to it;
//  - a receipt with an expiry date or a lot number adds to the lot of that number and date
//    (made on its first receipt; the stock there was before it becomes a lot without a date);
//  - anything else that lowers the stock takes from the lots in stock, the earliest expiry
//    first (a lot without a date last), then the oldest receipt first; what they do not hold
//    is taken from the lot without a date, which may then fall below zero;
//  - anything else that raises it goes to the lot without a date.
// Goods never received with a date or a number have no lots, and nothing here touches them.
// Both stores apply the rule in the transaction that writes the movement's journal row, and
// each journal row's lots are kept (table tlotmutasi).
struct LotTarget
{
    int64_t number = 0; // a lot of the code, by its number
    QString lot; // a receipt's lot number
    QDate expiry; // a receipt's expiry date

    bool named() const { return number > 0 || !lot.isEmpty() || expiry.isValid(); }
};

} // namespace gudang
