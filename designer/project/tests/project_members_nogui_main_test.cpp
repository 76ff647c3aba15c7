// Application objects in an application without widgets (a
// QCoreApplication): no fake form window, but the extra source is loaded all
// the same.
#include "projectfixture.h"

#include "formfile.h"
#include "metadatabase.h"
#include "project.h"
#include "projectaccess.h"
#include "resource.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

// Opened without a main window: none can exist without a GUI.
class NoGuiTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so the base set-up has to be called by hand, and
        // before open().
        ProjectFixture::SetUp();
        open(false);
    }
};

TEST_F(NoGuiTest, ProjectSeesNoGui)
{
    EXPECT_FALSE(project->hasGUI());
}

TEST_F(NoGuiTest, AddObjectCreatesNoFormWindow)
{
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    QSignalSpy added(project.get(), &Project::objectAdded);

    project->addObject(&timer);

    FormFile *ff = project->fakeFormFileFor(&timer);
    ASSERT_NE(ff, nullptr);
    // The name is put together from __APPOBJ, the object name and .ui.
    EXPECT_EQ(str(ff->fileName()), "__APPOBJtimer.ui");
    EXPECT_TRUE(ff->isFakeForm());
    EXPECT_EQ(ff->formWindow(), nullptr);
    EXPECT_EQ(ProjectTestAccess::formFiles(*project), (QList<FormFile *>{ff}));
    EXPECT_TRUE(MetaDataBase::hasEntry(&timer));
    EXPECT_EQ(added.count(), 1);
    // Although a form file joined the list, the project does not count as modified.
    EXPECT_FALSE(ProjectTestAccess::modified(*project));
}

TEST_F(NoGuiTest, AddObjectLoadsTheExtraSourceOnlyWhenTheFileExists)
{
    writeFile(QStringLiteral("__APPOBJtimer.ui"), "var ticks = 0;\n");
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    QObject other;
    other.setObjectName(QStringLiteral("other"));
    // The counter is static and may already hold loads from earlier tests, so only the difference
    // counts.
    const int loadsBefore = Resource::loadCount();

    project->addObject(&timer);
    project->addObject(&other);

    EXPECT_EQ(Resource::loadCount(), loadsBefore + 1);
    EXPECT_EQ(str(project->fakeFormFileFor(&timer)->code()), "var ticks = 0;\n");
    EXPECT_TRUE(project->fakeFormFileFor(&other)->code().isEmpty());
}

TEST_F(NoGuiTest, FormListListsTheObjectsOfWindowlessFakeForms)
{
    QObject timer;
    project->addObject(&timer);
    new FormFile(QStringLiteral("real.ui"), false, project.get()); // closed: nothing

    // The flag decides how windows of fake forms are listed. There is no window here, so both
    // values give the object itself.
    for (const bool resolve : {false, true}) {
        // The caller owns the list it is given and has to free it.
        const std::unique_ptr<QObjectList> list(project->formList(resolve));
        EXPECT_EQ(*list, (QObjectList{&timer})) << "flag " << resolve;
    }
}

TEST_F(NoGuiTest, RemoveObjectKeepsTheFakeFormFile)
{
    QObject timer;
    project->addObject(&timer);
    FormFile *ff = project->fakeFormFileFor(&timer);
    // Starting from true shows that the removal does not clear the flag.
    ProjectTestAccess::modified(*project) = true;

    project->removeObject(&timer);

    EXPECT_EQ(project->fakeFormFileFor(&timer), nullptr);
    EXPECT_TRUE(ProjectTestAccess::formFiles(*project).contains(ff));
    EXPECT_TRUE(ProjectTestAccess::modified(*project));
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Without a main window the project is in single-project mode, which
    // works under HOME: keep that in a scratch directory.
    QTemporaryDir home;
    // RUN_ALL_TESTS() gives 0 or 1, so 2 tells a failed set-up from a failed test.
    if (!home.isValid()) {
        fprintf(stderr, "cannot create a scratch HOME directory\n");
        return 2;
    }
    // The variable has to be set before a test opens a project. Since home is declared before app,
    // its directory is removed only after the application object is gone.
    qputenv("HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
