#pragma once

#include "import/sheet.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace gudang {

// Reading a sheet's headings and cells the same way in every import.

// A heading without case, spaces, underscores and dots.
QString folded(const QString &heading);
// Whether a folded heading is one of `words`.
bool among(const std::vector<const char *> &words, const QString &folded);
// The cell at `index` of a row as its text (a number as its shortest exact form).
QString fieldText(const std::vector<SheetCell> &row, int index);
// A number as a file writes it (see the definition); none, with the reason, when it is not one.
std::optional<double> numberOf(const SheetCell &cell, bool decimalComma, QString *why);
// A day from 1900 to 9999: a spreadsheet's day number, or written as 15/03/2025 or 2025-03-15.
std::optional<QDate> dayOf(const SheetCell &cell);

} // namespace gudang
