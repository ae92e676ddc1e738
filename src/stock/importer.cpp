#include "importer.h"
#include "core/apperror.h"
#include "core/columnvalue.h"
#include "core/goodscode.h"
#include "core/schema.h"
#include "journal.h"
#include "movementimport.h"
#include "sheetfields.h"
#include "store/store.h"
#include "store/tableaccess.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace gudang {

namespace {

// The words a heading may use for each column of the table, ours first.
struct Synonyms
{
    int column;
    std::vector<const char *> words;
};

const std::vector<Synonyms> &synonymsOf(ImportKind kind)
{
    static const std::vector<Synonyms> goods = {
        { col::tbarang::Kode_Barang,
          { "kodebarang", "kode", "kodeitem", "code", "itemcode", "sku", "productcode" } },
        { col::tbarang::Nama_Barang,
          { "namabarang", "nama", "namaitem", "name", "itemname", "productname", "product",
            "description", "deskripsi" } },
        { col::tbarang::Merk, { "merk", "merek", "brand", "make" } },
        { col::tbarang::Supplier, { "supplier", "pemasok", "vendor" } },
        { col::tbarang::Satuan, { "satuan", "unit", "uom" } },
    };
    static const std::vector<Synonyms> stock = {
        { col::tstok::Kode_Barang,
          { "kodebarang", "kode", "kodeitem", "code", "itemcode", "sku", "productcode" } },
        { col::tstok::Jumlah_Stok,
          { "jumlahstok", "jumlah", "stok", "stock", "qty", "quantity", "onhand", "saldo" } },
        { col::tstok::Stok_Minimum,
          { "stokminimum", "minimum", "minstok", "minstock", "min", "reorderlevel", "minimal" } },
    };
    return kind == ImportKind::Goods ? goods : stock;
}

// The day of the opening stock: "tanggal" or "date".
const std::vector<const char *> kDayWords { "tanggal", "date", "tgl" };
// The unit price of an opening stock: "harga" or "cost".
const std::vector<const char *> kPriceWords { "harga",     "hargabeli", "hargasatuan", "price",
                                              "unitprice", "cost",      "unitcost" };

const TableDef &tableOf(ImportKind kind)
{
    return tableDef(kind == ImportKind::Goods ? QStringLiteral("tbarang")
                                              : QStringLiteral("tstok"));
}

} // namespace

int ImportPlan::count(ImportRow::Verdict v) const
{
    int n = 0;
    for (const ImportRow &r : rows)
        n += r.verdict == v;
    return n;
}

int ImportPlan::receipts() const
{
    QSet<QPair<QString, QString>> seen;
    for (const ImportRow &r : rows) {
        if (r.verdict != ImportRow::Refused)
            seen.insert(
                { r.supplier,
                  r.invoice.isEmpty() ? r.day.toString(Qt::ISODate) + QChar(0x1F) : r.invoice });
    }
    return int(seen.size());
}

QString ImportPlan::summary() const
{
    if (kind == ImportKind::Receipts)
        return QStringLiteral("%1 baris dalam %2 penerimaan, %3 ditolak")
            .arg(count(ImportRow::New))
            .arg(receipts())
            .arg(count(ImportRow::Refused));
    if (kind == ImportKind::GoodsOut)
        return QStringLiteral("%1 barang keluar, %2 ditolak")
            .arg(count(ImportRow::New))
            .arg(count(ImportRow::Refused));
    return QStringLiteral("%1 baru, %2 berubah, %3 sama, %4 ditolak")
        .arg(count(ImportRow::New))
        .arg(count(ImportRow::Changes))
        .arg(count(ImportRow::Unchanged))
        .arg(count(ImportRow::Refused));
}

