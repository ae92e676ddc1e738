#include "frmkedaluwarsa.h"
#include "core/apperror.h"
#include "core/value.h"
#include "reports/engine/reportdefinition.h"
#include "reports/reportengine.h"
#include "ui/gridview.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>

namespace gudang {

namespace {

const FormTable &formTable()
{
    using K = ControlKind;
    static const FormTable form { .name = "frmkedaluwarsa", .caption = "Akan Kedaluwarsa", .clientWidth = 10200, .clientHeight = 6240, .buttonColour = QColor(192, 192, 192), .controls = {
            { .name = "Label1", .kind = K::Label, .text = "&Dalam (hari)", .left = 240, .top = 300, .width = 1335, .height = 255, .tabIndex = 10 },
            { .name = "txthari", .kind = K::TextField, .text = "", .left = 1680, .top = 240, .width = 975, .height = 315, .tabIndex = 0, .maxLength = 5 },
            { .name = "Label3", .kind = K::Label, .text = "kosong: peringatan setiap barang", .left = 2760, .top = 300, .width = 3255, .height = 255, .tabIndex = 11 },
            { .name = "cmdtampil", .kind = K::Button, .text = "&Tampilkan", .left = 6240, .top = 180, .width = 1455, .height = 435, .tabIndex = 1 },
            { .name = "Frame1", .kind = K::Frame, .text = "LOT", .left = 240, .top = 780, .width = 9720, .height = 3615, .tabIndex = 12, .flags = Ctl::Bold },
            { .name = "DataGrid1", .kind = K::Grid, .text = "", .left = 120, .top = 300, .width = 9480, .height = 3195, .tabIndex = 2, .parent = "Frame1" },
            { .name = "Label2", .kind = K::Label, .text = "&Peringatan barang ini (hari)", .left = 240, .top = 4620, .width = 2895, .height = 255, .tabIndex = 13 },
            { .name = "txtperingatan", .kind = K::TextField, .text = "", .left = 3240, .top = 4560, .width = 975, .height = 315, .tabIndex = 3, .maxLength = 4 },
            { .name = "cmdatur", .kind = K::Button, .text = "&Atur", .left = 4320, .top = 4500, .width = 1215, .height = 435, .tabIndex = 4 },
            { .name = "cmdbuang", .kind = K::Button, .text = "&Buang...", .left = 8520, .top = 4500, .width = 1455, .height = 435, .tabIndex = 5 },
            { .name = "lblpesan", .kind = K::Label, .text = "", .left = 240, .top = 5040, .width = 9720, .height = 255, .tabIndex = 14 },
            { .name = "cmdlihat", .kind = K::Button, .text = "&Lihat", .left = 240, .top = 5520, .width = 1455, .height = 435, .tabIndex = 6 },
            { .name = "cmdcetak", .kind = K::Button, .text = "&Cetak", .left = 1920, .top = 5520, .width = 1455, .height = 435, .tabIndex = 7 },
            { .name = "cmdtutup", .kind = K::Button, .text = "T&utup", .left = 8520, .top = 5520, .width = 1455, .height = 435, .tabIndex = 8 },
        },
    };
    return form;
}

enum Column { Kode, Nama, Lot, Kedaluwarsa, Jumlah, Sisa, Status };

QStandardItem *item(const QString &text, bool number = false)
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    if (number)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

} // namespace

frmkedaluwarsa::frmkedaluwarsa(App &app)
    : Screen(app, formTable())
    , Label1(control<QLabel>("Label1"))
    , txthari(control<QLineEdit>("txthari"))
    , Label3(control<QLabel>("Label3"))
    , cmdtampil(control<QPushButton>("cmdtampil"))
    , Frame1(control<QGroupBox>("Frame1"))
    , DataGrid1(control<GridView>("DataGrid1"))
    , Label2(control<QLabel>("Label2"))
    , txtperingatan(control<QLineEdit>("txtperingatan"))
    , cmdatur(control<QPushButton>("cmdatur"))
    , cmdbuang(control<QPushButton>("cmdbuang"))
    , lblpesan(control<QLabel>("lblpesan"))
    , cmdlihat(control<QPushButton>("cmdlihat"))
    , cmdcetak(control<QPushButton>("cmdcetak"))
    , cmdtutup(control<QPushButton>("cmdtutup"))
    , m_list(new QStandardItemModel(this))
    , m_engine(new ReportEngine(
          app, reportPath(app.locations(), *findReportKind(QStringLiteral("kedaluwarsa"))), this))
{
    app.require(Right::StockReports);
    m_lots = std::make_unique<LotService>(app.locations().workingPath(), app.journalName(),
                                          app.role());
    Label1->setBuddy(txthari);
    Label2->setBuddy(txtperingatan);
    DataGrid1->setAccessibleName(QStringLiteral("Lot"));
    m_list->setHorizontalHeaderLabels({ QStringLiteral("Kode"), QStringLiteral("Nama Barang"),
                                        QStringLiteral("Lot"), QStringLiteral("Kedaluwarsa"),
                                        QStringLiteral("Jumlah"), QStringLiteral("Sisa hari"),
                                        QStringLiteral("Status") });
    DataGrid1->showList(m_list);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->setWordWrap(false);
    connect(DataGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { currentChanged(); });
    onEnter(txthari, &frmkedaluwarsa::on_txthari_returnPressed);
    onClicked(cmdtampil, &frmkedaluwarsa::on_cmdtampil_clicked);
    onEnter(txtperingatan, &frmkedaluwarsa::on_txtperingatan_returnPressed);
    onClicked(cmdatur, &frmkedaluwarsa::on_cmdatur_clicked);
    onClicked(cmdbuang, &frmkedaluwarsa::on_cmdbuang_clicked);
    onClicked(cmdlihat, &frmkedaluwarsa::on_cmdlihat_clicked);
    onClicked(cmdcetak, &frmkedaluwarsa::on_cmdcetak_clicked);
    onClicked(cmdtutup, &frmkedaluwarsa::on_cmdtutup_clicked);
    // Setting the days and writing off change the stock's data: owner and warehouse keeper.
    const bool writes = app.may(Right::Stock);
    for (QWidget *w : { static_cast<QWidget *>(Label2), static_cast<QWidget *>(txtperingatan),
                        static_cast<QWidget *>(cmdatur), static_cast<QWidget *>(cmdbuang) })
        w->setVisible(writes);
    currentChanged();
}

frmkedaluwarsa::~frmkedaluwarsa() = default;

void frmkedaluwarsa::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    on_cmdtampil_clicked();
}

