// The project in an application without widgets (a command-line host).
#include "pixmapcollection.h"
#include "project.h"
#include "projectaccess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Runs Project under a plain QCoreApplication and checks that it reports no GUI, works from a file
// below the home directory and has a usable image collection. The hand-written main creates the
// application object before the tests run, since they read its instance.
TEST(ProjectWithoutGui, HasNoGui)
{
    // A subclass such as QApplication would pass the cast too, so the exact class name is
    // compared.
    ASSERT_EQ(
        qobject_cast<QCoreApplication *>(QCoreApplication::instance())->metaObject()->className(),
        std::string("QCoreApplication"));
    Project project(QString(), QStringLiteral("p"));
    EXPECT_FALSE(project.hasGUI());
    EXPECT_TRUE(project.singleProjectMode()) << "there is no main window";
}

TEST(ProjectWithoutGui, WorksOnItsTemporaryProject)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME must be redirected before the Project is built, because the project file is expected
    // under its .xsp directory.
    qputenv("HOME", QFile::encodeName(home.path()));
    {
        // The inner scope destroys the project while the temporary home directory still exists.
        Project project(QStringLiteral("/data/calc.script"), QStringLiteral("calc"));
        EXPECT_TRUE(ProjectTestAccess::fileName(project).startsWith(home.path() +
                                                                    QStringLiteral("/.xsp/")));
        EXPECT_EQ(project.fileName(true), QStringLiteral("/data/calc.script"));
        ASSERT_NE(ProjectTestAccess::pixmapCollection(project), nullptr);
        // A failed load still counts: it returns false, yet the collection then holds one pixmap.
        EXPECT_FALSE(ProjectTestAccess::pixmapCollection(project)->load(
            QStringLiteral("images/missing.png")));
        EXPECT_EQ(ProjectTestAccess::pixmapCollection(project)->pixmaps().size(), 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
