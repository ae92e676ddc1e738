// Goods that expire: lots by expiry date, taken first-expiring-first, the list of what
// expires soon and the write-off from a lot, on both stores.
#include "model/recordsource.h"
#include "reports/frmkedaluwarsa.h"
#include "screens/stock/frmopname.h"
#include "screens/stock/frmterima.h"
#include "stock/lots.h"
#include "stock/receipts.h"
#include "stock/stockcount.h"
#include "stock/stockservice.h"
#include "support.h"
#include "ui/gridview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace gudang;
using gudang::test::Env;

namespace {

void seedGoods(Env &env, const QStringList &codes)
{
    for (const QString &c : codes)
        Env::exec(
            env.locations.workingPath(),
            QStringLiteral("INSERT INTO tbarang VALUES ('%1', 'Nama %1', 'M', 'S', 'pcs')").arg(c));
}

// Whether every code's lots add up to its stock, and every journal row's lot rows to its
// change (but the stock a code had before its first lot); what does not is said.
bool lotsAddUp(Env &env)
{
    const QString path = env.locations.workingPath();
    QStringList found = LotService(path, QStringLiteral("admin"), Role::Pemilik).mismatches();
    found << Env::query(path,
                        QStringLiteral("SELECT 'jurnal ' || m.No_Mutasi FROM tmutasi m JOIN "
                                       "(SELECT No_Mutasi, sum(Jumlah) AS j FROM tlotmutasi GROUP "
                                       "BY No_Mutasi) x ON x.No_Mutasi = m.No_Mutasi WHERE x.j <> "
                                       "m.Perubahan"));
    if (!found.isEmpty())
        qWarning("lots that do not add up: %s", qPrintable(found.join(QStringLiteral(", "))));
    return found.isEmpty();
}

// The quantities of a code's lots: "lot|expiry|quantity" by lot number.
QStringList lotsOf(Env &env, const QString &code)
{
    return Env::query(env.locations.workingPath(),
                      QStringLiteral("SELECT Lot, substr(CAST(Kedaluwarsa AS TEXT), 1, 10), Jumlah "
                                     "FROM tlot WHERE Kode_Barang = '%1' ORDER BY No_Lot")
                          .arg(code));
}

QString writeFile(Env &env, const char *name, const char *text)
{
    QFile f(env.locations.dataDir() + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        qFatal("%s", name);
    return f.fileName();
}

PostingResult postOut(const QString &path, const QString &code, double quantity,
                      std::optional<double> confirmed = std::nullopt)
{
    auto stock = openRecordSource(path, QStringLiteral("tstok"));
    auto out = openRecordSource(path, QStringLiteral("tbrgkeluar"));
    StockService service(path, QStringLiteral("admin"));
    return service.post(*out, *stock,
                        { code, QDateTime(QDate(2027, 1, 20), QTime(10, 0)),
                          QString::number(quantity), quantity, confirmed });
}

App &app(Env &env)
{
    return env.app();
}

} // namespace

class TestLots : public QObject
{
    Q_OBJECT

private slots:
    // As a store brings them: two lots of one goods from a supplier's file, a till's goods out
    // taking the earlier expiry first, then the list of what expires.
    void firstExpiringFirstFromFiles()
    {
        Env env;
        const auto run = [&](const QStringList &arguments) {
            const auto [code, said] = test::runOnStore(GUDANG_BINARY, env, arguments);
            if (code != 0)
                qWarning("%s", qPrintable(said));
            return code;
        };
        QCOMPARE(
            run({ "--import-goods",
                  writeFile(env, "barang.csv", "Kode,Nama,Satuan\nA1,Gula,kg\nB2,Kopi,pcs\n") }),
            0);
        QCOMPARE(run({ "--import-receipts",
                       writeFile(env, "terima.csv",
                                 "No_Faktur;Tanggal;Supplier;Kode_Barang;Jumlah;Harga;"
                                 "Kedaluwarsa;Batch\n"
                                 "F-1;05/01/2027;PT Maju;A1;10;1000;01/03/2027;M-7\n"
                                 "F-1;05/01/2027;PT Maju;A1;10;1000;01/01/2027;J-1\n"
                                 "F-1;05/01/2027;PT Maju;B2;4;500;;\n") }),
                 0);
        QCOMPARE(run({ "--import-goods-out",
                       writeFile(env, "keluar.csv",
                                 "Tanggal,Kode_Barang,Jumlah\n06/01/2027,A1,12\n"
                                 "06/01/2027,B2,1\n") }),
                 0);
        QCOMPARE(lotsOf(env, QStringLiteral("A1")),
                 QStringList({ "M-7|2027-03-01|8.0", "J-1|2027-01-01|0.0" }));
        QCOMPARE(lotsOf(env, QStringLiteral("B2")), QStringList()); // goods without lots
        QVERIFY(lotsAddUp(env));
        QVERIFY(test::valuesAddUp(env));
        // The goods out said which lots it took.
        QCOMPARE(
            Env::query(env.locations.workingPath(),
                       QStringLiteral("SELECT l.Lot, x.Jumlah FROM tlotmutasi x JOIN tlot l ON "
                                      "l.No_Lot = x.No_Lot JOIN tmutasi m ON m.No_Mutasi = "
                                      "x.No_Mutasi WHERE m.Jenis = 'barang keluar' ORDER BY "
                                      "x.No_Lot")),
            QStringList({ "M-7|-2.0", "J-1|-10.0" }));

        const QString csv = env.locations.dataDir() + QStringLiteral("/ed.csv");
        QCOMPARE(run({ "--report", "kedaluwarsa", "--hari", "100000", "--csv", csv }), 0);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeFirst();
        lines.removeAll(QString());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("A1;Gula;kg;M-7;01/03/2027;8;")),
                 qPrintable(lines[0]));
        // Within the goods' own 30 days (from today), the March lot is not listed yet unless it
        // is that near.
        QCOMPARE(run({ "--report", "kedaluwarsa", "--hari", "x", "--csv", csv }), 2);
    }

    // The rule on every kind of movement: the stock a code had becomes a lot without a date
    // at its first dated receipt; a booking goes to that lot; goods out take the earliest
    // expiry first, a lot without a date last; a reversing receipt takes from its own lot; a
    // write-off from the lot named, with its value and reason.
    void everyMovementKeepsTheLots()
    {
        Env env;
        seedGoods(env, { "A1" });
        const QString path = env.locations.workingPath();
        {
            auto stock = openRecordSource(path, QStringLiteral("tstok"));
            StockService service(path, QStringLiteral("admin"));
            service.book(*stock, QStringLiteral("A1"), 3, 0, QDate(2027, 1, 1));
        }
        QCOMPARE(lotsOf(env, QStringLiteral("A1")), QStringList());
        ReceiptService receipts(path, QStringLiteral("admin"), Role::Pemilik);
        ReceiptLine late { QStringLiteral("A1"), 5, 1000, QDate(2027, 6, 1), QStringLiteral("L2") };
        ReceiptLine early { QStringLiteral("A1"), 4, 1000, QDate(2027, 2, 1), QString() };
        receipts.post({ QDate(2027, 1, 2), QString(), QStringLiteral("F-1"), { late } });
        const qint64 second
            = receipts.post({ QDate(2027, 1, 3), QString(), QStringLiteral("F-2"), { early } });
        QCOMPARE(lotsOf(env, QStringLiteral("A1")),
                 QStringList({ "|<null>|3.0", "L2|2027-06-01|5.0", "|2027-02-01|4.0" }));
        {
            auto stock = openRecordSource(path, QStringLiteral("tstok"));
            StockService service(path, QStringLiteral("admin"));
            service.book(*stock, QStringLiteral("A1"), 2, 0, QDate(2027, 1, 4));
        }
        QCOMPARE(postOut(path, QStringLiteral("A1"), 6).outcome, PostingResult::Done);
        QCOMPARE(lotsOf(env, QStringLiteral("A1")),
                 QStringList({ "|<null>|5.0", "L2|2027-06-01|3.0", "|2027-02-01|0.0" }));
        // The February lot is empty: its receipt cannot be taken back from another lot.
        QVERIFY(test::failureOf([&] { receipts.reverse(second); }).contains("tinggal 0"));

        LotService lots(path, QStringLiteral("admin"), Role::Pemilik);
        const std::vector<LotService::Lot> held = lots.inStock(QStringLiteral("A1"));
        QCOMPARE(held.size(), size_t(2));
        QCOMPARE(held[0].lot, QStringLiteral("L2")); // the dated lot before the undated one
        QVERIFY(test::failureOf([&] {
                    lots.writeOff(held[0].number, 4, "rusak", QDate(2027, 1, 5));
                }).contains("tinggal 3"));
        QVERIFY(test::failureOf([&] {
                    lots.writeOff(held[0].number, 1, " ", QDate(2027, 1, 5));
                }).contains("alasan"));
        lots.writeOff(held[0].number, 1, QStringLiteral("kemasan rusak"), QDate(2027, 1, 5));
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT m.Perubahan, m.Keterangan, v.Nilai FROM tmutasi "
                                           "m JOIN tnilaimutasi v ON v.No_Mutasi = m.No_Mutasi "
                                           "WHERE m.Jenis = 'buang'")),
                 QStringList({ "-1.0|lot L2 ED 01/06/2027: kemasan rusak|-750.0" }));
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok WHERE Kode_Barang = "
                                           "'A1'")),
                 QStringList { "7.0" });
        // (valued at the code's moving average: 3 booked without a price, 9 at 1,000.)
        // Out beyond the dated lots: the rest from the lot without a date, to zero.
        QCOMPARE(postOut(path, QStringLiteral("A1"), 7, 7).outcome, PostingResult::Done);
        QCOMPARE(lotsOf(env, QStringLiteral("A1")),
                 QStringList({ "|<null>|0.0", "L2|2027-06-01|0.0", "|2027-02-01|0.0" }));
        QVERIFY(lotsAddUp(env));
        QVERIFY(test::valuesAddUp(env));
        // The stock card says which lots each movement took or added to.
        const QString csv = env.locations.dataDir() + QStringLiteral("/kartu.csv");
        const auto [code, said]
            = test::runOnStore(GUDANG_BINARY, env,
                               { "--report", "kartu", "--kode", "A1", "--from", "2027-01-01",
                                 "--to", "2027-01-31", "--csv", csv });
        QVERIFY2(code == 0, qPrintable(said));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList card;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
            const QStringList cells = line.split(QLatin1Char(';'));
            if (cells.size() > 8)
                card << cells[1] + QLatin1Char('|') + cells[8];
        }
        QCOMPARE(
            card,
            QStringList({ "Jenis|Lot", "Saldo awal|", "stok masuk|", "terima|L2",
                          "terima|01/02/2027", "stok masuk|tanpa tgl", "buang|L2",
                          "barang keluar|01/02/2027 +1", "barang keluar|L2 +1", "Saldo akhir|" }));
    }

    // What expires soon: each goods' own warning days (30 unless set), the expired marked, and
    // the notice at login counting the expired and those within a week.
    void expiringSoon()
    {
        Env env;
        seedGoods(env, { "A1", "B2" });
        const QString path = env.locations.workingPath();
        const QDate today = QDate::currentDate();
        ReceiptService receipts(path, QStringLiteral("admin"), Role::Pemilik);
        receipts.post({ today.addDays(-40),
                        QString(),
                        QStringLiteral("F-1"),
                        { { QStringLiteral("A1"), 2, 100, today.addDays(-1), QStringLiteral("X") },
                          { QStringLiteral("A1"), 3, 100, today.addDays(5), QStringLiteral("Y") },
                          { QStringLiteral("B2"), 4, 100, today.addDays(45), QStringLiteral("Z") },
                          { QStringLiteral("B2"), 1, 100, today.addDays(200), QString() } } });
        LotService lots(path, QStringLiteral("admin"), Role::Pemilik);
        const LotService::Notice n = lots.notice(today);
        QCOMPARE(n.expired, 1);
        QCOMPARE(n.withinWeek, 1);
        const QString csv = env.locations.dataDir() + QStringLiteral("/ed.csv");
        const auto listed = [&](const QStringList &more) {
            const auto [code, said] = test::runOnStore(
                GUDANG_BINARY, env, QStringList { "--report", "kedaluwarsa", "--csv", csv } + more);
            if (code != 0)
                return QStringList { said };
            QFile f(csv);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList { "no file" };
            QStringList out;
            for (const QString &line :
                 QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")).mid(1)) {
                const QStringList cells = line.split(QLatin1Char(';'));
                if (cells.size() > 7)
                    out << cells[3] + QLatin1Char('|') + cells[6] + QLatin1Char('|') + cells[7];
            }
            return out;
        };
        QCOMPARE(listed({}), QStringList({ "X|-1|KEDALUWARSA", "Y|5|" }));
        lots.setWarningDays(QStringLiteral("B2"), 60);
        QCOMPARE(listed({}), QStringList({ "X|-1|KEDALUWARSA", "Y|5|", "Z|45|" }));
        QCOMPARE(listed({ "--hari", "2" }), QStringList({ "X|-1|KEDALUWARSA" }));
        QVERIFY(test::failureOf([&] {
                    lots.setWarningDays(QStringLiteral("ZZ"), 5);
                }).contains("tidak terdaftar"));
        QVERIFY(test::failureOf([&] {
                    lots.setWarningDays(QStringLiteral("A1"), -1);
                }).contains("jangkauan"));
        QCOMPARE(lots.warningDays(QStringLiteral("B2")), 60);
        QCOMPARE(lots.warningDays(QStringLiteral("A1")), 30);
    }

    // On its screen: the lots that expire soon, the first current; days typed for all goods;
    // a goods' warning days set from its row; a lot's goods written off with a reason.
    void expiringOnTheScreen()
    {
        Env env;
        seedGoods(env, { "A1", "B2" });
        const QString path = env.locations.workingPath();
        const QDate today = QDate::currentDate();
        ReceiptService(path, QStringLiteral("admin"), Role::Pemilik)
            .post({ today,
                    QString(),
                    QStringLiteral("F-1"),
                    { { QStringLiteral("A1"), 3, 100, today.addDays(-2), QStringLiteral("X") },
                      { QStringLiteral("B2"), 4, 100, today.addDays(40), QStringLiteral("Z") } } });
        frmkedaluwarsa &s = test::showAlone<frmkedaluwarsa>(env.screens());
        test::activate(&s);
        QCOMPARE(s.DataGrid1->model()->rowCount(), 1);
        QCOMPARE(s.DataGrid1->model()->index(0, 6).data().toString(),
                 QStringLiteral("KEDALUWARSA"));
        QCOMPARE(s.lblpesan->text(), QStringLiteral("1 lot, 1 sudah kedaluwarsa."));
        QCOMPARE(s.txtperingatan->text(), QStringLiteral("30"));
        // Within 60 days, for every goods.
        s.txthari->setFocus();
        QTest::keyClicks(s.txthari, QStringLiteral("60"));
        QTest::keyClick(s.txthari, Qt::Key_Return);
        QCOMPARE(s.DataGrid1->model()->rowCount(), 2);
        QCOMPARE(s.DataGrid1->model()->index(1, 0).data().toString(), QStringLiteral("B2"));
        // B2 warned of 45 days before: listed with the goods' own days too.
        QTest::mouseClick(s.DataGrid1->viewport(), Qt::LeftButton, {},
                          s.DataGrid1->visualRect(s.DataGrid1->model()->index(1, 1)).center());
        QCOMPARE(s.txtperingatan->text(), QStringLiteral("30"));
        s.txtperingatan->selectAll();
        QTest::keyClicks(s.txtperingatan, QStringLiteral("45"));
        QTest::keyClick(s.txtperingatan, Qt::Key_Return);
        QCOMPARE(s.lblpesan->text(),
                 QStringLiteral("Peringatan kedaluwarsa B2: 45 hari sebelumnya."));
        s.txthari->clear();
        QTest::mouseClick(s.cmdtampil, Qt::LeftButton);
        QCOMPARE(s.DataGrid1->model()->rowCount(), 2);
        // The expired lot written off: how many, why, and a last question.
        s.DataGrid1->setCurrentIndex(s.DataGrid1->model()->index(0, 0));
        env.dialogs.answerInput(QStringLiteral("3"));
        env.dialogs.answerInput(QStringLiteral("kedaluwarsa"));
        env.dialogs.answer(Button::Yes);
        QTest::keyClick(&s, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(s.lblpesan->text(), QStringLiteral("3 A1 lot X dibuang: kedaluwarsa."));
        env.dialogs.shown();
        QCOMPARE(s.DataGrid1->model()->rowCount(), 1);
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok WHERE Kode_Barang = "
                                           "'A1'")),
                 QStringList { "0.0" });
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Jenis, Pengguna FROM tmutasi WHERE "
                                           "Perubahan < 0")),
                 QStringList { "buang|admin" });
        QVERIFY(lotsAddUp(env));
        QVERIFY(test::valuesAddUp(env));
    }

    // A receipt typed on its screen with an expiry date and a lot number in its line's cells:
    // a date that is none refused and the cell emptied, then the lot posted. A scan of the
    // same code once its line names a lot starts a line for another lot, and later scans add
    // to that one.
    void receiptScreenTakesTheLot()
    {
        Env env;
        seedGoods(env, { "A1" });
        frmterima &s = test::showAlone<frmterima>(env.screens());
        test::activate(&s);
        s.txtfaktur->setText(QStringLiteral("F-9"));
        const auto scan = [&](const QString &quantity) {
            s.txtjumlah->setFocus();
            s.txtjumlah->selectAll();
            QTest::keyClicks(s.txtjumlah, quantity);
            QTest::keyClick(s.txtjumlah, Qt::Key_Return);
            QTest::keyClicks(s.txtkode, QStringLiteral("A1"));
            QTest::keyClick(s.txtkode, Qt::Key_Return);
        };
        scan(QStringLiteral("1"));
        QAbstractItemModel *m = s.DataGrid1->model();
        const auto type = [&](int row, int column, const QString &text) {
            const QRect cell = s.DataGrid1->visualRect(m->index(row, column));
            QTest::mouseClick(s.DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(s.DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type(0, 6, QStringLiteral("31/02/2027"));
        QTRY_COMPARE(env.dialogs.shown().size(), size_t(1));
        QVERIFY(env.dialogs.last().prompt.startsWith(
            QStringLiteral("Tanggal kedaluwarsa \"31/02/2027\" tidak ada")));
        QCOMPARE(m->index(0, 6).data().toString(), QString());
        type(0, 6, QStringLiteral("1/3/2027"));
        QTRY_COMPARE(m->index(0, 6).data().toString(), QStringLiteral("01/03/2027"));
        type(0, 7, QStringLiteral("M-7"));
        QTRY_COMPARE(m->index(0, 7).data().toString(), QStringLiteral("M-7"));
        scan(QStringLiteral("4"));
        scan(QStringLiteral("1"));
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("1"));
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("5"));
        type(1, 6, QStringLiteral("01/01/2027"));
        QTRY_COMPARE(m->index(1, 6).data().toString(), QStringLiteral("01/01/2027"));
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(s.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.last().prompt, QStringLiteral("Penerimaan no. 1 disimpan."));
        QCOMPARE(lotsOf(env, QStringLiteral("A1")),
                 (QStringList { "M-7|2027-03-01|1.0", "|2027-01-01|5.0" }));
        QVERIFY(lotsAddUp(env));
    }

    // A count of goods held in lots, lot by lot: a scan asks which lot only when more than one
    // is in stock; a lot not counted was not found; each lot's difference is a journal row of
    // its own, and the reports list the lots under their goods.
    void countedLotByLot()
    {
        Env env;
        seedGoods(env, { "A1", "B2" });
        const QString path = env.locations.workingPath();
        ReceiptService(path, QStringLiteral("admin"), Role::Pemilik)
            .post({ QDate(2027, 1, 2),
                    QString(),
                    QStringLiteral("F-1"),
                    { { QStringLiteral("A1"), 3, 100, QDate(2027, 2, 1), QStringLiteral("L1") },
                      { QStringLiteral("A1"), 5, 100, QDate(2027, 6, 1), QStringLiteral("L2") },
                      { QStringLiteral("B2"), 4, 100, QDate(2027, 3, 1), QStringLiteral("K") } } });
        frmopname &o = test::showAlone<frmopname>(env.screens());
        test::activate(&o);
        QTest::mouseClick(o.cmdmulai, Qt::LeftButton);
        const int id = app(env).counts().latest()->id;
        // A1 has two lots in stock: which one; B2 only one: taken.
        env.dialogs.answerInput(QStringLiteral("2"));
        test::enter(o.txtkode, QStringLiteral("A1"));
        QVERIFY(
            env.dialogs.last().prompt.contains(QStringLiteral("1. L1 (ED 01/02/2027), stok 3")));
        QVERIFY(
            env.dialogs.last().prompt.contains(QStringLiteral("2. L2 (ED 01/06/2027), stok 5")));
        QCOMPARE(o.lblpesan->text(), QStringLiteral("A1 Nama A1: 1 (lot L2 (ED 01/06/2027): 1)"));
        o.txtjumlah->setText(QStringLiteral("3"));
        env.dialogs.answerInput(QStringLiteral("2"));
        test::enter(o.txtkode, QStringLiteral("A1"));
        env.dialogs.answerInput(QString());
        test::enter(o.txtkode, QStringLiteral("A1"));
        QCOMPARE(o.lblpesan->text(), QStringLiteral("Lot tidak dipilih; kode A1 tidak dihitung."));
        test::enter(o.txtkode, QStringLiteral("B2"));
        QCOMPARE(o.lblpesan->text(), QStringLiteral("B2 Nama B2: 1 (lot K (ED 01/03/2027): 1)"));
        env.dialogs.shown();
        // The reports list the lots under their goods.
        const QString csv = env.locations.dataDir() + QStringLiteral("/opname.csv");
        const auto [code, said]
            = test::runOnStore(GUDANG_BINARY, env,
                               { "--report", "opname", "--id", QString::number(id), "--csv", csv });
        QVERIFY2(code == 0, qPrintable(said));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")).mid(1);
        lines.removeAll(QString());
        QCOMPARE(lines,
                 QStringList({ "A1;Nama A1;pcs;8;4;0;-4;", "A1;lot L1 ED 01/02/2027;;3;0;0;-3;",
                               "A1;lot L2 ED 01/06/2027;;5;4;0;-1;", "B2;Nama B2;pcs;4;1;0;-3;",
                               "B2;lot K ED 01/03/2027;;4;1;0;-3;" }));
        // Applied: a journal row for each lot that changed, each into its own lot.
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(o.cmdterapkan, Qt::LeftButton);
        env.dialogs.shown();
        QCOMPARE(lotsOf(env, QStringLiteral("A1")),
                 QStringList({ "L1|2027-02-01|0.0", "L2|2027-06-01|4.0" }));
        QCOMPARE(lotsOf(env, QStringLiteral("B2")), QStringList({ "K|2027-03-01|1.0" }));
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT m.Kode_Barang, m.Perubahan, m.Stok_Akhir FROM "
                                           "tmutasi m WHERE m.Jenis = 'opname' ORDER BY "
                                           "m.No_Mutasi")),
                 QStringList({ "A1|-3.0|5.0", "A1|-1.0|4.0", "B2|-3.0|1.0" }));
        QVERIFY(lotsAddUp(env));
        QVERIFY(test::valuesAddUp(env));
    }
};

QTEST_MAIN(TestLots)
#include "tst_lots.moc"