std::optional<int> frmkedaluwarsa::days() const
{
    const QString text = txthari->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0)
        throw AppError(QStringLiteral("\"%1\" bukan jumlah hari (0 atau lebih).").arg(text),
                       AppError::Kind::Refused);
    return n;
}

void frmkedaluwarsa::on_txthari_returnPressed()
{
    on_cmdtampil_clicked();
}

void frmkedaluwarsa::on_cmdtampil_clicked()
{
    const std::optional<int> within = days();
    m_shown = m_lots->expiring(QDate::currentDate(), within);
    m_list->removeRows(0, m_list->rowCount());
    int expired = 0;
    for (const LotService::Expiring &e : m_shown) {
        if (e.daysLeft < 0)
            ++expired;
        m_list->appendRow({ item(e.lot.code), item(e.name), item(e.lot.lot),
                            item(e.lot.expiry.toString(QStringLiteral("dd/MM/yyyy"))),
                            item(formatNumber(e.lot.quantity, -1, true), true),
                            item(QString::number(e.daysLeft), true),
                            item(e.daysLeft < 0 ? QStringLiteral("KEDALUWARSA") : QString()) });
    }
    DataGrid1->resizeColumnsToContents();
    lblpesan->setText(
        m_shown.empty()
            ? QStringLiteral("Tidak ada lot yang akan kedaluwarsa.")
            : QStringLiteral("%1 lot, %2 sudah kedaluwarsa.").arg(m_shown.size()).arg(expired));
    if (!m_shown.empty())
        DataGrid1->setCurrentIndex(m_list->index(0, 0));
    currentChanged();
}

std::optional<LotService::Expiring> frmkedaluwarsa::current() const
{
    const QModelIndex at = DataGrid1->currentIndex();
    if (!at.isValid() || at.row() >= int(m_shown.size()))
        return std::nullopt;
    return m_shown[size_t(at.row())];
}

