#include "lots.h"
#include "core/apperror.h"
#include "core/columnvalue.h"
#include "core/schema.h"
#include "journal.h"
#include "store/reportquery.h"
#include "store/store.h"
#include "store/tableaccess.h"

#include <QDateTime>
#include <cmath>

namespace gudang {

namespace {

namespace s = col::tstok;
namespace l = col::tlot;
namespace k = col::tkedaluwarsa;

std::optional<double> numberIn(const std::optional<QByteArray> &cell)
{
    bool ok = false;
    const double v = cell ? cell->toDouble(&ok) : 0;
    return ok ? std::optional<double>(v) : std::nullopt;
}

QDate dayIn(const std::optional<QByteArray> &cell)
{
    return cell ? QDate::fromString(QString::fromUtf8(cell->left(10)), Qt::ISODate) : QDate();
}

} // namespace

struct LotService::Data
{
    std::shared_ptr<Store> store;
    std::unique_ptr<TableAccess> goods, stock, lots, days;
    QString address;
    QString user;
    Role role;

    std::unique_ptr<ReportQuery> query(const QString &sql, const QueryParameters &p = {}) const
    {
        return openReportQuery(address, sql, p, 30, {});
    }
};

LotService::LotService(const QString &workingAddress, QString user, Role role)
    : d(std::make_unique<Data>())
{
    d->address = workingAddress;
    d->store = openStore(workingAddress);
    d->goods = d->store->table(tableDef(QStringLiteral("tbarang")));
    d->stock = d->store->table(tableDef(QStringLiteral("tstok")));
    d->lots = d->store->table(tableDef(QStringLiteral("tlot")));
    d->days = d->store->table(tableDef(QStringLiteral("tkedaluwarsa")));
    d->user = std::move(user);
    d->role = role;
}

LotService::~LotService() = default;

std::vector<LotService::Lot> LotService::inStock(const QString &code) const
{
    requireRight(d->user, d->role, Right::StockReports);
    auto q = d->query(QStringLiteral("SELECT No_Lot, Lot, Kedaluwarsa, Jumlah FROM tlot WHERE "
                                     "Kode_Barang = :kode AND Jumlah > 0 ORDER BY CASE WHEN "
                                     "Kedaluwarsa IS NULL THEN 1 ELSE 0 END, Kedaluwarsa, No_Lot"),
                      { { QStringLiteral("kode"), code } });
    std::vector<Lot> out;
    while (q->next()) {
        Lot lot;
        lot.number = qint64(q->number(0));
        lot.code = code;
        lot.lot = q->cell(1).text;
        lot.expiry
            = q->cell(2).null ? QDate() : QDate::fromString(q->cell(2).text.left(10), Qt::ISODate);
        lot.quantity = q->number(3);
        out.push_back(lot);
    }
    return out;
}

std::vector<LotService::Expiring> LotService::expiring(const QDate &today,
                                                       std::optional<int> days) const
{
    requireRight(d->user, d->role, Right::StockReports);
    auto q = d->query(
        QStringLiteral("SELECT l.No_Lot, l.Kode_Barang, l.Lot, l.Kedaluwarsa, l.Jumlah, "
                       "b.Nama_Barang, b.Satuan, l.Hari_Ke - (:hariini + 0) FROM tlot l LEFT JOIN "
                       "tbarang b ON b.Kode_Barang = l.Kode_Barang LEFT JOIN tkedaluwarsa k ON "
                       "k.Kode_Barang = l.Kode_Barang WHERE l.Jumlah > 0 AND l.Hari_Ke IS NOT "
                       "NULL AND l.Hari_Ke - CASE WHEN (:hari + 0) >= 0 THEN (:hari + 0) ELSE "
                       "coalesce(k.Hari, %1) END <= (:hariini + 0) ORDER BY l.Hari_Ke, "
                       "l.Kode_Barang, l.No_Lot")
            .arg(kDefaultDays),
        { { QStringLiteral("hariini"), QString::number(today.toJulianDay()) },
          { QStringLiteral("hari"), QString::number(days ? *days : -1) } });
    std::vector<Expiring> out;
    while (q->next()) {
        Expiring e;
        e.lot.number = qint64(q->number(0));
        e.lot.code = q->cell(1).text;
        e.lot.lot = q->cell(2).text;
        e.lot.expiry = QDate::fromString(q->cell(3).text.left(10), Qt::ISODate);
        e.lot.quantity = q->number(4);
        e.name = q->cell(5).text;
        e.unit = q->cell(6).text;
        e.daysLeft = int(q->number(7));
        out.push_back(e);
    }
    return out;
}

int LotService::warningDays(const QString &code) const
{
    const std::optional<StoredRow> row = d->days->findStored(k::Kode_Barang, code, nullptr);
    const std::optional<double> days = row ? numberIn(row->cells[k::Hari]) : std::nullopt;
    return days ? int(*days) : kDefaultDays;
}

void LotService::setWarningDays(const QString &code, int days)
{
    requireRight(d->user, d->role, Right::Stock);
    if (days < 0 || days > 3650)
        throw AppError(QStringLiteral("Peringatan %1 hari di luar jangkauan (0 sampai 3650 "
                                      "hari); tidak disimpan.")
                           .arg(days),
                       AppError::Kind::Refused);
    auto tx = d->store->begin();
    if (!d->goods->findStored(col::tbarang::Kode_Barang, code, &*tx))
        throw AppError(QStringLiteral("Kode barang %1 tidak terdaftar; peringatan kedaluwarsa "
                                      "tidak disimpan.")
                           .arg(code),
                       AppError::Kind::Refused);
    const std::optional<StoredRow> stored = d->days->findStored(k::Kode_Barang, code, &*tx);
    std::vector<Value> row(d->days->definition().columns.size());
    row[k::Kode_Barang] = toColumnValue(d->days->definition().columns[k::Kode_Barang], Value(code));
    row[k::Hari] = Value(double(days));
    row[k::Diubah] = Value(QDateTime::currentDateTime());
    row[k::Oleh] = Value(d->user.left(10));
    if (stored)
        d->days->updateLater(*tx, stored->rowId, cellsOf(*stored), { k::Hari, k::Diubah, k::Oleh },
                             row,
                             QStringLiteral("Peringatan kedaluwarsa kode %1 baru saja diubah di "
                                            "komputer lain; tidak disimpan.")
                                 .arg(code));
    else
        d->days->append(*tx, { k::Kode_Barang, k::Hari, k::Diubah, k::Oleh }, row);
    tx->commit();
}

LotService::Notice LotService::notice(const QDate &today) const
{
    auto q = d->query(
        QStringLiteral("SELECT sum(CASE WHEN Hari_Ke < (:hari + 0) THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN Hari_Ke >= (:hari + 0) AND Hari_Ke <= (:hari + 7) THEN 1 "
                       "ELSE 0 END) FROM tlot WHERE Jumlah > 0 AND Hari_Ke IS NOT NULL"),
        { { QStringLiteral("hari"), QString::number(today.toJulianDay()) } });
    Notice n;
    if (q->next()) {
        n.expired = q->cell(0).null ? 0 : int(q->number(0));
        n.withinWeek = q->cell(1).null ? 0 : int(q->number(1));
    }
    return n;
}

void LotService::writeOff(qint64 number, double quantity, const QString &reason, const QDate &day)
{
    requireRight(d->user, d->role, Right::Stock);
    const QString why = reason.simplified();
    if (why.isEmpty())
        throw AppError(QStringLiteral("Tulis alasan barang dibuang; tidak ada yang disimpan."),
                       AppError::Kind::Refused);
    if (!std::isfinite(quantity) || quantity <= 0)
        throw AppError(QStringLiteral("Jumlah yang dibuang harus lebih dari 0; tidak ada yang "
                                      "disimpan."),
                       AppError::Kind::Refused);
    if (!day.isValid() || day < QDate(1601, 1, 1) || day > QDate(9999, 12, 31))
        throw AppError(QStringLiteral("Tanggal buang di luar jangkauan (1601 sampai 9999); "
                                      "tidak ada yang disimpan."),
                       AppError::Kind::Refused);
    JoinedTransaction tx(*d->store);
    // The lots are written by the movements' own rule only: read here, not held.
    const std::optional<StoredRow> lot
        = d->lots->findStored(l::No_Lot, QString::number(number), nullptr);
    if (!lot)
        throw AppError(QStringLiteral("Lot no. %1 tidak ada; tidak ada yang disimpan.").arg(number),
                       AppError::Kind::Refused);
    const QString code = cellText(lot->cells[l::Kode_Barang]);
    // The stock row first, held: the lots of a code change only behind it.
    const std::optional<StoredRow> stock = d->stock->findStored(s::Kode_Barang, code, &*tx);
    const std::optional<StoredRow> held
        = d->lots->findStored(l::No_Lot, QString::number(number), nullptr);
    const double there = held ? numberIn(held->cells[l::Jumlah]).value_or(0) : 0;
    if (!stock || quantity > there)
        throw AppError(QStringLiteral("Lot kode %1 tinggal %2; %3 tidak dapat dibuang. Tidak ada "
                                      "yang disimpan.")
                           .arg(code, formatNumber(there), formatNumber(quantity)),
                       AppError::Kind::Refused);
    const TableDef &def = d->stock->definition();
    std::vector<Value> row(def.columns.size());
    row[s::Kode_Barang] = toColumnValue(def.columns[s::Kode_Barang], Value(code));
    const double after = numberIn(stock->cells[s::Jumlah_Stok]).value_or(0) - quantity;
    row[s::Jumlah_Stok] = Value(after);
    d->stock->updateLater(*tx, stock->rowId, cellsOf(*stock), { s::Jumlah_Stok }, row,
                          QStringLiteral("Data stok kode %1 sudah diubah di komputer lain; "
                                         "tidak ada yang disimpan.")
                              .arg(code));
    const QDate expiry = dayIn(lot->cells[l::Kedaluwarsa]);
    const QString lotName = cellText(lot->cells[l::Lot]);
    QString remark = why;
    if (!lotName.isEmpty() || expiry.isValid())
        remark = QStringLiteral("lot %1%2: %3")
                     .arg(lotName.isEmpty() ? QStringLiteral("-") : lotName,
                          expiry.isValid() ? QStringLiteral(" ED ")
                                  + expiry.toString(QStringLiteral("dd/MM/yyyy"))
                                           : QString(),
                          why);
    Journal journal(*d->store, d->user);
    Movement m { movement::kWriteOff, Value(code), -quantity, Value(after), Value(), remark, day };
    m.lot.number = number;
    journal.append(*tx, m);
    tx.commit();
}

QStringList LotService::mismatches() const
{
    auto q = d->query(QStringLiteral(
        "SELECT l.Kode_Barang, l.Jumlah, coalesce(s.Jumlah_Stok, 0) FROM (SELECT Kode_Barang, "
        "sum(Jumlah) AS Jumlah FROM tlot GROUP BY Kode_Barang) l LEFT JOIN tstok s ON "
        "s.Kode_Barang = l.Kode_Barang WHERE l.Jumlah <> coalesce(s.Jumlah_Stok, 0) ORDER BY "
        "l.Kode_Barang"));
    QStringList out;
    while (q->next())
        out << QStringLiteral("kode %1: lot %2, stok %3")
                   .arg(q->cell(0).text, formatNumber(q->number(1)), formatNumber(q->number(2)));
    return out;
}

} // namespace gudang
