// A till for the offline test: a program of its own on a server, as a workstation runs it.
//   offline_child CONNINFO DIR N SEED CODES
// Logs the owner in, opens the goods-out screen and checks every code (the stock is read),
// prints "ready", and waits for the file DIR/go; then posts N times (random codes, quantities
// 1..5, answering as a store keeper in a hurry) and prints "taken T short S"; then waits for
// DIR/send and lets the program send its outbox, printing "sent" once nothing waits. N may be
// 0: a till started again, only sending.
#include "screens/issue/frmkeluar.h"
#include "support.h"
#include "ui/offlinetill.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <random>

using namespace gudang;

namespace {

class Hurried final : public Dialogs
{
public:
    Button message(const QString &prompt, int style, const QString &) override
    {
        if (prompt.startsWith(QLatin1String("Luring: ")))
            ++taken;
        else if (prompt.startsWith(QLatin1String("Stok Barang Kurang")))
            ++shortOf;
        else if (prompt != QLatin1String("Masih ada Input Data Lagi?")
                 && !prompt.startsWith(QLatin1String("Stok Barang Sama")))
            unexpected << prompt;
        return (style & Style::YesNo) ? Button::Yes : Button::Ok;
    }
    QString saveFile(const QString &title, const QString &, const QStringList &) override
    {
        unexpected << title;
        return QString();
    }
    QString input(const QString &prompt, const QString &) override
    {
        unexpected << prompt;
        return QString();
    }
    int taken = 0;
    int shortOf = 0;
    QStringList unexpected;
};

void waitFor(const QString &file)
{
    while (!QFile::exists(file))
        QTest::qWait(20);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: offline_child CONNINFO DIR N SEED CODES\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const int n = atoi(argv[3]);
    std::mt19937 random(unsigned(atoi(argv[4])));
    const QStringList codes = QString::fromLocal8Bit(argv[5]).split(QLatin1Char(','));
    Hurried dialogs;
    App app(Locations(dir, QString::fromLocal8Bit(argv[1])), dialogs);
    test::logInOwner(app);
    frmkeluar &k = test::openIssue(app.screens());
    if (n > 0) {
        for (const QString &code : codes)
            test::readyIssue(k, code, QStringLiteral("1"));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    waitFor(dir + QStringLiteral("/go"));
    for (int i = 0; i < n && dialogs.unexpected.isEmpty(); ++i) {
        test::readyIssue(k, codes[int(random() % unsigned(codes.size()))],
                         QString::number(1 + random() % 5));
        QTest::mouseClick(k.cmdsimpan, Qt::LeftButton);
    }
    if (!dialogs.unexpected.isEmpty()) {
        std::fprintf(stderr, "unexpected boxes: %s\n",
                     qPrintable(dialogs.unexpected.join(QLatin1Char('|'))));
        return 1;
    }
    std::printf("taken %d short %d\n", dialogs.taken, dialogs.shortOf);
    std::fflush(stdout);
    waitFor(dir + QStringLiteral("/send"));
    OfflineTill *till = app.offlineTill();
    if (!till)
        return 1;
    for (;;) {
        till->tryNow();
        QTest::qWait(50);
        till->refresh();
        if (till->unsent() == 0)
            break;
    }
    std::printf("sent\n");
    std::fflush(stdout);
    app.screens().end();
    return 0;
}
