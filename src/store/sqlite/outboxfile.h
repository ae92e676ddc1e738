#pragma once

#include "store/outbox.h"

struct sqlite3;

namespace gudang {

// The outbox in an SQLite file.
class OutboxFile final : public Outbox
{
public:
    explicit OutboxFile(const QString &path);
    ~OutboxFile() override;
    OutboxFile(const OutboxFile &) = delete;
    OutboxFile &operator=(const OutboxFile &) = delete;

    qint64 add(const Entry &entry) override;
    std::vector<Entry> entries() override;
    void remove(qint64 id) override;
    void setPending(qint64 id, const QString &reason) override;
    void setQuantity(qint64 id, const QString &quantityText, double quantity) override;

private:
    void exec(const char *sql);
    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace gudang
