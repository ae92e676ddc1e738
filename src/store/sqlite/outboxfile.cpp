#include "outboxfile.h"
#include "core/apperror.h"
#include "core/privatefile.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace gudang {

namespace {

// A prepared statement, finalized however its use ends.
struct Prepared
{
    Prepared(sqlite3 *db, const char *sql)
        : db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail();
    }
    ~Prepared() { sqlite3_finalize(st); }
    void text(int i, const QString &v)
    {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    bool step()
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    QString textAt(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    }
    [[noreturn]] void fail() const
    {
        throw AppError(QStringLiteral("Antrean posting luring tidak dapat ditulis: %1.")
                           .arg(QString::fromUtf8(sqlite3_errmsg(db))),
                       AppError::Kind::Io);
    }
    sqlite3 *db;
    sqlite3_stmt *st = nullptr;
};

} // namespace

OutboxFile::OutboxFile(const QString &path)
    : m_path(path)
{
    const bool existed = QFile::exists(path);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw AppError(QStringLiteral("Antrean posting luring %1 tidak dapat dibuka: %2.")
                           .arg(QDir::toNativeSeparators(path), why),
                       AppError::Kind::CannotOpen);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // Every posting on the disk before the till goes on: a full sync at each commit. The log
    // is folded back often, so that a commit overwrites blocks the log already has instead of
    // growing it (a growing file costs the file system a flush of its own at every sync).
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=32; "
         "CREATE TABLE IF NOT EXISTS tkirim "
         "(No INTEGER PRIMARY KEY AUTOINCREMENT, Token TEXT NOT NULL UNIQUE, Kode_Barang TEXT "
         "NOT NULL, Tanggal TEXT NOT NULL, Jumlah_Teks TEXT NOT NULL, Jumlah REAL NOT NULL, "
         "Setuju REAL, Pengguna TEXT NOT NULL, Dibuat TEXT NOT NULL, Tertunda INTEGER NOT NULL "
         "DEFAULT 0, Alasan TEXT NOT NULL DEFAULT '')");
    if (!existed)
        makePrivate(path);
}

OutboxFile::~OutboxFile()
{
    sqlite3_close_v2(m_db);
}

void OutboxFile::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw AppError(QStringLiteral("Antrean posting luring tidak dapat ditulis: %1.").arg(why),
                       AppError::Kind::Io);
    }
}

qint64 OutboxFile::add(const Entry &e)
{
    Prepared p(m_db,
               "INSERT INTO tkirim (Token, Kode_Barang, Tanggal, Jumlah_Teks, Jumlah, Setuju, "
               "Pengguna, Dibuat) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    p.text(1, e.token);
    p.text(2, e.code);
    p.text(3, e.date);
    p.text(4, e.quantityText);
    sqlite3_bind_double(p.st, 5, e.quantity);
    if (e.confirmedAt)
        sqlite3_bind_double(p.st, 6, *e.confirmedAt);
    p.text(7, e.user);
    p.text(8, e.made);
    p.step();
    for (const char *suffix : { "-wal", "-shm" }) {
        if (QFile::exists(m_path + QLatin1String(suffix)))
            makePrivate(m_path + QLatin1String(suffix));
    }
    return sqlite3_last_insert_rowid(m_db);
}

std::vector<Outbox::Entry> OutboxFile::entries()
{
    Prepared p(m_db,
               "SELECT No, Token, Kode_Barang, Tanggal, Jumlah_Teks, Jumlah, Setuju, Pengguna, "
               "Dibuat, Tertunda, Alasan FROM tkirim ORDER BY No");
    std::vector<Entry> out;
    while (p.step()) {
        Entry e;
        e.id = sqlite3_column_int64(p.st, 0);
        e.token = p.textAt(1);
        e.code = p.textAt(2);
        e.date = p.textAt(3);
        e.quantityText = p.textAt(4);
        e.quantity = sqlite3_column_double(p.st, 5);
        if (sqlite3_column_type(p.st, 6) != SQLITE_NULL)
            e.confirmedAt = sqlite3_column_double(p.st, 6);
        e.user = p.textAt(7);
        e.made = p.textAt(8);
        e.pending = sqlite3_column_int(p.st, 9) != 0;
        e.reason = p.textAt(10);
        out.push_back(e);
    }
    return out;
}

void OutboxFile::remove(qint64 id)
{
    Prepared p(m_db, "DELETE FROM tkirim WHERE No = ?1");
    sqlite3_bind_int64(p.st, 1, id);
    p.step();
}

void OutboxFile::setPending(qint64 id, const QString &reason)
{
    Prepared p(m_db, "UPDATE tkirim SET Tertunda = 1, Alasan = ?2 WHERE No = ?1");
    sqlite3_bind_int64(p.st, 1, id);
    p.text(2, reason);
    p.step();
}

void OutboxFile::setQuantity(qint64 id, const QString &quantityText, double quantity)
{
    Prepared p(m_db,
               "UPDATE tkirim SET Jumlah_Teks = ?2, Jumlah = ?3, Setuju = NULL, Tertunda "
               "= 0, Alasan = '' WHERE No = ?1");
    sqlite3_bind_int64(p.st, 1, id);
    p.text(2, quantityText);
    sqlite3_bind_double(p.st, 3, quantity);
    p.step();
}

std::unique_ptr<Outbox> openOutbox(const QString &path)
{
    return std::make_unique<OutboxFile>(path);
}

} // namespace gudang
