#include "movementimport.h"
#include "core/apperror.h"
#include "core/columnvalue.h"
#include "core/goodscode.h"
#include "core/schema.h"
#include "model/recordsource.h"
#include "receipts.h"
#include "sheetfields.h"
#include "stockservice.h"
#include "store/store.h"
#include "store/tableaccess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <cmath>
#include <map>

namespace gudang {

namespace {

const std::vector<const char *> kCodeWords { "kodebarang", "kode", "kodeitem",   "code",
                                             "itemcode",   "sku",  "productcode" };
const std::vector<const char *> kQuantityWords { "jumlah", "qty",     "quantity", "jml",
                                                 "banyak", "terjual", "sold" };
const std::vector<const char *> kPriceWords { "harga",     "hargabeli", "hargasatuan", "price",
                                              "unitprice", "cost",      "unitcost" };
const std::vector<const char *> kDayWords { "tanggal", "date", "tgl" };
const std::vector<const char *> kSupplierWords { "supplier", "pemasok", "vendor" };
const std::vector<const char *> kExpiryWords { "kedaluwarsa", "kadaluwarsa", "kadaluarsa",
                                               "expiry",      "expirydate",  "exp",
                                               "ed",          "bestbefore",  "tglkedaluwarsa" };
const std::vector<const char *> kLotWords {
    "lot", "nolot", "lotno", "batch", "batchno", "nobatch"
};
const std::vector<const char *> kInvoiceWords { "nofaktur", "faktur",    "nomorfaktur",
                                                "invoice",  "invoiceno", "noinvoice" };

// A quantity or price beyond 15 whole digits is none: a double holds no more exactly.
constexpr double kLargest = 1e15;

struct Field
{
    const char *name; // as the preview names it
    const std::vector<const char *> *words;
    bool needed;
    int at = -1;
};

// The same file's same line makes the same token: a file imported twice is refused the second
// time, line by line. Its text: the headings and every cell, as read.
QString fileKey(const Sheet &sheet)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(sheet.headers.join(QChar(0x1F)).toUtf8());
    for (const std::vector<SheetCell> &row : sheet.rows) {
        h.addData(QByteArrayView("\x1e", 1));
        for (const SheetCell &c : row) {
            h.addData(QByteArrayView("\x1f", 1));
            h.addData((c.kind == SheetCell::Number ? QString::number(c.number, 'g', 17) : c.text)
                          .toUtf8());
        }
    }
    return QString::fromLatin1(h.result().toHex().left(20));
}

std::optional<double> numberIn(const std::optional<QByteArray> &cell)
{
    bool ok = false;
    const double v = cell ? cell->toDouble(&ok) : 0;
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

ImportPlan planMovements(const QString &workingAddress, ImportKind kind, const Sheet &sheet,
                         const std::function<bool(qint64 rows)> &progress)
{
    const bool receipts = kind == ImportKind::Receipts;
    ImportPlan plan;
    plan.kind = kind;
    plan.format = sheet.format;
    plan.beyondHeadings = sheet.beyondHeadings;
    std::vector<Field> fields { { "Kode_Barang", &kCodeWords, true },
                                { "Tanggal", &kDayWords, true },
                                { "Jumlah", &kQuantityWords, true } };
    if (receipts) {
        fields.push_back({ "Harga", &kPriceWords, true });
        fields.push_back({ "Supplier", &kSupplierWords, false });
        fields.push_back({ "No_Faktur", &kInvoiceWords, false });
        fields.push_back({ "Kedaluwarsa", &kExpiryWords, false });
        fields.push_back({ "Lot", &kLotWords, false });
    }
    for (int h = 0; h < sheet.headers.size(); ++h) {
        const QString f = folded(sheet.headers[h]);
        bool taken = false;
        for (Field &field : fields) {
            if (field.at < 0 && among(*field.words, f)) {
                field.at = h;
                plan.columns << QString::fromLatin1(field.name);
                taken = true;
                break;
            }
        }
        if (!taken && !sheet.headers[h].isEmpty())
            plan.ignored << sheet.headers[h];
    }
    QStringList missing;
    for (const Field &field : fields) {
        if (field.needed && field.at < 0)
            missing << QString::fromLatin1(field.name);
    }
    if (!missing.isEmpty())
        throw AppError(
            QStringLiteral("File %1 itu tidak punya kolom %2. Judul yang ada: %3. "
                           "Tidak ada yang disimpan.")
                .arg(receipts ? QStringLiteral("penerimaan") : QStringLiteral("barang keluar"),
                     missing.join(QStringLiteral(", ")),
                     sheet.headers.join(QStringLiteral(", ")).left(300)),
            AppError::Kind::Refused);
    const auto cellAt = [&](const std::vector<SheetCell> &cells, int field) {
        const int at = fields[size_t(field)].at;
        return at >= 0 && at < int(cells.size()) ? cells[size_t(at)] : SheetCell {};
    };
    enum { Code, Day, Quantity, Price, Supplier, Invoice, Expiry, Lot };

    // The goods and stock as stored now.
    auto store = openStore(workingAddress);
    QHash<QString, bool> goods;
    for (const StoredRow &r : allRowsOf(*store->table(tableDef(QStringLiteral("tbarang")))))
        goods.insert(cellText(r.cells[col::tbarang::Kode_Barang]), true);
    QHash<QString, std::optional<double>> stock; // goods out: what the rows before leave
    std::unique_ptr<TableAccess> postings;
    if (!receipts) {
        for (const StoredRow &r : allRowsOf(*store->table(tableDef(QStringLiteral("tstok"))))) {
            const QString code = cellText(r.cells[col::tstok::Kode_Barang]);
            if (!stock.contains(code))
                stock.insert(code, numberIn(r.cells[col::tstok::Jumlah_Stok]));
        }
        postings = store->table(tableDef(QStringLiteral("tposting")));
    }
    const QString key = receipts ? QString() : fileKey(sheet);
    const ColumnDef &supplierColumn
        = tableDef(QStringLiteral("tterima")).columns[col::tterima::Supplier];
    const ColumnDef &invoiceColumn
        = tableDef(QStringLiteral("tterima")).columns[col::tterima::No_Faktur];
    const ColumnDef &lotColumn = tableDef(QStringLiteral("tlot")).columns[col::tlot::Lot];
    // A receipt: its supplier and invoice, to the day and line of its first row.
    std::map<std::pair<QString, QString>, std::pair<QDate, int>> invoices;
    plan.rows.reserve(sheet.rows.size());
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const std::vector<SheetCell> &cells = sheet.rows[i];
        ImportRow row;
        row.line = sheet.lines[i];
        QStringList refused;
        if (sheet.format.startsWith(QLatin1String("CSV"))
            && cells.size() > size_t(sheet.headers.size()))
            refused << QStringLiteral("%1 kolom lebih dari judul")
                           .arg(cells.size() - size_t(sheet.headers.size()));
        row.code = fieldText(cells, fields[Code].at).trimmed();
        if (row.code.isEmpty())
            refused << QStringLiteral("kode kosong");
        else if (const QString bad = invisibleIn(row.code); !bad.isEmpty())
            refused << QStringLiteral("kode berisi huruf tak terlihat atau kendali (%1)").arg(bad);
        else if (!goods.contains(row.code))
            refused << QStringLiteral("kode %1 belum terdaftar sebagai barang").arg(row.code);
        else if (!receipts && !stock.contains(row.code))
            refused << QStringLiteral("kode %1 belum punya stok").arg(row.code);
        const SheetCell dayCell = cellAt(cells, Day);
        if (dayCell.kind == SheetCell::Empty) {
            refused << QStringLiteral("tanggal kosong");
        } else if (const std::optional<QDate> day = dayOf(dayCell)) {
            row.day = *day;
        } else {
            refused << QStringLiteral("tanggal tidak ada (1900-9999): \"%1\"")
                           .arg(dayCell.text.left(20));
        }
        const auto number
            = [&](int field, const QString &what, bool zeroAllowed) -> std::optional<double> {
            const SheetCell cell = cellAt(cells, field);
            if (cell.kind == SheetCell::Empty) {
                refused << QStringLiteral("%1 kosong").arg(what);
                return std::nullopt;
            }
            QString why;
            const std::optional<double> n = numberOf(cell, sheet.decimalComma, &why);
            if (!n) {
                refused << QStringLiteral("%1 %2: \"%3\"").arg(what, why, cell.text.left(20));
                return std::nullopt;
            }
            if (*n < 0 || (*n == 0 && !zeroAllowed) || std::fabs(*n) >= kLargest) {
                refused << QStringLiteral("%1 %2 harus %3")
                               .arg(what, formatNumber(*n),
                                    zeroAllowed ? QStringLiteral("0 atau lebih")
                                                : QStringLiteral("lebih dari 0"));
                return std::nullopt;
            }
            return n;
        };
        const std::optional<double> quantity = number(Quantity, QStringLiteral("Jumlah"), false);
        row.quantity = quantity.value_or(0);
        QStringList said;
        if (receipts) {
            row.price = number(Price, QStringLiteral("Harga"), true);
            row.supplier = fieldText(cells, fields[Supplier].at).trimmed();
            row.invoice = fieldText(cells, fields[Invoice].at).trimmed();
            if (row.supplier.size() > supplierColumn.maxLength)
                refused
                    << QStringLiteral("Supplier lebih dari %1 huruf").arg(supplierColumn.maxLength);
            if (row.invoice.size() > invoiceColumn.maxLength)
                refused
                    << QStringLiteral("No_Faktur lebih dari %1 huruf").arg(invoiceColumn.maxLength);
            row.lot = fieldText(cells, fields[Lot].at).trimmed();
            if (row.lot.size() > lotColumn.maxLength)
                refused << QStringLiteral("Lot lebih dari %1 huruf").arg(lotColumn.maxLength);
            const SheetCell expiryCell = cellAt(cells, Expiry);
            if (expiryCell.kind != SheetCell::Empty) {
                if (const std::optional<QDate> expiry = dayOf(expiryCell))
                    row.expiry = *expiry;
                else
                    refused << QStringLiteral("tanggal kedaluwarsa tidak ada (1900-9999): \"%1\"")
                                   .arg(expiryCell.text.left(20));
            }
            if (refused.isEmpty()) {
                // Rows without an invoice number: one receipt per supplier and day.
                const std::pair<QString, QString> invoice { row.supplier,
                                                            row.invoice.isEmpty()
                                                                ? QStringLiteral("\x1f")
                                                                    + row.day.toString(Qt::ISODate)
                                                                : row.invoice };
                const auto [it, added] = invoices.try_emplace(invoice, row.day, row.line);
                if (!added && it->second.first != row.day)
                    refused << QStringLiteral("faktur %1 bertanggal %2 di baris %3")
                                   .arg(row.invoice,
                                        it->second.first.toString(QStringLiteral("dd/MM/yyyy")))
                                   .arg(it->second.second);
            }
            if (refused.isEmpty())
                said << QStringLiteral("%1 × %2").arg(formatNumber(row.quantity),
                                                      formatNumber(*row.price))
                     << (row.invoice.isEmpty() ? QStringLiteral("tanpa faktur")
                                               : QStringLiteral("faktur %1").arg(row.invoice));
            if (refused.isEmpty() && row.expiry.isValid())
                said << QStringLiteral("kedaluwarsa %1")
                            .arg(row.expiry.toString(QStringLiteral("dd/MM/yyyy")));
            if (refused.isEmpty() && !row.lot.isEmpty())
                said << QStringLiteral("lot %1").arg(row.lot);
        } else {
            row.token = QStringLiteral("impor-%1-%2").arg(key).arg(row.line);
            if (refused.isEmpty()) {
                const std::optional<double> left = stock.value(row.code);
                if (!left)
                    refused << QStringLiteral("stok kode %1 belum diisi").arg(row.code);
                else if (*left < row.quantity)
                    refused << QStringLiteral("stok tinggal %1").arg(formatNumber(*left));
                else if (const auto done
                         = postings->findStored(col::tposting::Token, row.token, nullptr))
                    refused << QStringLiteral("sudah diimpor sebelumnya (barang keluar no. %1)")
                                   .arg(cellText(done->cells[col::tposting::No_Keluar]));
            }
            if (refused.isEmpty()) {
                const double after = *stock.value(row.code) - row.quantity;
                stock.insert(row.code, after);
                said << QStringLiteral("stok menjadi %1").arg(formatNumber(after));
                if (after == 0)
                    said << QStringLiteral("stok habis");
            }
        }
        if (!refused.isEmpty()) {
            row.verdict = ImportRow::Refused;
            row.said = refused.join(QStringLiteral("; "));
        } else {
            row.verdict = ImportRow::New;
            row.said = said.join(QStringLiteral(", "));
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

ImportResult applyMovements(const QString &workingAddress, const ImportPlan &plan,
                            const QString &user, Role role)
{
    const bool receipts = plan.kind == ImportKind::Receipts;
    requireRight(user, role, receipts ? Right::Costs : Right::Stock);
    if (plan.count(ImportRow::Refused) > 0)
        throw AppError(QStringLiteral("%1. Tidak ada yang disimpan: perbaiki baris yang ditolak, "
                                      "lalu impor lagi.")
                           .arg(plan.summary()),
                       AppError::Kind::Refused);
    ImportResult result;
    auto store = openStore(workingAddress);
    auto tx = store->begin();
    if (receipts) {
        // The receipts in the order of their first rows.
        std::vector<Receipt> made;
        std::map<std::pair<QString, QString>, size_t> index;
        for (const ImportRow &row : plan.rows) {
            const std::pair<QString, QString> invoice { row.supplier,
                                                        row.invoice.isEmpty()
                                                            ? QStringLiteral("\x1f")
                                                                + row.day.toString(Qt::ISODate)
                                                            : row.invoice };
            auto [it, added] = index.try_emplace(invoice, made.size());
            if (added)
                made.push_back({ row.day, row.supplier, row.invoice, {} });
            made[it->second].lines.push_back(
                { row.code, row.quantity, row.price.value_or(0), row.expiry, row.lot });
        }
        ReceiptService service(workingAddress, user, role);
        for (const Receipt &r : made) {
            service.post(r);
            ++result.receipts;
            result.journaled += int(r.lines.size());
        }
        tx->commit();
        return result;
    }
    StockService service(workingAddress, user, role);
    auto out = openRecordSource(workingAddress, QStringLiteral("tbrgkeluar"));
    auto stock = openRecordSource(workingAddress, QStringLiteral("tstok"));
    std::unique_ptr<TableAccess> postings;
    if (!store->isServer()) // a server's posting stores its token itself
        postings = store->table(tableDef(QStringLiteral("tposting")));
    for (const ImportRow &row : plan.rows) {
        PostingRequest request { row.code,
                                 QDateTime(row.day, QTime(0, 0)),
                                 QString::number(row.quantity, 'g', 15),
                                 row.quantity,
                                 std::nullopt,
                                 row.token };
        PostingResult posted = service.post(*out, *stock, request);
        if (posted.outcome == PostingResult::AskEqual) {
            // The file says the whole stock goes out.
            request.confirmedAt = posted.stock.toNumber();
            posted = service.post(*out, *stock, request);
        }
        if (posted.outcome != PostingResult::Done || !posted.notice.isEmpty())
            throw AppError(QStringLiteral("Baris %1 (kode %2): stok sekarang %3, tidak cukup "
                                          "untuk %4 (diubah di komputer lain sejak diperiksa?). "
                                          "Tidak ada yang disimpan; periksa file itu lagi.")
                               .arg(row.line)
                               .arg(row.code,
                                    posted.stock.isNull() ? QStringLiteral("kosong")
                                                          : formatNumber(posted.stock.toNumber()),
                                    formatNumber(row.quantity)),
                           AppError::Kind::Changed);
        if (postings) {
            const TableDef &def = postings->definition();
            std::vector<Value> v(def.columns.size());
            v[col::tposting::Token] = Value(row.token);
            v[col::tposting::Waktu] = Value(QDateTime::currentDateTime());
            v[col::tposting::Pengguna] = Value(user.left(10));
            postings->append(
                *tx, { col::tposting::Token, col::tposting::Waktu, col::tposting::Pengguna }, v);
        }
        ++result.posted;
    }
    tx->commit();
    return result;
}

} // namespace gudang
