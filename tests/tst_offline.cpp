// A till whose server goes away: postings decided against the stock it last read and kept in
// its outbox, sent once the server is back, each written once; refused ones kept as pending.
#include "core/schema.h"
#include "model/recordsource.h"
#include "owncluster.h"
#include "screens/issue/frmkeluar.h"
#include "screens/issue/frmtertunda.h"
#include "screens/shell/frmutama.h"
#include "stock/offline.h"
#include "stock/stockservice.h"
#include "support.h"
#include "ui/gridview.h"
#include "ui/offlinetill.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <random>
#include <thread>

using namespace gudang;
using gudang::test::Env;

namespace {

const QStringList kCodes { "K1", "K2", "K3" };
constexpr int kStart = 60;

// A workstation: its stock read while the server was there, its own outbox.
struct Till
{
    Till(Env &env, const QString &outbox)
        : path(env.locations.workingPath())
        , stock(openRecordSource(path, QStringLiteral("tstok")))
        , out(openRecordSource(path, QStringLiteral("tbrgkeluar")))
        , offline(std::make_shared<OfflinePostings>(outbox, serverConninfo(path)))
        , service(path, QStringLiteral("admin"))
    {
        stock->recordCount();
        out->recordCount();
        service.setOffline(offline);
    }
    // A posting as the goods-out screen makes it; the outcome.
    PostingResult post(const QString &code, double quantity)
    {
        stock->moveFirst();
        stock->find(QStringLiteral("Kode_Barang"), code);
        PostingRequest r { code, QDateTime::currentDateTime(), QString::number(quantity), quantity,
                           std::nullopt };
        PostingResult p = service.post(*out, *stock, r);
        if (p.outcome == PostingResult::AskEqual) {
            r.confirmedAt = p.stock.toNumber();
            p = service.post(*out, *stock, r);
        }
        return p;
    }
    QString path;
    std::unique_ptr<RecordSource> stock, out;
    std::shared_ptr<OfflinePostings> offline;
    StockService service;
};

// What the server holds: every code's stock, and whether the goods out and the journal agree
// with it.
void checkServer(const QString &path, int acceptedTotal)
{
    QCOMPARE(Env::query(path,
                        QStringLiteral("SELECT count(*), count(DISTINCT No_Keluar) FROM "
                                       "tbrgkeluar")),
             QStringList { QStringLiteral("%1|%1").arg(acceptedTotal) });
    QCOMPARE(Env::query(path,
                        QStringLiteral("SELECT count(*), count(DISTINCT Token) FROM "
                                       "tposting")),
             QStringList { QStringLiteral("%1|%1").arg(acceptedTotal) });
    for (const QString &code : kCodes) {
        const QStringList row
            = Env::query(path,
                         QStringLiteral("SELECT s.Jumlah_Stok, (SELECT coalesce(sum(k.Jumlah), "
                                        "0) FROM tbrgkeluar k WHERE k.Kode_Barang = "
                                        "s.Kode_Barang), (SELECT sum(m.Perubahan) FROM "
                                        "tmutasi m WHERE m.Kode_Barang = s.Kode_Barang) "
                                        "FROM tstok s WHERE s.Kode_Barang = '%1'")
                             .arg(code))[0]
                  .split(QLatin1Char('|'));
        QVERIFY2(row[0].toDouble() >= 0, qPrintable(code));
        QCOMPARE(row[0].toDouble(), kStart - row[1].toDouble());
        QCOMPARE(row[2].toDouble(), row[0].toDouble() - kStart); // (the start was put in by SQL)
    }
}

} // namespace

