#pragma once

#include "core/rights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace gudang {

// The lots of goods that expire (tables tlot, tlotmutasi, tkedaluwarsa; the rule of the stock's
// lots is in core/lots.h): what is in stock lot by lot, what expires soon, the days before its
// expiry a goods is warned of, and the write-off of expired or damaged goods from a lot.
class LotService
{
public:
    LotService(const QString &workingAddress, QString user, Role role);
    ~LotService();

    struct Lot
    {
        qint64 number = 0;
        QString code, lot;
        QDate expiry; // none: the lot without a date
        double quantity = 0;
    };
    // The lots of a code that hold stock, in the order goods out take them.
    std::vector<Lot> inStock(const QString &code) const;

    // A lot in stock that expires soon, or has expired.
    struct Expiring
    {
        Lot lot;
        QString name, unit;
        int daysLeft = 0; // below zero: expired that many days ago
    };
    // The lots in stock that expire within `days` of `today` (none: within each goods' own
    // warning days), the expired ones included; by expiry date, then code and lot.
    std::vector<Expiring> expiring(const QDate &today, std::optional<int> days) const;

    // Days before its expiry a goods is listed as expiring soon.
    static constexpr int kDefaultDays = 30;
    int warningDays(const QString &code) const;
    // Sets them for a registered code (0 to 3650); owner and warehouse keeper.
    void setWarningDays(const QString &code, int days);

    // Lots in stock that have expired by `today`, and those that expire within a week of it.
    struct Notice
    {
        int expired = 0, withinWeek = 0;
    };
    Notice notice(const QDate &today) const;

    // Takes `quantity` of lot `number` out of the stock ("buang"), with its value, the person
    // and `reason`, dated `day`. Refused when the lot holds less, or without a reason.
    void writeOff(qint64 number, double quantity, const QString &reason, const QDate &day);

    // The codes whose lots do not add up to their stock, each said in words; empty when all do.
    QStringList mismatches() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace gudang
