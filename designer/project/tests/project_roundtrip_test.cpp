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

// Fills a project from each seed, 1 to 40, saves it as demo.pro in a fresh temporary directory and
// compares it with projects opened from that file. Three Project objects share the path in turn:
// the filled one, one loaded from its text, and one loaded after that copy has saved again. Each
// save overwrites the file, so its text is read between steps. The first seed with a failure ends
// the run.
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
        // Every third seed, such as 3, 6 or 39, saves over an existing file, the others into an
        // empty directory.
        const bool withOldFile = seed % 3 == 0;
        if (withOldFile) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(handWritten), handWritten.size());
        }

        std::unique_ptr<Project> saved = open(file, gen.language());
        // Declared after the project, so it is destroyed while the project still exists.
        MemberReaper savedReaper(*saved);
        // Has to precede fill(): reloading the setting keys drops the custom values stored so far.
        saved->updateCustomSettings();
        gen.fill(*saved, dir.path());
        saved->save(false);
        ASSERT_FALSE(ProjectTestAccess::modified(*saved)) << "the save failed";
        const QByteArray first = contents(file);
        if (withOldFile) {
            EXPECT_TRUE(first.endsWith(handWritten)) << first.toStdString();
        }

        // Opened as C++ whatever the generator chose, so another language can come from the file
        // alone.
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

} // namespace
