// What the stock is worth: the moving-average rule, receipts at a price, the value and cost
// reports, on both stores.
#include "core/valuation.h"
#include "model/recordsource.h"
#include "reports/engine/reportlayout.h"
#include "reports/frmnilai.h"
#include "reports/reportengine.h"
#include "reports/reportoutput.h"
#include "screens/stock/frmhargajual.h"
#include "screens/stock/frmterima.h"
#include "stock/receipts.h"
#include "stock/stockservice.h"
#include "store/setup.h"
#include "support.h"
#include "ui/datepicker.h"
#include "ui/gridview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cmath>

using namespace gudang;
using gudang::test::Env;

namespace {

const QDate kJan5(2027, 1, 5);

void seedGoods(Env &env, const QStringList &codes)
{
    for (const QString &c : codes)
        Env::exec(
            env.locations.workingPath(),
            QStringLiteral("INSERT INTO tbarang VALUES ('%1', 'Nama %1', 'M', 'S', 'pcs')").arg(c));
}

// The report's CSV lines after its heading.
QStringList reportLines(Env &env, const QStringList &arguments)
{
    const QString file = env.locations.dataDir() + QStringLiteral("/laporan.csv");
    const auto [code, said]
        = test::runOnStore(GUDANG_BINARY, env, arguments + QStringList { "--csv", file });
    if (code != 0) {
        qWarning("%s", qPrintable(said));
        return { QStringLiteral("exit %1").arg(code) };
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return { QStringLiteral("no file") };
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    lines.removeFirst();
    lines.removeAll(QString());
    return lines;
}

// Keeps the texts of the first page of every report sent to the window or the printer.
class KeptOutput : public ReportOutput
{
public:
    std::vector<QStringList> pages;
    void preview(const ReportDocument &doc, bool, Dialogs &) override
    {
        pages.push_back(QStringList { doc.title } + doc.texts(0));
    }
    void print(const ReportDocument &doc, int) override
    {
        pages.push_back(QStringList { doc.title } + doc.texts(0));
    }
};

} // namespace

class TestValues : public QObject
{
    Q_OBJECT
private slots:
    // The rule, case by case: stock before, value before, last average, change, price;
    // the movement's value and the average after it.
    void movementValueRule_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("price"); // NaN: none
        QTest::addColumn<double>("moved");
        QTest::addColumn<double>("averageAfter");
        const double none = NAN;
        QTest::newRow("receipt") << 10.0 << 10000.0 << 1000.0 << 10.0 << 2000.0 << 20000.0
                                 << 1500.0;
        QTest::newRow("out at its share")
            << 20.0 << 30000.0 << 1500.0 << -5.0 << none << -7500.0 << 1500.0;
        QTest::newRow("out of all: value zero")
            << 3.0 << 1000.0 << 333.0 << -3.0 << none << -1000.0 << 333.0;
        QTest::newRow("share rounded to the rupiah, halves up")
            << 3.0 << 1000.0 << 0.0 << -1.0 << none << -333.0 << 333.5;
        QTest::newRow("half a rupiah away from zero")
            << 2.0 << 1.0 << 0.5 << -1.0 << none << -1.0 << 0.0;
        QTest::newRow("rise at the average")
            << 4.0 << 1000.0 << 250.0 << 2.0 << none << 500.0 << 250.0;
        QTest::newRow("rise from nothing at the last average")
            << 0.0 << 0.0 << 1875.0 << 2.0 << none << 3750.0 << 1875.0;
        QTest::newRow("receipt of a fraction at a price")
            << 0.0 << 0.0 << 0.0 << 2.5 << 999.0 << 2498.0 << 999.2;
        QTest::newRow("taking back more than the value there is")
            << 5.0 << 1000.0 << 200.0 << -2.0 << 900.0 << -1000.0 << 0.0;
        QTest::newRow("nothing moved") << 5.0 << 1000.0 << 200.0 << 0.0 << none << 0.0 << 200.0;
    }
    void movementValueRule()
    {
        QFETCH(double, stock);
        QFETCH(double, value);
        QFETCH(double, average);
        QFETCH(double, change);
        QFETCH(double, price);
        QFETCH(double, moved);
        QFETCH(double, averageAfter);
        const MovementValue m
            = valueMovement(stock, value, average, change,
                            std::isnan(price) ? std::nullopt : std::optional<double>(price));
        QCOMPARE(m.value, moved);
        QCOMPARE(m.valueAfter, value + moved);
        QCOMPARE(m.averageAfter, averageAfter);
        QVERIFY(!std::signbit(m.value) || m.value != 0); // never "-0"
    }

