#include "frmtertunda.h"
#include "core/apperror.h"
#include "core/value.h"
#include "ui/gridview.h"
#include "ui/offlinetill.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>

namespace gudang {

namespace {

const FormTable &formTable()
{
    using K = ControlKind;
    static const FormTable form { .name = "frmtertunda", .caption = "Posting Tertunda", .clientWidth = 10200, .clientHeight = 5160, .buttonColour = QColor(192, 192, 192), .controls = {
            { .name = "Frame1", .kind = K::Frame, .text = "DITOLAK SERVER SAAT DIKIRIM", .left = 240, .top = 180, .width = 9720, .height = 3495, .tabIndex = 5, .flags = Ctl::Bold },
            { .name = "DataGrid1", .kind = K::Grid, .text = "", .left = 120, .top = 300, .width = 9480, .height = 3075, .tabIndex = 0, .parent = "Frame1" },
            { .name = "lblpesan", .kind = K::Label, .text = "", .left = 240, .top = 3840, .width = 9720, .height = 255, .tabIndex = 6 },
            { .name = "cmdposting", .kind = K::Button, .text = "&Posting Lagi...", .left = 240, .top = 4440, .width = 1695, .height = 435, .tabIndex = 1 },
            { .name = "cmdbatal", .kind = K::Button, .text = "&Batalkan", .left = 2160, .top = 4440, .width = 1455, .height = 435, .tabIndex = 2 },
            { .name = "cmdtutup", .kind = K::Button, .text = "T&utup", .left = 8520, .top = 4440, .width = 1455, .height = 435, .tabIndex = 3 },
        },
    };
    return form;
}

QStandardItem *item(const QString &text)
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    return i;
}

QString shown(const QString &stored)
{
    const QDateTime at = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.isValid() ? at.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : stored;
}

} // namespace

frmtertunda::frmtertunda(App &app)
    : Screen(app, formTable())
    , Frame1(control<QGroupBox>("Frame1"))
    , DataGrid1(control<GridView>("DataGrid1"))
    , lblpesan(control<QLabel>("lblpesan"))
    , cmdposting(control<QPushButton>("cmdposting"))
    , cmdbatal(control<QPushButton>("cmdbatal"))
    , cmdtutup(control<QPushButton>("cmdtutup"))
    , m_list(new QStandardItemModel(this))
{
    app.require(Right::Stock);
    if (!app.offlineTill())
        throw AppError(QStringLiteral("Posting tertunda hanya ada di komputer yang memakai server "
                                      "database."),
                       AppError::Kind::Refused);
    m_list->setHorizontalHeaderLabels({ QStringLiteral("Kode"), QStringLiteral("Tanggal"),
                                        QStringLiteral("Jumlah"), QStringLiteral("Oleh"),
                                        QStringLiteral("Diketik"), QStringLiteral("Alasan") });
    DataGrid1->setAccessibleName(QStringLiteral("Posting tertunda"));
    DataGrid1->showList(m_list);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->setWordWrap(false);
    onClicked(cmdposting, &frmtertunda::on_cmdposting_clicked);
    onClicked(cmdbatal, &frmtertunda::on_cmdbatal_clicked);
    onClicked(cmdtutup, &frmtertunda::on_cmdtutup_clicked);
}

void frmtertunda::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    fill();
}

void frmtertunda::fill()
{
    OfflineTill &till = *app().offlineTill();
    m_shown = till.postings()->pendingEntries();
    m_list->removeRows(0, m_list->rowCount());
    for (const QueuedPosting &p : m_shown)
        m_list->appendRow({ item(p.code), item(shown(p.date)), item(p.quantityText), item(p.user),
                            item(shown(p.made)), item(p.reason) });
    DataGrid1->resizeColumnsToContents();
    if (!m_shown.empty())
        DataGrid1->setCurrentIndex(m_list->index(0, 0));
    cmdposting->setEnabled(!m_shown.empty());
    cmdbatal->setEnabled(!m_shown.empty());
    till.refresh();
}

std::optional<QueuedPosting> frmtertunda::current() const
{
    const QModelIndex at = DataGrid1->currentIndex();
    if (!at.isValid() || at.row() >= int(m_shown.size()))
        return std::nullopt;
    return m_shown[size_t(at.row())];
}

void frmtertunda::on_cmdposting_clicked()
{
    const std::optional<QueuedPosting> p = current();
    if (!p)
        return;
    const QString typed
        = app().dialogs().input(QStringLiteral("Jumlah barang keluar kode %1 (semula %2; %3):")
                                    .arg(p->code, p->quantityText, p->reason),
                                QStringLiteral("Posting Lagi"));
    if (typed.trimmed().isEmpty())
        return;
    bool read = false;
    const double quantity
        = QLocale(QLocale::Indonesian, QLocale::Indonesia).toDouble(typed.trimmed(), &read);
    if (!read || !(quantity > 0))
        throw AppError(QStringLiteral("\"%1\" bukan jumlah barang keluar.").arg(typed),
                       AppError::Kind::Refused);
    const OfflinePostings::Sent sent = app().offlineTill()->postings()->repost(
        p->id, typed.trimmed(), quantity, app().journalName(), app().role());
    fill();
    lblpesan->setText(!sent.reached      ? QStringLiteral("Server belum dapat dihubungi; posting "
                                                               "menunggu dikirim.")
                          : sent.refused ? QStringLiteral("Server menolak lagi: lihat alasannya.")
                                         : QStringLiteral("Posting kode %1 sejumlah %2 tersimpan.")
                                               .arg(p->code, typed.trimmed()));
}

void frmtertunda::on_cmdbatal_clicked()
{
    const std::optional<QueuedPosting> p = current();
    if (!p)
        return;
    if (app().dialogs().message(QStringLiteral("Batalkan posting barang keluar kode %1 sejumlah "
                                               "%2? Barang itu tidak dicatat keluar.")
                                    .arg(p->code, p->quantityText),
                                Style::YesNo | Style::DefaultSecond, QStringLiteral("PERHATIAN"))
        != Button::Yes)
        return;
    app().offlineTill()->postings()->cancel(p->id, app().journalName(), app().role());
    fill();
    lblpesan->setText(QStringLiteral("Posting kode %1 dibatalkan.").arg(p->code));
}

void frmtertunda::on_cmdtutup_clicked()
{
    unloadMe();
}

} // namespace gudang
