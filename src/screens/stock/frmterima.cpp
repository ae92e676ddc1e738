#include "frmterima.h"
#include "core/apperror.h"
#include "core/value.h"
#include "stock/sheetfields.h"
#include "ui/datepicker.h"
#include "ui/gridview.h"

#include <QApplication>
#include <QCompleter>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <cmath>

namespace gudang {

namespace {

const FormTable &formTable()
{
    using K = ControlKind;
    static const FormTable form { .name = "frmterima", .caption = "Penerimaan Barang", .clientWidth = 10980, .clientHeight = 7440, .buttonColour = QColor(192, 255, 192), .controls = {
            { .name = "Frame1", .kind = K::Frame, .text = "PENERIMAAN", .left = 240, .top = 120, .width = 10500, .height = 1095, .tabIndex = 14, .flags = Ctl::Bold },
            { .name = "Label1", .kind = K::Label, .text = "&Tanggal", .left = 240, .top = 480, .width = 855, .height = 255, .tabIndex = 15, .parent = "Frame1" },
            { .name = "dttanggal", .kind = K::DatePicker, .text = "", .left = 1140, .top = 420, .width = 1935, .height = 375, .tabIndex = 0, .parent = "Frame1" },
            { .name = "Label2", .kind = K::Label, .text = "&Supplier", .left = 3300, .top = 480, .width = 855, .height = 255, .tabIndex = 16, .parent = "Frame1" },
            { .name = "txtsupplier", .kind = K::TextField, .text = "", .left = 4200, .top = 420, .width = 2895, .height = 315, .tabIndex = 1, .maxLength = 20, .parent = "Frame1" },
            { .name = "Label3", .kind = K::Label, .text = "No. &Faktur", .left = 7320, .top = 480, .width = 975, .height = 255, .tabIndex = 17, .parent = "Frame1" },
            { .name = "txtfaktur", .kind = K::TextField, .text = "", .left = 8340, .top = 420, .width = 1935, .height = 315, .tabIndex = 2, .maxLength = 30, .parent = "Frame1" },
            { .name = "Label4", .kind = K::Label, .text = "&Jumlah", .left = 240, .top = 1440, .width = 735, .height = 255, .tabIndex = 18 },
            { .name = "txtjumlah", .kind = K::TextField, .text = "1", .left = 1080, .top = 1380, .width = 855, .height = 315, .tabIndex = 3, .maxLength = 12 },
            { .name = "Label5", .kind = K::Label, .text = "&Kode", .left = 2160, .top = 1440, .width = 615, .height = 255, .tabIndex = 19 },
            { .name = "txtkode", .kind = K::TextField, .text = "", .left = 2880, .top = 1380, .width = 1935, .height = 315, .tabIndex = 4, .maxLength = 10 },
            { .name = "Label6", .kind = K::Label, .text = "&Harga", .left = 5040, .top = 1440, .width = 615, .height = 255, .tabIndex = 20 },
            { .name = "txtharga", .kind = K::TextField, .text = "", .left = 5700, .top = 1380, .width = 1455, .height = 315, .tabIndex = 5, .maxLength = 20 },
            { .name = "lblpesan", .kind = K::Label, .text = "", .left = 7320, .top = 1440, .width = 3420, .height = 255, .tabIndex = 21 },
            { .name = "DataGrid1", .kind = K::Grid, .text = "", .left = 240, .top = 1920, .width = 10500, .height = 4215, .tabIndex = 6 },
            { .name = "lbltotal", .kind = K::Label, .text = "", .left = 5040, .top = 6240, .width = 5700, .height = 255, .tabIndex = 22, .flags = Ctl::Bold },
            { .name = "cmdhapus", .kind = K::Button, .text = "Hapus &Baris", .left = 240, .top = 6720, .width = 1815, .height = 495, .tabIndex = 7 },
            { .name = "cmdsimpan", .kind = K::Button, .text = "Si&mpan", .left = 2280, .top = 6720, .width = 1815, .height = 495, .tabIndex = 8 },
            { .name = "cmdbatal", .kind = K::Button, .text = "B&atalkan...", .left = 4320, .top = 6720, .width = 1815, .height = 495, .tabIndex = 9 },
            { .name = "cmdtutup", .kind = K::Button, .text = "T&utup", .left = 8880, .top = 6720, .width = 1815, .height = 495, .tabIndex = 10 },
        },
    };
    return form;
}

enum Column { Kode, Nama, Satuan, Jumlah, Harga, Subtotal, Kedaluwarsa, Lot };

// A quantity or price as a person here types it: "12.500" is twelve thousand five hundred,
// "2,5" two and a half, "2.5" two and a half too (a dot that groups nothing); none when the
// text is not one number.
std::optional<double> typedNumber(const QString &text, QString *why)
{
    SheetCell cell;
    cell.kind = SheetCell::Text;
    cell.text = text.trimmed();
    if (cell.text.isEmpty()) {
        *why = QStringLiteral("kosong");
        return std::nullopt;
    }
    return numberOf(cell, true, why);
}

QStandardItem *numberItem(double v, bool editable)
{
    auto *item = new QStandardItem(formatNumber(v, -1, true));
    item->setData(v, Qt::UserRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(editable);
    return item;
}

// An expiry date as typed: "1/3/2027", "01-03-2027", "01032027"; empty: none.
std::optional<QDate> typedDay(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    for (const char *format : { "d/M/yyyy", "d-M-yyyy", "d.M.yyyy", "ddMMyyyy", "yyyy-MM-dd" }) {
        const QDate day = QDate::fromString(t, QLatin1String(format));
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

QStandardItem *editableItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(true);
    return item;
}

QStandardItem *textItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// Whole rupiah, halves away from zero, as the stock's values are kept.
double rupiah(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

frmterima::frmterima(App &app)
    : Screen(app, formTable())
    , Frame1(control<QGroupBox>("Frame1"))
    , Label1(control<QLabel>("Label1"))
    , dttanggal(control<DatePicker>("dttanggal"))
    , Label2(control<QLabel>("Label2"))
    , txtsupplier(control<QLineEdit>("txtsupplier"))
    , Label3(control<QLabel>("Label3"))
    , txtfaktur(control<QLineEdit>("txtfaktur"))
    , Label4(control<QLabel>("Label4"))
    , txtjumlah(control<QLineEdit>("txtjumlah"))
    , Label5(control<QLabel>("Label5"))
    , txtkode(control<QLineEdit>("txtkode"))
    , Label6(control<QLabel>("Label6"))
    , txtharga(control<QLineEdit>("txtharga"))
    , lblpesan(control<QLabel>("lblpesan"))
    , DataGrid1(control<GridView>("DataGrid1"))
    , lbltotal(control<QLabel>("lbltotal"))
    , cmdhapus(control<QPushButton>("cmdhapus"))
    , cmdsimpan(control<QPushButton>("cmdsimpan"))
    , cmdbatal(control<QPushButton>("cmdbatal"))
    , cmdtutup(control<QPushButton>("cmdtutup"))
    , m_lines(new QStandardItemModel(this))
{
    app.require(Right::Costs);
    m_service = std::make_unique<ReceiptService>(app.locations().workingPath(), app.journalName(),
                                                 app.role());
    Label1->setBuddy(dttanggal);
    Label2->setBuddy(txtsupplier);
    Label3->setBuddy(txtfaktur);
    Label4->setBuddy(txtjumlah);
    Label5->setBuddy(txtkode);
    Label6->setBuddy(txtharga);
    lbltotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dttanggal->setDate(QDate::currentDate());
    // A supplier of the goods master or an earlier receipt, or a new one typed.
    auto *known = new QCompleter(m_service->suppliers(), txtsupplier);
    known->setCaseSensitivity(Qt::CaseInsensitive);
    known->setFilterMode(Qt::MatchContains);
    txtsupplier->setCompleter(known);
    m_lines->setHorizontalHeaderLabels({ QStringLiteral("Kode"), QStringLiteral("Nama"),
                                         QStringLiteral("Satuan"), QStringLiteral("Jumlah"),
                                         QStringLiteral("Harga"), QStringLiteral("Subtotal"),
                                         QStringLiteral("Kedaluwarsa"), QStringLiteral("Lot") });
    DataGrid1->setAccessibleName(QStringLiteral("Barang diterima"));
    DataGrid1->showList(m_lines);
    DataGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    DataGrid1->setWordWrap(false);
    DataGrid1->horizontalHeader()->setSectionResizeMode(Nama, QHeaderView::Stretch);
    connect(m_lines, &QStandardItemModel::itemChanged, this,
            [this](QStandardItem *item) { this->app().run([&] { lineEdited(item); }); });
    onEnter(txtkode, &frmterima::on_txtkode_returnPressed);
    onEnter(txtjumlah, &frmterima::on_txtjumlah_returnPressed);
    onEnter(txtharga, &frmterima::on_txtharga_returnPressed);
    onClicked(cmdhapus, &frmterima::on_cmdhapus_clicked);
    onClicked(cmdsimpan, &frmterima::on_cmdsimpan_clicked);
    onClicked(cmdbatal, &frmterima::on_cmdbatal_clicked);
    onClicked(cmdtutup, &frmterima::on_cmdtutup_clicked);
    // Enter in the header fields leads on to the codes.
    connect(txtsupplier, &QLineEdit::returnPressed, txtfaktur, [this] { txtfaktur->setFocus(); });
    connect(txtfaktur, &QLineEdit::returnPressed, txtkode, [this] { txtkode->setFocus(); });
    showTotal();
}

frmterima::~frmterima() = default;

void frmterima::say(const QString &text, bool refused)
{
    lblpesan->setText(text);
    lblpesan->setStyleSheet(refused ? QStringLiteral("color: #b00000") : QString());
    if (refused)
        QApplication::beep();
}

// The quantity first, then Enter: the code next.
void frmterima::on_txtjumlah_returnPressed()
{
    txtkode->setFocus();
    txtkode->selectAll();
}

void frmterima::on_txtharga_returnPressed()
{
    txtkode->setFocus();
    txtkode->selectAll();
}

void frmterima::on_txtkode_returnPressed()
{
    const QString code = txtkode->text().trimmed();
    txtkode->clear();
    if (code.isEmpty())
        return;
    QString why;
    const std::optional<double> quantity = txtjumlah->text().trimmed().isEmpty()
        ? std::optional<double>(1)
        : typedNumber(txtjumlah->text(), &why);
    if (!quantity || *quantity <= 0) {
        say(QStringLiteral("Jumlah \"%1\" bukan jumlah yang diterima.").arg(txtjumlah->text()),
            true);
        txtjumlah->setFocus();
        txtjumlah->selectAll();
        return;
    }
    std::optional<double> price;
    if (!txtharga->text().trimmed().isEmpty()) {
        price = typedNumber(txtharga->text(), &why);
        if (!price || *price < 0) {
            say(QStringLiteral("Harga \"%1\" bukan harga beli.").arg(txtharga->text()), true);
            txtharga->setFocus();
            txtharga->selectAll();
            return;
        }
    }
    const std::optional<ReceiptService::Goods> goods = m_service->goods(code);
    if (!goods) {
        say(QStringLiteral("Kode %1 tidak terdaftar.").arg(code), true);
        return;
    }
    m_filling = true;
    // A scan adds to the latest line of its code that names no lot yet; once each of them
    // names one (an expiry date or a lot number typed in it), the scan starts a line of its
    // own for another lot, at the price the code's latest line has.
    int row = -1;
    std::optional<double> linePrice;
    for (QStandardItem *item : m_lines->findItems(code, Qt::MatchExactly, Kode)) {
        const int r = item->row();
        linePrice = m_lines->item(r, Harga)->data(Qt::UserRole).toDouble();
        if (m_lines->item(r, Kedaluwarsa)->text().trimmed().isEmpty()
            && m_lines->item(r, Lot)->text().trimmed().isEmpty())
            row = r;
    }
    if (row < 0) {
        row = m_lines->rowCount();
        const double at = price.value_or(linePrice.value_or(goods->lastPrice.value_or(0)));
        m_lines->appendRow({ textItem(code), textItem(goods->name), textItem(goods->unit),
                             numberItem(*quantity, true), numberItem(at, true),
                             numberItem(rupiah(*quantity * at), false), editableItem(QString()),
                             editableItem(QString()) });
    } else {
        const double now = m_lines->item(row, Jumlah)->data(Qt::UserRole).toDouble() + *quantity;
        m_lines->setItem(row, Jumlah, numberItem(now, true));
        if (price)
            m_lines->setItem(row, Harga, numberItem(*price, true));
        const double at = m_lines->item(row, Harga)->data(Qt::UserRole).toDouble();
        m_lines->setItem(row, Subtotal, numberItem(rupiah(now * at), false));
    }
    m_filling = false;
    DataGrid1->resizeColumnToContents(Kode);
    DataGrid1->resizeColumnToContents(Jumlah);
    DataGrid1->resizeColumnToContents(Harga);
    DataGrid1->resizeColumnToContents(Subtotal);
    DataGrid1->setCurrentIndex(m_lines->index(row, Jumlah));
    say(QStringLiteral("%1: %2 %3 @ %4")
            .arg(code,
                 formatNumber(m_lines->item(row, Jumlah)->data(Qt::UserRole).toDouble(), -1, true),
                 goods->unit,
                 formatNumber(m_lines->item(row, Harga)->data(Qt::UserRole).toDouble(), -1, true)),
        false);
    txtjumlah->setText(QStringLiteral("1"));
    txtharga->clear();
    showTotal();
    txtkode->setFocus();
}

// A quantity or price changed in the grid: taken when it is one, else the line as it was.
void frmterima::lineEdited(QStandardItem *item)
{
    if (m_filling)
        return;
    if (item->column() == Kedaluwarsa || item->column() == Lot) {
        lotEdited(item);
        return;
    }
    if (item->column() != Jumlah && item->column() != Harga)
        return;
    const int row = item->row();
    const double before = item->data(Qt::UserRole).toDouble();
    const QString text = item->text();
    QString why;
    const std::optional<double> typed = typedNumber(text, &why);
    const bool quantity = item->column() == Jumlah;
    m_filling = true;
    if (!typed || *typed < 0 || (quantity && *typed == 0)) {
        item->setText(formatNumber(before, -1, true));
        m_filling = false;
        throw AppError(quantity ? QStringLiteral("Jumlah \"%1\" bukan jumlah yang diterima; "
                                                 "jumlah tetap %2.")
                                      .arg(text, formatNumber(before, -1, true))
                                : QStringLiteral("Harga \"%1\" bukan harga beli; harga tetap %2.")
                                      .arg(text, formatNumber(before, -1, true)),
                       AppError::Kind::Refused);
    }
    item->setData(*typed, Qt::UserRole);
    item->setText(formatNumber(*typed, -1, true));
    const double q = m_lines->item(row, Jumlah)->data(Qt::UserRole).toDouble();
    const double p = m_lines->item(row, Harga)->data(Qt::UserRole).toDouble();
    m_lines->setItem(row, Subtotal, numberItem(rupiah(q * p), false));
    m_filling = false;
    showTotal();
}

// An expiry date or a lot number typed in a line: a date that is none, or a number too long,
// is refused and the cell emptied.
void frmterima::lotEdited(QStandardItem *item)
{
    const QString text = item->text().trimmed();
    m_filling = true;
    if (item->column() == Kedaluwarsa) {
        const std::optional<QDate> day = typedDay(text);
        if (!day || (day->isValid() && day->year() < 1601)) {
            item->setText(QString());
            item->setData(QVariant(), Qt::UserRole);
            m_filling = false;
            throw AppError(QStringLiteral("Tanggal kedaluwarsa \"%1\" tidak ada (tulis "
                                          "hari/bulan/tahun, misalnya 01/03/2027).")
                               .arg(text),
                           AppError::Kind::Refused);
        }
        item->setData(day->isValid() ? QVariant(*day) : QVariant(), Qt::UserRole);
        item->setText(day->isValid() ? day->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    } else if (text.size() > 20) {
        item->setText(text.left(20));
        m_filling = false;
        throw AppError(QStringLiteral("Nomor lot \"%1\" lebih dari 20 huruf; yang disimpan %2.")
                           .arg(text, text.left(20)),
                       AppError::Kind::Refused);
    }
    m_filling = false;
    DataGrid1->resizeColumnToContents(item->column());
}

void frmterima::showTotal()
{
    double quantity = 0, total = 0;
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        quantity += m_lines->item(r, Jumlah)->data(Qt::UserRole).toDouble();
        total += m_lines->item(r, Subtotal)->data(Qt::UserRole).toDouble();
    }
    lbltotal->setText(QStringLiteral("%1 baris, %2 barang, total Rp %3")
                          .arg(m_lines->rowCount())
                          .arg(formatNumber(quantity, -1, true), formatNumber(total, 0, true)));
    cmdsimpan->setEnabled(m_lines->rowCount() > 0);
    cmdhapus->setEnabled(m_lines->rowCount() > 0);
}

Receipt frmterima::receipt() const
{
    Receipt r;
    r.date = dttanggal->date();
    r.supplier = txtsupplier->text().trimmed();
    r.invoice = txtfaktur->text().trimmed();
    for (int row = 0; row < m_lines->rowCount(); ++row)
        r.lines.push_back({ m_lines->item(row, Kode)->text(),
                            m_lines->item(row, Jumlah)->data(Qt::UserRole).toDouble(),
                            m_lines->item(row, Harga)->data(Qt::UserRole).toDouble(),
                            m_lines->item(row, Kedaluwarsa)->data(Qt::UserRole).toDate(),
                            m_lines->item(row, Lot)->text().trimmed() });
    return r;
}

void frmterima::clearLines()
{
    m_lines->removeRows(0, m_lines->rowCount());
    showTotal();
}

void frmterima::on_cmdhapus_clicked()
{
    const int row = DataGrid1->currentIndex().isValid() ? DataGrid1->currentIndex().row() : -1;
    if (row < 0) {
        app().dialogs().message(QStringLiteral("Pilih dulu baris yang dihapus."), Style::Ok);
        return;
    }
    const QString code = m_lines->item(row, Kode)->text();
    m_lines->removeRow(row);
    say(QStringLiteral("Baris %1 dihapus.").arg(code), false);
    showTotal();
    txtkode->setFocus();
}

void frmterima::on_cmdsimpan_clicked()
{
    const Receipt r = receipt();
    if (r.lines.empty())
        return;
    double total = 0;
    for (int row = 0; row < m_lines->rowCount(); ++row)
        total += m_lines->item(row, Subtotal)->data(Qt::UserRole).toDouble();
    if (app().dialogs().message(
            QStringLiteral("Simpan penerimaan %1 baris, total Rp %2%3?")
                .arg(r.lines.size())
                .arg(formatNumber(total, 0, true),
                     r.supplier.isEmpty() ? QString() : QStringLiteral(" dari %1").arg(r.supplier)),
            Style::YesNo | Style::Information, QStringLiteral("PERHATIAN"))
        != Button::Yes)
        return;
    const qint64 number = m_service->post(r);
    clearLines();
    txtfaktur->clear();
    say(QStringLiteral("Penerimaan no. %1 disimpan.").arg(number), false);
    app().dialogs().message(QStringLiteral("Penerimaan no. %1 disimpan.").arg(number),
                            Style::Information);
    txtfaktur->setFocus();
}

void frmterima::on_cmdbatal_clicked()
{
    const QString typed = app().dialogs().input(QStringLiteral("Nomor penerimaan yang dibatalkan:"),
                                                QStringLiteral("Batalkan Penerimaan"));
    if (typed.trimmed().isEmpty())
        return;
    bool ok = false;
    const qint64 number = typed.trimmed().toLongLong(&ok);
    if (!ok || number <= 0)
        throw AppError(QStringLiteral("\"%1\" bukan nomor penerimaan.").arg(typed.trimmed()),
                       AppError::Kind::Refused);
    if (app().dialogs().message(QStringLiteral("Batalkan penerimaan no. %1? Barangnya keluar lagi "
                                               "dari stok dengan harga penerimaannya.")
                                    .arg(number),
                                Style::YesNo | Style::Information | Style::DefaultSecond,
                                QStringLiteral("PERHATIAN"))
        != Button::Yes)
        return;
    const qint64 back = m_service->reverse(number);
    app().dialogs().message(QStringLiteral("Penerimaan no. %1 dibatalkan dengan penerimaan no. %2.")
                                .arg(number)
                                .arg(back),
                            Style::Information);
}

void frmterima::on_cmdtutup_clicked()
{
    unloadMe();
}

} // namespace gudang
