/*
 * Keeps edits sorted and free of overlaps, so that one forward walk over the base text yields the
 * edited text.
 */
#include "editedtext.h"

#include <utility>

EditedText::EditedText(const QString &text, QList<TextEdit> edits) : base_(text)
{
    // An insertion goes before a change that starts where it stands.
    const auto byPosition = [](const TextEdit &a, const TextEdit &b) {
        // Given an insertion at [4, 4) and a replacement of [4, 7), the insertion must sort first:
        // after the replacement from would be 7, and the insertion would be skipped.
        return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
    };
    if (!std::is_sorted(edits.cbegin(), edits.cend(), byPosition))
        std::stable_sort(edits.begin(), edits.end(), byPosition);
    edits_.reserve(edits.size());
    qsizetype from = 0;
    for (TextEdit &e : edits) {
        if (e.begin < from)
            continue; // the same edit asked for twice
        from = std::max(e.begin, e.end);
        edits_.append(std::move(e));
    }
}

QString EditedText::toString() const
{
    if (edits_.isEmpty())
        return base_;
    // The first walk only sums the lengths, so the second can fill a buffer reserved once.
    qsizetype size = 0;
    forEachPiece([&size](QStringView piece) {
        size += piece.size();
        return true;
    });
    QString out;
    out.reserve(size);
    forEachPiece([&out](QStringView piece) {
        out += piece;
        return true;
    });
    return out;
}

QString editedText(const QString &text, QList<TextEdit> edits)
{
    return EditedText(text, std::move(edits)).toString();
}
