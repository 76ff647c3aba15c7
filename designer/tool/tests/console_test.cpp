// Standard output of the tool: long texts are converted in slices, and the
// bytes must be those of the whole text converted at once.
#include "console.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace {

// What printOut writes for text, caught from descriptor 1.
QByteArray printed(const QString &text)
{
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(capture.handle(), STDOUT_FILENO);
    printOut(text);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

TEST(PrintOut, WritesTheWholeTextInTheLocaleEncoding)
{
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
    struct Case
    {
        const char *label;
        QString text;
    };
    const Case cases[] = {
        {"empty", QString()},
        {"short", QStringLiteral("Forms (0)\n")},
        {"pairAcrossASliceEnd", QString(16 * 1024 - 1, QLatin1Char('a')) + smile + "\n"},
        {"pairJustBeforeASliceEnd", QString(16 * 1024 - 2, QLatin1Char('a')) + smile + "\n"},
        {"pairsEverywhere", smile.repeated(40 * 1024)},
        {"longLine", QString(100 * 1024, QLatin1Char('x')) + QStringLiteral(" é\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printed(c.text), c.text.toLocal8Bit()) << c.label;
}

} // namespace
