// check: one line per finding, FILE:LINE: message, exit 1 when there is
// any, and the project left as it was.
#include "toolfixture.h"

#include "stdstrings.h"

#include <QDir>

namespace {

struct CheckRow
{
    const char *name;
    QByteArray project;   // p.pro; main.cpp and form.ui exist beside it
    const char *expected; // standard output, every line
};

// Names the row in test listings.
void PrintTo(const CheckRow &row, std::ostream *os)
{
    *os << row.name << ": " << row.project.toStdString();
}

class CheckTest : public ToolTest, public ::testing::WithParamInterface<CheckRow>
{
};

TEST_P(CheckTest, ReportsEachFindingOnItsLine)
{
    const CheckRow &row = GetParam();
    writeFile(QStringLiteral("p.pro"), row.project);
    writeFile(QStringLiteral("main.cpp"), "int main() { return 0; }\n");
    writeFile(QStringLiteral("form.ui"), "<ui/>\n");
    const ToolRun r = runTool({QStringLiteral("check"), QStringLiteral("p.pro")});
    ASSERT_TRUE(r.finished) << r.describe();
    const bool clean = !*row.expected;
    EXPECT_EQ(r.exitCode, clean ? 0 : 1) << r.describe();
    EXPECT_EQ(r.out.toStdString(), row.expected) << r.describe();
    EXPECT_TRUE(r.errorLines().isEmpty()) << r.describe();
    // It writes nothing: no save, no lock, no connections file.
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), row.project);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << QDir(tmp.path())
               .entryList(QDir::Files | QDir::Hidden)
               .join(QLatin1Char(' '))
               .toStdString();
}

const QByteArray head = "TEMPLATE = app\nLANGUAGE = C++\n";

INSTANTIATE_TEST_SUITE_P(
    Findings, CheckTest,
    ::testing::Values(
        CheckRow{"clean", head + "SOURCES += main.cpp\nFORMS = form.ui\n", ""},
        CheckRow{"memberMissingOnDisk",
                 head + "SOURCES += main.cpp \\\n    gone.cpp\nFORMS = form.ui\nIMAGES = no.png\n",
                 "p.pro:3: source file gone.cpp is missing on disk\n"
                 "p.pro:6: image no.png is missing on disk\n"},
        CheckRow{"formWithoutUi", head + "FORMS = form.ui main.cpp\n",
                 "p.pro:3: form main.cpp does not end in .ui; the designer opens only .ui files "
                 "as forms\n"},
        CheckRow{"formListedAsSource", head + "SOURCES += main.cpp form.ui\n",
                 "p.pro:3: source file form.ui is a form; list it in FORMS (formproject "
                 "remove-source, then add-form)\n"},
        // Statements that change a key where the model does not look, and
        // one that may change any key.
        CheckRow{"unmanagedStatements",
                 head + "SOURCES += main.cpp\nwin32 {\n  SOURCES += w.cpp\n}\n"
                        "unix:LIBS += -lm\ninclude(extra.pri)\n",
                 "p.pro:5: not managed by the model (inside a block); it sets SOURCES: "
                 "SOURCES += w.cpp\n"
                 "p.pro:8: not managed by the model (may change any variable): "
                 "include(extra.pri)\n"},
        // A quoted name with a blank is a name like any other.
        CheckRow{"nameTheFileCannotHold",
                 head + "FORMS = form.ui\nSOURCES += main.cpp \"my main.cpp\" a\\$b.cpp\n",
                 "p.pro:4: source file my main.cpp is missing on disk\n"
                 "p.pro:4: source file a$b.cpp cannot be written so that qmake reads it back as "
                 "it is\n"
                 "p.pro:4: source file a$b.cpp is missing on disk\n"},
        CheckRow{"languageWithoutPlugin", "TEMPLATE = app\n\nLANGUAGE = Perl\n",
                 "p.pro:3: no plug-in for the language \"Perl\": its source files are not "
                 "read\n"},
        CheckRow{"dbfileNamingNoFile", head + "SOURCES += main.cpp\nDBFILE = gone.db\n",
                 "p.pro:4: DBFILE gone.db names no file\n"}),
    [](const ::testing::TestParamInfo<CheckRow> &info) { return std::string(info.param.name); });

// The file is named as an editor opens it, with the suffix that the model
// gives a bare name.
TEST_F(ToolTest, CheckNamesTheFileItRead)
{
    writeFile(QStringLiteral("p.pro"), "TEMPLATE = app\nFORMS = gone.ui\n");
    const ToolRun r = runTool({QStringLiteral("check"), QStringLiteral("p")});
    ASSERT_TRUE(r.finished && r.exitCode == 1) << r.describe();
    EXPECT_EQ(r.out, "p.pro:2: form gone.ui is missing on disk\n") << r.describe();
}

} // namespace