ImportPlan planImport(const QString &workingAddress, ImportKind kind, const Sheet &sheet,
                      const std::function<bool(qint64 rows)> &progress)
{
    if (kind == ImportKind::Receipts || kind == ImportKind::GoodsOut)
        return planMovements(workingAddress, kind, sheet, progress);
    const TableDef &def = tableOf(kind);
    ImportPlan plan;
    plan.kind = kind;
    plan.format = sheet.format;
    plan.beyondHeadings = sheet.beyondHeadings;
    // The file's headings to the table's columns.
    std::vector<int> columnAt(def.columns.size(), -1);
    int dayAt = -1, priceAt = -1;
    for (int h = 0; h < sheet.headers.size(); ++h) {
        const QString f = folded(sheet.headers[h]);
        bool taken = false;
        for (const Synonyms &s : synonymsOf(kind)) {
            if (columnAt[size_t(s.column)] < 0 && among(s.words, f)) {
                columnAt[size_t(s.column)] = h;
                plan.columns << def.columns[size_t(s.column)].name;
                taken = true;
                break;
            }
        }
        if (!taken && kind == ImportKind::Stock && dayAt < 0 && among(kDayWords, f)) {
            dayAt = h;
            taken = true;
            plan.columns << QStringLiteral("Tanggal");
        }
        if (!taken && kind == ImportKind::Stock && priceAt < 0 && among(kPriceWords, f)) {
            priceAt = h;
            taken = true;
            plan.columns << QStringLiteral("Harga");
        }
        if (!taken && !sheet.headers[h].isEmpty())
            plan.ignored << sheet.headers[h];
    }
    const int codeColumn = 0; // Kode_Barang in both tables
    if (columnAt[codeColumn] < 0)
        throw AppError(QStringLiteral("File itu tidak punya kolom kode barang (judul Kode_Barang, "
                                      "Kode Barang, Kode, Code atau SKU). Judul yang ada: %1. "
                                      "Tidak ada yang disimpan.")
                           .arg(sheet.headers.join(QStringLiteral(", ")).left(300)),
                       AppError::Kind::Refused);
    if (kind == ImportKind::Stock && columnAt[col::tstok::Jumlah_Stok] < 0)
        throw AppError(QStringLiteral("File stok itu tidak punya kolom jumlah stok (judul "
                                      "Jumlah_Stok, Jumlah, Stok, Qty atau Stock). Tidak ada yang "
                                      "disimpan."),
                       AppError::Kind::Refused);

    // The rows stored now, by code.
    auto store = openStore(workingAddress);
    auto table = store->table(def);
    QHash<QString, StoredRow> stored;
    for (StoredRow &r : allRowsOf(*table))
        stored.insert(cellText(r.cells[codeColumn]), std::move(r));
    QHash<QString, bool> goodsKnown;
    if (kind == ImportKind::Stock) {
        auto goods = store->table(tableDef(QStringLiteral("tbarang")));
        for (const StoredRow &r : allRowsOf(*goods))
            goodsKnown.insert(cellText(r.cells[col::tbarang::Kode_Barang]), true);
    }
    QHash<QString, int> seen; // code to the line it was first on
    // Codes a person cannot tell apart (by letter case or character width) are one code.
    QHash<QString, QString> lookAlike; // key to the code stored
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        lookAlike.insert(lookAlikeKey(it.key()), it.key());
    QHash<QString, int> lookAlikeInFile; // key to the line of a new code
    plan.rows.reserve(sheet.rows.size());
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const std::vector<SheetCell> &cells = sheet.rows[i];
        ImportRow row;
        row.line = sheet.lines[i];
        row.values.assign(def.columns.size(), Value());
        row.given.assign(def.columns.size(), false);
        QStringList refused;
        // A line of a text file with more fields than its heading would shift every field
        // after the extra one.
        if (sheet.format.startsWith(QLatin1String("CSV"))
            && cells.size() > size_t(sheet.headers.size()))
            refused << (cells.size() - size_t(sheet.headers.size()) == 1
                            ? QStringLiteral("satu kolom lebih dari judul")
                            : QStringLiteral("%1 kolom lebih dari judul")
                                  .arg(cells.size() - size_t(sheet.headers.size())));
        row.code = fieldText(cells, columnAt[codeColumn]).trimmed();
        if (row.code.isEmpty())
            refused << QStringLiteral("kode kosong");
        else if (row.code.size() > def.columns[codeColumn].maxLength)
            refused << QStringLiteral("kode lebih dari %1 huruf")
                           .arg(def.columns[codeColumn].maxLength);
        else if (const QString bad = invisibleIn(row.code); !bad.isEmpty())
            refused << QStringLiteral("kode berisi huruf tak terlihat atau kendali (%1)").arg(bad);
        else if (const auto first = seen.constFind(row.code); first != seen.constEnd())
            refused << QStringLiteral("kode %1 sudah ada di baris %2").arg(row.code).arg(*first);
        else
            seen.insert(row.code, row.line);
        if (refused.isEmpty() && !stored.contains(row.code)) {
            const QString key = lookAlikeKey(row.code);
            if (const auto like = lookAlike.constFind(key); like != lookAlike.constEnd())
                refused << QStringLiteral("mirip kode %1 yang sudah ada").arg(*like);
            else if (const auto line = lookAlikeInFile.constFind(key);
                     line != lookAlikeInFile.constEnd())
                refused << QStringLiteral("mirip kode di baris %1").arg(*line);
            else
                lookAlikeInFile.insert(key, row.line);
        }
        if (kind == ImportKind::Stock && refused.isEmpty() && !goodsKnown.contains(row.code))
            refused << QStringLiteral("kode %1 belum terdaftar sebagai barang").arg(row.code);
        for (size_t c = 0; c < def.columns.size(); ++c) {
            const int at = columnAt[c];
            if (at < 0)
                continue;
            const ColumnDef &column = def.columns[c];
            row.given[c] = true;
            if (int(c) == codeColumn) {
                row.values[c] = Value(row.code);
                continue;
            }
            const SheetCell cell = at < int(cells.size()) ? cells[size_t(at)] : SheetCell {};
            if (cell.kind == SheetCell::Empty) {
                // A stock without its quantity is not an opening stock.
                if (kind == ImportKind::Stock && int(c) == col::tstok::Jumlah_Stok)
                    refused << QStringLiteral("%1 kosong").arg(column.name);
                continue; // Null
            }
            if (column.kind == ColumnKind::Number) {
                QString why;
                const std::optional<double> n = numberOf(cell, sheet.decimalComma, &why);
                if (!n)
                    refused << QStringLiteral("%1 %2: \"%3\"")
                                   .arg(column.name, why, cell.text.left(20));
                else
                    row.values[c] = Value(*n);
            } else {
                const QString t = fieldText(cells, at);
                if (column.maxLength > 0 && t.size() > column.maxLength)
                    refused << QStringLiteral("%1 lebih dari %2 huruf")
                                   .arg(column.name)
                                   .arg(column.maxLength);
                else
                    row.values[c] = Value(t);
            }
        }
        if (dayAt >= 0 && dayAt < int(cells.size())
            && cells[size_t(dayAt)].kind != SheetCell::Empty) {
            if (const std::optional<QDate> day = dayOf(cells[size_t(dayAt)]))
                row.day = *day;
            else
                refused << QStringLiteral("tanggal tidak ada (1900-9999): \"%1\"")
                               .arg(cells[size_t(dayAt)].text.left(20));
        }
        if (priceAt >= 0 && priceAt < int(cells.size())
            && cells[size_t(priceAt)].kind != SheetCell::Empty) {
            QString why;
            const std::optional<double> price
                = numberOf(cells[size_t(priceAt)], sheet.decimalComma, &why);
            if (!price)
                refused << QStringLiteral("Harga %1: \"%2\"")
                               .arg(why, cells[size_t(priceAt)].text.left(20));
            else if (*price < 0)
                refused << QStringLiteral("Harga %1 kurang dari 0").arg(formatNumber(*price));
            else
                row.price = price;
        }
        if (!refused.isEmpty()) {
            row.verdict = ImportRow::Refused;
            row.said = refused.join(QStringLiteral("; "));
        } else if (const auto it = stored.constFind(row.code); it == stored.constEnd()) {
            row.verdict = ImportRow::New;
        } else {
            QStringList changed;
            for (size_t c = 1; c < def.columns.size(); ++c) {
                if (!row.given[c])
                    continue;
                const auto &cell = it->cells[c];
                const Value now = fromStoredText(def.columns[c], cell ? cell->constData() : nullptr,
                                                 cell ? size_t(cell->size()) : 0);
                if (now != row.values[c])
                    changed << def.columns[c].name;
            }
            row.verdict = changed.isEmpty() ? ImportRow::Unchanged : ImportRow::Changes;
            row.said = changed.join(QStringLiteral(", "));
        }
        plan.rows.push_back(std::move(row));
        if (progress && (i + 1) % 2048 == 0 && !progress(qint64(i + 1)))
            throw AppError(QStringLiteral("Pemeriksaan dibatalkan; tidak ada yang disimpan."),
                           AppError::Kind::Cancelled);
    }
    if (progress)
        progress(qint64(sheet.rows.size()));
    return plan;
}

