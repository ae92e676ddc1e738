// Several workstations on one server: postings at the same moment, writes to rows changed
// meanwhile, a code added twice, a server that goes away, and the command line that prepares
// and fills a server.
#include "core/apperror.h"
#include "core/schema.h"
#include "files/folderlock.h"
#include "model/gridmodel.h"
#include "model/recordsource.h"
#include "owncluster.h"
#include "screens/goods/frmbrg.h"
#include "screens/issue/frmkeluar.h"
#include "screens/shell/frmutama.h"
#include "screens/stock/frmstok.h"
#include "stock/lots.h"
#include "stock/receipts.h"
#include "store/address.h"
#include "store/postgres/pgdatabase.h"
#include "store/setup.h"
#include "store/sqlite/sqlitefiles.h"
#include "support.h"
#include "ui/offlinetill.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <libpq-fe.h>
#include <thread>

using namespace gudang;
using test::Env;

using gudang::test::clusterScript;
using gudang::test::OwnCluster;

namespace {

void seedStock(Env &env, const QStringList &codes, int stock)
{
    for (const QString &code : codes)
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("INSERT INTO tbarang VALUES ('%1', 'Nama %1', 'M', 'S', 'pcs');"
                                 "INSERT INTO tstok VALUES ('%1', %2, 1)")
                      .arg(code)
                      .arg(stock));
}

// The first cell of a statement's answer (empty when it has no rows), or the server's error;
// the answer is freed.
QString firstCell(PGresult *r)
{
    const QString said = PQresultStatus(r) == PGRES_TUPLES_OK
        ? (PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString())
        : QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return said;
}

// The same server as another workstation reaches it: a connection of its own.
QString otherWorkstation(const Env &env)
{
    return serverAddress(env.locations.server() + QStringLiteral(" application_name=kedua"));
}

