// The statement index on arbitrary text and keys. Checked: owned spans
// start lines, do not overlap and come in order; the kept text holds every
// character outside them and every comment inside them; the values found
// agree with parse_multiline_part(s); and a file rewritten the way a save
// does it (the owned values regrouped on top, then the kept text) owns the
// same values again and keeps the same text, so that a second save writes
// the same bytes.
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
    "FORMS",    "INTERFACES", "IMAGES",      "SOURCES",    "HEADERS",     "CONFIG",
    "LIBS",     "DEFINES",    "INCLUDEPATH", "win32:LIBS", "unix:CONFIG", "mac:SOURCES",
    "LANGUAGE", "TEMPLATE",   "DBFILE",      "{SOURCES+=", "MACROS",      "TARGET",
};

[[noreturn]] void fail(const char *function, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", function, qPrintable(what));
    std::abort();
}

QString show(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QStringLiteral("|")) + QLatin1Char(']');
}

const char *const kScopes[] = {"", "win32", "unix", "mac"};

// The owned statements of variable rewritten as a save writes them.
QString regrouped(const ProjectStatements &index, const QString &variable)
{
    QString text;
    for (const char *scope : kScopes) {
        QStringList values;
        bool assigned = false;
        if (!index.values(variable, QLatin1String(scope), &values, &assigned) || values.isEmpty())
            continue;
        if (*scope)
            text += QLatin1String(scope) + QLatin1Char(':');
        text += variable + (assigned ? QLatin1String("\t= ") : QLatin1String("\t+= ")) +
                values.join(QLatin1Char(' ')) + QLatin1String("\n\n");
    }
    return text;
}

void checkIndex(const QString &text, const QString &key)
{
    if (key.isEmpty() || key.contains(QLatin1Char(':')))
        return;
    QStringList keys{key, QStringLiteral("FORMS"), QStringLiteral("INTERFACES"),
                     QStringLiteral("CONFIG")};
    keys.removeDuplicates();
    const ProjectStatements index(text, keys);
    const QString kept = index.keptText(keys);

    QList<ProjectStatement> all;
    for (const QString &k : keys)
        all += index.owned(k);
    std::sort(all.begin(), all.end(), [](const ProjectStatement &a, const ProjectStatement &b) {
        return a.begin < b.begin;
    });
    qsizetype from = 0;
    QString outside;
    for (const ProjectStatement &st : all) {
        if (st.begin < from || st.end <= st.begin || st.end > text.size())
            fail("ProjectStatements", QStringLiteral("span %1..%2").arg(st.begin).arg(st.end));
        if (st.begin > 0 && text.at(st.begin - 1) != QLatin1Char('\n'))
            fail("ProjectStatements", QStringLiteral("span at %1 starts no line").arg(st.begin));
        outside += text.mid(from, st.begin - from);
        for (const QString &comment : st.comments) {
            if (!comment.startsWith(QLatin1Char('#')) || !kept.contains(comment))
                fail("keptText", QStringLiteral("lost comment ") + comment);
        }
        from = st.end;
    }
    outside += text.mid(from);
    // Everything outside the spans is kept, in order.
    qsizetype k = 0;
    for (const QChar c : outside) {
        while (k < kept.size() && kept.at(k) != c)
            ++k;
        if (k == kept.size())
            fail("keptText", QStringLiteral("lost text outside the owned statements"));
        ++k;
    }

    for (const char *scope : kScopes) {
        const QString scoped = *scope ? QLatin1String(scope) + QLatin1Char(':') + key : key;
        QStringList values;
        index.values(key, QLatin1String(scope), &values);
        if (parse_multiline_part(text, scoped) != values)
            fail("parse_multiline_part", show(parse_multiline_part(text, scoped)) +
                                             QStringLiteral(" instead of ") + show(values));
        if (parse_multiline_parts(text, {scoped, QString()}).value(0) != values)
            fail("parse_multiline_parts", scoped);
    }

    // A save: regrouped owned statements on top, the kept text after them
    // without the line ends it starts with.
    const auto withoutLeadingLineEnds = [](QString t) {
        qsizetype lead = 0;
        while (lead < t.size() && t.at(lead) == QLatin1Char('\n'))
            ++lead;
        return t.mid(lead);
    };
    QString saved;
    for (const QString &k : keys)
        saved += regrouped(index, k);
    saved += withoutLeadingLineEnds(kept);
    const ProjectStatements again(saved, keys);
    for (const QString &k : keys) {
        for (const char *scope : kScopes) {
            QStringList before, after;
            bool assignedBefore = false, assignedAfter = false;
            index.values(k, QLatin1String(scope), &before, &assignedBefore);
            again.values(k, QLatin1String(scope), &after, &assignedAfter);
            if (before != after || (!before.isEmpty() && assignedBefore != assignedAfter))
                fail("ProjectStatements", k + QLatin1Char(' ') + QLatin1String(scope) +
                                              QStringLiteral(": saved file reads ") + show(after) +
                                              QStringLiteral(" instead of ") + show(before));
        }
    }
    if (withoutLeadingLineEnds(again.keptText(keys)) != withoutLeadingLineEnds(kept))
        fail("keptText", QStringLiteral("a second save keeps other text"));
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
