// What the user sees is what is stored: grids that mark the current row, dates typed as they
// are shown, numbers and dates in the Indonesian way, columns that fit, Tab that leaves a grid,
// and button faces in their colour.
#include "core/schema.h"
#include "faultvfs.h"
#include "model/gridmodel.h"
#include "model/recordsource.h"
#include "reports/frmcetklr.h"
#include "reports/frmcetstk.h"
#include "reports/frmkartu.h"
#include "reports/frmkedaluwarsa.h"
#include "reports/frmlabel.h"
#include "reports/frmminimum.h"
#include "reports/frmmutasipengguna.h"
#include "reports/frmnilai.h"
#include "reports/frmperiode.h"
#include "screens/goods/frmbrg.h"
#include "screens/goods/frmcari.h"
#include "screens/goods/frmeditbrg.h"
#include "screens/goods/frmimpor.h"
#include "screens/issue/frmeklr.h"
#include "screens/issue/frmkeluar.h"
#include "screens/shell/frmawal.h"
#include "screens/shell/frmgpas.h"
#include "screens/shell/frmpas.h"
#include "screens/shell/frmpengguna.h"
#include "screens/shell/frmutama.h"
#include "screens/stock/frmestok.h"
#include "screens/stock/frmhargajual.h"
#include "screens/stock/frmopname.h"
#include "screens/stock/frmstok.h"
#include "screens/stock/frmterima.h"
#include "support.h"
#include "ui/datepicker.h"
#include "ui/gridview.h"
#include "ui/updown.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <map>

using namespace gudang;
using gudang::test::activate;
using gudang::test::Env;
using gudang::test::selectedRow;

namespace {

// `count` goods B00000... with stock 10, and `goodsOut` goods-out rows, in one transaction.
void seedMany(Env &env, int count, int goodsOut = 0)
{
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < count; ++i)
        sql += QStringLiteral("INSERT INTO tbarang VALUES ('B%1', 'Nama', 'M', 'S', 'pcs');"
                              "INSERT INTO tstok VALUES ('B%1', 10, 1);")
                   .arg(i, 5, 10, QLatin1Char('0'));
    for (int i = 0; i < goodsOut; ++i)
        sql += QStringLiteral("INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, Jumlah) VALUES "
                              "('B00000', '2024-01-02 00:00:00', 1);");
    Env::exec(env.locations.workingPath(), sql + QStringLiteral("COMMIT;"));
}

bool rowVisible(QTableView *grid, int row)
{
    const QRect r = grid->visualRect(test::gridIndex(grid, row));
    return r.isValid() && grid->viewport()->rect().intersects(r);
}

