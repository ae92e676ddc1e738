#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace gudang {

// The postings a workstation made while its server could not be reached, in a file of its
// own in the data folder, readable by its user alone: each is on the disk before the till is
// told it was taken, and leaves the file only once the server has it.
class Outbox
{
public:
    struct Entry
    {
        qint64 id = 0; // the order it was made in
        QString token; // the posting's own: the server writes it once
        QString code;
        QString date; // of the goods out, "yyyy-MM-dd HH:mm:ss"
        QString quantityText;
        double quantity = 0;
        std::optional<double> confirmedAt;
        QString user;
        QString made; // when it was typed at the till, "yyyy-MM-dd HH:mm:ss"
        bool pending = false; // refused by the server when it was sent: "Posting Tertunda"
        QString reason; // why it was refused
    };

    virtual ~Outbox() = default;
    // Kept on the disk (a full sync) before it returns; returns its id.
    virtual qint64 add(const Entry &entry) = 0;
    // All entries not yet sent (pending ones too), in the order they were made.
    virtual std::vector<Entry> entries() = 0;
    virtual void remove(qint64 id) = 0;
    virtual void setPending(qint64 id, const QString &reason) = 0;
    // Another quantity for a pending entry, to be sent again.
    virtual void setQuantity(qint64 id, const QString &quantityText, double quantity) = 0;
};

// The outbox file at `path`, made when missing; AppError when it cannot be opened.
std::unique_ptr<Outbox> openOutbox(const QString &path);

} // namespace gudang
