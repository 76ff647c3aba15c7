// Round trip: a random project saved and loaded into a new Project holds
// every field its file carries, and saving that one again changes nothing.
#include "cpplanguage.h"
#include "fixtures.h"
#include "project.h"
#include "projectaccess.h"
#include "projectfiles.h"
#include "projectfilestest.h"
#include "projectsettingsinterface.h"
#include "randomproject.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

class ProjectRoundTrip : public ProjectFilesTest
{
protected:
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ProjectRoundTrip, RandomProjectsReadBackAsSaved)
{
    const QByteArray handWritten = "# hand-written\nTARGET = demo\nunix {\n  LIBS += -lextra\n}\n";
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + QStringLiteral("/demo.pro");
        RandomProject gen(seed);
        const bool withOldFile = seed % 3 == 0;
        if (withOldFile) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(handWritten), handWritten.size());
        }

        std::unique_ptr<Project> saved = open(file, gen.language());
        MemberReaper savedReaper(*saved);
        saved->updateCustomSettings();
        gen.fill(*saved, dir.path());
        saved->save(false);
        ASSERT_FALSE(ProjectTestAccess::modified(*saved)) << "the save failed";
        const QByteArray first = contents(file);
        if (withOldFile) {
            EXPECT_TRUE(first.endsWith(handWritten)) << first.toStdString();
        }

        std::unique_ptr<Project> loaded = open(file, QStringLiteral("C++"));
        MemberReaper loadedReaper(*loaded);
        expectSameFileContent(*saved, *loaded);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "project file:\n" << first.toStdString();
            return;
        }

        // Saved again and loaded once more: the same project, and from then
        // on the same text.
        loaded->setModified(true);
        loaded->save(false);
        const QByteArray second = contents(file);
        std::unique_ptr<Project> again = open(file, QStringLiteral("C++"));
        MemberReaper againReaper(*again);
        expectSameFileContent(*saved, *again);
        again->setModified(true);
        again->save(false);
        EXPECT_EQ(contents(file).toStdString(), second.toStdString());
        if (testing::Test::HasFailure())
            return;
    }
}

// Hand-written files whose statements a save must not regroup into text
// that reads otherwise: saved and loaded again, the project holds the same.
TEST_F(ProjectRoundTrip, HandWrittenFilesReadBackAsSaved)
{
    const struct
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        // Written last on a line, the value's CR would read as half a CRLF.
        {"value ending in a carriage return", "TEMPLATE\t= app\nLIBS\t+= -lm\r # math\n"},
        {"value ending in a carriage return, scoped",
         "TEMPLATE\t= app\nunix:DEFINES\t+= A B\r # from the build\n"},
        // An older file lists its forms under INTERFACES alone.
        {"forms only under INTERFACES", "TEMPLATE\t= app\nINTERFACES\t= a.ui b.ui\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + QStringLiteral("/demo.pro");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.text), c.text.size());
        }
        std::unique_ptr<Project> before = open(file, QStringLiteral("C++"));
        MemberReaper beforeReaper(*before);
        before->setModified(true);
        before->save(true);
        ASSERT_FALSE(ProjectTestAccess::modified(*before)) << "the save failed";

        std::unique_ptr<Project> after = open(file, QStringLiteral("C++"));
        MemberReaper afterReaper(*after);
        const bool failedBefore = testing::Test::HasFailure();
        expectSameFileContent(*before, *after);
        if (!failedBefore && testing::Test::HasFailure())
            ADD_FAILURE() << "saved as:\n" << contents(file).toStdString();
    }
}

} // namespace
