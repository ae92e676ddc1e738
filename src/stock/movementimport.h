#pragma once

#include "importer.h"

namespace gudang {

// Files of movements: goods received at a price (ImportKind::Receipts) and goods out
// (ImportKind::GoodsOut). planImport() and applyImport() come here for them.

// Reads the rows against the stock as stored now. A receipt's row needs a registered code, a
// quantity above 0, a unit price of 0 or more and a day; rows of one invoice of one supplier
// form one receipt, on one day. A goods-out row needs a code with a stock, a quantity above 0
// that the stock left by the rows before it still holds, and a day; a line of a file imported
// before is refused (its token is stored with its posting).
ImportPlan planMovements(const QString &workingAddress, ImportKind kind, const Sheet &sheet,
                         const std::function<bool(qint64 rows)> &progress);

// Posts every row in one transaction, in the file's order: the receipts through the receipt
// service, the goods out each by the posting rule (on a server, the server's own posting). A
// refused row refuses the whole file; a row the stock no longer allows fails it (nothing
// written).
ImportResult applyMovements(const QString &workingAddress, const ImportPlan &plan,
                            const QString &user, Role role);

} // namespace gudang
