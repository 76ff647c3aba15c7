// The statement index and its edits on arbitrary text and keys. Checked:
// statements start lines, do not overlap and come in order; rewriting one
// with every word kept gives its text back; and after the statements of one
// key are edited (a word taken out of each, one added to the last), the
// statements of every other key come back byte for byte, the rest of the
// text is unchanged, and the edited key reads the added word.
//
// Input: the key, a NUL byte, then the text, both UTF-8. Without a NUL byte
// the first byte picks one of the keys a project file uses and the rest is
// the text.
#include "statements.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

const char *const kProjectKeys[] = {
    "FORMS",   "INTERFACES",  "IMAGES",   "SOURCES",  "HEADERS", "CONFIG", "LIBS",
    "DEFINES", "INCLUDEPATH", "LANGUAGE", "TEMPLATE", "DBFILE",  "MACROS", "TARGET",
};

[[noreturn]] void fail(const char *function, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", function, qPrintable(what));
    std::abort();
}

QString spanText(const QString &text, const ProjectStatement &st)
{
    return text.mid(st.begin, st.end - st.begin);
}

void checkIndex(const QString &text, const QString &key)
{
    if (key.isEmpty() || key.contains(QLatin1Char(':')))
        return;
    QStringList keys{key, QStringLiteral("FORMS"), QStringLiteral("CONFIG")};
    keys.removeDuplicates();
    const ProjectStatements index(text, keys);

    QList<ProjectStatement> all;
    for (const QString &k : keys)
        all += index.owned(k);
    std::sort(all.begin(), all.end(), [](const ProjectStatement &a, const ProjectStatement &b) {
        return a.begin < b.begin;
    });
    qsizetype from = 0;
    for (const ProjectStatement &st : all) {
        if (st.begin < from || st.end <= st.begin || st.end > text.size())
            fail("ProjectStatements", QStringLiteral("span %1..%2").arg(st.begin).arg(st.end));
        if (st.begin > 0 && text.at(st.begin - 1) != QLatin1Char('\n'))
            fail("ProjectStatements", QStringLiteral("span at %1 starts no line").arg(st.begin));
        for (qsizetype i = 0; i < st.words.size(); ++i)
            if (st.balanced &&
                text.mid(st.wordBegin.at(i), st.words.at(i).size()) != st.words.at(i))
                fail("ProjectStatements", QStringLiteral("word %1 is not where it says").arg(i));
        if (st.balanced) {
            const TextEdit same = index.rewritten(st, QList<bool>(st.words.size(), true), {});
            if (same.text != spanText(text, st))
                fail("rewritten", QStringLiteral("keeping every word changed ") +
                                      spanText(text, st) + QStringLiteral(" into ") + same.text);
        }
        from = st.end;
    }

    // Edit the key: its first word out of each statement, one word added to
    // the last statement that adds.
    const QList<ProjectStatement> mine = index.owned(key);
    QList<TextEdit> edits;
    qsizetype target = -1;
    for (qsizetype i = mine.size() - 1; i >= 0; --i)
        if (mine.at(i).balanced && mine.at(i).scope.isEmpty() &&
            (mine.at(i).op == ProjectStatement::Append ||
             mine.at(i).op == ProjectStatement::Assign)) {
            target = i;
            break;
        }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const ProjectStatement &st = mine.at(i);
        if (!st.balanced)
            continue;
        QList<bool> keep(st.words.size(), true);
        if (!keep.isEmpty() && i != target)
            keep[0] = false;
        edits.append(index.rewritten(
            st, keep, i == target ? QStringList{QStringLiteral("fz.added")} : QStringList()));
    }
    const QString edited = editedText(text, edits);
    const ProjectStatements again(edited, keys);
    for (const QString &k : keys) {
        if (k == key)
            continue;
        const QList<ProjectStatement> before = index.owned(k);
        const QList<ProjectStatement> after = again.owned(k);
        if (before.size() != after.size())
            fail("editedText", k + QStringLiteral(": %1 statements instead of %2")
                                       .arg(after.size())
                                       .arg(before.size()));
        for (qsizetype i = 0; i < before.size(); ++i)
            if (spanText(text, before.at(i)) != spanText(edited, after.at(i)))
                fail("editedText", k + QStringLiteral(": ") + spanText(edited, after.at(i)) +
                                       QStringLiteral(" instead of ") +
                                       spanText(text, before.at(i)));
    }
    // Outside the edited statements nothing moved.
    qsizetype shift = 0;
    qsizetype pos = 0;
    for (const TextEdit &e : qAsConst(edits)) {
        if (text.mid(pos, e.begin - pos) != edited.mid(pos + shift, e.begin - pos))
            fail("editedText", QStringLiteral("text before %1 changed").arg(e.begin));
        shift += e.text.size() - (e.end - e.begin);
        pos = e.end;
    }
    if (text.mid(pos) != edited.mid(pos + shift))
        fail("editedText", QStringLiteral("text after the last edit changed"));
    if (target >= 0 && !again.owned(key).isEmpty()) {
        bool found = false;
        for (const ProjectStatement &st : again.owned(key))
            found = found || st.values.contains(QStringLiteral("fz.added"));
        if (!found)
            fail("rewritten", QStringLiteral("the added word is not read back from ") + edited);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    QString key;
    QString text;
    if (const void *nul = std::memchr(bytes, 0, size)) {
        const std::size_t keyLength = std::size_t(static_cast<const char *>(nul) - bytes);
        key = QString::fromUtf8(bytes, qsizetype(keyLength));
        text = QString::fromUtf8(bytes + keyLength + 1, qsizetype(size - keyLength - 1));
    } else {
        key = QString::fromLatin1(kProjectKeys[data[0] % std::size(kProjectKeys)]);
        text = QString::fromUtf8(bytes + 1, qsizetype(size - 1));
    }

    checkIndex(text, key);
    return 0;
}