std::pair<int, QString> runProgram(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(GUDANG_BINARY), arguments);
    if (!p.waitForFinished(60000))
        return { -1, QStringLiteral("(still running)") };
    return { p.exitCode(),
             QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()) };
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!test::onServer())
            QSKIP("needs the test server (GUDANG_TEST_SERVER)");
    }

    // Eight workstations post 200 times each against the same four codes: every posting is
    // counted once, against the stock as it stood at that moment.
    void severalWorkstationsPostAtOnce()
    {
        Env env;
        const QStringList codes { "K1", "K2", "K3", "K4" };
        const int start = 300;
        seedStock(env, codes, start);
        const int workstations = 8, postings = 200;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < workstations; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(POST_CHILD),
                     { env.locations.server(), env.locations.dataDir(), QString::number(postings),
                       QString::number(i + 1) });
            children.push_back(std::move(p));
        }
        int posted = 0, shortOf = 0;
        for (auto &p : children) {
            QVERIFY(p->waitForFinished(300000));
            const QString said = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            QVERIFY2(p->exitCode() == 0,
                     qPrintable(said + QString::fromUtf8(p->readAllStandardError())));
            const QStringList parts = said.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 4);
            posted += parts[1].toInt();
            shortOf += parts[3].toInt();
        }
        QCOMPARE(posted + shortOf, workstations * postings);
        QVERIFY(shortOf > 0); // the stock ran out: the refusals were tested too
        const QString path = env.locations.workingPath();
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT count(*), count(DISTINCT No_Keluar) "
                                           "FROM tbrgkeluar")),
                 QStringList { QStringLiteral("%1|%1").arg(posted) });
        for (const QString &code : codes) {
            const QStringList row
                = Env::query(path,
                             QStringLiteral(
                                 "SELECT s.Jumlah_Stok, (SELECT coalesce(sum(Jumlah), 0) FROM "
                                 "tbrgkeluar k WHERE k.Kode_Barang = s.Kode_Barang) FROM tstok s "
                                 "WHERE s.Kode_Barang = '%1'")
                                 .arg(code))[0]
                      .split(QLatin1Char('|'));
            const double stock = row[0].toDouble(), out = row[1].toDouble();
            QVERIFY2(stock >= 0, qPrintable(code));
            QCOMPARE(start - out, stock);
        }
    }

    // Three workstations post at once against goods held in lots: each goods-out takes from
    // the lots first-expiring-first, no unit is taken twice, and the lots add up to the stock.
    void workstationsTakeLotsOnce()
    {
        Env env;
        const QString path = env.locations.workingPath();
        seedStock(env, { "L1", "L2" }, 0);
        ReceiptService receipts(path, QStringLiteral("admin"), Role::Pemilik);
        std::vector<ReceiptLine> lines;
        for (int i = 0; i < 6; ++i) {
            for (const char *code : { "L1", "L2" })
                lines.push_back({ QString::fromLatin1(code), 20, 1000,
                                  QDate(2027, 1, 1).addDays(30 * ((i * 5) % 6)),
                                  QStringLiteral("B%1").arg(i) });
        }
        receipts.post({ QDate(2026, 12, 1), QString(), QStringLiteral("F-1"), lines });
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(POST_CHILD),
                     { env.locations.server(), env.locations.dataDir(), QStringLiteral("100"),
                       QString::number(i + 11), QStringLiteral("L1,L2") });
            children.push_back(std::move(p));
        }
        int posted = 0, shortOf = 0;
        for (auto &p : children) {
            QVERIFY(p->waitForFinished(300000));
            const QString said = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            QVERIFY2(p->exitCode() == 0,
                     qPrintable(said + QString::fromUtf8(p->readAllStandardError())));
            const QStringList parts = said.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 4);
            posted += parts[1].toInt();
            shortOf += parts[3].toInt();
        }
        QCOMPARE(posted + shortOf, 300);
        QVERIFY(shortOf > 0);
        QCOMPARE(LotService(path, QStringLiteral("admin"), Role::Pemilik).mismatches(),
                 QStringList());
        // No lot below zero; each lot is what its rows say; each goods-out took from the lots
        // exactly its quantity, and from a later expiry only once the earlier ones were empty.
        QCOMPARE(Env::query(path, QStringLiteral("SELECT count(*) FROM tlot WHERE Jumlah < 0")),
                 QStringList { "0" });
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT l.No_Lot FROM tlot l WHERE l.Jumlah <> (SELECT "
                                           "sum(x.Jumlah) FROM tlotmutasi x WHERE x.No_Lot = "
                                           "l.No_Lot)")),
                 QStringList());
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT count(*) FROM tmutasi m WHERE m.Jenis = 'barang "
                                           "keluar' AND m.Perubahan <> (SELECT sum(x.Jumlah) FROM "
                                           "tlotmutasi x WHERE x.No_Mutasi = m.No_Mutasi)")),
                 QStringList { "0" });
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT count(*) FROM tlot a JOIN tlot b ON "
                                           "b.Kode_Barang = a.Kode_Barang AND b.Kedaluwarsa < "
                                           "a.Kedaluwarsa WHERE a.Jumlah < 20 AND b.Jumlah > 0")),
                 QStringList { "0" });
    }

    // The store's balances by day while two workstations post at once: the first posting of a
    // new day and a back-dated one of another code, each started while the other's transaction
    // is still open, in both orders. The new day waits for the back-dated change and takes
    // it, or the back-dated change waits for the new day and reaches it too.
    void newDayAndBackDatedPostingAtOnce()
    {
        Env env;
        const QString path = env.locations.workingPath();
        seedStock(env, { "A", "B", "C", "D" }, 0);
        ReceiptService(path, QStringLiteral("admin"), Role::Pemilik)
            .post({ QDate(2027, 2, 1),
                    QString(),
                    QStringLiteral("F-1"),
                    { { QStringLiteral("A"), 10, 100 }, { QStringLiteral("B"), 10, 100 } } });
        const QByteArray conninfo = env.locations.server().toUtf8();
        PGconn *first = PQconnectdb(conninfo.constData());
        PGconn *second = PQconnectdb(conninfo.constData());
        QVERIFY(PQstatus(first) == CONNECTION_OK && PQstatus(second) == CONNECTION_OK);
        const auto posting = [](const char *code, const char *day) {
            return QByteArrayLiteral("SELECT hasil FROM gudang_keluar('") + code + "', '" + day
                + "', 1, NULL, '" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
                + "', 'admin', NULL)";
        };
        // `waits` is sent while `holds` has its posting open; `holds` then commits.
        const auto atOnce
            = [&](PGconn *holds, const QByteArray &held, PGconn *waits, const QByteArray &waiting) {
                  PQclear(PQexec(holds, "BEGIN"));
                  const QString heldSaid = firstCell(PQexec(holds, held.constData()));
                  if (!PQsendQuery(waits, waiting.constData()))
                      return QStringLiteral("not sent");
                  QThread::msleep(300);
                  PQconsumeInput(waits);
                  const bool waited = PQisBusy(waits);
                  PQclear(PQexec(holds, "COMMIT"));
                  QString waitingSaid;
                  while (PGresult *r = PQgetResult(waits))
                      waitingSaid = firstCell(r);
                  return QStringLiteral("%1 %2 %3").arg(heldSaid, waitingSaid).arg(waited);
              };
        // A back-dated posting of A open; the first posting of a later day of B.
        QCOMPARE(atOnce(first, posting("A", "2027-02-01"), second, posting("B", "2027-02-05")),
                 QStringLiteral("ok ok 1"));
        QVERIFY(test::valuesAddUp(env));
        // The first posting of a new day of B open; a back-dated posting of A.
        QCOMPARE(atOnce(second, posting("B", "2027-02-09"), first, posting("A", "2027-02-03")),
                 QStringLiteral("ok ok 1"));
        QVERIFY(test::valuesAddUp(env));
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Kode_Barang, Jumlah FROM tsaldohari WHERE "
                                           "Tanggal = '2027-02-09 00:00:00' ORDER BY 1")),
                 QStringList({ "A|8.0", "B|8.0" }));
        // The first movement ever of a code (a booking, as the stock screen writes it), dated
        // back to a day there is, and the first posting of a new day at once, in both orders:
        // the code has no row yet that the new day's copy could wait on.
        const auto firstBooking = [](const char *code) {
            return QByteArrayLiteral("UPDATE tstok SET jumlah_stok = 5 WHERE kode_barang = '")
                + code
                + "'; INSERT INTO tmutasi (waktu, pengguna, jenis, kode_barang, perubahan, "
                  "stok_akhir, keterangan, tanggal) VALUES (localtimestamp(0), 'admin', "
                  "'stok', '"
                + code + "', 5, 5, '', '2027-02-05'); SELECT gudang_nilai(NULL, NULL, NULL, NULL)";
        };
        QCOMPARE(atOnce(second, posting("B", "2027-02-12"), first, firstBooking("C")),
                 QStringLiteral("ok  1"));
        QVERIFY(test::valuesAddUp(env));
        QCOMPARE(atOnce(first, firstBooking("D"), second, posting("B", "2027-02-15")),
                 QStringLiteral(" ok 1"));
        QVERIFY(test::valuesAddUp(env));
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Kode_Barang, Jumlah FROM tsaldohari WHERE "
                                           "Tanggal = '2027-02-15 00:00:00' ORDER BY 1")),
                 QStringList({ "A|8.0", "B|6.0", "C|5.0", "D|5.0" }));
        PQfinish(first);
        PQfinish(second);
    }

    // However long the store's history and however many lots other goods have, a posting
    // reaches its day and the code's lots through their indexes: once the server plans the
    // posting for any code and day, not one of a dozen postings scans the store's days or the
    // lots (each scan would read every earlier day, or every lot of every code).
    void postingsFindDaysAndLotsByIndex()
    {
        Env env;
        const QString path = env.locations.workingPath();
        seedStock(env, { "A", "B" }, 0);
        ReceiptService(path, QStringLiteral("admin"), Role::Pemilik)
            .post(
                { QDate(2027, 3, 1),
                  QString(),
                  QStringLiteral("F-1"),
                  { { QStringLiteral("A"), 20, 100 },
                    { QStringLiteral("B"), 20, 100, QDate(2027, 9, 1), QStringLiteral("L1") } } });
        PGconn *conn = PQconnectdb(env.locations.server().toUtf8().constData());
        QVERIFY(PQstatus(conn) == CONNECTION_OK);
        const auto exec = [&](const QByteArray &sql) {
            return firstCell(PQexec(conn, sql.constData()));
        };
        // A month of 2,000 other goods, and twenty thousand lots of fifty of them.
        exec("INSERT INTO tsaldohari (tanggal, kode_barang, jumlah, nilai) SELECT timestamp "
             "'2027-01-01' + d * interval '1 day', 'X' || c, 1, 1 FROM generate_series(0, 29) d, "
             "generate_series(1, 2000) c; INSERT INTO tlot (kode_barang, lot, kedaluwarsa, jumlah, "
             "diterima, no_mutasi) SELECT 'X' || (i % 50), 'L' || i, timestamp '2027-01-01' + (i "
             "% 300) * interval '1 day', 1, timestamp '2026-01-01', 1 FROM generate_series(1, "
             "20000) i; ANALYZE tsaldohari; ANALYZE tlot");
        exec("BEGIN");
        for (int i = 0; i < 12; ++i) {
            const QByteArray code = i % 2 ? "B" : "A";
            QCOMPARE(exec("SELECT hasil FROM gudang_keluar('" + code + "', '2027-03-"
                          + QByteArray::number(2 + i / 4) + "', 1, NULL, '"
                          + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
                          + "', 'admin', NULL)"),
                     QStringLiteral("ok"));
        }
        QCOMPARE(exec("SELECT string_agg(relname || ' ' || seq_scan, ', ' ORDER BY relname) FROM "
                      "pg_stat_xact_user_tables WHERE relname IN ('tsaldohari', 'tlot')"),
                 QStringLiteral("tlot 0, tsaldohari 0"));
        exec("COMMIT");
        PQfinish(conn);
    }

    // A write to a row that another workstation changed or deleted since it was read is
    // refused; the row is shown as it now stands, and nothing is overwritten.
    void staleWritesAreRefused()
    {
        Env env;
        seedStock(env, { "A1", "B2", "C3" }, 10);
        auto goods = openRecordSource(env.locations.workingPath(), QStringLiteral("tbarang"));
        GridModel grid(goods.get());
        const QString path = env.locations.workingPath();
        Env::exec(
            otherWorkstation(env),
            QStringLiteral("UPDATE tbarang SET Nama_Barang = 'Lain' WHERE Kode_Barang = 'A1'"));
        goods->moveFirst();
        goods->setField(col::tbarang::Nama_Barang, QStringLiteral("Baru"));
        const QString refused = test::failureOf([&] { goods->update(); });
        QVERIFY2(refused.startsWith(
                     QStringLiteral("Data ini sudah diubah di komputer lain sejak dibaca (tabel "
                                    "tbarang); perubahan dari layar ini tidak disimpan.")),
                 qPrintable(refused));
        QCOMPARE(goods->field(col::tbarang::Nama_Barang).toText(), QStringLiteral("Lain"));
        QCOMPARE(grid.index(0, col::tbarang::Nama_Barang).data().toString(),
                 QStringLiteral("Lain"));
        QVERIFY(!goods->hasPending());
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Nama_Barang FROM tbarang WHERE "
                                           "Kode_Barang = 'A1'")),
                 QStringList { QStringLiteral("Lain") });
        // Seen as it now stands, the same change goes through.
        goods->setField(col::tbarang::Nama_Barang, QStringLiteral("Baru"));
        goods->update();
        QCOMPARE(Env::query(path,
                            QStringLiteral("SELECT Nama_Barang FROM tbarang WHERE "
                                           "Kode_Barang = 'A1'")),
                 QStringList { QStringLiteral("Baru") });
        // Deleted elsewhere: a change and a delete are both refused, the row leaves the list.
        Env::exec(otherWorkstation(env),
                  QStringLiteral("DELETE FROM tbarang WHERE Kode_Barang "
                                 "IN ('B2', 'C3')"));
        goods->setCurrentRow(1);
        goods->setField(col::tbarang::Merk, QStringLiteral("X"));
        QCOMPARE(test::failureOf([&] { goods->update(); }),
                 QStringLiteral("Data ini sudah dihapus di komputer lain sejak dibaca (tabel "
                                "tbarang); perubahan dari layar ini tidak disimpan."));
        QCOMPARE(goods->rowCount(), 2);
        QCOMPARE(goods->field(col::tbarang::Kode_Barang).toText(), QStringLiteral("C3"));
        QVERIFY(test::failureOf([&] {
                    goods->deleteCurrent();
                }).startsWith(QStringLiteral("Data ini sudah dihapus di komputer lain")));
        QCOMPARE(goods->rowCount(), 1);
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(Env::query(path, QStringLiteral("SELECT count(*) FROM tbarang")),
                 QStringList { QStringLiteral("1") });
    }

    // A posting decides on the stock as stored now; where another workstation's posting
    // changed the outcome, the message gives the stock as it is now.
    void postingDecidesOnTheStoredStock()
    {
        Env env;
        seedStock(env, { "A1" }, 10);
        frmkeluar &k = test::openIssue(env);
        test::readyIssue(k, QStringLiteral("A1"), QStringLiteral("8"));
        Env::exec(otherWorkstation(env),
                  QStringLiteral("UPDATE tstok SET Jumlah_Stok = 5 WHERE Kode_Barang = 'A1'"));
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts(), QStringList { test::shortOnChangedStock("5") });
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT count(*) FROM tbrgkeluar")),
                 QStringList { QStringLiteral("0") });
        // A smaller quantity posts against the stored 5, not the 10 this screen read.
        env.dialogs.answer(Button::Yes);
        test::readyIssue(k, QStringLiteral("A1"), QStringLiteral("2"));
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.last().prompt, QStringLiteral("Masih ada Input Data Lagi?"));
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { QStringLiteral("3.0") });
        // The stock booking adds to the stored stock the same way.
        Env::exec(otherWorkstation(env),
                  QStringLiteral("UPDATE tstok SET Jumlah_Stok = 4 WHERE Kode_Barang = 'A1'"));
        env.screens().end();
        frmstok &s = test::showAlone<frmstok>(env.screens());
        Env::exec(otherWorkstation(env),
                  QStringLiteral("UPDATE tstok SET Jumlah_Stok = 6 WHERE Kode_Barang = 'A1'"));
        QTest::mouseClick(s.cmdtambah, Qt::LeftButton);
        test::enter(s.txtkode, QStringLiteral("A1"));
        test::enter(s.txtstok, QStringLiteral("10"));
        test::enter(s.txtmin, QStringLiteral("1"));
        QTest::mouseClick(s.cmdsimpan, Qt::LeftButton);
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { QStringLiteral("16.0") });
    }

    // The same new code typed on two workstations: the second is told, nothing crashes and
    // nothing is doubled.
    void sameNewCodeOnTwoWorkstations()
    {
        Env env;
        frmbrg &b = test::showAlone<frmbrg>(env.screens());
        QTest::mouseClick(b.cmdtambah, Qt::LeftButton);
        test::enter(b.txtkode, QStringLiteral("X1")); // not there yet as this screen read it
        Env::exec(
            otherWorkstation(env),
            QStringLiteral("INSERT INTO tbarang VALUES ('X1', 'Dari kasir 2', '', '', 'pcs')"));
        test::enter(b.txtnama, QStringLiteral("Kopi"));
        test::enter(b.txtmerk, QString());
        test::enter(b.txtsup, QString());
        test::enter(b.txtsatuan, QStringLiteral("sak"));
        QTest::mouseClick(b.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts(),
                 QStringList { QStringLiteral(
                     "Kode_Barang \"X1\" sudah ada pada tabel tbarang; data tidak disimpan.") });
        QCOMPARE(env.dialogs.last().style, 16);
        QVERIFY(env.screens().isLoaded<frmbrg>());
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Nama_Barang FROM tbarang")),
                 QStringList { QStringLiteral("Dari kasir 2") });
    }

    // --init-server makes the tables in an empty database, leaves a prepared one alone and
    // refuses one that holds a table of ours with other columns.
    // A workstation reads and writes on the connections it has: opening the goods-out screen
    // and posting cost at most one connection for the writes and one for the reading of the
    // tables, and opening it again and posting again none.
    void aWorkstationKeepsItsConnections()
    {
        Env env;
        seedStock(env, { QStringLiteral("A1") }, 10);
        test::showAlone<frmutama>(env.screens());
        auto openAndPost = [&] {
            const int before = PgDatabase::connectionsMade();
            frmkeluar &k = test::showAbove<frmkeluar>(env.screens());
            test::readyIssue(k, QStringLiteral("A1"), QStringLiteral("1"));
            env.dialogs.answer(Button::Yes);
            QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
            QTest::mouseClick(k.cmdtutup, Qt::LeftButton);
            return PgDatabase::connectionsMade() - before;
        };
        const int first = openAndPost();
        QVERIFY2(first <= 2, qPrintable(QString::number(first)));
        QCOMPARE(openAndPost(), 0);
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { QStringLiteral("8.0") });
    }

    void initServerPreparesOrRefuses()
    {
        QTemporaryDir dir;
        const QString fresh = test::newServerDatabase(), foreign = test::newServerDatabase();
        auto [code, said]
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                           fresh, QStringLiteral("--init-server") });
        QCOMPARE(code, 0);
        QVERIFY2(
            said.contains(QStringLiteral(
                "Tabel tpass, tpengguna, tlogmasuk, tbarang, tstok, tbrgkeluar, "
                "tmutasi, topname, topnamebrg, tposting, tnilai, tnilaimutasi, tsaldo, tterima, "
                "tterimabrg, thargajual, tlot, tlotmutasi, topnamelot, tkedaluwarsa, tsaldohari "
                "dibuat")),
            qPrintable(said));
        QCOMPARE(serverSchemaProblem(fresh), QString());
        std::tie(code, said)
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                           fresh, QStringLiteral("--init-server") });
        QCOMPARE(code, 0);
        QVERIFY2(said.contains(QStringLiteral("sudah siap untuk Gudang; tidak ada yang diubah")),
                 qPrintable(said));
        Env::exec(serverAddress(foreign), QStringLiteral("CREATE TABLE tstok (kode text)"));
        std::tie(code, said)
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                           foreign, QStringLiteral("--init-server") });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("tabel tstok berkolom kode text")), qPrintable(said));
        QCOMPARE(Env::query(serverAddress(foreign),
                            QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                           "table_schema = 'public'")),
                 QStringList { QStringLiteral("1") });
        test::dropServerDatabase(fresh);
        test::dropServerDatabase(foreign);
    }

    // A data folder moved onto a server: every value as it was, goods-out numbers going on past
    // the highest ever given; a server that holds rows is refused.
    void copyToServerKeepsEveryValue()
    {
        QTemporaryDir dir;
        const Locations folder(dir.path());
        createDatabaseFile(folder.credentialsPath(), DbRole::Credentials);
        createDatabaseFile(folder.workingPath(), DbRole::Working);
        Env::exec(folder.credentialsPath(),
                  QStringLiteral("INSERT INTO tpass VALUES ('admin', '$argon2id$v=19$x')"));
        Env::exec(folder.workingPath(),
                  QString::fromUtf8(
                      "INSERT INTO tbarang VALUES ('A''1', 'Kopi \"Luwak\" 100%', 'a_b\\c', "
                      "'Tab\there', 'kg'), ('B2', 'Gula ✓ é 日本', NULL, '', NULL);"
                      "INSERT INTO tstok VALUES ('A''1', 2.5, 0.1), ('B2', -3, NULL);"
                      "INSERT INTO tbrgkeluar (Kode_Barang, Tanggal, Jumlah) VALUES "
                      "('A''1', '2025-03-15 10:20:30', 1), ('B2', '2024-02-29 00:00:00', "
                      "1e-7), ('B2', NULL, NULL), ('A''1', '2025-12-31 23:59:59', 12345678.25);"
                      "DELETE FROM tbrgkeluar WHERE No_Keluar = 4;"));
        const QString target = test::newServerDatabase();
        auto [code, said] = runProgram({ QStringLiteral("--data-dir"), dir.path(),
                                         QStringLiteral("--copy-to-server"), target });
        QCOMPARE(code, 0);
        for (const char *line :
             { "tpass: 1 baris", "tbarang: 2 baris", "tstok: 2 baris", "tbrgkeluar: 3 baris" })
            QVERIFY2(said.contains(QString::fromLatin1(line)), qPrintable(said));
        for (const char *table : { "tpass", "tbarang", "tstok", "tbrgkeluar" }) {
            const QString sql
                = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table));
            QCOMPARE(Env::query(serverAddress(target), sql),
                     Env::query(table == QLatin1String("tpass") ? folder.credentialsPath()
                                                                : folder.workingPath(),
                                sql));
        }
        // Number 4 was given out once and deleted: the next one is 5.
        test::AnyoneWrites anyone;
        auto out = openRecordSource(serverAddress(target), QStringLiteral("tbrgkeluar"));
        out->addNew();
        out->setField(col::tbrgkeluar::Kode_Barang, QStringLiteral("B2"));
        out->update();
        QCOMPARE(out->field(col::tbrgkeluar::No_Keluar).toText(), QStringLiteral("5"));
        out.reset();
        std::tie(code, said) = runProgram({ QStringLiteral("--data-dir"), dir.path(),
                                            QStringLiteral("--copy-to-server"), target });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("sudah berisi data")), qPrintable(said));
        QCOMPARE(Env::query(serverAddress(target), QStringLiteral("SELECT count(*) FROM tbarang")),
                 QStringList { QStringLiteral("2") });
        test::dropServerDatabase(target);

        // A folder of an earlier version, with each code's day balances and no store's days:
        // the server's days are made from them, and they are not kept.
        QTemporaryDir older;
        const Locations old(older.path());
        createDatabaseFile(old.credentialsPath(), DbRole::Credentials);
        createDatabaseFile(old.workingPath(), DbRole::Working);
        Env::exec(old.workingPath(),
                  QStringLiteral(
                      "INSERT INTO tstok VALUES ('A1', 6, 0); INSERT INTO tnilai VALUES ('A1', "
                      "600, 100); INSERT INTO tsaldo VALUES ('A1', '2027-01-05 00:00:00', 10, "
                      "1000), ('A1', '2027-01-07 00:00:00', 6, 600); DROP TABLE tsaldohari; "
                      "PRAGMA user_version = 10"));
        const QString fromOlder = test::newServerDatabase();
        std::tie(code, said) = runProgram({ QStringLiteral("--data-dir"), older.path(),
                                            QStringLiteral("--copy-to-server"), fromOlder });
        QCOMPARE(code, 0);
        QVERIFY2(said.contains(
                     QStringLiteral("tsaldo: 2 baris dibaca untuk tsaldohari, lalu dikosongkan")),
                 qPrintable(said));
        QCOMPARE(Env::query(serverAddress(fromOlder),
                            QStringLiteral("SELECT Tanggal, Kode_Barang, Jumlah, Nilai FROM "
                                           "tsaldohari ORDER BY Tanggal")),
                 QStringList(
                     { "2027-01-05 00:00:00|A1|10.0|1000.0", "2027-01-07 00:00:00|A1|6.0|600.0" }));
        QCOMPARE(
            Env::query(serverAddress(fromOlder), QStringLiteral("SELECT count(*) FROM tsaldo")),
            QStringList { QStringLiteral("0") });
        test::dropServerDatabase(fromOlder);
    }

    // A desktop shortcut needs no arguments: the folder remembers its server, never a
    // password; --forget-server goes back to the folder. --restore is for a folder only.
    void rememberedServer()
    {
        QTemporaryDir dir;
        const QString server = test::newServerDatabase();
        const QString settings = dir.path() + QStringLiteral("/server.conf");
        auto [code, said]
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                           server + QStringLiteral(" password=rahasia"),
                           QStringLiteral("--remember-server"), QStringLiteral("--init-server") });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("Gudang tidak menerima kata sandi di --server")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("~/.pgpass")) && said.contains("PGPASSWORD"),
                 qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("rahasia")));
        QVERIFY(!QFile::exists(settings));
        std::tie(code, said) = runProgram(
            { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"), server,
              QStringLiteral("--remember-server"), QStringLiteral("--init-server") });
        QCOMPARE(code, 0);
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("server = " + server.toUtf8() + '\n'));
        file.close();
        // Without --server, the remembered one: a report of its (empty) stock.
        const QString pdf = dir.path() + QStringLiteral("/stok.pdf");
        std::tie(code, said)
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--report"),
                           QStringLiteral("stok"), QStringLiteral("--pdf"), pdf });
        QVERIFY2(code == 0 && QFile::exists(pdf), qPrintable(said));
        QVERIFY(!QFile::exists(Locations(dir.path()).workingPath())); // no database file made
        std::tie(code, said) = runProgram(
            { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--restore"), pdf });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("--restore hanya untuk database di folder data")),
                 qPrintable(said));
        std::tie(code, said) = runProgram(
            { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--forget-server") });
        QCOMPARE(code, 0);
        QVERIFY(!QFile::exists(settings));
        test::dropServerDatabase(server);
    }

    // A server restarted under open windows (stopped as an administrator stops it, or as a
    // crash would): the connection it dropped is noticed and opened anew before the next
    // command, so the first posting after the restart posts at the first try; the stock screen
    // opened after the next restart reads its tables (the read connections kept from the first
    // screen are found closed and replaced), and its booking books.
    void serverRestartIsNoticed_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("fast") << "fast";
        QTest::newRow("immediate") << "immediate";
    }
    void serverRestartIsNoticed()
    {
        QFETCH(QString, mode);
        OwnCluster cluster;
        QVERIFY(!cluster.base.isEmpty());
        Env env;
        seedStock(env, { "A1" }, 10);
        const QString path = env.locations.workingPath();
        frmkeluar &k = test::openIssue(env);
        test::readyIssue(k, QStringLiteral("A1"), QStringLiteral("3"));
        QCOMPARE(cluster.run({ QStringLiteral("restart"), mode }), 0);
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts(), QStringList { "Masih ada Input Data Lagi?" });
        QCOMPARE(Env::query(path, QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { QStringLiteral("7.0") });
        QCOMPARE(cluster.run({ QStringLiteral("restart"), mode }), 0);
        env.screens().end();
        frmstok &s = test::showAlone<frmstok>(env.screens());
        QTest::mouseClick(s.cmdtambah, Qt::LeftButton);
        QCOMPARE(cluster.run({ QStringLiteral("restart"), mode }), 0);
        test::enter(s.txtkode, QStringLiteral("A1"));
        test::enter(s.txtstok, QStringLiteral("5"));
        test::enter(s.txtmin, QStringLiteral("1"));
        QTest::mouseClick(s.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.prompts().size(), 1);
        QCOMPARE(Env::query(path, QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { QStringLiteral("12.0") });
    }

    // A database role without the right to write is told so in the program's words, the
    // server's own after them; nothing is written.
    void serverRefusalsInOurWords()
    {
        Env env;
        seedStock(env, { "A1" }, 10);
        const QString role = QStringLiteral("tamu_%1").arg(QCoreApplication::applicationPid());
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD 'tamu'; "
                                 "GRANT SELECT ON tstok TO %1; DO $$BEGIN EXECUTE "
                                 "format('GRANT CONNECT ON DATABASE %I TO %1', "
                                 "current_database()); END$$")
                      .arg(role));
        const QString guest = serverAddress(env.locations.server() + QStringLiteral(" user=") + role
                                            + QStringLiteral(" password=tamu"));
        auto stock = openRecordSource(guest, QStringLiteral("tstok"));
        stock->moveFirst();
        stock->setField(col::tstok::Jumlah_Stok, 99);
        const QString refused = test::failureOf([&] { stock->update(); });
        QVERIFY2(refused.contains(QStringLiteral("Server database menolak: pengguna database ini "
                                                 "tidak berhak melakukannya.")),
                 qPrintable(refused));
        QVERIFY2(refused.contains(QStringLiteral("(Server: ERROR:  permission denied")),
                 qPrintable(refused));
        stock.reset();
        Env::exec(env.locations.workingPath(),
                  QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                 "usename = '%1'; REVOKE ALL ON tstok FROM %1; DO $$BEGIN "
                                 "EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %1', "
                                 "current_database()); END$$; DROP ROLE %1")
                      .arg(role));
        QCOMPARE(Env::query(env.locations.workingPath(),
                            QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { QStringLiteral("10.0") });
    }

    // --copy-to-server takes the folder's lock (refused while a program runs on the folder,
    // the server untouched) and reads every table of a file from one snapshot: a posting made
    // during the copy is in all its tables or in none.
    void copyToServerHoldsTheFolder()
    {
        Env env;
        const QString target = test::newServerDatabase();
        QTemporaryDir dir;
        const Locations folder(dir.path());
        createDatabaseFile(folder.credentialsPath(), DbRole::Credentials);
        createDatabaseFile(folder.workingPath(), DbRole::Working);
        Env::exec(folder.workingPath(), QStringLiteral("INSERT INTO tstok VALUES ('A1', 10, 1)"));
        {
            QString why;
            const auto running = lockDataFolder(folder, &why);
            QVERIFY(running);
            auto [code, said] = runProgram({ QStringLiteral("--data-dir"), dir.path(),
                                             QStringLiteral("--copy-to-server"), target });
            QCOMPARE(code, 1);
            QVERIFY2(said.contains(QStringLiteral("Gudang sudah berjalan dengan folder data")),
                     qPrintable(said));
            QVERIFY(said.contains(QStringLiteral("Tidak ada yang disalin.")));
            QCOMPARE(Env::query(serverAddress(target),
                                QStringLiteral("SELECT count(*) FROM "
                                               "pg_tables WHERE "
                                               "tablename = 'tstok'")),
                     QStringList { QStringLiteral("0") });
        }
        // One snapshot: what is written after the reading began is not read.
        auto source = openSqliteCopySource(folder.workingPath());
        Env::exec(folder.workingPath(),
                  QStringLiteral("INSERT INTO tstok VALUES ('B2', 5, 1); UPDATE tstok SET "
                                 "Jumlah_Stok = 7 WHERE Kode_Barang = 'A1'"));
        QStringList seen;
        source->scan(tableDef(QStringLiteral("tstok")), [&](const auto &cells) {
            seen << QString::fromUtf8(cells[0].value() + '|' + cells[1].value());
        });
        QCOMPARE(seen, QStringList { QStringLiteral("A1|10") });
        source.reset();
        test::dropServerDatabase(target);
    }

    // The server commands keep no secret and say no more than they must: a server is
    // remembered only once it answered, no password of any kind is taken on the command line
    // or printed, a connection string of any length is quoted cut, and --forget-server says
    // when it could not forget.
    void serverCommandsKeepNoSecrets()
    {
        QTemporaryDir dir;
        const QString settings = dir.path() + QStringLiteral("/server.conf");
        auto [code, said]
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                           QStringLiteral("host=/tmp/tidak-ada dbname=gudang"),
                           QStringLiteral("--remember-server") });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("tidak dapat dihubungi")), qPrintable(said));
        QVERIFY(!QFile::exists(settings));
        for (const char *secret : { "password=rahasia", "sslpassword=rahasia" }) {
            std::tie(code, said)
                = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                               qEnvironmentVariable("GUDANG_TEST_SERVER") + QLatin1Char(' ')
                                   + QLatin1String(secret) });
            QCOMPARE(code, 1);
            QVERIFY2(said.contains(QStringLiteral("~/.pgpass")), qPrintable(said));
            QVERIFY2(!said.contains(QStringLiteral("rahasia")), qPrintable(said));
        }
        const QString longName = QString(120000, QLatin1Char('x'));
        std::tie(code, said)
            = runProgram({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                           QStringLiteral("host=/tmp/tidak-ada application_name=") + longName,
                           QStringLiteral("--init-server") });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("tidak dapat dihubungi")), qPrintable(said));
        QVERIFY2(said.size() < 2000, qPrintable(QString::number(said.size())));
        QVERIFY(QDir().mkpath(settings + QStringLiteral("/isi")));
        std::tie(code, said) = runProgram(
            { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--forget-server") });
        QCOMPARE(code, 1);
        QVERIFY2(said.contains(QStringLiteral("tidak dapat dihapus")), qPrintable(said));
    }

    // The server goes away in the middle of a posting: the till goes on (the posting waits in
    // its outbox); once the server is back it is sent and written once.
    void serverStoppedInTheMiddleOfAPosting()
    {
        QTemporaryDir folder(QStringLiteral("/tmp/gudang-pg-XXXXXX"));
        QProcess cluster;
        cluster.start(QStringLiteral("bash"),
                      { clusterScript(), QStringLiteral("start"), folder.path() });
        QVERIFY(cluster.waitForFinished(60000) && cluster.exitCode() == 0);
        const QString base = QString::fromUtf8(cluster.readAllStandardOutput()).trimmed();
        struct Stop
        {
            QString dir;
            ~Stop()
            {
                QProcess::execute(QStringLiteral("bash"),
                                  { clusterScript(), QStringLiteral("stop"), dir });
            }
        } stop { folder.path() };
        const QByteArray suiteServer = qgetenv("GUDANG_TEST_SERVER");
        qputenv("GUDANG_TEST_SERVER", base.toUtf8());
        {
            Env env;
            seedStock(env, { "A1" }, 10);
            const QString path = env.locations.workingPath();
            // The stock write waits long enough for the server to be stopped under it.
            Env::exec(
                path,
                QStringLiteral("CREATE FUNCTION lambat() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN PERFORM pg_sleep(3); RETURN NEW; END$$; CREATE TRIGGER "
                               "lambat BEFORE UPDATE ON tstok FOR EACH ROW EXECUTE FUNCTION "
                               "lambat()"));
            frmkeluar &k = test::openIssue(env);
            test::readyIssue(k, QStringLiteral("A1"), QStringLiteral("3"));
            std::thread pull([&] {
                QThread::msleep(1000);
                QProcess::execute(QStringLiteral("bash"),
                                  { clusterScript(), QStringLiteral("pause"), folder.path() });
            });
            // The till goes on: the posting waits in its outbox with the token it was sent
            // with, and goes to the server once it is back, written once.
            env.dialogs.answer(Button::Ok);
            env.dialogs.answer(Button::No);
            QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
            pull.join();
            env.dialogs.shown();
            QCOMPARE(
                env.dialogs.prompts(),
                QStringList({ "Luring: 1 posting belum terkirim", "Masih ada Input Data Lagi?" }));
            env.dialogs.clear();
            QCOMPARE(
                QProcess::execute(QStringLiteral("bash"),
                                  { clusterScript(), QStringLiteral("resume"), folder.path() }),
                0);
            Env::exec(path, QStringLiteral("DROP TRIGGER lambat ON tstok"));
            OfflineTill &till = *env.app().offlineTill();
            till.tryNow();
            QTRY_COMPARE_WITH_TIMEOUT(till.unsent(), 0, 15000);
            QCOMPARE(Env::query(path, QStringLiteral("SELECT Kode_Barang, Jumlah FROM tbrgkeluar")),
                     QStringList { QStringLiteral("A1|3.0") });
            QCOMPARE(Env::query(path, QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                     QStringList { QStringLiteral("7.0") });
        }
        qputenv("GUDANG_TEST_SERVER", suiteServer);
    }
};

QTEST_MAIN(TestServer)
#include "tst_server.moc"