// Types the text into the widget with the focus, as a person does, and presses Enter.
void typeIn(QWidget *field, const QString &text)
{
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

QString shown(QTableView *grid, int row, int column)
{
    return test::gridIndex(grid, row, column).data().toString();
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

QString withoutAmp(QString s)
{
    return s.remove(QLatin1Char('&')).simplified();
}

// Every screen, loaded hidden, for checks that walk their controls.
std::vector<Screen *> everyScreen(ScreenManager &screens)
{
    return { &screens.get<frmawal>(),       &screens.get<frmpas>(),
             &screens.get<frmutama>(),      &screens.get<frmgpas>(),
             &screens.get<frmbrg>(),        &screens.get<frmeditbrg>(),
             &screens.get<frmstok>(),       &screens.get<frmestok>(),
             &screens.get<frmkeluar>(),     &screens.get<frmeklr>(),
             &screens.get<frmcetklr>(),     &screens.get<frmcetstk>(),
             &screens.get<frmkartu>(),      &screens.get<frmminimum>(),
             &screens.get<frmperiode>(),    &screens.get<frmcari>(),
             &screens.get<frmpengguna>(),   &screens.get<frmmutasipengguna>(),
             &screens.get<frmopname>(),     &screens.get<frmlabel>(),
             &screens.get<frmimpor>(),      &screens.get<frmterima>(),
             &screens.get<frmnilai>(),      &screens.get<frmhpp>(),
             &screens.get<frmhargabeli>(),  &screens.get<frmhargajual>(),
             &screens.get<frmkedaluwarsa>() };
}

// Where a screen fits on a display at twice the scale: checked in a second run of this suite.
void checkScreensFitScaled()
{
    Env env;
    seedMany(env, 3);
    QStringList failures;
    for (Screen *s : everyScreen(env.screens())) {
        s->fitToScreen();
        s->show();
        const QRect area = s->screen()->availableGeometry();
        const QString name = s->objectName();
        if (s->frameGeometry().width() > area.width()
            || s->frameGeometry().height() > area.height())
            failures << QStringLiteral("%1: %2x%3 on %4x%5")
                            .arg(name)
                            .arg(s->frameGeometry().width())
                            .arg(s->frameGeometry().height())
                            .arg(area.width())
                            .arg(area.height());
        // Every button can be reached and shows itself when it takes the focus.
        for (QPushButton *b : s->findChildren<QPushButton *>()) {
            if (!b->isEnabled() || b->isHidden() || !s->scroller())
                continue;
            test::activate(s);
            b->setFocus(Qt::TabFocusReason);
            QWidget *port = s->scroller()->viewport();
            const QRect shown(b->mapTo(port, QPoint(0, 0)), b->size());
            if (!port->rect().contains(shown.center()))
                failures << QStringLiteral("%1.%2 out of sight").arg(name, b->objectName());
        }
        s->hide();
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    // The goods-out screen, twice as wide as designed here, scrolls and still works.
    frmkeluar &k = test::openIssue(env);
    QVERIFY(k.scroller());
    QCOMPARE(k.scroller()->widget()->size(), QSize(831, 508));
    QTest::mouseClick(k.cmdtambah, Qt::LeftButton);
    QVERIFY(k.txtkode->isEnabled());
    typeIn(k.txtkode, QStringLiteral("B00001"));
    QVERIFY(k.dt1->hasFocus());
}

} // namespace

class TestDisplay : public QObject
{
    Q_OBJECT
private slots:
    // After an add, a find, a delete and a posting, the grids mark the current row and scroll
    // to it, also when it lies beyond the rows the grid has fetched so far.
    void gridsMarkTheCurrentRow()
    {
        Env env;
        const int n = 12000; // more than the grid takes at first, also once loading has ended
        seedMany(env, n);
        frmbrg &b = test::showAlone<frmbrg>(env.screens());
        QCOMPARE(b.DataGrid1->model()->rowCount() % GridModel::kChunk, 0);
        QVERIFY(b.DataGrid1->model()->rowCount() < n);

        QTest::mouseClick(b.cmdtambah, Qt::LeftButton);
        for (const char *t : { "Z1", "Beras Pandan Wangi 5", "Cap Bunga", "PT Sumber", "karung" })
            typeIn(focused(), QString::fromUtf8(t));
        QCOMPARE(focused(), b.cmdsimpan);
        env.dialogs.answer(Button::No);
        QTest::keyClick(b.cmdsimpan, Qt::Key_Return);
        QCOMPARE(env.dialogs.prompts(), QStringList { "Masih ada Input Data lagi ?" });
        QCOMPARE(selectedRow(b.DataGrid1), n);
        QVERIFY(rowVisible(b.DataGrid1, n));
        QCOMPARE(shown(b.DataGrid1, n, 0), QStringLiteral("Z1"));

        // Hapus deletes the row the grid marks; afterwards no row is current and none marked.
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(b.cmdhapus, Qt::LeftButton);
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT count(*) FROM tbarang WHERE Kode_Barang='Z1'")),
                 QStringList { "0" });
        QCOMPARE(selectedRow(b.DataGrid1), -1);

        env.dialogs.answerInput(QStringLiteral("B10500"));
        QTest::mouseClick(b.cmdcari, Qt::LeftButton);
        QCOMPARE(selectedRow(b.DataGrid1), 10500);
        QVERIFY(rowVisible(b.DataGrid1, 10500));
        QVERIFY(env.dialogs.scriptUsedUp());
    }

    // A posting made while the goods-out list is still being read does not wait for it: the
    // row is written at once and joins the list, marked, when the list has been read. What
    // needs the whole list (a search by number) waits for it, and a wait of more than half a
    // second shows a window with the rows read so far, gone once the wait ends.
    void postingWhileTheListLoadsDoesNotWait()
    {
        test::faultvfs::install();
        Env env;
        const int rows = 60000;
        seedMany(env, 3);
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                 "WHERE x < %1) INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, "
                                 "Jumlah) SELECT 'B00000', '2024-01-02 00:00:00', 1 FROM c")
                      .arg(rows));
        test::faultvfs::slowLoaderReads(4000);
        frmkeluar &k = test::openIssue(env);
        QCOMPARE(k.DataGrid1->model()->rowCount(), GridModel::kChunk); // painted at once
        QString seen;
        auto look = [&seen] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                    seen = p->labelText() + QLatin1Char('|') + p->windowTitle();
        };
        test::readyIssue(k, QStringLiteral("B00002"), QStringLiteral("4"));
        env.dialogs.answer(Button::Yes);
        QElapsedTimer posting;
        posting.start();
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts(), QStringList { "Masih ada Input Data Lagi?" });
        QVERIFY2(posting.elapsed() < 1500, qPrintable(QString::number(posting.elapsed())));
        QVERIFY(seen.isEmpty());
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT count(*) FROM tbrgkeluar")),
                 QStringList { QString::number(rows + 1) });
        // A search by number needs the whole list: it waits, and the wait is shown.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, look);
        watch.start(50);
        env.dialogs.answerInput(QString::number(rows + 1));
        QTest::mouseClick(k.cmdcari, Qt::LeftButton);
        watch.stop();
        test::faultvfs::slowLoaderReads(0);
        QVERIFY2(seen.startsWith(QStringLiteral("Memuat tabel tbrgkeluar: ")), qPrintable(seen));
        QVERIFY2(seen.endsWith(QStringLiteral(" baris terbaca…|") + Dialogs::applicationTitle()),
                 qPrintable(seen));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog *>(w));
        QCOMPARE(selectedRow(k.DataGrid1), rows); // the posted row, found after the others
        QCOMPARE(k.adodc1->recordCount(), rows + 1);
    }

    // A goods-out table that cannot be read to its end (a page the disk cannot give) says so at
    // once, on the screen that opened it, without waiting for the next click; the grid keeps
    // nothing half read.
    void aTableThatCannotBeReadSaysSoAtOnce()
    {
        SKIP_ON_SERVER(); // a failing disk under SQLite
        test::faultvfs::install();
        Env env;
        seedMany(env, 3);
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                 "WHERE x < 60000) INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, "
                                 "Jumlah) SELECT 'B00000', '2024-01-02 00:00:00', 1 FROM c"));
        test::faultvfs::slowReads(500);
        frmkeluar &k = test::openIssue(env);
        test::faultvfs::failReads(true);
        QTRY_COMPARE(env.dialogs.shown().size(), size_t(1));
        test::faultvfs::failReads(false);
        test::faultvfs::slowReads(0);
        QVERIFY2(env.dialogs.last().prompt.startsWith(
                     QStringLiteral("Tabel tbrgkeluar tidak dapat dimuat sampai habis: ")),
                 qPrintable(env.dialogs.last().prompt));
        QCOMPARE(env.dialogs.last().style, int(Style::Critical));
        QCOMPARE(k.DataGrid1->model()->rowCount(), 0);
        env.dialogs.clear();
    }

    void postingMarksTheNewRowAndTheStock()
    {
        Env env;
        seedMany(env, 3, 5000);
        frmkeluar &k = test::openIssue(env);
        QTest::mouseClick(k.cmdtambah, Qt::LeftButton);
        typeIn(k.txtkode, QStringLiteral("B00002"));
        QTest::mouseClick(k.txtjumlah, Qt::LeftButton);
        typeIn(k.txtjumlah, QStringLiteral("4"));
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts(), QStringList { "Masih ada Input Data Lagi?" });
        // The new row joins the list once the rest of it is read, and is marked then.
        QTRY_COMPARE(selectedRow(k.DataGrid1), 5000);
        QVERIFY(rowVisible(k.DataGrid1, 5000));
        QCOMPARE(selectedRow(k.DataGrid3), 2);
        QVERIFY(rowVisible(k.DataGrid3, 2));
    }

    // A date typed as the picker shows it is the date stored; an impossible one is refused.
    void typedDates_data()
    {
        QTest::addColumn<QString>("how"); // focus after the code check, a click, select all
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: nothing is posted
        QTest::addColumn<QString>("message");
        QTest::newRow("after the code check") << "focus"
                                              << "15/03/2025"
                                              << "2025-03-15 00:00:00"
                                              << "";
        QTest::newRow("short day and month") << "focus"
                                             << "1/3/2025"
                                             << "2025-03-01 00:00:00"
                                             << "";
        QTest::newRow("a click, then typing") << "click"
                                              << "28/02/2024"
                                              << "2024-02-28 00:00:00"
                                              << "";
        QTest::newRow("select all, then typing") << "all"
                                                 << "15-03-2025"
                                                 << "2025-03-15 00:00:00"
                                                 << "";
        QTest::newRow("digits only") << "focus"
                                     << "05112025"
                                     << "2025-11-05 00:00:00"
                                     << "";
        QTest::newRow("impossible day")
            << "focus"
            << "31/02/2025"
            << ""
            << "Tanggal \"31/02/2025\" tidak ada. Tulis tanggal sebagai hari/bulan/tahun, "
               "misalnya 15/03/2025.";
        QTest::newRow("two-digit year")
            << "focus"
            << "15/03/25"
            << ""
            << "Tanggal \"15/03/25\" tidak ada. Tulis tanggal sebagai hari/bulan/tahun, "
               "misalnya 15/03/2025.";
    }
    void typedDates()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Env env;
        seedMany(env, 1);
        frmkeluar &k = test::openIssue(env);
        QTest::mouseClick(k.cmdtambah, Qt::LeftButton);
        typeIn(k.txtkode, QStringLiteral("B00000"));
        QVERIFY(k.dt1->hasFocus());
        QWidget *date = k.dt1->lineEdit();
        if (how == QLatin1String("click")) {
            QTest::mouseClick(k.txtjumlah, Qt::LeftButton);
            QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
            QCoreApplication::processEvents();
        } else if (how == QLatin1String("all")) {
            QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        }
        QTest::keyClicks(date, typed);
        QCOMPARE(k.dt1->text(), typed);
        QTest::mouseClick(k.txtjumlah, Qt::LeftButton);
        QCOMPARE(focused(), k.txtjumlah);
        typeIn(k.txtjumlah, QStringLiteral("2"));
        if (stored.isEmpty()) {
            QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
            QCOMPARE(env.dialogs.prompts(), QStringList { message });
            QCOMPARE(env.dialogs.last().style, int(Style::Critical));
            QCOMPARE(Env::query(env.locations.workingPath(),
                                QStringLiteral("SELECT count(*) FROM tbrgkeluar")),
                     QStringList { "0" });
            QCOMPARE(Env::query(env.locations.workingPath(),
                                QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                     QStringList { "10.0" });
            QVERIFY(k.isVisible());
            return;
        }
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts(), QStringList { "Masih ada Input Data Lagi?" });
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Tanggal, Jumlah FROM tbrgkeluar")),
                 QStringList { stored + QStringLiteral("|2.0") });
        QCOMPARE(shown(k.DataGrid1, 0, 2),
                 QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"))
                     .toString(QStringLiteral("dd/MM/yyyy")));
    }

    // The calendar drops down with F4, speaks Indonesian, and Enter takes its date.
    void calendarIsIndonesian()
    {
        Env env;
        seedMany(env, 1);
        frmkeluar &k = test::openIssue(env);
        k.dt1->setDate(QDate(2025, 3, 15));
        k.dt1->setFocus();
        QTest::keyClick(k.dt1->lineEdit(), Qt::Key_F4);
        QCalendarWidget *cal = k.dt1->calendar();
        QVERIFY(cal->isVisible());
        QCOMPARE(cal->locale().language(), QLocale::Indonesian);
        QCOMPARE(cal->locale().monthName(3), QStringLiteral("Maret"));
        QCOMPARE(cal->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("Sen"));
        QCOMPARE(cal->selectedDate(), QDate(2025, 3, 15));
        QTest::keyClick(focused(), Qt::Key_Right);
        QTest::keyClick(focused(), Qt::Key_Return);
        QVERIFY(!cal->isVisible());
        QCOMPARE(k.dt1->text(), QStringLiteral("16/03/2025"));
        QCOMPARE(k.dt1->date(), QDate(2025, 3, 16));
    }

    // Numbers and dates in grids and fields: no exponent, a decimal comma, dd/MM/yyyy.
    void numbersAndDatesAsShown()
    {
        Env env;
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("INSERT INTO tbarang VALUES ('A1', 'Gula', 'M', 'S', 'kg');"
                                 "INSERT INTO tstok VALUES ('A1', 1000000, 2.5);"
                                 "INSERT INTO tbarang VALUES ('B2', 'Teh', 'M', 'S', 'kotak');"
                                 "INSERT INTO tstok VALUES ('B2', 1234567, 0.1);"
                                 "INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, Jumlah) VALUES "
                                 "('A1', '2024-01-02 00:00:00', 1420)"));
        frmkeluar &k = test::openIssue(env);
        QCOMPARE(shown(k.DataGrid3, 0, 1), QStringLiteral("1000000"));
        QCOMPARE(shown(k.DataGrid3, 0, 2), QStringLiteral("2,5"));
        QCOMPARE(shown(k.DataGrid3, 1, 1), QStringLiteral("1234567"));
        QCOMPARE(shown(k.DataGrid3, 1, 2), QStringLiteral("0,1"));
        QCOMPARE(shown(k.DataGrid1, 0, 0), QStringLiteral("1"));
        QCOMPARE(shown(k.DataGrid1, 0, 2), QStringLiteral("02/01/2024"));
        QCOMPARE(shown(k.DataGrid1, 0, 3), QStringLiteral("1420"));

        // The stock edit screen shows the same, and saving what it shows keeps the values.
        frmstok &s = test::showAbove<frmstok>(env.screens());
        QTest::mouseClick(s.cmdedit, Qt::LeftButton);
        frmestok *e = env.screens().find<frmestok>();
        QVERIFY(e);
        activate(e);
        typeIn(e->txtkode, QStringLiteral("A1"));
        QCOMPARE(e->txtstok->text(), QStringLiteral("1000000"));
        QCOMPARE(e->txtmin->text(), QStringLiteral("2,5"));
        env.dialogs.answer(Button::No);
        QTest::mouseClick(e->cmdsimpan, Qt::LeftButton);
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Jumlah_Stok, Stok_Minimum FROM tstok WHERE "
                                           "Kode_Barang='A1'")),
                 QStringList { "1000000.0|2.5" });
    }

    // Columns are as wide as their header and texts; the last one fills the rest.
    // The goods-out screen's narrow grids fit their frames as drawn: every column in sight
    // without scrolling sideways, a text cut to fit whole in its tooltip.
    void narrowGridsFitTheirFrames()
    {
        Env env;
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("INSERT INTO tbarang VALUES ('BRG0000001', "
                                 "'Beras Pandan Wangi 5', 'Cap Bunga Mawar', 'PT Sumber Rejeki', "
                                 "'karung');INSERT INTO tstok VALUES ('BRG0000001', 1234567.5, "
                                 "99999);INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, Jumlah) "
                                 "VALUES ('BRG0000001', '2026-12-10 00:00:00', 123456.25)"));
        frmkeluar &k = test::openIssue(env);
        QCoreApplication::processEvents();
        for (QTableView *g : { k.DataGrid1, k.DataGrid2, k.DataGrid3 }) {
            QHeaderView *h = g->horizontalHeader();
            int total = 0;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                total += h->sectionSize(c);
            QVERIFY2(total <= g->viewport()->width(),
                     qPrintable(QStringLiteral("%1: %2 > %3")
                                    .arg(g->objectName())
                                    .arg(total)
                                    .arg(g->viewport()->width())));
            QVERIFY2(!g->horizontalScrollBar()->isVisible(), qPrintable(g->objectName()));
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                const QModelIndex i = g->model()->index(0, c);
                QCOMPARE(i.data(Qt::ToolTipRole).toString(), i.data().toString());
                QCOMPARE(g->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole),
                         g->model()->headerData(c, Qt::Horizontal));
            }
        }
    }

    void columnsFitTheirTexts()
    {
        Env env;
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("INSERT INTO tbarang VALUES ('BRG0000001', "
                                 "'Beras Pandan Wangi 5', 'Cap Bunga Mawar', 'PT Sumber', "
                                 "'karung')"));
        frmbrg &b = test::showAlone<frmbrg>(env.screens());
        QTableView *g = b.DataGrid1;
        QHeaderView *h = g->horizontalHeader();
        const QFontMetrics fm = g->fontMetrics();
        const QFontMetrics hm = h->fontMetrics();
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const QString text = shown(g, 0, c);
            const QString head = g->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(h->sectionSize(c) > fm.horizontalAdvance(text), qPrintable(text));
            QVERIFY2(h->sectionSize(c) > hm.horizontalAdvance(head), qPrintable(head));
        }
        const int last = g->model()->columnCount() - 1;
        QCOMPARE(h->sectionViewportPosition(last) + h->sectionSize(last), g->viewport()->width());
        QVERIFY(!g->horizontalScrollBar()->isVisible());
    }

    // A goods-out record whose date cannot be read leaves the edit screen as it was, and the
    // next Simpan writes nothing into it.
    void editLookUpFailureLeavesTheScreen()
    {
        Env env;
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("INSERT INTO tbarang VALUES ('A1', 'Gula', 'M', 'S', 'kg');"
                                 "INSERT INTO tstok VALUES ('A1', 10, 1);"
                                 "INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, Jumlah) VALUES "
                                 "('A1', '2024-01-02 00:00:00', 3);"
                                 "INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, Jumlah) VALUES "
                                 "('A1', 'kemarin', 5)"));
        frmkeluar &k = test::openIssue(env);
        QTest::mouseClick(k.cmdedit, Qt::LeftButton);
        frmeklr *e = env.screens().find<frmeklr>();
        QVERIFY(e);
        activate(e);
        typeIn(e->txtklr, QStringLiteral("1"));
        QCOMPARE(e->txtjumlah->text(), QStringLiteral("3"));
        QCOMPARE(e->dt1->text(), QStringLiteral("02/01/2024"));
        e->txtklr->selectAll();
        typeIn(e->txtklr, QStringLiteral("2"));
        QCOMPARE(env.dialogs.prompts(), QStringList { "Nilai \"kemarin\" bukan tanggal." });
        QCOMPARE(e->txtkode->text(), QStringLiteral("A1"));
        QCOMPARE(e->txtjumlah->text(), QStringLiteral("3"));
        QCOMPARE(e->dt1->text(), QStringLiteral("02/01/2024"));
        QTest::mouseClick(e->cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.last().prompt, QStringLiteral("Data Tidak ada"));
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Tanggal, Jumlah FROM tbrgkeluar ORDER BY 1")),
                 (QStringList { "2024-01-02 00:00:00|3.0", "kemarin|5.0" }));
    }

    // Tab and Shift+Tab leave a grid; passing through never moves the current row.
    void tabLeavesGrids()
    {
        Env env;
        seedMany(env, 3);
        frmbrg &b = test::showAlone<frmbrg>(env.screens());
        QCOMPARE(focused(), b.DataGrid1);
        b.Adodc1->moveFirst();
        b.Adodc1->find(QStringLiteral("Kode_Barang"), QStringLiteral("B00002"));
        QTest::keyClick(b.DataGrid1, Qt::Key_Tab);
        QCOMPARE(focused(), b.cmdtambah);
        QTest::keyClick(b.cmdtambah, Qt::Key_Backtab);
        QCOMPARE(focused(), b.DataGrid1);
        QCOMPARE(b.Adodc1->currentRow(), 2);
        QTest::keyClick(b.DataGrid1, Qt::Key_Up);
        QCOMPARE(b.Adodc1->currentRow(), 1);

        // Without a current row, taking the focus makes none.
        b.Adodc1->find(QStringLiteral("Kode_Barang"), QStringLiteral("tidak ada"));
        QCOMPARE(b.Adodc1->currentRow(), -1);
        QTest::keyClick(b.DataGrid1, Qt::Key_Tab);
        QTest::keyClick(b.cmdtambah, Qt::Key_Backtab);
        QCOMPARE(focused(), b.DataGrid1);
        QCOMPARE(b.Adodc1->currentRow(), -1);
        QCOMPARE(selectedRow(b.DataGrid1), -1);
    }

    // A screen reader hears every field, spinner and grid by its own label (never by its
    // frame), and every button by its caption.
    void screenReadersHearEveryControl()
    {
        Env env;
        QStringList failures;
        for (Screen *s : everyScreen(env.screens())) {
            QStringList frames;
            for (QGroupBox *f : s->findChildren<QGroupBox *>())
                frames << f->title().simplified();
            for (QWidget *w : s->findChildren<QWidget *>()) {
                if (w->isHidden() || w->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                const QString where = s->objectName() + QLatin1Char('.') + w->objectName();
                const QString name = accessibleName(w);
                if (auto *b = qobject_cast<QAbstractButton *>(w);
                    b && !qobject_cast<QToolButton *>(w)) {
                    if (name.simplified() != withoutAmp(b->text()))
                        failures << where + QStringLiteral(": \"%1\" is not its caption").arg(name);
                    continue;
                }
                if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<DatePicker *>(w)
                    && !qobject_cast<UpDown *>(w) && !qobject_cast<QTableView *>(w))
                    continue;
                if (name.isEmpty() || (!qobject_cast<QTableView *>(w) && frames.contains(name)))
                    failures << where + QStringLiteral(": named \"%1\"").arg(name);
                if (auto *e = qobject_cast<QLineEdit *>(w)) {
                    QLabel *label = nullptr;
                    for (QLabel *l : s->findChildren<QLabel *>())
                        label = l->buddy() == e ? l : label;
                    if (!label || withoutAmp(label->text()) != name)
                        failures << where + QStringLiteral(": not named by its label");
                }
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

        // The goods-out screen as a screen reader reads it.
        frmkeluar &k = env.screens().get<frmkeluar>();
        const std::vector<std::pair<QWidget *, QString>> heard {
            { k.txtkode, "Kode Barang" },
            { k.dt1->lineEdit(), "Tanggal" },
            { k.dt1->button(), "Kalender Tanggal" },
            { k.txtjumlah, "Jumlah" },
            { k.DataGrid1, "BARANG KELUAR" },
            { k.DataGrid2, "DATA BARANG" },
            { k.DataGrid3, "DATA STOK BARANG" },
            { k.cmdtambah, "Tambah" },
            { k.cmdsimpan, "Simpan" },
            { k.cmdtutup, "Tutup" },
        };
        for (const auto &[w, name] : heard) {
            qInfo("%s: %s", qPrintable(w->objectName()), qPrintable(accessibleName(w)));
            QCOMPARE(accessibleName(w), name);
        }
        // The store keeper's grids, by what they list.
        QCOMPARE(accessibleName(env.screens().get<frmkartu>().DataGrid1),
                 QStringLiteral("Gerakan stok"));
        QCOMPARE(accessibleName(env.screens().get<frmminimum>().DataGrid1),
                 QStringLiteral("Stok di bawah minimum"));
        QCOMPARE(accessibleName(env.screens().get<frmcari>().DataGrid1),
                 QStringLiteral("Barang yang cocok"));
        frmcetstk &c = env.screens().get<frmcetstk>();
        QCOMPARE(accessibleName(c.txtcopi), QStringLiteral("Jumlah"));
        QCOMPARE(accessibleName(c.up), QStringLiteral("Jumlah"));
        QCOMPARE(accessibleName(c.up->upButton()), QStringLiteral("Tambah satu"));
        QCOMPARE(accessibleName(c.up->downButton()), QStringLiteral("Kurangi satu"));
    }

    // At twice the scale on a 1600x900 display every screen fits and stays usable; at 96 DPI
    // on a display it fits, nothing changes.
    void screensFitAtTwiceTheScale()
    {
        if (qEnvironmentVariableIsSet("GUDANG_UJI_SKALA")) {
            checkScreensFitScaled();
            return;
        }
        Env env;
        frmkeluar &k = test::openIssue(env);
        QVERIFY(!k.scroller());
        QCOMPARE(k.size(), QSize(831, 508));
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("GUDANG_UJI_SKALA"), QStringLiteral("1"));
        e.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"),
                 QStringLiteral("offscreen:configfile=" GUDANG_TEST_DIR "/screen-1600x900.json"));
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("screensFitAtTwiceTheScale") });
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : TestDisplay::screensFitAtTwiceTheScale()"),
                 out.constData());
    }

    // The main menu's picture keeps its name plate inside the window.
    void mainMenuPictureInSight()
    {
        Env env;
        frmutama &u = test::showAlone<frmutama>(env.screens());
        const QImage shot = u.grab().toImage();
        int first = -1, last = -1;
        for (int y = 0; y < shot.height() / 3 && last < 0; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - 192) < 16 && c.green() > 235
                    && std::abs(c.blue() - 192) < 16) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            if (last >= 0 && last - first < 100)
                first = last = -1; // not the plate's row yet
        }
        QVERIFY2(first > 0 && last > 0, "the name plate is not in the window");
        QVERIFY2(last < shot.width() - 5,
                 qPrintable(QStringLiteral("plate ends at %1 of %2").arg(last).arg(shot.width())));
    }

    // Every control of every screen's form table exists, of the class its kind makes.
    void everyControlResolves()
    {
        Env env;
        const std::map<ControlKind, const char *> classes {
            { ControlKind::Label, "QLabel" },
            { ControlKind::TextField, "QLineEdit" },
            { ControlKind::Button, "QPushButton" },
            { ControlKind::Option, "QRadioButton" },
            { ControlKind::Frame, "QGroupBox" },
            { ControlKind::Grid, "QTableView" },
            { ControlKind::Spinner, "gudang::UpDown" },
            { ControlKind::DatePicker, "gudang::DatePicker" },
        };
        int resolved = 0;
        for (Screen *s : everyScreen(env.screens())) {
            for (const ControlRow &c : s->form().controls) {
                QWidget *w = s->findChild<QWidget *>(QString::fromLatin1(c.name));
                QVERIFY2(w, c.name);
                QVERIFY2(w->inherits(classes.at(c.kind)), c.name);
                ++resolved;
            }
        }
        QVERIFY(resolved > 100);
    }

    // The named column positions are the columns of the tables, in order.
    void columnNamesAreTheSchema()
    {
        const std::vector<std::pair<QString, std::vector<std::pair<int, QString>>>> tables {
            { "tpass", { { col::tpass::User, "User" }, { col::tpass::Password, "Password" } } },
            { "tbarang",
              { { col::tbarang::Kode_Barang, "Kode_Barang" },
                { col::tbarang::Nama_Barang, "Nama_Barang" },
                { col::tbarang::Merk, "Merk" },
                { col::tbarang::Supplier, "Supplier" },
                { col::tbarang::Satuan, "Satuan" } } },
            { "tstok",
              { { col::tstok::Kode_Barang, "Kode_Barang" },
                { col::tstok::Jumlah_Stok, "Jumlah_Stok" },
                { col::tstok::Stok_Minimum, "Stok_Minimum" } } },
            { "tbrgkeluar",
              { { col::tbrgkeluar::No_Keluar, "No_Keluar" },
                { col::tbrgkeluar::Kode_Barang, "Kode_Barang" },
                { col::tbrgkeluar::Tanggal, "Tanggal" },
                { col::tbrgkeluar::Jumlah, "Jumlah" } } },
        };
        for (const auto &[table, columns] : tables) {
            const TableDef &def = tableDef(table);
            QCOMPARE(def.columns.size(), columns.size());
            for (const auto &[position, name] : columns)
                QCOMPARE(def.columns[size_t(position)].name, name);
        }
    }

    void buttonFacesInTheirColour()
    {
        Env env;
        frmbrg &b = test::showAlone<frmbrg>(env.screens());
        const QImage face = b.cmdtambah->grab().toImage();
        QCOMPARE(face.pixelColor(6, face.height() / 2), QColor(192, 255, 192));
        QCOMPARE(face.pixelColor(face.width() - 7, face.height() / 2), QColor(192, 255, 192));
    }
};

QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
