#pragma once

#include "stock/offline.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

class QTimer;

namespace gudang {

// The goods-out of a workstation on a server, while the server is away: the postings wait in
// the data folder's outbox (OfflinePostings), and every few seconds the server is asked, on a
// thread of its own, whether it answers; once it does, the outbox is sent in order.
class OfflineTill : public QObject
{
    Q_OBJECT
public:
    // The outbox file `outboxPath`, the server `conninfo`.
    OfflineTill(const QString &outboxPath, const QString &conninfo, QObject *parent = nullptr);
    ~OfflineTill() override;

    std::shared_ptr<OfflinePostings> postings() const { return m_postings; }
    // Whether postings wait to be sent, or were refused and wait for the owner.
    int unsent() const { return m_unsent; }
    int pending() const { return m_pending; }
    // Sends now when the server answers (the timer's own step).
    void tryNow();
    // The state as a person reads it: empty when nothing waits.
    QString said() const;

signals:
    void changed();

public slots:
    // Counts what waits again (after a posting or a send).
    void refresh();

private:
    void sendIfAnswered();

    std::shared_ptr<OfflinePostings> m_postings;
    QTimer *m_timer;
    std::thread m_probe;
    std::shared_ptr<std::atomic<int>> m_answer; // 0 unknown, 1 answers, 2 does not
    int m_unsent = 0, m_pending = 0;
};

} // namespace gudang
