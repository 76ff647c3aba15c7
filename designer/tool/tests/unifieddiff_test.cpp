// The unified diff against diff -u itself, byte for byte, on small texts
// that take each path of the hunk layout.
#include "unifieddiff.h"

#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Compares unifiedDiff() with the output of the system's diff program on the same pair of texts,
// so no expected diff is written out by hand. Each row supplies the two texts; the test puts them
// in files for diff and hands them to unifiedDiff() as strings, under the same labels. The diff
// program must be installed where the tests run.
struct DiffRow
{
    const char *name;
    const char *before;
    const char *after;
};

// Names the row in test listings.
void PrintTo(const DiffRow &row, std::ostream *os)
{
    *os << row.name << ": " << quoted(row.before) << " -> " << quoted(row.after);
}

class UnifiedDiffTest : public ::testing::TestWithParam<DiffRow>
{
};

// Comparing the byte count makes a short write fail too. The file closes on return, so the text is
// flushed before diff opens it.
bool writeText(const QString &path, const char *text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == qint64(qstrlen(text));
}

TEST_P(UnifiedDiffTest, IsWhatDiffMakes)
{
    const DiffRow &row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("a")), row.before));
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("b")), row.after));
    QProcess diff;
    // Without --label, diff would print the temporary paths and file times in its two header
    // lines.
    diff.start(QStringLiteral("diff"),
               {QStringLiteral("-u"), QStringLiteral("--label"), QStringLiteral("x.pro"),
                QStringLiteral("--label"), QStringLiteral("x.pro"),
                dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))});
    ASSERT_TRUE(diff.waitForStarted()) << "diff is not installed";
    // The exit status is not checked: diff exits with 1 when the texts differ.
    ASSERT_TRUE(diff.waitForFinished());
    const QString expected = QString::fromUtf8(diff.readAllStandardOutput());
    const QString actual = unifiedDiff(QString::fromUtf8(row.before), QString::fromUtf8(row.after),
                                       QStringLiteral("x.pro"), QStringLiteral("x.pro"));
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnifiedDiffTest,
    ::testing::Values(
        DiffRow{"same", "a\nb\n", "a\nb\n"}, DiffRow{"oneLineChanged", "a\n", "b\n"},
        DiffRow{"intoEmpty", "", "a\nb\n"}, DiffRow{"toEmpty", "a\n", ""},
        DiffRow{"lastLineEndAdded", "a\nb", "a\nb\n"},
        DiffRow{"lastLineEndDropped", "a\nb\n", "a\nc"},
        DiffRow{"insertedAtTheTop", "1\n2\n3\n4\n5\n", "0\n1\n2\n3\n4\n5\n"},
        DiffRow{"removedAtTheEnd", "1\n2\n3\n4\n5\n", "1\n2\n3\n4\n"},
        // Six unchanged lines between two changes join their
        // hunks, seven part them.
        DiffRow{"nearChangesShareAHunk", "a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n"},
        DiffRow{"farChangesPart", "a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n"},
        DiffRow{"movedLine", "x\na\nb\nc\n", "a\nb\nc\nx\n"}),
    [](const ::testing::TestParamInfo<DiffRow> &info) { return std::string(info.param.name); });

} // namespace
