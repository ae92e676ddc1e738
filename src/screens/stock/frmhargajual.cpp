#include "frmhargajual.h"
#include "core/apperror.h"
#include "core/value.h"
#include "stock/sheetfields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gudang {

namespace {

const FormTable &formTable()
{
    using K = ControlKind;
    static const FormTable form { .name = "frmhargajual", .caption = "Harga Jual", .clientWidth = 7200, .clientHeight = 3120, .buttonColour = QColor(192, 255, 192), .controls = {
            { .name = "Label1", .kind = K::Label, .text = "&Kode", .left = 240, .top = 300, .width = 1215, .height = 255, .tabIndex = 5 },
            { .name = "txtkode", .kind = K::TextField, .text = "", .left = 1560, .top = 240, .width = 1935, .height = 315, .tabIndex = 0, .maxLength = 10 },
            { .name = "lblbarang", .kind = K::Label, .text = "", .left = 240, .top = 720, .width = 6735, .height = 495, .tabIndex = 6 },
            { .name = "Label2", .kind = K::Label, .text = "&Harga jual", .left = 240, .top = 1380, .width = 1215, .height = 255, .tabIndex = 7 },
            { .name = "txtharga", .kind = K::TextField, .text = "", .left = 1560, .top = 1320, .width = 1935, .height = 315, .tabIndex = 1, .maxLength = 20 },
            { .name = "lblpesan", .kind = K::Label, .text = "", .left = 240, .top = 1800, .width = 6735, .height = 255, .tabIndex = 8 },
            { .name = "cmdsimpan", .kind = K::Button, .text = "&Simpan", .left = 240, .top = 2400, .width = 1455, .height = 435, .tabIndex = 2 },
            { .name = "cmdhapus", .kind = K::Button, .text = "Hapus H&arga", .left = 1920, .top = 2400, .width = 1455, .height = 435, .tabIndex = 3 },
            { .name = "cmdtutup", .kind = K::Button, .text = "T&utup", .left = 5520, .top = 2400, .width = 1455, .height = 435, .tabIndex = 4 },
        },
    };
    return form;
}

} // namespace

frmhargajual::frmhargajual(App &app)
    : Screen(app, formTable())
    , Label1(control<QLabel>("Label1"))
    , txtkode(control<QLineEdit>("txtkode"))
    , lblbarang(control<QLabel>("lblbarang"))
    , Label2(control<QLabel>("Label2"))
    , txtharga(control<QLineEdit>("txtharga"))
    , lblpesan(control<QLabel>("lblpesan"))
    , cmdsimpan(control<QPushButton>("cmdsimpan"))
    , cmdhapus(control<QPushButton>("cmdhapus"))
    , cmdtutup(control<QPushButton>("cmdtutup"))
{
    app.require(Right::Costs);
    const QString address = app.locations().workingPath();
    m_goods = std::make_unique<ReceiptService>(address, app.journalName(), app.role());
    m_prices = std::make_unique<SellingPrices>(address, app.journalName(), app.role());
    Label1->setBuddy(txtkode);
    Label2->setBuddy(txtharga);
    lblbarang->setWordWrap(true);
    onEnter(txtkode, &frmhargajual::on_txtkode_returnPressed);
    onEnter(txtharga, &frmhargajual::on_txtharga_returnPressed);
    onClicked(cmdsimpan, &frmhargajual::on_cmdsimpan_clicked);
    onClicked(cmdhapus, &frmhargajual::on_cmdhapus_clicked);
    onClicked(cmdtutup, &frmhargajual::on_cmdtutup_clicked);
    // Another code typed: the one shown is no longer the one a price is for.
    connect(txtkode, &QLineEdit::textEdited, this, [this] { ready(false); });
    ready(false);
}

frmhargajual::~frmhargajual() = default;

void frmhargajual::ready(bool looked)
{
    if (!looked) {
        m_code.clear();
        lblbarang->clear();
        txtharga->clear();
    }
    for (QWidget *w : { static_cast<QWidget *>(txtharga), static_cast<QWidget *>(cmdsimpan),
                        static_cast<QWidget *>(cmdhapus) })
        w->setEnabled(looked);
}

void frmhargajual::on_txtkode_returnPressed()
{
    const QString code = txtkode->text().trimmed();
    if (code.isEmpty())
        return;
    const std::optional<ReceiptService::Goods> goods = m_goods->goods(code);
    if (!goods) {
        ready(false);
        lblpesan->setText(QStringLiteral("Kode %1 tidak terdaftar.").arg(code));
        txtkode->selectAll();
        return;
    }
    m_code = code;
    const std::optional<double> now = m_prices->of(code);
    lblbarang->setText(
        QStringLiteral("%1 (%2). Harga beli terakhir: %3. Harga jual sekarang: %4.")
            .arg(goods->name, goods->unit,
                 goods->lastPrice ? formatNumber(*goods->lastPrice, -1, true) : QStringLiteral("-"),
                 now ? formatNumber(*now, -1, true) : QStringLiteral("belum ada")));
    lblpesan->clear();
    ready(true);
    txtharga->setText(now ? formatNumber(*now, -1, true) : QString());
    txtharga->setFocus();
    txtharga->selectAll();
}

void frmhargajual::save(std::optional<double> price)
{
    if (m_code.isEmpty())
        return;
    m_prices->set(m_code, price);
    lblpesan->setText(price ? QStringLiteral("Harga jual %1 disimpan: %2.")
                                  .arg(m_code, formatNumber(*price, -1, true))
                            : QStringLiteral("Harga jual %1 dihapus.").arg(m_code));
    txtkode->clear();
    ready(false);
    txtkode->setFocus();
}

void frmhargajual::on_txtharga_returnPressed()
{
    on_cmdsimpan_clicked();
}

void frmhargajual::on_cmdsimpan_clicked()
{
    SheetCell cell;
    cell.kind = SheetCell::Text;
    cell.text = txtharga->text().trimmed();
    QString why;
    const std::optional<double> price
        = cell.text.isEmpty() ? std::nullopt : numberOf(cell, true, &why);
    if (!price || *price < 0) {
        txtharga->setFocus();
        txtharga->selectAll();
        throw AppError(
            QStringLiteral("Harga jual \"%1\" bukan harga; tidak disimpan.").arg(txtharga->text()),
            AppError::Kind::Refused);
    }
    save(price);
}

void frmhargajual::on_cmdhapus_clicked()
{
    if (app().dialogs().message(QStringLiteral("Hapus harga jual %1?").arg(m_code),
                                Style::YesNo | Style::DefaultSecond, QStringLiteral("PERHATIAN"))
        != Button::Yes)
        return;
    save(std::nullopt);
}

void frmhargajual::on_cmdtutup_clicked()
{
    unloadMe();
}

} // namespace gudang
