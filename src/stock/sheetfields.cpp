#include "sheetfields.h"

#include <QRegularExpression>
#include <cmath>

namespace gudang {

// Headings compared without case, spaces, underscores and dots.
QString folded(const QString &heading)
{
    QString out;
    for (const QChar c : heading) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

bool among(const std::vector<const char *> &words, const QString &folded)
{
    for (const char *w : words) {
        if (folded == QLatin1String(w))
            return true;
    }
    return false;
}

QString fieldText(const std::vector<SheetCell> &row, int index)
{
    if (index < 0 || index >= int(row.size()))
        return {};
    const SheetCell &c = row[size_t(index)];
    if (c.kind == SheetCell::Number)
        return QString::number(c.number, 'g', 15);
    return c.text;
}

// A quantity beyond 15 whole digits is no stock: a double holds no more exactly.
constexpr double kLargest = 1e15;

// A number as a file writes it. With decimal commas (a ";" file) a dot only groups thousands,
// in well-formed groups of three ("1.234,5"); with decimal points (a "," file) a comma does
// ("1,234.5"). A separator that cannot group thousands ("2.5" or "12.50" in a ";" file, "2,5"
// in a "," file) is the decimal it plainly is; anything else ("1.5.0", "1.23,4") is not a
// number, and is never read as a larger one. None when it is not one; the reason in `why`.
std::optional<double> numberOf(const SheetCell &cell, bool decimalComma, QString *why)
{
    if (cell.kind == SheetCell::Number) {
        if (!std::isfinite(cell.number)) {
            *why = QStringLiteral("bukan angka terhingga");
            return std::nullopt;
        }
        if (std::fabs(cell.number) >= kLargest) {
            *why = QStringLiteral("terlalu besar (lebih dari 15 angka)");
            return std::nullopt;
        }
        return cell.number;
    }
    QString body = cell.text.trimmed();
    body.remove(QLatin1Char(' '));
    body.remove(QChar(0xA0));
    QString sign;
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        if (body.at(0) == QLatin1Char('-'))
            sign = QStringLiteral("-");
        body.remove(0, 1);
    }
    const QChar decimal = decimalComma ? QLatin1Char(',') : QLatin1Char('.');
    const QChar group = decimalComma ? QLatin1Char('.') : QLatin1Char(',');
    if (body.count(decimal) > 1) {
        *why = QStringLiteral("bukan angka (pemisah desimal \"%1\" lebih dari satu)").arg(decimal);
        return std::nullopt;
    }
    QString whole = body.section(decimal, 0, 0);
    QString fraction = body.contains(decimal) ? body.section(decimal, 1) : QString();
    if (whole.contains(group)) {
        const QString g = QRegularExpression::escape(QString(group));
        const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(%1[0-9]{3})+$").arg(g));
        if (grouped.match(whole).hasMatch()) {
            whole.remove(group);
        } else if (!body.contains(decimal) && whole.count(group) == 1) {
            // A separator that groups nothing ("2.5" in a ";" file) is the decimal it plainly is.
            fraction = whole.section(group, 1);
            whole = whole.section(group, 0, 0);
        } else {
            *why = QStringLiteral("bukan angka (pemisah ribuan \"%1\" tidak dalam kelompok tiga "
                                  "angka)")
                       .arg(group);
            return std::nullopt;
        }
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    if (!digits.match(whole).hasMatch() || !digits.match(fraction).hasMatch()
        || (whole.isEmpty() && fraction.isEmpty())) {
        *why = QStringLiteral("bukan angka");
        return std::nullopt;
    }
    if (whole.size() > 15) {
        *why = QStringLiteral("terlalu besar (lebih dari 15 angka)");
        return std::nullopt;
    }
    bool ok = false;
    const double v = (sign + (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.')
                      + (fraction.isEmpty() ? QStringLiteral("0") : fraction))
                         .toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        *why = QStringLiteral("bukan angka");
        return std::nullopt;
    }
    return v;
}

// A day from 1900 to 9999: a spreadsheet's day number (whole days since 30 December 1899, as
// Excel and LibreOffice count them), or written as 15/03/2025 or 2025-03-15.
std::optional<QDate> dayOf(const SheetCell &cell)
{
    static const QDate first(1900, 1, 1), last(9999, 12, 31);
    static const QDate zero(1899, 12, 30);
    QDate day;
    if (cell.kind == SheetCell::Number) {
        const double n = std::floor(cell.number);
        if (std::isfinite(n) && n >= double(zero.daysTo(first)) && n <= double(zero.daysTo(last)))
            day = zero.addDays(qint64(n));
    } else {
        const QString t = cell.text.trimmed();
        for (const char *f : { "dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd-MM-yyyy" }) {
            day = QDate::fromString(t.left(10), QLatin1String(f));
            if (day.isValid())
                break;
        }
    }
    if (!day.isValid() || day < first || day > last)
        return std::nullopt;
    return day;
}

} // namespace gudang