class TestOffline : public QObject
{
    Q_OBJECT

private slots:
    // Two tills post 100 times each while the server is stopped, together more than the stock;
    // the server comes back and both send: every posting a till took is written once or is
    // pending, and the stock is the start less what was written.
    void twoTillsWhileTheServerIsAway()
    {
        test::OwnCluster cluster;
        Env env;
        const QString path = env.locations.workingPath();
        for (const QString &code : kCodes)
            Env::exec(path,
                      QStringLiteral("INSERT INTO tbarang VALUES ('%1', 'Nama %1', 'M', "
                                     "'S', 'pcs'); INSERT INTO tstok VALUES ('%1', %2, 1)")
                          .arg(code)
                          .arg(kStart));
        Till a(env, env.locations.dataDir() + QStringLiteral("/luring-a.db"));
        Till b(env, env.locations.dataDir() + QStringLiteral("/luring-b.db"));
        QCOMPARE(a.post(QStringLiteral("K1"), 2).outcome, PostingResult::Done); // online
        QCOMPARE(a.offline->unsent(), 0);
        QCOMPARE(cluster.run({ "pause" }), 0);
        std::mt19937 random(7);
        int taken = 0, refusedAtTill = 0;
        for (int i = 0; i < 100; ++i) {
            for (Till *till : { &a, &b }) {
                const QString code = kCodes[int(random() % 3)];
                const PostingResult p = till->post(code, double(1 + random() % 5));
                if (p.outcome == PostingResult::Done) {
                    ++taken;
                    QVERIFY2(p.notice.startsWith(QStringLiteral("Luring: ")), qPrintable(p.notice));
                } else {
                    QCOMPARE(p.outcome, PostingResult::Short);
                    ++refusedAtTill;
                }
            }
        }
        QVERIFY(refusedAtTill > 0); // each till ran out of what it knew
        QCOMPARE(a.offline->unsent() + b.offline->unsent(), taken);
        // A code this till never read is refused plainly.
        QVERIFY(test::failureOf([&] {
                    a.post(QStringLiteral("ZZ"), 1);
                }).contains(QStringLiteral("belum pernah dibaca")));
        // Still away: nothing leaves the outbox.
        QVERIFY(!a.offline->send().reached);
        QCOMPARE(a.offline->unsent() + b.offline->unsent(), taken);

        QCOMPARE(cluster.run({ "resume" }), 0);
        // A sends, cut off in the middle: the server stopped once ten have gone. The eleventh
        // waits meanwhile: another session holds the lock its token takes on the server.
        const int before = a.offline->unsent();
        const QStringList eleventh
            = Env::query(env.locations.dataDir() + QStringLiteral("/luring-a.db"),
                         QStringLiteral("SELECT Token FROM tkirim ORDER BY No LIMIT 1 OFFSET 10"));
        QCOMPARE(eleventh.size(), 1);
        QProcess holder;
        holder.start(QStringLiteral("psql"),
                     { serverConninfo(path), QStringLiteral("-qc"),
                       QStringLiteral("SELECT pg_advisory_lock(727272, hashtext('%1')); SELECT "
                                      "pg_sleep(600)")
                           .arg(eleventh[0]) });
        QTRY_COMPARE_WITH_TIMEOUT(
            Env::query(path,
                       QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                      "AND granted")),
            QStringList { QStringLiteral("1") }, 20000);
        std::thread cut([&] {
            while (a.offline->unsent() > before - 10)
                QThread::msleep(1);
            cluster.run({ "pause" });
        });
        const OfflinePostings::Sent first = a.offline->send();
        cut.join();
        holder.waitForFinished(20000);
        QVERIFY(!first.reached);
        QVERIFY(first.sent + first.refused >= 10);
        QVERIFY(a.offline->unsent() > 0);
        QCOMPARE(cluster.run({ "resume" }), 0);
        const OfflinePostings::Sent second = a.offline->send();
        QVERIFY(second.reached);
        const OfflinePostings::Sent third = b.offline->send();
        QVERIFY(third.reached);
        QCOMPARE(a.offline->unsent() + b.offline->unsent(), 0);
        const int written = 1 + first.sent + second.sent + second.already + third.sent;
        const int pending = a.offline->pending() + b.offline->pending();
        QVERIFY(pending > 0); // together the tills took more than the stock
        QCOMPARE(written - 1 + pending, taken);
        checkServer(path, written);
        // Pending: said why; the owner posts one with another quantity, cancels the rest.
        std::vector<QueuedPosting> left = b.offline->pendingEntries();
        if (left.empty())
            left = a.offline->pendingEntries();
        QVERIFY(left.front().reason.startsWith(QStringLiteral("stok di server tinggal")));
    }

    // At the till: the goods-out screen posts while the server is stopped and says so; the
    // program sends on its own once the server answers, and the journal says when and by
    // whom it was typed.
    void theTillGoesOn()
    {
        test::OwnCluster cluster;
        Env env;
        const QString path = env.locations.workingPath();
        Env::exec(path,
                  QStringLiteral("INSERT INTO tbarang VALUES ('K1', 'Nama K1', 'M', 'S', "
                                 "'pcs'); INSERT INTO tstok VALUES ('K1', 10, 1)"));
        test::logInOwner(env.app());
        frmkeluar &k = test::openIssue(env);
        QVERIFY(env.app().offlineTill());
        // One posting while the server is there: the stock is read.
        test::readyIssue(k, QStringLiteral("K1"), QStringLiteral("1"));
        env.dialogs.answer(Button::Yes);
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QCOMPARE(env.dialogs.last().prompt, QStringLiteral("Masih ada Input Data Lagi?"));
        env.dialogs.clear();
        QCOMPARE(cluster.run({ "pause" }), 0);
        test::readyIssue(k, QStringLiteral("K1"), QStringLiteral("4"));
        env.dialogs.answer(Button::Ok); // the till says it is offline
        env.dialogs.answer(Button::Yes); // another one
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        env.dialogs.shown(); // read below
        QCOMPARE(env.dialogs.prompts().mid(0, 2),
                 QStringList({ "Luring: 1 posting belum terkirim", "Masih ada Input Data Lagi?" }));
        env.dialogs.clear();
        // More than the till knows is left (10 - 1 - 4): refused at the till.
        test::readyIssue(k, QStringLiteral("K1"), QStringLiteral("6"));
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        QVERIFY(env.dialogs.last().prompt.startsWith(
            QStringLiteral("Stok Barang Kurang Dari Jumlah permintaan Barang")));
        env.dialogs.clear();
        OfflineTill &till = *env.app().offlineTill();
        till.refresh();
        QCOMPARE(till.said(), QStringLiteral("Luring: 1 posting belum terkirim"));
        // The main window says so; a screen that needs the server says it cannot be reached.
        frmutama &main = env.screens().get<frmutama>();
        main.showTillState();
        QCOMPARE(main.windowTitle(),
                 QStringLiteral("%1 - Luring: 1 posting belum terkirim").arg(main.caption()));
        main.opname->trigger(); // Stok Opname reads its latest count from the server
        QVERIFY(!env.dialogs.shown().empty());
        QVERIFY2(env.dialogs.last().prompt.startsWith(
                     QStringLiteral("Server database tidak dapat dihubungi")),
                 qPrintable(env.dialogs.last().prompt));
        env.dialogs.clear();
        QCOMPARE(cluster.run({ "resume" }), 0);
        till.tryNow();
        QTRY_COMPARE_WITH_TIMEOUT(till.unsent(), 0, 15000);
        QCOMPARE(till.said(), QString());
        QCOMPARE(Env::query(path, QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { "5.0" });
        const QStringList remark = Env::query(
            path,
            QStringLiteral("SELECT Pengguna, Keterangan FROM tmutasi WHERE Jenis = 'barang "
                           "keluar' ORDER BY No_Mutasi"));
        QCOMPARE(remark, QStringList({ "admin|", remark.value(1) }));
        QVERIFY2(remark[1].startsWith(QStringLiteral("admin|luring: diketik admin di kasir ")),
                 qPrintable(remark[1]));
    }

    // A posting the server refuses when it is sent (the stock fell meanwhile) waits in
    // "Posting Tertunda" with the reason, until it is posted with another quantity.
    void refusedPostingWaits()
    {
        test::OwnCluster cluster;
        Env env;
        const QString path = env.locations.workingPath();
        Env::exec(path,
                  QStringLiteral("INSERT INTO tbarang VALUES ('K1', 'Nama K1', 'M', 'S', "
                                 "'pcs'); INSERT INTO tstok VALUES ('K1', 5, 1)"));
        test::logInOwner(env.app());
        frmkeluar &k = test::openIssue(env);
        test::readyIssue(k, QStringLiteral("K1"), QStringLiteral("1")); // the stock is read
        QCOMPARE(cluster.run({ "pause" }), 0);
        test::readyIssue(k, QStringLiteral("K1"), QStringLiteral("4"));
        env.dialogs.answer(Button::Ok);
        env.dialogs.answer(Button::No);
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
        env.dialogs.shown();
        env.dialogs.clear();
        QCOMPARE(cluster.run({ "resume" }), 0);
        Env::exec(path, QStringLiteral("UPDATE tstok SET Jumlah_Stok = 2")); // another till
        OfflineTill &till = *env.app().offlineTill();
        till.tryNow();
        QTRY_COMPARE_WITH_TIMEOUT(till.pending(), 1, 15000);
        QCOMPARE(till.said(), QStringLiteral("1 posting tertunda"));
        frmtertunda &t = test::showAlone<frmtertunda>(env.screens());
        test::activate(&t);
        QCOMPARE(t.DataGrid1->model()->rowCount(), 1);
        QCOMPARE(t.DataGrid1->model()->index(0, 5).data().toString(),
                 QStringLiteral("stok di server tinggal 2"));
        env.dialogs.answerInput(QStringLiteral("2"));
        QTest::mouseClick(t.cmdposting, Qt::LeftButton);
        QCOMPARE(t.lblpesan->text(), QStringLiteral("Posting kode K1 sejumlah 2 tersimpan."));
        QCOMPARE(t.DataGrid1->model()->rowCount(), 0);
        env.dialogs.shown();
        QCOMPARE(Env::query(path, QStringLiteral("SELECT Jumlah_Stok FROM tstok")),
                 QStringList { "0.0" });
        QCOMPARE(till.said(), QString());
    }

    // Two tills as programs of their own: the server stopped in the middle of the shift, 100
    // postings each, some for more than the stock; the server started; one till killed
    // (SIGKILL) in the middle of sending and started again. Every posting typed is written
    // once or pending.
    void tillsKilledWhileSending()
    {
        test::OwnCluster cluster;
        Env env;
        const QString path = env.locations.workingPath();
        for (const QString &code : kCodes)
            Env::exec(path,
                      QStringLiteral("INSERT INTO tbarang VALUES ('%1', 'Nama %1', 'M', "
                                     "'S', 'pcs'); INSERT INTO tstok VALUES ('%1', %2, 1)")
                          .arg(code)
                          .arg(kStart));
        QTemporaryDir dirs[2];
        const auto start = [&](int i, int postings) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(OFFLINE_CHILD),
                     { env.locations.server(), dirs[i].path(), QString::number(postings),
                       QString::number(i + 21), kCodes.join(QLatin1Char(',')) });
            return p;
        };
        const auto line = [](QProcess &p) {
            while (!p.canReadLine()) {
                if (!p.waitForReadyRead(120000))
                    return QString::fromUtf8(p.readAllStandardError());
            }
            return QString::fromUtf8(p.readLine()).trimmed();
        };
        const auto touch = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly);
        };
        std::unique_ptr<QProcess> tills[2] = { start(0, 100), start(1, 100) };
        for (auto &t : tills)
            QCOMPARE(line(*t), QStringLiteral("ready"));
        QCOMPARE(cluster.run({ "pause" }), 0);
        int taken = 0;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(touch(dirs[i].path() + QStringLiteral("/go")));
            const QStringList said = line(*tills[i]).split(QLatin1Char(' '));
            QCOMPARE(said.value(0), QStringLiteral("taken"));
            taken += said.value(1).toInt();
            QVERIFY(said.value(3).toInt() > 0); // each till refused what it knew it had not
        }
        QCOMPARE(cluster.run({ "resume" }), 0);
        // Each posting a little slow on the server, so that the kill comes in the middle.
        Env::exec(path,
                  QStringLiteral("CREATE FUNCTION lambat() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN PERFORM pg_sleep(0.05); RETURN NEW; END$$; CREATE "
                                 "TRIGGER lambat BEFORE UPDATE ON tstok FOR EACH ROW EXECUTE "
                                 "FUNCTION lambat()"));
        // Till A sends and is killed once some have gone.
        const QString outboxA = dirs[0].path() + QStringLiteral("/luring.db");
        const int before = int(Env::query(outboxA,
                                          QStringLiteral("SELECT count(*) FROM "
                                                         "tkirim"))[0]
                                   .toInt());
        QVERIFY(touch(dirs[0].path() + QStringLiteral("/send")));
        QVERIFY(touch(dirs[1].path() + QStringLiteral("/send")));
        QTRY_VERIFY_WITH_TIMEOUT(
            Env::query(outboxA, QStringLiteral("SELECT count(*) FROM tkirim"))[0].toInt()
                <= before - 5,
            30000);
        ::kill(pid_t(tills[0]->processId()), SIGKILL);
        tills[0]->waitForFinished();
        const QString waiting = QStringLiteral("SELECT count(*) FROM tkirim WHERE Tertunda = 0");
        QVERIFY(Env::query(outboxA, waiting)[0].toInt() > 0);
        // Till B, sending meanwhile, has the server stopped under it and started again: it goes
        // on by itself.
        const QString outboxB = dirs[1].path() + QStringLiteral("/luring.db");
        QVERIFY(Env::query(outboxB, waiting)[0].toInt() > 0);
        QCOMPARE(cluster.run({ "pause" }), 0);
        QTest::qWait(500);
        QCOMPARE(cluster.run({ "resume" }), 0);
        Env::exec(path, QStringLiteral("DROP TRIGGER lambat ON tstok"));
        // Started again: it sends the rest.
        tills[0] = start(0, 0);
        QCOMPARE(line(*tills[0]), QStringLiteral("ready"));
        QCOMPARE(line(*tills[0]), QStringLiteral("taken 0 short 0"));
        QCOMPARE(line(*tills[0]), QStringLiteral("sent"));
        QCOMPARE(line(*tills[1]), QStringLiteral("sent"));
        for (auto &t : tills)
            QVERIFY(t->waitForFinished(60000));
        int pending = 0;
        for (auto &dir : dirs)
            pending += Env::query(dir.path() + QStringLiteral("/luring.db"),
                                  QStringLiteral("SELECT count(*) FROM tkirim WHERE "
                                                 "Tertunda = 1"))[0]
                           .toInt();
        const int written
            = Env::query(path, QStringLiteral("SELECT count(*) FROM tposting"))[0].toInt();
        QCOMPARE(written + pending, taken);
        checkServer(path, written);
    }
};

QTEST_MAIN(TestOffline)
#include "tst_offline.moc"
