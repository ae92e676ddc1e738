#include "frmnilai.h"
#include "core/apperror.h"
#include "reportengine.h"
#include "reports/engine/reportdefinition.h"
#include "ui/datepicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gudang {

namespace {

const FormTable &valueForm()
{
    using K = ControlKind;
    static const FormTable form { .name = "frmnilai", .caption = "Nilai Persediaan", .clientWidth = 5400, .clientHeight = 1980, .buttonColour = QColor(192, 192, 192), .controls = {
            { .name = "Label1", .kind = K::Label, .text = "&Pada akhir tanggal", .left = 360, .top = 360, .width = 1695, .height = 255, .tabIndex = 4 },
            { .name = "dttanggal", .kind = K::DatePicker, .text = "", .left = 2160, .top = 330, .width = 2415, .height = 315, .tabIndex = 0 },
            { .name = "cmdlihat", .kind = K::Button, .text = "&Lihat", .left = 360, .top = 1140, .width = 1335, .height = 375, .tabIndex = 1 },
            { .name = "cmdcetak", .kind = K::Button, .text = "&Cetak", .left = 1920, .top = 1140, .width = 1335, .height = 375, .tabIndex = 2 },
            { .name = "cmdtutup", .kind = K::Button, .text = "T&utup", .left = 3480, .top = 1140, .width = 1335, .height = 375, .tabIndex = 3 },
        },
    };
    return form;
}

const FormTable &priceForm()
{
    using K = ControlKind;
    static const FormTable form { .name = "frmhargabeli", .caption = "Riwayat Harga Beli", .clientWidth = 5400, .clientHeight = 1980, .buttonColour = QColor(192, 192, 192), .controls = {
            { .name = "Label1", .kind = K::Label, .text = "&Kode barang", .left = 360, .top = 360, .width = 1695, .height = 255, .tabIndex = 4 },
            { .name = "txtkode", .kind = K::TextField, .text = "", .left = 2160, .top = 330, .width = 2415, .height = 315, .tabIndex = 0, .maxLength = 10 },
            { .name = "cmdlihat", .kind = K::Button, .text = "&Lihat", .left = 360, .top = 1140, .width = 1335, .height = 375, .tabIndex = 1 },
            { .name = "cmdcetak", .kind = K::Button, .text = "&Cetak", .left = 1920, .top = 1140, .width = 1335, .height = 375, .tabIndex = 2 },
            { .name = "cmdtutup", .kind = K::Button, .text = "T&utup", .left = 3480, .top = 1140, .width = 1335, .height = 375, .tabIndex = 3 },
        },
    };
    return form;
}

const FormTable &costForm()
{
    static const FormTable form = periodForm("frmhpp", "Laporan HPP");
    return form;
}

QString pathOf(App &app, const char *report)
{
    return reportPath(app.locations(), *findReportKind(QString::fromLatin1(report)));
}

} // namespace

frmnilai::frmnilai(App &app)
    : Screen(app, valueForm())
    , Label1(control<QLabel>("Label1"))
    , dttanggal(control<DatePicker>("dttanggal"))
    , cmdlihat(control<QPushButton>("cmdlihat"))
    , cmdcetak(control<QPushButton>("cmdcetak"))
    , cmdtutup(control<QPushButton>("cmdtutup"))
    , m_engine(new ReportEngine(app, pathOf(app, "nilai"), this))
{
    app.require(Right::Costs);
    Label1->setBuddy(dttanggal);
    dttanggal->setDate(QDate::currentDate());
    onClicked(cmdlihat, &frmnilai::on_cmdlihat_clicked);
    onClicked(cmdcetak, &frmnilai::on_cmdcetak_clicked);
    onClicked(cmdtutup, &frmnilai::on_cmdtutup_clicked);
}

void frmnilai::produce(int destination)
{
    writeMissingReportDefinitions(app().locations());
    m_engine->setParameters(stockValueParameters(dttanggal->date()));
    m_engine->setDestination(destination);
    m_engine->printReport();
}

void frmnilai::on_cmdlihat_clicked()
{
    produce(ReportEngine::Window);
}

void frmnilai::on_cmdcetak_clicked()
{
    produce(ReportEngine::Printer);
}

void frmnilai::on_cmdtutup_clicked()
{
    unloadMe();
}

frmhpp::frmhpp(App &app)
    : PeriodReportScreen(app, costForm(), pathOf(app, "hpp"))
{
    app.require(Right::Costs);
}

frmhargabeli::frmhargabeli(App &app)
    : Screen(app, priceForm())
    , Label1(control<QLabel>("Label1"))
    , txtkode(control<QLineEdit>("txtkode"))
    , cmdlihat(control<QPushButton>("cmdlihat"))
    , cmdcetak(control<QPushButton>("cmdcetak"))
    , cmdtutup(control<QPushButton>("cmdtutup"))
    , m_engine(new ReportEngine(app, pathOf(app, "harga-beli"), this))
{
    app.require(Right::Costs);
    Label1->setBuddy(txtkode);
    onEnter(txtkode, &frmhargabeli::on_txtkode_returnPressed);
    onClicked(cmdlihat, &frmhargabeli::on_cmdlihat_clicked);
    onClicked(cmdcetak, &frmhargabeli::on_cmdcetak_clicked);
    onClicked(cmdtutup, &frmhargabeli::on_cmdtutup_clicked);
}

void frmhargabeli::produce(int destination)
{
    const QString code = txtkode->text().trimmed();
    if (code.isEmpty()) {
        app().dialogs().message(QStringLiteral("Isi dulu kode barang."), Style::Ok);
        txtkode->setFocus();
        return;
    }
    writeMissingReportDefinitions(app().locations());
    m_engine->setParameters({ { QStringLiteral("kode"), code } });
    m_engine->setDestination(destination);
    m_engine->printReport();
}

void frmhargabeli::on_txtkode_returnPressed()
{
    produce(ReportEngine::Window);
}

void frmhargabeli::on_cmdlihat_clicked()
{
    produce(ReportEngine::Window);
}

void frmhargabeli::on_cmdcetak_clicked()
{
    produce(ReportEngine::Printer);
}

void frmhargabeli::on_cmdtutup_clicked()
{
    unloadMe();
}

} // namespace gudang
