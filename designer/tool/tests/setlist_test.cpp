// set --add and --remove: one name at a time into and out of a list
// setting, with qmake as the judge of what the saved file means.
#include "toolfixture.h"

#include "qmakepeer.h"
#include "stdstrings.h"

namespace {

const QByteArray projectText = "TEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\n"
                               "LIBS += -lm\nunix:LIBS += -ldl -lrt\nDEFINES += A B\n"
                               "win32 {\n  DEFINES += W\n}\n";

class SetListTest : public ToolTest
{
protected:
    void SetUp() override
    {
        const QString why = QmakePeer::unavailableReason();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ToolTest::SetUp();
    }

    void set(const QStringList &arguments)
    {
        const ToolRun r =
            runTool(QStringList{QStringLiteral("set"), QStringLiteral("p.pro")} + arguments);
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    }

    QMap<QString, QStringList> qmakeReads(QmakePeer::Platform platform)
    {
        const QmakePeer::Result r =
            QmakePeer::evaluate(path(QStringLiteral("p.pro")),
                                {QStringLiteral("LIBS"), QStringLiteral("DEFINES")}, platform);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.values;
    }
};

TEST_F(SetListTest, QmakeReadsEachNameAddedAndRemoved)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    ASSERT_NO_FATAL_FAILURE(
        set({QStringLiteral("--add"), QStringLiteral("LIBS"), QStringLiteral("-lz"),
             QStringLiteral("-L/opt/my libs"), QStringLiteral("-lm")}));
    ASSERT_NO_FATAL_FAILURE(
        set({QStringLiteral("--remove"), QStringLiteral("--scope"), QStringLiteral("unix"),
             QStringLiteral("LIBS"), QStringLiteral("-ldl")}));
    // The last name out leaves the scope without a value.
    ASSERT_NO_FATAL_FAILURE(
        set({QStringLiteral("--remove"), QStringLiteral("--scope"), QStringLiteral("unix"),
             QStringLiteral("LIBS"), QStringLiteral("-lrt")}));
    ASSERT_NO_FATAL_FAILURE(set({QStringLiteral("--add"), QStringLiteral("--scope=all"),
                                 QStringLiteral("DEFINES"), QStringLiteral("C")}));
    ASSERT_NO_FATAL_FAILURE(
        set({QStringLiteral("--remove"), QStringLiteral("DEFINES"), QStringLiteral("A")}));

    const QMap<QString, QStringList> unix = qmakeReads(QmakePeer::Platform::Unix);
    EXPECT_EQ(
        strs(unix.value(QStringLiteral("LIBS"))),
        strs({QStringLiteral("-lm"), QStringLiteral("-lz"), QStringLiteral("-L/opt/my libs")}));
    EXPECT_EQ(strs(unix.value(QStringLiteral("DEFINES"))),
              strs({QStringLiteral("B"), QStringLiteral("C")}));
    // The hand-written block stays, and qmake still reads it.
    const QMap<QString, QStringList> win32 = qmakeReads(QmakePeer::Platform::Win32);
    EXPECT_EQ(strs(win32.value(QStringLiteral("DEFINES"))),
              strs({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("W")}));
}

// A name the file's value does not hold is refused with the reason, and
// nothing is saved: here "release" comes only from qmake's defaults.
TEST_F(SetListTest, RemovingANameTheFileDoesNotListIsRefused)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    const ToolRun r =
        runTool({QStringLiteral("set"), QStringLiteral("p.pro"), QStringLiteral("--remove"),
                 QStringLiteral("CONFIG"), QStringLiteral("qt"), QStringLiteral("release")});
    ASSERT_NO_FATAL_FAILURE(expectFailure(
        r, QStringLiteral("set: CONFIG: 'release' is not in the value the project file gives "
                          "(qt), so it cannot be removed; a value that qmake's defaults or a "
                          "hand-written statement give stays")));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), projectText);
}

} // namespace
