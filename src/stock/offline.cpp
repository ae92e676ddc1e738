#include "offline.h"
#include "core/apperror.h"
#include "core/schema.h"
#include "store/outbox.h"
#include "store/serverusers.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

namespace gudang {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString refusal(const ServerPosting &p)
{
    using O = ServerPosting::Outcome;
    switch (p.outcome) {
    case O::CodeGone:
        return QStringLiteral("kode barang tidak terdaftar lagi");
    case O::NoStockValue:
        return QStringLiteral("stok kode itu belum diisi");
    case O::Short:
        return QStringLiteral("stok di server tinggal %1")
            .arg(formatNumber(p.stock.value_or(0), -1, true));
    default:
        return QStringLiteral("jumlah ditolak server");
    }
}

} // namespace

bool serverAway(const AppError &e)
{
    using K = AppError::Kind;
    return e.kind() == K::CannotOpen || e.kind() == K::ConnectionLost || e.kind() == K::Unsure
        || e.kind() == K::Timeout;
}

OfflinePostings::OfflinePostings(const QString &outboxPath, QString conninfo)
    : m_path(outboxPath)
    , m_conninfo(std::move(conninfo))
{ }

Outbox *OfflinePostings::outbox(bool make)
{
    if (!m_outbox && (make || QFile::exists(m_path)))
        m_outbox = openOutbox(m_path);
    return m_outbox.get();
}

std::vector<QueuedPosting> OfflinePostings::queued()
{
    std::vector<QueuedPosting> out;
    if (Outbox *o = outbox(false)) {
        for (const Outbox::Entry &e : o->entries())
            out.push_back({ e.id, e.code, e.date, e.quantityText, e.quantity, e.user, e.made,
                            e.pending, e.reason });
    }
    return out;
}

OfflinePostings::~OfflinePostings() = default;

PostingResult OfflinePostings::post(RecordSource &stock, const PostingRequest &request,
                                    const QString &user)
{
    namespace s = col::tstok;
    const auto onCode = [&] {
        return stock.currentRow() >= 0 && !stock.eof() && !stock.field(s::Kode_Barang).isNull()
            && stock.field(s::Kode_Barang).toText() == request.code;
    };
    if (!onCode()) {
        stock.moveFirst();
        stock.find(QStringLiteral("Kode_Barang"), request.code);
    }
    if (!onCode())
        throw AppError(QStringLiteral("Server database tidak dapat dihubungi, dan stok kode %1 "
                                      "belum pernah dibaca komputer ini; posting tidak disimpan. "
                                      "Ulangi setelah server dapat dihubungi.")
                           .arg(request.code),
                       AppError::Kind::Refused);
    const Value read = stock.field(s::Jumlah_Stok);
    if (read.isNull()) {
        PostingResult none;
        none.outcome = PostingResult::NoStockValue;
        return none;
    }
    m_away = true;
    count();
    const auto it = m_waiting.find(request.code);
    const double waiting = it == m_waiting.end() ? 0 : it->second;
    PostingResult result = decidePosting(Value(read.toNumber() - waiting), request);
    if (result.outcome != PostingResult::Done)
        return result;
    Outbox::Entry e;
    e.token = request.token;
    e.code = request.code;
    e.date = request.date.toString(kDateFormat);
    e.quantityText = request.quantityText;
    e.quantity = request.quantity;
    e.confirmedAt = request.confirmedAt;
    e.user = user;
    e.made = QDateTime::currentDateTime().toString(kDateFormat);
    outbox(true)->add(e);
    m_waiting[e.code] += e.quantity;
    ++m_unsent;
    result.notice = QStringLiteral("Luring: %1 posting belum terkirim").arg(m_unsent);
    return result;
}

void OfflinePostings::count()
{
    if (m_counted)
        return;
    m_waiting.clear();
    m_unsent = m_pending = 0;
    for (const QueuedPosting &e : queued()) {
        if (e.pending) {
            ++m_pending;
        } else {
            ++m_unsent;
            m_waiting[e.code] += e.quantity;
        }
    }
    m_counted = true;
}

int OfflinePostings::unsent()
{
    count();
    return m_unsent;
}

int OfflinePostings::pending()
{
    count();
    return m_pending;
}

std::vector<QueuedPosting> OfflinePostings::pendingEntries()
{
    std::vector<QueuedPosting> out;
    for (const QueuedPosting &e : queued()) {
        if (e.pending)
            out.push_back(e);
    }
    return out;
}

OfflinePostings::Sent OfflinePostings::send()
{
    Sent sent;
    Outbox *o = outbox(false);
    if (!o) {
        m_away = false;
        return sent;
    }
    count();
    for (const Outbox::Entry &e : o->entries()) {
        if (e.pending)
            continue;
        ServerPosting p;
        try {
            const QDateTime date = QDateTime::fromString(e.date, kDateFormat);
            p = serverPost(m_conninfo, e.code, date, e.quantity, e.confirmedAt, e.token, e.user,
                           QDateTime::fromString(e.made, kDateFormat));
            // The whole stock: the till decided on it with what it knew; the server's stock
            // being exactly the quantity, it is taken.
            if (p.outcome == ServerPosting::Outcome::AskEqual && p.stock)
                p = serverPost(m_conninfo, e.code, date, e.quantity, p.stock, e.token, e.user,
                               QDateTime::fromString(e.made, kDateFormat));
        } catch (const AppError &error) {
            if (!serverAway(error))
                throw;
            sent.reached = false;
            m_away = true;
            return sent; // the rest waits, in order; this one is sent again with its token
        }
        using O = ServerPosting::Outcome;
        m_waiting[e.code] -= e.quantity;
        --m_unsent;
        if (p.outcome == O::Done || p.outcome == O::Already) {
            outbox(true)->remove(e.id);
            ++(p.outcome == O::Done ? sent.sent : sent.already);
        } else {
            outbox(true)->setPending(e.id, refusal(p));
            ++m_pending;
            ++sent.refused;
        }
    }
    m_away = false;
    return sent;
}

bool OfflinePostings::serverAnswers() const
{
    return gudang::serverAnswers(m_conninfo);
}

OfflinePostings::Sent OfflinePostings::repost(qint64 id, const QString &quantityText,
                                              double quantity, const QString &user, Role role)
{
    requireRight(user, role, Right::Stock);
    if (!std::isfinite(quantity) || quantity <= 0)
        throw AppError(QStringLiteral("Jumlah barang keluar harus lebih dari 0."),
                       AppError::Kind::Refused);
    outbox(true)->setQuantity(id, quantityText, quantity);
    m_counted = false;
    return send();
}

void OfflinePostings::cancel(qint64 id, const QString &user, Role role)
{
    requireRight(user, role, Right::Stock);
    outbox(true)->remove(id);
    m_counted = false;
}

} // namespace gudang