    // Received 10 at 1,000 and 10 at 2,000, 5 out, 5 more at 3,000: the value at a date, what
    // the goods out cost, the purchase prices; the values add up after every step.
    void receiptsValueTheStock()
    {
        Env env;
        seedGoods(env, { "A1", "B2" });
        const QString path = env.locations.workingPath();
        ReceiptService receipts(path, QStringLiteral("admin"), Role::Pemilik);
        receipts.post({ kJan5,
                        QStringLiteral("PT Maju"),
                        QStringLiteral("F-1"),
                        { { QStringLiteral("A1"), 10, 1000 } } });
        receipts.post({ QDate(2027, 1, 10),
                        QStringLiteral("PT Maju"),
                        QStringLiteral("F-2"),
                        { { QStringLiteral("A1"), 10, 2000 }, { QStringLiteral("B2"), 3, 500 } } });
        QVERIFY(test::valuesAddUp(env));
        {
            auto stock = openRecordSource(path, QStringLiteral("tstok"));
            auto out = openRecordSource(path, QStringLiteral("tbrgkeluar"));
            StockService service(path, QStringLiteral("admin"));
            stock->moveFirst();
            stock->find(QStringLiteral("Kode_Barang"), QStringLiteral("A1"));
            QVERIFY(!stock->eof());
            const PostingResult r
                = service.post(*out, *stock,
                               { QStringLiteral("A1"), QDateTime(QDate(2027, 1, 15), QTime(10, 0)),
                                 QStringLiteral("5"), 5, std::nullopt });
            QCOMPARE(r.outcome, PostingResult::Done);
        }
        const qint64 last = receipts.post({ QDate(2027, 1, 20),
                                            QString(),
                                            QStringLiteral("F-3"),
                                            { { QStringLiteral("A1"), 5, 3000 } } });
        QVERIFY(test::valuesAddUp(env));
        const QStringList nilai { "--report", "nilai", "--tanggal" };
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-12" }),
                 QStringList({ "A1;Nama A1;pcs;20;1500;30000;", "B2;Nama B2;pcs;3;500;1500;" }));
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-31" }),
                 QStringList({ "A1;Nama A1;pcs;20;1875;37500;", "B2;Nama B2;pcs;3;500;1500;" }));
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-04" }),
                 QStringList({ "A1;Nama A1;pcs;0;;0;", "B2;Nama B2;pcs;0;;0;" }));
        QCOMPARE(
            reportLines(env, { "--report", "hpp", "--from", "2027-01-01", "--to", "2027-01-31" }),
            QStringList({ "A1;Nama A1;pcs;5;7500" }));
        const QStringList prices = reportLines(env, { "--report", "harga-beli", "--kode", "A1" });
        QCOMPARE(prices.size(), 3);
        QVERIFY2(prices[1].startsWith(QStringLiteral("A1;")) && prices[1].contains(";1000;1500;"),
                 qPrintable(prices[1]));
        // The lowest and highest price up to each receipt.
        QVERIFY2(prices[0].endsWith(QStringLiteral(";1000;1000")), qPrintable(prices[0]));
        QVERIFY2(prices[2].endsWith(QStringLiteral(";1000;3000")), qPrintable(prices[2]));

        // A receipt dated before every other movement reaches every later day of the store.
        receipts.post({ QDate(2027, 1, 3),
                        QString(),
                        QStringLiteral("F-0"),
                        { { QStringLiteral("B2"), 2, 400 } } });
        QVERIFY(test::valuesAddUp(env));
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-04" }),
                 QStringList({ "A1;Nama A1;pcs;0;;0;", "B2;Nama B2;pcs;2;400;800;" }));
        const QStringList atJan12 { "A1;Nama A1;pcs;20;1500;30000;", "B2;Nama B2;pcs;5;460;2300;" };
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-12" }), atJan12);
        // A store made before the store's balances by day gets them from its codes' days, as
        // such a store kept them; they are emptied then.
        Env::exec(path, QStringLiteral("DROP TABLE tsaldohari"));
        Env::exec(path,
                  QStringLiteral("INSERT INTO tsaldo (Kode_Barang, Tanggal, Jumlah, Nilai) SELECT "
                                 "Kode_Barang, Tanggal, sum(sum(Jumlah)) OVER w, sum(sum(Nilai)) "
                                 "OVER w FROM tnilaimutasi GROUP BY Kode_Barang, Tanggal WINDOW w "
                                 "AS (PARTITION BY Kode_Barang ORDER BY Tanggal)"));
        if (test::onServer()) {
            Env::exec(path, QStringLiteral("UPDATE gudang_skema SET versi = 10"));
            upgradeServer(env.locations.server());
        } else {
            // into the file itself, where the version is read before a connection is opened
            Env::exec(path,
                      QStringLiteral("PRAGMA user_version = 10; PRAGMA wal_checkpoint(TRUNCATE)"));
            upgradeDatabaseFile(path, DbRole::Working);
        }
        QVERIFY(test::valuesAddUp(env));
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-12" }), atJan12);
        // A definition changed by hand that still reads those days is refused, not read empty.
        const QString definition
            = reportPath(env.locations, *findReportKind(QStringLiteral("nilai")));
        QFile edited(definition);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("judul = NILAI {tanggal}\n"
                     "data  = SELECT s.Kode_Barang, s.Nilai FROM TSALDO s WHERE s.Tanggal <= "
                     ":tanggal\n"
                     "kolom = Kode_Barang | Kode | 20 | kiri | teks\n"
                     "kolom = Nilai | Nilai | 26 | kanan | ribuan\n");
        edited.close();
        const auto [refused, said] = test::runOnStore(
            GUDANG_BINARY, env,
            nilai + QStringList { "2027-01-12", "--csv", env.locations.dataDir() + "/lama.csv" });
        QCOMPARE(refused, 1);
        QVERIFY2(said.contains(QStringLiteral("baris 2: tabel tsaldo tidak diisi lagi")),
                 qPrintable(said));
        QVERIFY(QFile::remove(definition));

        // Taken back once, at its price, while the goods are there.
        receipts.reverse(last);
        QVERIFY(test::valuesAddUp(env));
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok WHERE "
                                           "Kode_Barang = 'A1'")),
                 QStringList { "15.0" });
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Nilai FROM tnilai WHERE Kode_Barang = "
                                           "'A1'")),
                 QStringList { "22500.0" });
        QVERIFY(test::failureOf([&] { receipts.reverse(last); }).contains("sudah dibatalkan"));
    }

    // The same from files, as a store brings them: goods, an opening stock at a price, the
    // receipts of two invoices, a till's goods out, one more receipt. A goods-out file imported
    // again, or one the stock does not hold, is refused whole.
    void filesOfReceiptsAndGoodsOut()
    {
        Env env;
        const QString path = env.locations.workingPath();
        const auto file = [&](const char *name, const char *text) {
            QFile f(env.locations.dataDir() + QLatin1Char('/') + QLatin1String(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
                qFatal("%s", name);
            return f.fileName();
        };
        const auto run = [&](const QStringList &arguments) {
            return test::runOnStore(GUDANG_BINARY, env, arguments);
        };
        QCOMPARE(run({ "--import-goods",
                       file("barang.csv",
                            "Kode,Nama,Satuan\nA1,Nama A1,pcs\n"
                            "B2,Nama B2,pcs\n") })
                     .first,
                 0);
        QCOMPARE(run({ "--import-stock",
                       file("stok.csv", "Kode;Stok;Harga;Tanggal\nB2;4;12.500;01/01/2027\n") })
                     .first,
                 0);
        QCOMPARE(run({ "--import-receipts",
                       file("terima.csv",
                            "No_Faktur,Tanggal,Supplier,Kode_Barang,Jumlah,Harga\n"
                            "F-1,05/01/2027,PT Maju,A1,10,1000\n"
                            "F-2,2027-01-10,PT Maju,A1,10,\"2,000\"\n") })
                     .first,
                 0);
        const QString out = file("keluar.csv", "Tanggal;Kode_Barang;Jumlah\n15/01/2027;A1;5\n");
        QCOMPARE(run({ "--import-goods-out", out }).first, 0);
        const auto again = run({ "--import-goods-out", out });
        QCOMPARE(again.first, 1);
        QVERIFY2(again.second.contains(QStringLiteral("sudah diimpor sebelumnya")),
                 qPrintable(again.second));
        const auto over = run({ "--import-goods-out",
                                file("lebih.csv",
                                     "Tanggal,Kode,Qty\n"
                                     "2027-01-16,A1,10\n"
                                     "2027-01-16,A1,6\n") });
        QCOMPARE(over.first, 1);
        QVERIFY2(over.second.contains(QStringLiteral("baris 3 (kode A1): stok tinggal 5")),
                 qPrintable(over.second));
        QCOMPARE(run({ "--import-receipts",
                       file("terima2.csv",
                            "Faktur,Date,Vendor,SKU,Qty,Cost\n"
                            "F-3,20/01/2027,,A1,5,3000\n") })
                     .first,
                 0);
        QCOMPARE(Env::query(path, QStringLiteral("SELECT count(*) FROM tbrgkeluar")),
                 QStringList { "1" });
        QCOMPARE(Env::query(path, QStringLiteral("SELECT count(*) FROM tterima")),
                 QStringList { "3" });
        QVERIFY(test::valuesAddUp(env));
        const QStringList nilai { "--report", "nilai", "--tanggal" };
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-12" }),
                 QStringList({ "A1;Nama A1;pcs;20;1500;30000;", "B2;Nama B2;pcs;4;12500;50000;" }));
        QCOMPARE(reportLines(env, nilai + QStringList { "2027-01-31" }),
                 QStringList({ "A1;Nama A1;pcs;20;1875;37500;", "B2;Nama B2;pcs;4;12500;50000;" }));
        QCOMPARE(
            reportLines(env, { "--report", "hpp", "--from", "2027-01-01", "--to", "2027-01-31" }),
            QStringList({ "A1;Nama A1;pcs;5;7500" }));
    }

    // A receipt typed and scanned on its screen: the date typed whole, a supplier, an invoice;
    // a code scanned twice is one line, a quantity typed first counts, a price typed the
    // Indonesian way; a quantity changed in the grid; an unknown code refused on the line;
    // posted whole, then taken back by its number.
    void receiptOnTheScreen()
    {
        Env env;
        seedGoods(env, { "A1", "B2" });
        const QString path = env.locations.workingPath();
        frmterima &s = test::showAlone<frmterima>(env.screens());
        test::activate(&s);
        QCOMPARE(s.focusWidget(), s.dttanggal->lineEdit());
        s.dttanggal->lineEdit()->selectAll();
        QTest::keyClicks(s.dttanggal->lineEdit(), QStringLiteral("05/01/2027"));
        QTest::keyClick(&s, Qt::Key_S, Qt::AltModifier);
        QTest::keyClicks(s.txtsupplier, QStringLiteral("PT Maju"));
        QTest::keyClick(s.txtsupplier, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), s.txtfaktur);
        QTest::keyClicks(s.txtfaktur, QStringLiteral("F-77"));
        QTest::keyClick(s.txtfaktur, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), s.txtkode);
        // Scanned as a scanner types: the code and Enter, at once.
        s.txtharga->setText(QStringLiteral("1.250"));
        for (const char *code : { "A1", "A1", "ZZ9" }) {
            QTest::keyClicks(s.txtkode, QString::fromLatin1(code));
            QTest::keyClick(s.txtkode, Qt::Key_Return);
        }
        QCOMPARE(s.lblpesan->text(), QStringLiteral("Kode ZZ9 tidak terdaftar."));
        QTest::keyClick(&s, Qt::Key_J, Qt::AltModifier);
        QTest::keyClicks(s.txtjumlah, QStringLiteral("2,5"));
        QTest::keyClick(s.txtjumlah, Qt::Key_Return);
        QTest::keyClicks(s.txtharga, QStringLiteral("2.000"));
        QTest::keyClick(&s, Qt::Key_K, Qt::AltModifier);
        QTest::keyClicks(s.txtkode, QStringLiteral("B2"));
        QTest::keyClick(s.txtkode, Qt::Key_Return);
        QAbstractItemModel *m = s.DataGrid1->model();
        const auto lines = [&] {
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r)
                out << QStringLiteral("%1|%2|%3|%4")
                           .arg(m->index(r, 0).data().toString(), m->index(r, 3).data().toString(),
                                m->index(r, 4).data().toString(), m->index(r, 5).data().toString());
            return out;
        };
        QCOMPARE(lines(), (QStringList { "A1|2|1.250|2.500", "B2|2,5|2.000|5.000" }));
        // The first line's quantity typed over in the grid.
        const QRect cell = s.DataGrid1->visualRect(m->index(0, 3));
        QTest::mouseClick(s.DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(s.DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("10"));
        QTest::keyClick(editor, Qt::Key_Return);
        // (the editor hands its text over once Enter has been through it)
        QTRY_COMPARE(lines(), (QStringList { "A1|10|1.250|12.500", "B2|2,5|2.000|5.000" }));
        QCOMPARE(s.lbltotal->text(), QStringLiteral("2 baris, 12,5 barang, total Rp 17.500"));
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(s.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.last().prompt, QStringLiteral("Penerimaan no. 1 disimpan."));
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(
            Env::query(path, QStringLiteral("SELECT Tanggal, Supplier, No_Faktur FROM tterima")),
            QStringList { "2027-01-05 00:00:00|PT Maju|F-77" });
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Kode_Barang, Jumlah_Stok FROM tstok ORDER BY "
                                           "Kode_Barang")),
                 (QStringList { "A1|10.0", "B2|2.5" }));
        QCOMPARE(Env::query(path, QStringLiteral("SELECT sum(Nilai) FROM tnilai")),
                 QStringList { "17500.0" });
        // The next receipt of A1 is offered at its last price.
        QTest::keyClicks(s.txtkode, QStringLiteral("A1"));
        QTest::keyClick(s.txtkode, Qt::Key_Return);
        QCOMPARE(lines(), QStringList { "A1|1|1.250|1.250" });
        // Taken back by its number.
        env.dialogs.answerInput(QStringLiteral("1"));
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(s.cmdbatal, Qt::LeftButton);
        QCOMPARE(env.dialogs.last().prompt,
                 QStringLiteral("Penerimaan no. 1 dibatalkan dengan penerimaan no. 2."));
        QCOMPARE(Env::query(path, QStringLiteral("SELECT sum(Jumlah_Stok) FROM tstok")),
                 QStringList { "0.0" });
        QVERIFY(test::valuesAddUp(env));
    }

    // The three reports on their screens, in the window: the value at a date typed, the cost
    // of a period's goods out, the purchase prices of a code.
    void reportsOnTheirScreens()
    {
        Env env;
        seedGoods(env, { "A1" });
        const QString path = env.locations.workingPath();
        ReceiptService receipts(path, QStringLiteral("admin"), Role::Pemilik);
        receipts.post(
            { kJan5, QStringLiteral("PT Maju"), QStringLiteral("F-1"), { { "A1", 10, 1000 } } });
        receipts.post({ QDate(2027, 1, 10),
                        QStringLiteral("PT Maju"),
                        QStringLiteral("F-2"),
                        { { "A1", 10, 2000 } } });
        KeptOutput out;
        setReportOutput(env.app(), &out);
        frmnilai &v = test::showAlone<frmnilai>(env.screens());
        test::activate(&v);
        v.dttanggal->lineEdit()->selectAll();
        QTest::keyClicks(v.dttanggal->lineEdit(), QStringLiteral("12/01/2027"));
        QTest::keyClick(&v, Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(out.pages.size(), size_t(1));
        QCOMPARE(out.pages[0].first(), QStringLiteral("NILAI PERSEDIAAN 12/01/2027"));
        QVERIFY2(out.pages[0].contains(QStringLiteral("30.000")),
                 qPrintable(out.pages[0].join('|')));
        QVERIFY(out.pages[0].contains(QStringLiteral("1.500")));
        v.close();

        frmhargabeli &h = test::showAlone<frmhargabeli>(env.screens());
        test::activate(&h);
        QTest::keyClicks(h.txtkode, QStringLiteral("A1"));
        QTest::keyClick(h.txtkode, Qt::Key_Return);
        QTRY_COMPARE(out.pages.size(), size_t(2));
        QVERIFY2(out.pages[1].contains(QStringLiteral("F-2"))
                     && out.pages[1].contains(QStringLiteral("2.000")),
                 qPrintable(out.pages[1].join('|')));
        h.close();

        frmhpp &c = test::showAlone<frmhpp>(env.screens());
        c.dtdari->setDate(QDate(2027, 1, 1));
        c.dtsampai->setDate(QDate(2027, 1, 31));
        QTest::mouseClick(c.cmdlihat, Qt::LeftButton);
        QTRY_COMPARE(out.pages.size(), size_t(3));
        QVERIFY2(out.pages[2].first().contains(QStringLiteral("01/01/2027")),
                 qPrintable(out.pages[2].first()));
    }

    // A selling price typed on its screen: shown with the last purchase price, kept, in the
    // value report at the selling price, refused when it is no price, taken away.
    void sellingPriceOnItsScreen()
    {
        Env env;
        seedGoods(env, { "A1" });
        const QString path = env.locations.workingPath();
        ReceiptService(path, QStringLiteral("admin"), Role::Pemilik)
            .post({ kJan5, QString(), QStringLiteral("F-1"), { { "A1", 10, 1000 } } });
        frmhargajual &s = test::showAlone<frmhargajual>(env.screens());
        test::activate(&s);
        QVERIFY(!s.txtharga->isEnabled());
        QTest::keyClicks(s.txtkode, QStringLiteral("A1"));
        QTest::keyClick(s.txtkode, Qt::Key_Return);
        QCOMPARE(s.lblbarang->text(),
                 QStringLiteral("Nama A1 (pcs). Harga beli terakhir: 1.000. "
                                "Harga jual sekarang: belum ada."));
        QCOMPARE(s.focusWidget(), s.txtharga);
        QTest::keyClicks(s.txtharga, QStringLiteral("1.x"));
        QTest::keyClick(s.txtharga, Qt::Key_Return);
        QCOMPARE(env.dialogs.last().prompt,
                 QStringLiteral("Harga jual \"1.x\" bukan harga; tidak disimpan."));
        s.txtharga->selectAll();
        QTest::keyClicks(s.txtharga, QStringLiteral("1.500"));
        QTest::keyClick(s.txtharga, Qt::Key_Return);
        QCOMPARE(s.lblpesan->text(), QStringLiteral("Harga jual A1 disimpan: 1.500."));
        QCOMPARE(s.focusWidget(), s.txtkode);
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Kode_Barang, Harga_Jual, Oleh FROM "
                                           "thargajual")),
                 QStringList { "A1|1500.0|admin" });
        QCOMPARE(reportLines(env, { "--report", "nilai", "--tanggal", "2027-01-31" }),
                 QStringList { "A1;Nama A1;pcs;10;1000;10000;15000" });
        QTest::keyClicks(s.txtkode, QStringLiteral("A1"));
        QTest::keyClick(s.txtkode, Qt::Key_Return);
        QCOMPARE(s.txtharga->text(), QStringLiteral("1.500"));
        env.dialogs.answer(Button::Yes);
        QTest::keyClick(&s, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(s.lblpesan->text(), QStringLiteral("Harga jual A1 dihapus."));
        QCOMPARE(Env::query(path, QStringLiteral("SELECT count(*) FROM thargajual")),
                 QStringList { "0" });
    }

    // A refused line leaves nothing: no receipt, no stock, no journal row, no value.
    void refusedReceiptsWriteNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown code") << "ZZ" << 1.0 << 10.0 << "tidak terdaftar";
        QTest::newRow("no quantity") << "A1" << 0.0 << 10.0 << "bukan jumlah";
        QTest::newRow("negative price") << "A1" << 1.0 << -1.0 << "bukan harga";
        QTest::newRow("not a number") << "A1" << 1.0 << double(NAN) << "bukan harga";
    }
    void refusedReceiptsWriteNothing()
    {
        QFETCH(QString, code);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, said);
        Env env;
        seedGoods(env, { "A1" });
        ReceiptService receipts(env.locations.workingPath(), QStringLiteral("admin"),
                                Role::Pemilik);
        const QString why = test::failureOf([&] {
            receipts.post({ kJan5,
                            QString(),
                            QString(),
                            { { QStringLiteral("A1"), 2, 100 }, { code, quantity, price } } });
        });
        QVERIFY2(why.contains(said), qPrintable(why));
        for (const char *table : { "tterima", "tterimabrg", "tstok", "tmutasi", "tnilai",
                                   "tnilaimutasi", "tsaldo", "tsaldohari" })
            QCOMPARE(Env::query(env.locations.workingPath(),
                                QStringLiteral("SELECT count(*) FROM %1").arg(table)),
                     QStringList { "0" });
        // A cashier receives nothing.
        ReceiptService cashier(env.locations.workingPath(), QStringLiteral("kasir1"), Role::Kasir);
        QVERIFY(test::failureOf([&] {
                    cashier.post({ kJan5, QString(), QString(), { { "A1", 1, 1 } } });
                }).contains(QStringLiteral("Kasir")));
    }
};

QTEST_MAIN(TestValues)
#include "tst_values.moc"
