#pragma once

#include "core/apperror.h"
#include "stockservice.h"

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gudang {

class Outbox;

// A posting waiting in a workstation's outbox.
struct QueuedPosting
{
    qint64 id = 0; // the order it was made in
    QString code;
    QString date; // of the goods out, "yyyy-MM-dd HH:mm:ss"
    QString quantityText;
    double quantity = 0;
    QString user;
    QString made; // when it was typed at the till
    bool pending = false; // refused by the server when it was sent
    QString reason; // why
};

// Goods out at a till whose server cannot be reached: each posting is decided by the posting
// rule against the stock this workstation last read, less its own postings not yet sent, and
// kept in the outbox file before the till goes on. Once the server answers again, the outbox
// is sent in order, each posting with its own token (so that the server writes it once,
// however often it is sent), its own date, person and the time it was typed. A posting the
// server refuses now (the stock fell meanwhile) stays as pending ("Posting Tertunda") until
// the owner or the warehouse keeper posts it with another quantity or cancels it.
class OfflinePostings
{
public:
    // The outbox file `outboxPath` of the workstation, the server's connection string.
    OfflinePostings(const QString &outboxPath, QString conninfo);
    ~OfflinePostings();

    // A posting while the server is away, by `user`: decided against the stock row of the code
    // as `stock` last read it less the outbox's postings of the code; kept when it goes ahead.
    // A code this workstation never read is refused (AppError).
    PostingResult post(RecordSource &stock, const PostingRequest &request, const QString &user);

    // Postings waiting to be sent, and those the server refused.
    int unsent();
    int pending();
    // Whether the last posting found the server away and no send has reached it since: a
    // posting then goes to the outbox without trying the server first.
    bool knownAway() const { return m_away; }
    std::vector<QueuedPosting> pendingEntries();

    struct Sent
    {
        int sent = 0; // written by the server now
        int already = 0; // written before (a send cut off before its answer)
        int refused = 0; // kept as pending
        bool reached = true; // false: the server could not be reached; the rest waits
    };
    // Sends what waits, in order; stops at the first failure to reach the server.
    Sent send();
    // Whether the server answers now, in at most a few seconds; from any thread.
    bool serverAnswers() const;
    // Asked before a posting goes to the outbox: true when the server has shut the person out
    // (disabled), who then may not post at all.
    std::function<bool()> shutOut;

    // A pending posting with another quantity, sent again at once; cancelled: gone. Owner
    // or warehouse keeper (`role`).
    Sent repost(qint64 id, const QString &quantityText, double quantity, const QString &user,
                Role role);
    void cancel(qint64 id, const QString &user, Role role);

private:
    // The outbox, opened when it is first needed: a workstation whose server never went away
    // has no outbox file.
    Outbox *outbox(bool make);
    std::vector<QueuedPosting> queued();

    // What waits, per code, and how many: read from the outbox once, then kept as it changes
    // (the program is the outbox's only writer: one program per data folder).
    void count();

    QString m_path;
    std::unique_ptr<Outbox> m_outbox;
    QString m_conninfo;
    bool m_away = false;
    bool m_counted = false;
    std::map<QString, double> m_waiting;
    // (Read by any thread: a screen's state while a send runs.)
    std::atomic<int> m_unsent = 0, m_pending = 0;
};

// Whether a failure says that the server could not be reached (nothing of the posting was
// written, or the server may have it: its token decides when it is sent again).
bool serverAway(const AppError &e);

} // namespace gudang
