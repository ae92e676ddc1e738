#include "importcommand.h"
#include "core/apperror.h"
#include "import/sheet.h"
#include "stock/importer.h"
#include "store/serverusers.h"
#include "store/setup.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace gudang {

int importCommand(const QCommandLineParser &parser, const Options &options,
                  const Locations &locations)
{
    const std::pair<const QCommandLineOption *, ImportKind> kinds[] = {
        { &options.importGoods, ImportKind::Goods },
        { &options.importStock, ImportKind::Stock },
        { &options.importReceipts, ImportKind::Receipts },
        { &options.importGoodsOut, ImportKind::GoodsOut },
    };
    const QCommandLineOption *given = nullptr;
    ImportKind kind = ImportKind::Goods;
    for (const auto &[option, k] : kinds) {
        if (!parser.isSet(*option))
            continue;
        if (given) {
            std::fprintf(stderr, "--%s dan --%s dipakai satu per satu.\n",
                         qPrintable(given->names().constFirst()),
                         qPrintable(option->names().constFirst()));
            return 2;
        }
        given = option;
        kind = k;
    }
    const QString file = parser.value(*given);
    try {
        if (!locations.onServer()) {
            if (!QFileInfo::exists(locations.workingPath())) {
                std::fprintf(stderr, "Database kerja %s tidak ditemukan; tidak ada yang diimpor.\n",
                             qPrintable(QDir::toNativeSeparators(locations.workingPath())));
                return 1;
            }
            upgradeDatabaseFile(locations.workingPath(), DbRole::Working);
        }
        // Who imports: the person the server knows, or the user of this computer's folder.
        Role role = Role::Pemilik;
        QString user = qEnvironmentVariable("USER", QStringLiteral("impor")).left(10);
        if (locations.onServer()) {
            if (const std::optional<Role> known = serverPerson(locations.server()).role)
                role = *known;
        }
        const Sheet sheet = readSheet(file, parser.value(options.sheet));
        const ImportPlan plan = planImport(locations.workingPath(), kind, sheet);
        if (!plan.ignored.isEmpty())
            std::fprintf(stderr, "Kolom yang tidak dipakai: %s\n",
                         qPrintable(plan.ignored.join(QStringLiteral(", "))));
        if (plan.beyondHeadings)
            std::fprintf(stderr, "Sel di kanan judul terakhir tidak dibaca.\n");
        for (const ImportRow &r : plan.rows) {
            if (r.verdict == ImportRow::Refused)
                std::fprintf(
                    stderr, "baris %d%s: %s\n", r.line,
                    r.code.isEmpty() ? "" : qPrintable(QStringLiteral(" (kode %1)").arg(r.code)),
                    qPrintable(r.said));
        }
        // A file with refused rows is refused whole: no one has seen the rows to leave out.
        const ImportResult done
            = applyImport(locations.workingPath(), plan, user, role, RefusedRows::RefuseFile);
        const QString from = QDir::toNativeSeparators(file);
        if (kind == ImportKind::Receipts)
            std::printf("Penerimaan dari %s (%s): %d penerimaan, %d baris jurnal \"terima\".\n",
                        qPrintable(from), qPrintable(plan.format), done.receipts, done.journaled);
        else if (kind == ImportKind::GoodsOut)
            std::printf("Barang keluar dari %s (%s): %d posting.\n", qPrintable(from),
                        qPrintable(plan.format), done.posted);
        else
            std::printf("%s dari %s (%s): %d baru, %d diubah, %d sama; %d baris jurnal \"stok "
                        "awal impor\".\n",
                        kind == ImportKind::Goods ? "Data barang" : "Stok", qPrintable(from),
                        qPrintable(plan.format), done.added, done.changed,
                        plan.count(ImportRow::Unchanged), done.journaled);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

} // namespace gudang