void frmkedaluwarsa::currentChanged()
{
    const std::optional<LotService::Expiring> lot = current();
    txtperingatan->setEnabled(lot.has_value());
    cmdatur->setEnabled(lot.has_value());
    cmdbuang->setEnabled(lot.has_value());
    txtperingatan->setText(lot ? QString::number(m_lots->warningDays(lot->lot.code)) : QString());
}

void frmkedaluwarsa::on_txtperingatan_returnPressed()
{
    on_cmdatur_clicked();
}

void frmkedaluwarsa::on_cmdatur_clicked()
{
    const std::optional<LotService::Expiring> lot = current();
    if (!lot)
        return;
    bool ok = false;
    const int n = txtperingatan->text().trimmed().toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("\"%1\" bukan jumlah hari.").arg(txtperingatan->text()),
                       AppError::Kind::Refused);
    m_lots->setWarningDays(lot->lot.code, n);
    on_cmdtampil_clicked();
    lblpesan->setText(
        QStringLiteral("Peringatan kedaluwarsa %1: %2 hari sebelumnya.").arg(lot->lot.code).arg(n));
}

void frmkedaluwarsa::on_cmdbuang_clicked()
{
    const std::optional<LotService::Expiring> lot = current();
    if (!lot)
        return;
    Dialogs &dialogs = app().dialogs();
    const QString what
        = QStringLiteral("%1 lot %2 (kedaluwarsa %3, ada %4)")
              .arg(lot->lot.code, lot->lot.lot.isEmpty() ? QStringLiteral("-") : lot->lot.lot,
                   lot->lot.expiry.toString(QStringLiteral("dd/MM/yyyy")),
                   formatNumber(lot->lot.quantity, -1, true));
    const QString typed = dialogs.input(QStringLiteral("Jumlah yang dibuang dari %1:").arg(what),
                                        QStringLiteral("Buang Barang"));
    if (typed.trimmed().isEmpty())
        return;
    // Typed the Indonesian way: "1.000" a thousand, "2,5" two and a half.
    bool read = false;
    const double typedNumber
        = QLocale(QLocale::Indonesian, QLocale::Indonesia).toDouble(typed.trimmed(), &read);
    const std::optional<double> quantity = read ? std::optional<double>(typedNumber) : std::nullopt;
    if (!quantity || *quantity <= 0)
        throw AppError(
            QStringLiteral("\"%1\" bukan jumlah yang dibuang; tidak ada yang disimpan.").arg(typed),
            AppError::Kind::Refused);
    const QString reason
        = dialogs.input(QStringLiteral("Alasan dibuang (kedaluwarsa, rusak, ...):"),
                        QStringLiteral("Buang Barang"));
    if (reason.trimmed().isEmpty())
        return;
    if (dialogs.message(QStringLiteral("Buang %1 dari %2?\nStok berkurang; tidak dapat dibatalkan.")
                            .arg(formatNumber(*quantity, -1, true), what),
                        Style::YesNo | Style::DefaultSecond, QStringLiteral("PERHATIAN"))
        != Button::Yes)
        return;
    m_lots->writeOff(lot->lot.number, *quantity, reason, QDate::currentDate());
    on_cmdtampil_clicked();
    lblpesan->setText(QStringLiteral("%1 %2 lot %3 dibuang: %4.")
                          .arg(formatNumber(*quantity, -1, true), lot->lot.code,
                               lot->lot.lot.isEmpty() ? QStringLiteral("-") : lot->lot.lot,
                               reason.simplified()));
}

void frmkedaluwarsa::produce(int destination)
{
    writeMissingReportDefinitions(app().locations());
    m_engine->setParameters(expiryParameters(QDate::currentDate(), days()));
    m_engine->setDestination(destination);
    m_engine->printReport();
}

void frmkedaluwarsa::on_cmdlihat_clicked()
{
    produce(ReportEngine::Window);
}

void frmkedaluwarsa::on_cmdcetak_clicked()
{
    produce(ReportEngine::Printer);
}

void frmkedaluwarsa::on_cmdtutup_clicked()
{
    unloadMe();
}

} // namespace gudang
