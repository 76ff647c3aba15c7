/*
 * Builds text for usage messages, checks values for line ends and finds the likeliest intended
 * name for a mistyped word. The name search tries a case-insensitive match first, then falls back
 * on edit distance.
 */
#include "invocation.h"

#include <QList>

#include <algorithm>

QString spokenList(const QStringList &items, const QString &lastJoin)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? QLatin1Char(' ') + lastJoin + QLatin1Char(' ')
                                          : QStringLiteral(", ");
        text += items.at(i);
    }
    return text;
}

QString checkSingleLine(const QString &what, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return what + QStringLiteral(": a value must not contain a line end");
    return QString();
}

namespace {

// Edits (insert, delete, change, swap of neighbours) that turn a into b.
qsizetype editDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Three rows of the distance table suffice: a swap of neighbours looks back two rows, the
    // other edits one.
    QList<qsizetype> before(m + 1), previous(m + 1), current(m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= m; ++j) {
            const qsizetype change = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            // For "ab" and "ba" this gives before[0] + 1 = 1 instead of 2.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows; the oldest becomes scratch space for the next round.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

} // namespace

QString nearestName(const QString &word, const QStringList &candidates)
{
    for (const QString &c : candidates)
        if (c.compare(word, Qt::CaseInsensitive) == 0)
            return c;
    QString best;
    // Starting at 3 admits at most two edits, and on a tie the earlier candidate stays.
    qsizetype bestDistance = 3;
    for (const QString &c : candidates) {
        const qsizetype d = editDistance(word, c);
        // A four-letter word allows one edit, since 2 * 2 < 4 fails.
        if (d < bestDistance && 2 * d < word.size()) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}
