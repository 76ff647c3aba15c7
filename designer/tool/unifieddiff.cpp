/*
 * Turns two texts into one list of line edits, then prints that list as hunks. Equal lines at both
 * ends are set aside first, so that only the middle needs the subsequence table. The finished list
 * runs head, middle, tail: its Keep and Remove entries step through the whole first text, its Keep
 * and Add entries through the whole second. The hunk loop relies on that to keep its two line
 * positions in step with the list.
 */
#include "unifieddiff.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace {

// Lines with their line ends, so that a last line without one differs from
// the same line with one.
QList<QStringView> linesOf(const QString &text)
{
    // The views borrow the text's storage, so the text must outlive them. An empty text gives no
    // lines.
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? text.size() : end + 1;
        lines.append(QStringView(text).mid(start, end - start));
        start = end;
    }
    return lines;
}

enum class Edit { Keep, Remove, Add };

// Beyond this many cells the middle is shown as replaced whole: a table of
// that size is some 16 MB.
const qsizetype matchLimit = 4 * 1024 * 1024;

// The edits of the middle part, by the longest common subsequence.
void matchMiddle(const QList<QStringView> &a, qsizetype a0, qsizetype a1,
                 const QList<QStringView> &b, qsizetype b0, qsizetype b1, QList<Edit> *edits)
{
    const qsizetype n = a1 - a0;
    const qsizetype m = b1 - b0;
    // 3000 lines against 2000 make 6,000,000 cells, over the limit of 4,194,304, so all removals
    // are listed and then all additions.
    if (n == 0 || m == 0 || n * m > matchLimit) {
        edits->append(QList<Edit>(n, Edit::Remove));
        edits->append(QList<Edit>(m, Edit::Add));
        return;
    }
    // length[i][j]: common subsequence of a[i..] and b[j..].
    std::vector<int> length(size_t((n + 1) * (m + 1)), 0);
    // Row n and column m stay zero: with one side used up, nothing is common. The fill runs
    // backwards because each cell reads the ones after it.
    const auto at = [m](qsizetype i, qsizetype j) { return size_t(i * (m + 1) + j); };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            length[at(i, j)] = a.at(a0 + i) == b.at(b0 + j)
                                   ? length[at(i + 1, j + 1)] + 1
                                   : std::max(length[at(i + 1, j)], length[at(i, j + 1)]);
    qsizetype i = 0;
    qsizetype j = 0;
    // A tie takes the removal first, so a replaced line prints as "-" and then "+".
    while (i < n || j < m) {
        if (i < n && j < m && a.at(a0 + i) == b.at(b0 + j)) {
            edits->append(Edit::Keep);
            ++i;
            ++j;
        } else if (j == m || (i < n && length[at(i + 1, j)] >= length[at(i, j + 1)])) {
            edits->append(Edit::Remove);
            ++i;
        } else {
            edits->append(Edit::Add);
            ++j;
        }
    }
}

// Takes a zero-based start and prints it counted from one: (4, 3) gives "5,3" and (4, 1) gives
// "5".
QString range(qsizetype start, qsizetype count)
{
    // diff names an empty range by the line before it.
    if (count == 0)
        return QStringLiteral("%1,0").arg(start);
    if (count == 1)
        return QString::number(start + 1);
    return QStringLiteral("%1,%2").arg(start + 1).arg(count);
}

void appendLine(QString &out, QChar mark, QStringView line)
{
    out += mark;
    out += line;
    if (!line.endsWith(QLatin1Char('\n')))
        out += QLatin1String("\n\\ No newline at end of file\n");
}

} // namespace

QString unifiedDiff(const QString &before, const QString &after, const QString &beforeName,
                    const QString &afterName)
{
    // Without this, equal texts would still print the two name lines.
    if (before == after)
        return QString();
    const QList<QStringView> a = linesOf(before);
    const QList<QStringView> b = linesOf(after);
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a.at(head) == b.at(head))
        ++head;
    // Lines already in the head must not count again: "a" against "a", "a" has head 1 and tail 0.
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
        ++tail;

    QList<Edit> edits(head, Edit::Keep);
    matchMiddle(a, head, a.size() - tail, b, head, b.size() - tail, &edits);
    edits.append(QList<Edit>(tail, Edit::Keep));

    const qsizetype context = 3;
    QString out = QStringLiteral("--- ") + beforeName + QStringLiteral("\n+++ ") + afterName +
                  QLatin1Char('\n');
    qsizetype e = 0;
    qsizetype ai = 0; // the line of a at edit e
    qsizetype bi = 0;
    while (e < edits.size()) {
        if (edits.at(e) == Edit::Keep) {
            ++e;
            ++ai;
            ++bi;
            continue;
        }
        // A hunk: from context lines before this change up to context lines
        // after the last change that follows within twice the context.
        const qsizetype lead = std::min(context, std::min(ai, bi));
        // One past the hunk's last change. Six kept lines between two changes join them in one
        // hunk; a seventh splits them, which leaves enough kept lines for both contexts without
        // overlap.
        qsizetype end = e;
        qsizetype keptRun = 0;
        for (qsizetype k = e; k < edits.size(); ++k) {
            if (edits.at(k) == Edit::Keep) {
                if (++keptRun > 2 * context)
                    break;
            } else {
                keptRun = 0;
                end = k + 1;
            }
        }
        const qsizetype trail = std::min(context, qsizetype(edits.size()) - end);
        // The header precedes the lines, so they are counted first. Replacing the sixth of ten
        // lines gives 3 + 1 + 3 on each side: "@@ -3,7 +3,7 @@".
        qsizetype aCount = lead;
        qsizetype bCount = lead;
        for (qsizetype k = e; k < end + trail; ++k) {
            if (edits.at(k) != Edit::Add)
                ++aCount;
            if (edits.at(k) != Edit::Remove)
                ++bCount;
        }
        out += QStringLiteral("@@ -") + range(ai - lead, aCount) + QStringLiteral(" +") +
               range(bi - lead, bCount) + QStringLiteral(" @@\n");
        for (qsizetype k = lead; k > 0; --k)
            appendLine(out, QLatin1Char(' '), a.at(ai - k));
        for (qsizetype k = e; k < end + trail; ++k) {
            switch (edits.at(k)) {
            case Edit::Keep:
                appendLine(out, QLatin1Char(' '), a.at(ai++));
                ++bi;
                break;
            case Edit::Remove:
                appendLine(out, QLatin1Char('-'), a.at(ai++));
                break;
            case Edit::Add:
                appendLine(out, QLatin1Char('+'), b.at(bi++));
                break;
            }
        }
        // The printing loop has already moved ai and bi this far.
        e = end + trail;
    }
    return out;
}
