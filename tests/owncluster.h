#pragma once
// A PostgreSQL server of a test's own, which it may stop and start (suites built with
// GUDANG_TEST_DIR, the folder of tests/pgcluster.sh).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace gudang::test {

inline QString clusterScript()
{
    return QStringLiteral(GUDANG_TEST_DIR "/pgcluster.sh");
}

// A server of the test's own, which it may stop and start; the suites' Env uses it while the
// value lives.
struct OwnCluster
{
    OwnCluster()
        : folder(QStringLiteral("/tmp/gudang-pg-XXXXXX"))
        , suiteServer(qgetenv("GUDANG_TEST_SERVER"))
    {
        QProcess cluster;
        cluster.start(QStringLiteral("bash"),
                      { clusterScript(), QStringLiteral("start"), folder.path() });
        cluster.waitForFinished(60000);
        base = QString::fromUtf8(cluster.readAllStandardOutput()).trimmed();
        qputenv("GUDANG_TEST_SERVER", base.toUtf8());
    }
    ~OwnCluster()
    {
        qputenv("GUDANG_TEST_SERVER", suiteServer);
        QProcess::execute(QStringLiteral("bash"),
                          { clusterScript(), QStringLiteral("stop"), folder.path() });
    }
    int run(const QStringList &what) const
    {
        return QProcess::execute(QStringLiteral("bash"),
                                 QStringList { clusterScript(), what.value(0), folder.path() }
                                     + what.mid(1));
    }
    QTemporaryDir folder;
    QByteArray suiteServer;
    QString base;
};

} // namespace gudang::test
