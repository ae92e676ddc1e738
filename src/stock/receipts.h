#pragma once

#include "core/rights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace gudang {

// One line of a receipt: goods received at a unit purchase price.
struct ReceiptLine
{
    QString code;
    double quantity = 0;
    double price = 0;
    // Goods that expire: the lot's expiry date and number (none: a receipt as any other).
    QDate expiry = {};
    QString lot = {};
    int64_t lotNumber = 0; // a reversing line: the lot its receipt went to
};

// Goods received from a supplier on one invoice.
struct Receipt
{
    QDate date;
    QString supplier;
    QString invoice;
    std::vector<ReceiptLine> lines;
};

// Receipts (tables tterima, tterimabrg): a receipt is posted in one transaction, each line
// raising the stock, with its journal row "terima" valued at its price. A posted receipt is
// never changed; it is taken back by a reversing receipt of the same lines. Each joins a
// transaction the caller has begun on the store (several receipts of one file go together).
class ReceiptService
{
public:
    ReceiptService(const QString &workingAddress, QString user, Role role);
    ~ReceiptService();

    // The suppliers named in the goods master and in earlier receipts, sorted.
    QStringList suppliers() const;
    // A registered code's name and unit, and its last purchase price (none before its first
    // receipt); none for a code not registered.
    struct Goods
    {
        QString name, unit;
        std::optional<double> lastPrice;
    };
    std::optional<Goods> goods(const QString &code) const;

    // Posts the receipt; returns its number. Nothing is written when any line is refused.
    qint64 post(const Receipt &receipt);
    // Posts the receipt that takes receipt `number` back (its lines out at their prices);
    // returns its number. A receipt is taken back once, and only while its goods are there.
    qint64 reverse(qint64 number);

private:
    qint64 write(const Receipt &receipt, std::optional<qint64> reverses);
    double lotQuantity(int64_t number) const;
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace gudang

namespace gudang {

// Selling prices (table thargajual), one per goods, kept apart from the goods master: set,
// changed or taken away by the owner or the warehouse keeper, with who did it and when.
class SellingPrices
{
public:
    SellingPrices(const QString &workingAddress, QString user, Role role);
    ~SellingPrices();

    // The code's selling price; none when it has none.
    std::optional<double> of(const QString &code) const;
    // Sets the price of a registered code (0 or more, whole rupiah or not), or takes it away
    // (none). AppError when the code is not registered or the price is no price.
    void set(const QString &code, std::optional<double> price);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace gudang
