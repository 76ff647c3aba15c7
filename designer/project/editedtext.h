// A text and the edits made to it, held apart rather than built into a new
// string: the edited text of a large file can then be written out a
// stretch at a time, beside the text it was made from, with no second copy.
#ifndef FORMPROJECT_EDITEDTEXT_H
#define FORMPROJECT_EDITEDTEXT_H

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>

// A change of the text: [begin, end) replaced by text.
struct TextEdit
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QString text;
};

class EditedText
{
public:
    EditedText() = default;
    // text as it stands, shared rather than copied.
    explicit EditedText(const QString &text) : base_(text) {}
    // text with edits made, which must not overlap. They are made in the
    // order of their positions, an insertion before a change that starts
    // where it stands; an edit asked for twice is made once.
    EditedText(const QString &text, QList<TextEdit> edits);

    // The text the edits are made to.
    const QString &base() const { return base_; }
    // Whether any edit is made, one that changes nothing included.
    bool hasEdits() const { return !edits_.isEmpty(); }

    // Hands the edited text to take(QStringView) in pieces, in order: the
    // stretches of the base between the edits and the edits' texts, empty
    // ones included. A character may be split between two pieces. False as
    // soon as take returns false.
    template <class Take> bool forEachPiece(Take take) const
    {
        qsizetype from = 0;
        for (const TextEdit &e : edits_) {
            if (!take(QStringView(base_).mid(from, e.begin - from)) || !take(QStringView(e.text)))
                return false;
            from = std::max(e.begin, e.end);
        }
        return take(QStringView(base_).mid(from));
    }

    // The edited text built whole; the base itself, shared, without edits.
    QString toString() const;

private:
    QString base_;
    QList<TextEdit> edits_; // in the order made, none overlapping another
};

// text with edits made, as EditedText makes them.
QString editedText(const QString &text, QList<TextEdit> edits);

#endif
