// The Project object itself: construction, fields, accessors, the modified
// flag and its signal, ownership at destruction, and the attachment of form
// windows once the main window exists.
#include "databaseconnection.h"
#include "designerprojectimpl.h"
#include "fixtures.h"
#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "pixmapcollection.h"
#include "project.h"
#include "projectaccess.h"
#include "projectsettingsinterface.h"
#include "sourcefile.h"
#include "workspace.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using A = ProjectTestAccess;

namespace {

// Exercises one Project object at a time: public methods are called, while ProjectTestAccess reads
// or seeds the private fields so that a check does not depend on other setters. The construction
// cases come first, then the language and modified-flag rules, then clear, destruction and the
// late arrival of the main window. Tests on MainWindowTest have a main window throughout; those on
// TempDirTest start without one and create it themselves. This constant is the key under which the
// scope-wide config and lib values are stored.
const QString allScope = QStringLiteral("(all)");

struct ConstructionCase
{
    // Becomes the test's name suffix, so it must be unique in the table and hold just letters,
    // digits or underscores.
    const char *label;
    QString fileName;       // as handed to the constructor
    QString nameArgument;   // the constructor's project name
    bool createFile;        // write the project file first
    QString expectFileName; // relative to the working directory
    // Kept apart from expectFileName because QString compares a null and an empty text as equal;
    // isNull() alone can tell them apart.
    bool expectNullFileName;
    QString expectProjectName;
};

class ProjectConstruction : public MainWindowTest,
                            public ::testing::WithParamInterface<ConstructionCase>
{
};

TEST_P(ProjectConstruction, SetsFileAndProjectName)
{
    const ConstructionCase &c = GetParam();
    // The table's file names are relative, so the working directory has to be the temporary one
    // before a file is written or a project opened.
    ScopedCurrentDir cwd(tmp.path());
    // The file must be on disk before the constructor runs, since the constructor is what reads
    // it.
    if (c.createFile)
        writeFile(c.fileName, "TEMPLATE\t= app\nLANGUAGE\t= C++\n\n");
    Project project(c.fileName, c.nameArgument);
    const QString fileName = A::fileName(project);
    if (c.expectNullFileName) {
        EXPECT_TRUE(fileName.isNull()) << fileName.toStdString();
    } else {
        EXPECT_FALSE(fileName.isNull());
        EXPECT_EQ(fileName, c.expectFileName);
    }
    EXPECT_EQ(project.projectName(), c.expectProjectName);
    // This holds for the existing file as well, although reading it fills in fields of the
    // project.
    EXPECT_FALSE(A::modified(project)) << "a new project is never modified";
}

// A missing extension is completed, so "calc" becomes "calc.pro" and an empty name becomes ".pro",
// while a null name stays null. Without a name argument a file that does not exist yet gives
// "unnamed"; with one, the argument wins whether or not the file exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectConstruction,
    ::testing::Values(
        ConstructionCase{"NullFileNameKeepsNameArgument", QString(), QStringLiteral("demo"), false,
                         QString(), true, QStringLiteral("demo")},
        ConstructionCase{"NullFileNameNullName", QString(), QString(), false, QString(), true,
                         QString()},
        ConstructionCase{"EmptyFileNameBecomesDotPro", QLatin1String(""), QString(), false,
                         QStringLiteral(".pro"), false, QStringLiteral("unnamed")},
        ConstructionCase{"NewFileIsUnnamed", QStringLiteral("calc"), QString(), false,
                         QStringLiteral("calc.pro"), false, QStringLiteral("unnamed")},
        ConstructionCase{"NameArgumentWinsForNewFile", QStringLiteral("calc.pro"),
                         QStringLiteral("Calculator"), false, QStringLiteral("calc.pro"), false,
                         QStringLiteral("Calculator")},
        ConstructionCase{"NameArgumentWinsForExistingFile", QStringLiteral("calc.pro"),
                         QStringLiteral("Calculator"), true, QStringLiteral("calc.pro"), false,
                         QStringLiteral("Calculator")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, ParsedProjectIsNotModifiedAfterConstruction)
{
    // An "images" directory makes the reader mark the project modified.
    writeFile(QStringLiteral("calc.pro"), "TEMPLATE\t= lib\nLANGUAGE\t= C++\n\n");
    // The content does not matter: an empty file in the directory is enough for the collection to
    // end up with one pixmap.
    writeFile(QStringLiteral("images/a.png"), "");
    // The null name argument leaves naming to the reader, which takes "calc" from calc.pro.
    Project project(path(QStringLiteral("calc.pro")), QString());
    EXPECT_FALSE(A::modified(project));
    EXPECT_EQ(project.projectName(), QStringLiteral("calc")) << "the reader names the project";
    EXPECT_EQ(project.templte(), QStringLiteral("lib"));
    EXPECT_EQ(A::pixmapCollection(project)->pixmaps().size(), 1);
}

TEST_F(MainWindowTest, FreshProjectHasItsInitialValues)
{
    StaticProjectSettings settings;
    // No interface is registered here for "Script", which is why the custom settings, their keys
    // and the project interface are expected to be empty or null.
    QPluginManager<ProjectSettingsInterface> manager;
    // The fourth argument marks the project as a dummy and the fifth sets its language; both are
    // read back below.
    Project project(path(QStringLiteral("calc.pro")), QStringLiteral("calc"), &manager, true,
                    QStringLiteral("Script"));

    EXPECT_EQ(A::fileName(project), path(QStringLiteral("calc.pro")));
    EXPECT_EQ(A::projectName(project), QStringLiteral("calc"));
    EXPECT_TRUE(A::description(project).isEmpty());
    // Loading clears the database file name to an empty (not null) text.
    EXPECT_TRUE(A::databaseDescription(project).isEmpty());
    EXPECT_TRUE(A::databaseConnections(project).isEmpty());
    EXPECT_EQ(A::language(project), QStringLiteral("Script"));
    EXPECT_EQ(A::projectInterface(project), nullptr);
    EXPECT_TRUE(A::customSettings(project).isEmpty());
    EXPECT_TRUE(A::customSettingKeys(project).isEmpty());
    EXPECT_EQ(A::settingsPluginManager(project), &manager);
    EXPECT_NE(A::pixmapCollection(project), nullptr);
    EXPECT_TRUE(A::pixmapCollection(project)->isEmpty());
    EXPECT_TRUE(A::sourceFiles(project).isEmpty());
    EXPECT_TRUE(A::formFiles(project).isEmpty());
    EXPECT_TRUE(A::includePaths(project).isEmpty());
    EXPECT_TRUE(A::defines(project).isEmpty());
    EXPECT_TRUE(A::libs(project).isEmpty());
    // Even a project without a file on disk starts with one config entry, stored for all
    // platforms.
    EXPECT_EQ(A::configs(project),
              (QMap<QString, QString>{{allScope, QStringLiteral("qt warn_on release")}}));
    EXPECT_TRUE(A::platformSources(project).isEmpty());
    EXPECT_TRUE(A::platformHeaders(project).isEmpty());
    EXPECT_EQ(A::templateName(project), QStringLiteral("app"));
    EXPECT_EQ(project.templte(), QStringLiteral("app"));
    EXPECT_TRUE(A::dummy(project));
    EXPECT_TRUE(project.isDummy());
    EXPECT_FALSE(A::modified(project));
    EXPECT_TRUE(A::objects(project).isEmpty());
    EXPECT_TRUE(A::fakeFormFiles(project).isEmpty());
    EXPECT_TRUE(A::singleProjectFileName(project).isNull());
    EXPECT_FALSE(A::isCpp(project));
    EXPECT_EQ(settings.references(), 0u);
}

struct LanguageCase
{
    const char *label;
    QString language;
    // The expected value of the cached flag, which has to follow the language whenever that
    // changes.
    bool isCpp;
};

class SetLanguage : public MainWindowTest, public ::testing::WithParamInterface<LanguageCase>
{
};

TEST_P(SetLanguage, CachesTheCppTestAndMarksModified)
{
    const LanguageCase &c = GetParam();
    // Starting from "Script" makes each row of the table a real change. Setting the language the
    // project already has would leave the modified flag untouched.
    Project project(QString(), QStringLiteral("p"), nullptr, false, QStringLiteral("Script"));
    QSignalSpy spy(&project, &Project::projectModified);
    project.setLanguage(c.language);
    EXPECT_EQ(project.language(), c.language);
    EXPECT_EQ(A::isCpp(project), c.isCpp);
    EXPECT_TRUE(A::modified(project));
    EXPECT_EQ(spy.count(), 0) << "setLanguage sets the flag without the signal";
}

// The comparison is exact: "c++" in lower case and "C++ " with a trailing blank are both other
// languages.
INSTANTIATE_TEST_SUITE_P(Cases, SetLanguage,
                         ::testing::Values(LanguageCase{"Cpp", QStringLiteral("C++"), true},
                                           LanguageCase{"LowerCase", QStringLiteral("c++"), false},
                                           LanguageCase{"TrailingBlank", QStringLiteral("C++ "),
                                                        false},
                                           LanguageCase{"Empty", QLatin1String(""), false},
                                           LanguageCase{"Other", QStringLiteral("Python"), false}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, SetLanguageWithTheCurrentLanguageChangesNothing)
{
    // The interfaces live on the stack and are declared before the manager and the project, so
    // they outlive both users of their addresses.
    StaticProjectSettings settings({QStringLiteral("KEY")});
    QPluginManager<ProjectSettingsInterface> manager;
    manager.addInterface(QStringLiteral("C++"), &settings);
    Project project(QString(), QStringLiteral("p"), &manager, false, QStringLiteral("C++"));
    // This value is put straight into the field and is unknown to the interface, so a reload of
    // the settings could be noticed by its loss.
    A::customSettings(project).insert(QStringLiteral("KEY"), QStringLiteral("value"));
    // Construction may already have queried the interface, so the count is compared with this
    // starting point instead of zero.
    const int queriesBefore = settings.queries();

    project.setLanguage(QStringLiteral("C++"));

    EXPECT_FALSE(A::modified(project));
    EXPECT_TRUE(A::isCpp(project));
    EXPECT_EQ(settings.queries(), queriesBefore) << "the custom settings were reloaded";
    EXPECT_EQ(A::customSettings(project).value(QStringLiteral("KEY")), QStringLiteral("value"));
    // A count of zero means that whatever references the project took on the interface have been
    // given back.
    EXPECT_EQ(settings.references(), 0u);
}

// Each language has its own interface with its own key, so the key list shows which one was asked
// last. After the switch the old CPP_KEY must be gone, not merged with SCRIPT_KEY.
TEST_F(MainWindowTest, SetLanguageReloadsTheCustomSettingKeys)
{
    StaticProjectSettings cpp({QStringLiteral("CPP_KEY")});
    StaticProjectSettings script({QStringLiteral("SCRIPT_KEY")});
    QPluginManager<ProjectSettingsInterface> manager;
    manager.addInterface(QStringLiteral("C++"), &cpp);
    manager.addInterface(QStringLiteral("Script"), &script);
    Project project(QString(), QStringLiteral("p"), &manager, false, QStringLiteral("C++"));

    project.setLanguage(QStringLiteral("Script"));
    EXPECT_EQ(A::customSettingKeys(project), QStringList{QStringLiteral("SCRIPT_KEY")});
    EXPECT_EQ(script.references(), 0u) << "the settings interface was not released";
    EXPECT_TRUE(A::modified(project));
}

TEST_F(MainWindowTest, SetModifiedAlwaysSignals)
{
    Project project(QString(), QStringLiteral("p"));
    QSignalSpy spy(&project, &Project::projectModified);
    // The sequence contains both changes and repeats: the first false equals the initial state and
    // the second true repeats the first. Four calls must therefore give four signals, so listeners
    // cannot take a signal to mean that the value changed.
    const bool values[] = {false, true, true, false};
    int expected = 0;
    for (bool value : values) {
        project.setModified(value);
        ++expected;
        EXPECT_EQ(A::modified(project), value);
        EXPECT_EQ(spy.count(), expected) << "setModified(" << value << ") did not signal";
    }
}

TEST_F(MainWindowTest, SettersOfTextsLeaveModifiedAlone)
{
    Project project(QString(), QStringLiteral("p"));
    QSignalSpy spy(&project, &Project::projectModified);
    // Both starting values are needed: false shows that the setters do not raise the flag, true
    // that they do not reset it.
    for (bool initial : {false, true}) {
        // Writing the field directly avoids setModified(), whose signal would spoil the spy's
        // count of zero.
        A::modified(project) = initial;
        project.setTemplate(QStringLiteral("lib"));
        project.setDescription(QStringLiteral("A calculator"));
        project.clear();
        EXPECT_EQ(A::modified(project), initial);
    }
    // The last call in the loop was clear(), so this also shows that clearing leaves the template
    // alone.
    EXPECT_EQ(project.templte(), QStringLiteral("lib"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(MainWindowTest, IsValidNeedsFileAndProjectName)
{
    struct Case
    {
        const char *label;
        QString fileName;
        QString projectName;
        bool valid;
    };
    const Case cases[] = {
        {"both", QStringLiteral("a.pro"), QStringLiteral("a"), true},
        {"no project name", QStringLiteral("a.pro"), QLatin1String(""), false},
        {"null project name", QStringLiteral("a.pro"), QString(), false},
        {"no file name", QLatin1String(""), QStringLiteral("a"), false},
        {"null file name", QString(), QStringLiteral("a"), false},
    };
    Project project(QString(), QStringLiteral("p"));
    for (const Case &c : cases) {
        // The fields are assigned directly because the constructor would complete an empty file
        // name to ".pro" and the combination could not be reached.
        A::fileName(project) = c.fileName;
        A::projectName(project) = c.projectName;
        // Null and empty count the same here; both names need at least one character.
        EXPECT_EQ(project.isValid(), c.valid) << c.label;
    }
}

TEST_F(MainWindowTest, ClearResetsOnlyNameDescriptionAndDatabaseFile)
{
    Project project(QString(), QStringLiteral("p"), nullptr, false, QStringLiteral("C++"));
    // The test keeps ownership of the form file, because a project does not delete its form files.
    // The source file below is handed over with a bare new, since the project does delete those.
    auto ff = std::make_unique<FormFile>(QStringLiteral("f.ui"), false, nullptr);
    A::formFiles(project).append(ff.get());
    A::sourceFiles(project).append(new SourceFile(QStringLiteral("s.cpp"), false, nullptr));
    A::libs(project).insert(allScope, QStringLiteral("-lm"));
    A::databaseDescription(project) = QStringLiteral("p.db");
    project.setDescription(QStringLiteral("text"));

    project.clear();

    EXPECT_EQ(project.projectName(), QStringLiteral("unnamed"));
    EXPECT_TRUE(project.description().isEmpty());
    // The cleared texts are empty but not null; the same is asked of the database file name.
    EXPECT_FALSE(project.description().isNull());
    EXPECT_TRUE(A::databaseDescription(project).isEmpty());
    EXPECT_FALSE(A::databaseDescription(project).isNull());
    EXPECT_EQ(A::formFiles(project).size(), 1);
    EXPECT_EQ(A::sourceFiles(project).size(), 1);
    EXPECT_EQ(A::libs(project).value(allScope), QStringLiteral("-lm"));
    EXPECT_EQ(A::configs(project).value(allScope), QStringLiteral("qt warn_on release"));
    EXPECT_EQ(project.language(), QStringLiteral("C++"));
    EXPECT_TRUE(A::isCpp(project));
}

// The collection keeps its own active state, and setActive() has to pass on both the switch to
// true and the one back to false.
TEST_F(MainWindowTest, SetActiveReachesTheImageCollection)
{
    Project project(QString(), QStringLiteral("p"));
    project.setActive(true);
    EXPECT_TRUE(A::pixmapCollection(project)->isActive());
    project.setActive(false);
    EXPECT_FALSE(A::pixmapCollection(project)->isActive());
}

// Needs the fixture without a main window, because the mode is looked up at each call: true with
// no window, false while a window without the flag exists, true once the flag is set, and true
// again after the window is destroyed.
TEST_F(TempDirTest, SingleProjectModeFollowsTheMainWindow)
{
    Project project(QString(), QStringLiteral("p"));
    EXPECT_EQ(MainWindow::self, nullptr);
    EXPECT_TRUE(project.singleProjectMode()) << "no main window";
    // Without a main window message boxes have no parent, so callers must accept null here.
    EXPECT_EQ(project.messageBoxParent(), nullptr);
    {
        MainWindow window(false);
        EXPECT_FALSE(project.singleProjectMode());
        EXPECT_EQ(project.messageBoxParent(), &window);
        window.setSingleProjectFlag(true);
        EXPECT_TRUE(project.singleProjectMode());
    }
    EXPECT_TRUE(project.singleProjectMode()) << "main window gone";
}

TEST_F(MainWindowTest, HasGuiUnderAWidgetApplication)
{
    Project project(QString(), QStringLiteral("p"));
    // The answer depends on the application object and not on the constructor's arguments; the
    // same call gives false under a QCoreApplication.
    EXPECT_TRUE(project.hasGUI());
}

TEST_F(MainWindowTest, InterfaceObjectIsCreatedOnceAndDeletedWithTheProject)
{
    auto project = std::make_unique<Project>(QString(), QStringLiteral("p"));
    DesignerProjectImpl *first = project->iFace();
    ASSERT_NE(first, nullptr);
    // A second call must return the same object, so callers may keep the pointer for as long as
    // the project lives.
    EXPECT_EQ(project->iFace(), first);
    EXPECT_EQ(first->project(), project.get());
    // A QPointer turns null when its object is deleted, so it can be tested after the project is
    // gone without touching freed memory.
    QPointer<DesignerProjectImpl> watch(first);
    project.reset();
    EXPECT_TRUE(watch.isNull()) << "the project did not delete its interface object";
}

// The source files are raw pointers that the project has to free. The others are held by
// unique_ptr, so if the project deleted them too they would be freed twice.
TEST_F(MainWindowTest, DestructionDeletesSourceFilesOnly)
{
    auto project = std::make_unique<Project>(QString(), QStringLiteral("p"));
    QPointer<SourceFile> source1 = new SourceFile(QStringLiteral("a.cpp"), false, nullptr);
    QPointer<SourceFile> source2 = new SourceFile(QStringLiteral("b.cpp"), false, nullptr);
    auto form = std::make_unique<FormFile>(QStringLiteral("f.ui"), false, nullptr);
    QPointer<FormFile> formWatch(form.get());
    auto appObject = std::make_unique<QObject>();
    QPointer<QObject> objectWatch(appObject.get());
    auto fake =
        std::make_unique<FormFile>(QStringLiteral("__APPOBJ.ui"), false, nullptr, "qt_fakewindow");
    QPointer<FormFile> fakeWatch(fake.get());
    auto connection = std::make_unique<DatabaseConnection>(project.get());
    connection->name = QStringLiteral("(default)");

    // The lists are filled directly, so the destructor meets exactly these objects and no adding
    // method has a chance to change their parent or owner.
    A::sourceFiles(*project) << source1.data() << source2.data();
    A::formFiles(*project) << form.get() << fake.get();
    A::objects(*project) << appObject.get();
    // The fake form file is listed twice, among the form files and here under its application
    // object; neither entry makes the project its owner.
    A::fakeFormFiles(*project).insert(appObject.get(), fake.get());
    A::databaseConnections(*project) << connection.get();
    project.reset();

    EXPECT_TRUE(source1.isNull());
    EXPECT_TRUE(source2.isNull());
    EXPECT_FALSE(formWatch.isNull()) << "form files belong to the host";
    EXPECT_FALSE(fakeWatch.isNull()) << "fake form files belong to the host";
    EXPECT_FALSE(objectWatch.isNull()) << "application objects belong to the host";
    // Still a live object (the sanitizer builds would catch a stale one).
    EXPECT_EQ(connection->name, QStringLiteral("(default)"));
}

// Covers the three states a form file can be in when the main window appears: no form window at
// all, a window not yet attached, and a window attached earlier. Just the second may be changed,
// and the first must be skipped without failing on its null window.
TEST_F(TempDirTest, DesignerCreatedAttachesTheWaitingFormWindows)
{
    Project project(QString(), QStringLiteral("p"));
    auto closedForm = std::make_unique<FormFile>(QStringLiteral("closed.ui"), false, nullptr);
    auto waitingForm = std::make_unique<FormFile>(QStringLiteral("waiting.ui"), false, nullptr);
    auto attachedForm = std::make_unique<FormFile>(QStringLiteral("attached.ui"), false, nullptr);
    // Created before the main window, as forms loaded with the project are.
    auto *waiting = new FormWindow(waitingForm.get(), nullptr, nullptr);
    auto *attached = new FormWindow(attachedForm.get(), nullptr, nullptr);
    A::formFiles(project) << closedForm.get() << waitingForm.get() << attachedForm.get();

    MainWindow window(false);
    // Attaching by hand before designerCreated() is what marks this window as already served.
    attached->attachMainWindow(&window);
    project.designerCreated();

    EXPECT_TRUE(waiting->isAttached());
    EXPECT_EQ(waiting->mainWindow(), &window);
    // QMdiArea wraps each widget in a QMdiSubWindow, so the form window's parent is that frame and
    // not the workspace itself.
    auto *frame = qobject_cast<QMdiSubWindow *>(waiting->parentWidget());
    ASSERT_NE(frame, nullptr) << "the form window was not framed in the workspace";
    EXPECT_EQ(frame->mdiArea(), window.qWorkspace());
    // Equal minimum and maximum sizes pin the frame to 1 by 1 pixel.
    EXPECT_EQ(frame->minimumSize(), QSize(1, 1));
    EXPECT_EQ(frame->maximumSize(), QSize(1, 1));
    EXPECT_FALSE(waiting->isHidden()) << "the form window was not shown";
    EXPECT_EQ(window.workspace()->windowList(), QWidgetList{waiting});

    waiting->reportUndoRedo(true, false, QStringLiteral("Move"), QString());
    const MainWindow::UndoRedoState state = window.undoRedoState();
    // One report must give one update; a signal connected twice would count 2.
    EXPECT_EQ(state.updates, 1) << "undoRedoChanged is not connected to updateUndoRedo";
    EXPECT_TRUE(state.undoAvailable);
    EXPECT_EQ(state.undoText, QStringLiteral("Move"));

    // An attached window is left where it was.
    EXPECT_EQ(attached->parentWidget(), nullptr);
    attached->reportUndoRedo(true, true, QString(), QString());
    // The count stays at 1 because designerCreated() made no connection for this window.
    EXPECT_EQ(window.undoRedoState().updates, 1);

    // This window was given no parent, so nothing else would delete it. It goes before the main
    // window it is attached to, which is destroyed at the end of the test.
    delete attached;
    waitingForm->close();
    // Closing the form file also clears its pointer to the form window.
    EXPECT_EQ(waitingForm->formWindow(), nullptr);
}

} // namespace
