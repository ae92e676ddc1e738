#include "offlinetill.h"

#include <QTimer>

namespace gudang {

OfflineTill::OfflineTill(const QString &outboxPath, const QString &conninfo, QObject *parent)
    : QObject(parent)
    , m_postings(std::make_shared<OfflinePostings>(outboxPath, conninfo))
    , m_timer(new QTimer(this))
    , m_answer(std::make_shared<std::atomic<int>>(0))
{
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &OfflineTill::tryNow);
    m_timer->start();
    refresh();
}

OfflineTill::~OfflineTill()
{
    if (m_probe.joinable())
        m_probe.join();
}

void OfflineTill::refresh()
{
    const int unsent = m_postings->unsent(), pending = m_postings->pending();
    if (unsent == m_unsent && pending == m_pending)
        return;
    m_unsent = unsent;
    m_pending = pending;
    emit changed();
}

QString OfflineTill::said() const
{
    QStringList parts;
    if (m_unsent > 0)
        parts << QStringLiteral("Luring: %1 posting belum terkirim").arg(m_unsent);
    if (m_pending > 0)
        parts << QStringLiteral("%1 posting tertunda").arg(m_pending);
    return parts.join(QStringLiteral(", "));
}

void OfflineTill::tryNow()
{
    refresh();
    if (m_unsent == 0)
        return;
    if (m_probe.joinable()) {
        if (m_answer->load() == 0)
            return; // still asking
        m_probe.join();
    }
    // Asked on a thread of its own: a server that does not answer takes seconds to say so.
    m_answer->store(0);
    // (The thread ends before this object does: the destructor waits for it; a call it queues
    // after that is dropped with the object.)
    m_probe = std::thread([this, answer = m_answer, postings = m_postings] {
        answer->store(postings->serverAnswers() ? 1 : 2);
        QMetaObject::invokeMethod(this, &OfflineTill::sendIfAnswered, Qt::QueuedConnection);
    });
}

void OfflineTill::sendIfAnswered()
{
    if (m_answer->load() != 1)
        return;
    try {
        m_postings->send();
    } catch (const AppError &) {
        // Said again at the next try; the outbox keeps everything meanwhile.
    }
    refresh();
}

} // namespace gudang
