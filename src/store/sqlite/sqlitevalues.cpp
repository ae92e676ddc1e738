// What the stock is worth on a file: the value of each journal row, written in the transaction
// that wrote the row (see core/valuation.h for the rule).
#include "core/valuation.h"
#include "sqlitestore.h"

#include <QDate>
#include <algorithm>
#include <sqlite3.h>

namespace gudang {

namespace {

bool isPricedKind(const unsigned char *kind)
{
    const QByteArray k(reinterpret_cast<const char *>(kind));
    return k == "terima" || k == "stok awal impor";
}

void bindOptional(sqlite3_stmt *st, int index, std::optional<double> v)
{
    if (v)
        sqlite3_bind_double(st, index, *v);
    else
        sqlite3_bind_null(st, index);
}

} // namespace

SqliteStore::ValueStatements::ValueStatements(SqliteStore &db)
    : journal(db,
              "SELECT No_Mutasi, Kode_Barang, Tanggal, coalesce(Perubahan, 0), "
              "coalesce(Stok_Akhir - Perubahan, 0), Jenis FROM tmutasi WHERE No_Mutasi = "
              "last_insert_rowid()")
    , position(db, "SELECT Nilai, Rata FROM tnilai WHERE Kode_Barang = ?1")
    , row(db,
          "INSERT INTO tnilaimutasi (No_Mutasi, Kode_Barang, Tanggal, Jumlah, Harga, Nilai, "
          "Nilai_Akhir, Rata_Awal, Rata_Akhir) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
    , now(db,
          "INSERT INTO tnilai (Kode_Barang, Nilai, Rata) VALUES (?1, ?2, ?3) ON "
          "CONFLICT(Kode_Barang) DO UPDATE SET Nilai = excluded.Nilai, Rata = excluded.Rata")
    , storeDay(db, "SELECT 1 FROM tsaldohari WHERE Tanggal = ?1 LIMIT 1")
    , copyDay(db,
              "INSERT INTO tsaldohari (Tanggal, Kode_Barang, Jumlah, Nilai) SELECT ?1, "
              "Kode_Barang, Jumlah, Nilai FROM tsaldohari WHERE Tanggal = (SELECT max(Tanggal) "
              "FROM tsaldohari WHERE Tanggal < ?1) ORDER BY Kode_Barang")
    , addDay(db,
             "INSERT INTO tsaldohari (Tanggal, Kode_Barang, Jumlah, Nilai) VALUES (?1, ?2, ?3, "
             "?4) ON CONFLICT(Tanggal, Kode_Barang) DO UPDATE SET Jumlah = Jumlah + "
             "excluded.Jumlah, Nilai = Nilai + excluded.Nilai")
    , nextDay(db, "SELECT min(Tanggal) FROM tsaldohari WHERE Tanggal > ?1")
    , hasLots(db, "SELECT 1 FROM tlot WHERE Kode_Barang = ?1 LIMIT 1")
    , lotOfCode(db, "SELECT Jumlah FROM tlot WHERE No_Lot = ?1 AND Kode_Barang = ?2")
    , namedLot(db,
               "SELECT No_Lot FROM tlot WHERE Kode_Barang = ?1 AND Lot = ?2 AND Kedaluwarsa IS ?3 "
               "ORDER BY No_Lot LIMIT 1")
    , undatedLot(db,
                 "SELECT No_Lot FROM tlot WHERE Kode_Barang = ?1 AND Kedaluwarsa IS NULL AND "
                 "Lot = '' ORDER BY No_Lot LIMIT 1")
    , makeLot(db,
              "INSERT INTO tlot (Kode_Barang, Lot, Kedaluwarsa, Jumlah, Diterima, No_Mutasi, "
              "Hari_Ke) VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6)")
    , addToLot(db, "UPDATE tlot SET Jumlah = Jumlah + ?2 WHERE No_Lot = ?1")
    , lotRow(db, "INSERT INTO tlotmutasi (No_Mutasi, No_Lot, Jumlah) VALUES (?1, ?2, ?3)")
    , inStock(db,
              "SELECT No_Lot, Jumlah FROM tlot WHERE Kode_Barang = ?1 AND Jumlah > 0 ORDER BY "
              "Kedaluwarsa IS NULL, Kedaluwarsa, No_Lot")
{ }

namespace {

// A statement reset however its use ends.
struct Used
{
    Statement &s;
    ~Used() { s.reset(); }
};

void bindText(sqlite3_stmt *st, int index, const QByteArray &text)
{
    sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

QByteArray dayText(const QDate &day)
{
    return day.isValid() ? day.toString(Qt::ISODate).toUtf8() + " 00:00:00" : QByteArray();
}

} // namespace

void SqliteStore::moveLots(int64_t number, const QByteArray &code, const QByteArray &day,
                           double change, double before, bool receipt, const LotTarget &lot)
{
    ValueStatements &v = *m_values;
    const bool named = lot.number > 0 || (receipt && lot.named());
    if (change == 0)
        return;
    bool hadLots = false;
    {
        Used used { v.hasLots };
        bindText(v.hasLots.get(), 1, code);
        hadLots = v.hasLots.step();
    }
    if (!hadLots && !named)
        return; // goods without lots
    // `amount` into the lot, and the journal row's share of it kept (unless `kept` is false:
    // the stock a code had before its first lot).
    const auto add = [&](int64_t lotNumber, double amount, bool kept = true) {
        {
            Used used { v.addToLot };
            sqlite3_bind_int64(v.addToLot.get(), 1, lotNumber);
            sqlite3_bind_double(v.addToLot.get(), 2, amount);
            v.addToLot.step();
        }
        if (!kept)
            return;
        Used used { v.lotRow };
        sqlite3_bind_int64(v.lotRow.get(), 1, number);
        sqlite3_bind_int64(v.lotRow.get(), 2, lotNumber);
        sqlite3_bind_double(v.lotRow.get(), 3, amount);
        v.lotRow.step();
    };
    // The lot of a number and date, made when the code has none such yet.
    const auto lotOf = [&](const QByteArray &name, const QDate &expiryDay) -> int64_t {
        const QByteArray expiry = dayText(expiryDay);
        {
            Used used { v.namedLot };
            bindText(v.namedLot.get(), 1, code);
            bindText(v.namedLot.get(), 2, name);
            if (expiry.isEmpty())
                sqlite3_bind_null(v.namedLot.get(), 3);
            else
                bindText(v.namedLot.get(), 3, expiry);
            if (v.namedLot.step())
                return sqlite3_column_int64(v.namedLot.get(), 0);
        }
        Used used { v.makeLot };
        bindText(v.makeLot.get(), 1, code);
        bindText(v.makeLot.get(), 2, name);
        if (expiry.isEmpty())
            sqlite3_bind_null(v.makeLot.get(), 3);
        else
            bindText(v.makeLot.get(), 3, expiry);
        bindText(v.makeLot.get(), 4, day);
        sqlite3_bind_int64(v.makeLot.get(), 5, number);
        if (expiryDay.isValid())
            sqlite3_bind_int64(v.makeLot.get(), 6, expiryDay.toJulianDay());
        else
            sqlite3_bind_null(v.makeLot.get(), 6);
        v.makeLot.step();
        return sqlite3_last_insert_rowid(handle());
    };
    const auto undated = [&]() -> int64_t {
        {
            Used used { v.undatedLot };
            bindText(v.undatedLot.get(), 1, code);
            if (v.undatedLot.step())
                return sqlite3_column_int64(v.undatedLot.get(), 0);
        }
        return lotOf(QByteArray(), QDate());
    };
    if (lot.number > 0) {
        Used used { v.lotOfCode };
        sqlite3_bind_int64(v.lotOfCode.get(), 1, lot.number);
        bindText(v.lotOfCode.get(), 2, code);
        if (!v.lotOfCode.step())
            throw AppError(QStringLiteral("Lot no. %1 bukan lot kode %2; tidak ada yang disimpan.")
                               .arg(lot.number)
                               .arg(QString::fromUtf8(code)),
                           AppError::Kind::Refused);
    }
    if (named) {
        // The first lot of a code: the stock it had becomes a lot without a date.
        int64_t target = lot.number;
        if (!target) {
            if (!hadLots && before != 0)
                add(undated(), before, false);
            target = lotOf(lot.lot.toUtf8(), lot.expiry);
        }
        add(target, change);
        return;
    }
    if (change > 0) {
        add(undated(), change);
        return;
    }
    // Earliest expiry first, then the oldest receipt.
    double left = -change;
    std::vector<std::pair<int64_t, double>> taken;
    {
        Used used { v.inStock };
        bindText(v.inStock.get(), 1, code);
        while (left > 0 && v.inStock.step()) {
            const double there = sqlite3_column_double(v.inStock.get(), 1);
            const double take = std::min(there, left);
            taken.emplace_back(sqlite3_column_int64(v.inStock.get(), 0), take);
            left -= take;
        }
    }
    for (const auto &[lotNumber, take] : taken)
        add(lotNumber, -take);
    if (left > 0)
        add(undated(), -left);
}

void SqliteStore::moveStoreDays(const QByteArray &code, const QByteArray &day, double change,
                                double value)
{
    ValueStatements &v = *m_values;
    bool known = false;
    {
        Used used { v.storeDay };
        bindText(v.storeDay.get(), 1, day);
        known = v.storeDay.step();
    }
    if (!known) {
        Used used { v.copyDay };
        bindText(v.copyDay.get(), 1, day);
        v.copyDay.step();
    }
    // Day after day by the index, from `day` on: a back-dated change reaches every later day.
    QByteArray at = day;
    while (!at.isEmpty()) {
        {
            Used used { v.addDay };
            bindText(v.addDay.get(), 1, at);
            bindText(v.addDay.get(), 2, code);
            sqlite3_bind_double(v.addDay.get(), 3, change);
            sqlite3_bind_double(v.addDay.get(), 4, value);
            v.addDay.step();
        }
        Used used { v.nextDay };
        bindText(v.nextDay.get(), 1, at);
        at.clear();
        if (v.nextDay.step() && sqlite3_column_type(v.nextDay.get(), 0) != SQLITE_NULL)
            at = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(v.nextDay.get(), 0)),
                            sqlite3_column_bytes(v.nextDay.get(), 0));
    }
}

void SqliteStore::valueLastMovement(Transaction &, std::optional<double> price,
                                    const LotTarget &lot)
{
    if (!m_values || m_valuesGeneration != m_generation) {
        m_values.reset();
        m_values = std::make_unique<ValueStatements>(*this);
        m_valuesGeneration = m_generation;
    }
    ValueStatements &v = *m_values;
    struct Reset
    {
        ValueStatements &v;
        ~Reset()
        {
            for (Statement *s : { &v.journal, &v.position, &v.row, &v.now })
                s->reset();
        }
    } reset { v };
    if (!v.journal.step())
        return;
    sqlite3_stmt *j = v.journal.get();
    const int64_t number = sqlite3_column_int64(j, 0);
    const QByteArray code(reinterpret_cast<const char *>(sqlite3_column_text(j, 1)),
                          sqlite3_column_bytes(j, 1));
    if (code.isEmpty())
        return;
    QByteArray date(reinterpret_cast<const char *>(sqlite3_column_text(j, 2)),
                    sqlite3_column_bytes(j, 2));
    if (date.isEmpty())
        date = QDate::currentDate().toString(Qt::ISODate).toUtf8() + " 00:00:00";
    const double change = sqlite3_column_double(j, 3);
    const double before = sqlite3_column_double(j, 4);
    const bool receipt = isPricedKind(sqlite3_column_text(j, 5));
    if (!receipt)
        price.reset();

    sqlite3_bind_text(v.position.get(), 1, code.constData(), int(code.size()), SQLITE_STATIC);
    double value = 0, average = 0;
    if (v.position.step()) {
        value = sqlite3_column_double(v.position.get(), 0);
        average = sqlite3_column_double(v.position.get(), 1);
    }
    const MovementValue m = valueMovement(before, value, average, change, price);

    sqlite3_stmt *r = v.row.get();
    sqlite3_bind_int64(r, 1, number);
    sqlite3_bind_text(r, 2, code.constData(), int(code.size()), SQLITE_STATIC);
    sqlite3_bind_text(r, 3, date.constData(), int(date.size()), SQLITE_STATIC);
    sqlite3_bind_double(r, 4, change);
    bindOptional(r, 5, price);
    sqlite3_bind_double(r, 6, m.value);
    sqlite3_bind_double(r, 7, m.valueAfter);
    sqlite3_bind_double(r, 8, m.averageBefore);
    sqlite3_bind_double(r, 9, m.averageAfter);
    v.row.step();
    sqlite3_stmt *n = v.now.get();
    sqlite3_bind_text(n, 1, code.constData(), int(code.size()), SQLITE_STATIC);
    sqlite3_bind_double(n, 2, m.valueAfter);
    sqlite3_bind_double(n, 3, m.averageAfter);
    v.now.step();
    moveStoreDays(code, date, change, m.value);
    moveLots(number, code, date, change, before, receipt, lot);
}

} // namespace gudang
