// The one function that replaces a file: what it replaces (the file a name
// resolves to, never the link), what it refuses, and what it leaves behind
// when it refuses (the old file, and nothing beside it).
#include "permissionsbind.h"
#include "replacefile.h"
#include "tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class ReplaceFileTest : public TempDirTest
{
protected:
    QStringList entries() const
    {
        return QDir(tmp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
};

TEST_F(ReplaceFileTest, ReplacesWhatTheNameResolvesTo)
{
    writeFile(QStringLiteral("real"), "old\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("real"), path(QStringLiteral("link"))));
    QString error;
    ASSERT_TRUE(replaceFile(path(QStringLiteral("link")), "new\n", &error)) << error.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("real")), "new\n");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link"))).isSymLink()) << "the link was replaced";
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("link"), QStringLiteral("real")}));
}

// Every refusal names the system's reason and leaves what was there as it
// was, with no temporary file beside it.
TEST_F(ReplaceFileTest, RefusalsLeaveEverythingAsItWas)
{
    writeFile(QStringLiteral("taken"), "old\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), path(QStringLiteral("dangling"))));
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("dir")));
    const QStringList before = entries();
    const struct
    {
        const char *name;
        FileReplacement::Mode mode;
        const char *reason;
    } rows[] = {
        {"taken", FileReplacement::Mode::CreateOnly, "File exists"},
        {"dangling", FileReplacement::Mode::CreateOnly, "File exists"},
        {"dangling", FileReplacement::Mode::Replace, "a symbolic link to nothing"},
        {"dir", FileReplacement::Mode::Replace, "not a regular file"},
        {"missing/file", FileReplacement::Mode::Replace, "No such file or directory"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        EXPECT_FALSE(replaceFile(path(QString::fromLatin1(row.name)), "new\n", &error, row.mode));
        EXPECT_EQ(error.toStdString(), row.reason);
        EXPECT_EQ(readFile(QStringLiteral("taken")), "old\n");
        EXPECT_EQ(entries(), before);
    }
}

TEST_F(ReplaceFileTest, WriteProtectedFileIsRefused)
{
    PermissionsBind bind;
    if (!bind.binds())
        GTEST_SKIP() << bind.why();
    writeFile(QStringLiteral("p"), "old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("p"))).constData(), 0444), 0);
    QString error;
    EXPECT_FALSE(replaceFile(path(QStringLiteral("p")), "new\n", &error));
    EXPECT_EQ(error.toStdString(), "Permission denied");
    EXPECT_EQ(readFile(QStringLiteral("p")), "old\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("p")});
}

// The replacement keeps the old file's mode; a new file gets what open()
// would give it under the umask.
TEST_F(ReplaceFileTest, ModeIsKeptOrFollowsTheUmask)
{
    writeFile(QStringLiteral("kept"), "old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("kept"))).constData(), 0604), 0);
    ASSERT_TRUE(replaceFile(path(QStringLiteral("kept")), "new\n", nullptr));
    const mode_t mask = ::umask(027);
    const bool created = replaceFile(path(QStringLiteral("created")), "new\n", nullptr,
                                     FileReplacement::Mode::CreateOnly);
    ::umask(mask);
    ASSERT_TRUE(created);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("kept"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("created"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Two files that change together: nothing is in place before commit, and a
// cancelled one leaves its old file and no temporary.
TEST_F(ReplaceFileTest, NothingIsInPlaceBeforeCommit)
{
    writeFile(QStringLiteral("a"), "old a\n");
    writeFile(QStringLiteral("b"), "old b\n");
    FileReplacement a(path(QStringLiteral("a")));
    FileReplacement b(path(QStringLiteral("b")));
    ASSERT_TRUE(a.open() && a.write("new a\n") && a.finish()) << a.errorString().toStdString();
    ASSERT_TRUE(b.open() && b.write("new b\n") && b.finish()) << b.errorString().toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a")), "old a\n");
    EXPECT_EQ(readFile(QStringLiteral("b")), "old b\n");
    b.cancel();
    ASSERT_TRUE(a.commit()) << a.errorString().toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a")), "new a\n");
    EXPECT_EQ(readFile(QStringLiteral("b")), "old b\n");
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