ImportResult applyImport(const QString &workingAddress, const ImportPlan &plan, const QString &user,
                         Role role, RefusedRows refusedRows)
{
    if (plan.kind == ImportKind::Receipts || plan.kind == ImportKind::GoodsOut)
        return applyMovements(workingAddress, plan, user, role);
    requireRight(user, role, plan.kind == ImportKind::Goods ? Right::Goods : Right::Stock);
    if (plan.count(ImportRow::Refused) > 0 && refusedRows == RefusedRows::RefuseFile)
        throw AppError(QStringLiteral("%1. Tidak ada yang disimpan: perbaiki baris yang ditolak, "
                                      "lalu impor lagi.")
                           .arg(plan.summary()),
                       AppError::Kind::Refused);
    const TableDef &def = tableOf(plan.kind);
    auto store = openStore(workingAddress);
    auto table = store->table(def);
    Journal journal(*store, user);
    ImportResult result;
    auto tx = store->begin();
    // The rows as stored now, held: what the preview read must still be so.
    QHash<QString, StoredRow> stored;
    for (StoredRow &r : allRowsOf(*table))
        stored.insert(cellText(r.cells[0]), std::move(r));
    namespace s = col::tstok;
    for (const ImportRow &row : plan.rows) {
        if (row.verdict != ImportRow::New && row.verdict != ImportRow::Changes)
            continue;
        std::vector<int> columns;
        for (size_t c = 0; c < def.columns.size(); ++c) {
            if (row.given[c])
                columns.push_back(int(c));
        }
        std::vector<Value> values = row.values;
        const auto it = stored.constFind(row.code);
        if (row.verdict == ImportRow::New) {
            if (it != stored.constEnd())
                throw AppError(QStringLiteral("Kode %1 baru saja disimpan di komputer lain; "
                                              "periksa file itu lagi. Tidak ada yang disimpan.")
                                   .arg(row.code),
                               AppError::Kind::Changed);
            if (plan.kind == ImportKind::Stock && !row.given[s::Stok_Minimum]) {
                values[s::Stok_Minimum] = Value(0.0);
                columns.push_back(s::Stok_Minimum);
            }
            table->append(*tx, columns, values);
            ++result.added;
            if (plan.kind == ImportKind::Stock) {
                const double now
                    = values[s::Jumlah_Stok].isNull() ? 0 : values[s::Jumlah_Stok].toNumber();
                if (now != 0) {
                    journal.append(*tx,
                                   { movement::kImport, Value(row.code), now, Value(now), Value(),
                                     QString(), row.day, now > 0 ? row.price : std::nullopt });
                    ++result.journaled;
                }
            }
            continue;
        }
        if (it == stored.constEnd())
            throw AppError(QStringLiteral("Kode %1 baru saja dihapus di komputer lain; periksa "
                                          "file itu lagi. Tidak ada yang disimpan.")
                               .arg(row.code),
                           AppError::Kind::Changed);
        columns.erase(columns.begin()); // the code stays
        table->updateLater(*tx, it->rowId, cellsOf(*it), columns, values,
                           QStringLiteral("Kode %1 baru saja diubah di komputer lain; periksa "
                                          "file itu lagi. Tidak ada yang disimpan.")
                               .arg(row.code));
        ++result.changed;
        if (plan.kind == ImportKind::Stock && row.given[s::Jumlah_Stok]) {
            const auto &cell = it->cells[s::Jumlah_Stok];
            const double before = cell ? cell->toDouble() : 0;
            const double after
                = values[s::Jumlah_Stok].isNull() ? 0 : values[s::Jumlah_Stok].toNumber();
            if (after != before) {
                journal.append(*tx,
                               { movement::kImport, Value(row.code), after - before, Value(after),
                                 Value(), QString(), row.day,
                                 after > before ? row.price : std::nullopt });
                ++result.journaled;
            }
        }
    }
    tx->commit();
    return result;
}

} // namespace gudang
