// The escaping of names for one-line messages: what must be escaped is, and
// everything else, a space, DEL and text beyond Latin-1 included, stands.
#include "stdstrings.h"
#include "visibletext.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below; the loop feeds text to visibleText() and compares the result with
// expected.
struct VisibleCase
{
    // Streamed into the failure message, because all rows share one assertion line and could not
    // be told apart otherwise.
    const char *name;
    QString text;
    QString expected;
};

TEST(VisibleText, EscapesWhatAMessageCannotShowAndNothingElse)
{
    // The surrogate pair row follows from UTF-16: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00.
    const VisibleCase cases[] = {
        {"empty", QString(), QString()},
        {"plain", QStringLiteral("orders"), QStringLiteral("orders")},
        {"line feed and tab", QStringLiteral("a\nb\tc"), QStringLiteral("a\\u000ab\\u0009c")},
        {"escape and carriage return", QStringLiteral("\x1b[2J\r"),
         QStringLiteral("\\u001b[2J\\u000d")},
        {"space and DEL stand", QStringLiteral(" \x7f"), QStringLiteral(" \x7f")},
        {"NUL", QString(QChar(0)), QStringLiteral("\\u0000")},
        {"lone surrogate", QString(QChar(0xD800)), QStringLiteral("\\ud800")},
        {"surrogate pair, half by half", QString::fromUcs4(U"\U0001F600"),
         QStringLiteral("\\ud83d\\ude00")},
        {"non-characters", QString(QChar(0xFFFE)) + QChar(0xFFFF),
         QStringLiteral("\\ufffe\\uffff")},
        {"beyond Latin-1 stands", QStringLiteral("Gr\u00fc\u00dfe \u6f22"),
         QStringLiteral("Gr\u00fc\u00dfe \u6f22")},
        {"a backslash stands", QStringLiteral("\\u0041"), QStringLiteral("\\u0041")},
    };
    // EXPECT_EQ lets the loop go on after a failing row. str() turns null and empty strings alike
    // into "", so the first row accepts either.
    for (const VisibleCase &c : cases)
        EXPECT_EQ(str(visibleText(c.text)), str(c.expected)) << c.name;
}

} // namespace
