// Qualified names, look-alike children, object locations and function
// insertion into the main source file.
#include "projectfixture.h"

#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "projectaccess.h"
#include "qwfforms.h"
#include "scriptlanguage.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "stdstrings.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <map>

namespace {

// Collects the warnings written while it lives.
class WarningCapture
{
public:
    // The install call returns the handler it replaces, which is kept so that the destructor can
    // put it back.
    WarningCapture() { previous = qInstallMessageHandler(&WarningCapture::handle); }
    // The handler is restored before the list is emptied, so the next capture starts without old
    // warnings.
    ~WarningCapture()
    {
        qInstallMessageHandler(previous);
        captured().clear();
    }
    // A copy would restore the handler a second time when it is destroyed, perhaps in the middle
    // of another capture.
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    QStringList warnings() const { return captured(); }

private:
    // Qt takes a plain function pointer without a context argument, so the handler has no object
    // to write to and the list must be static. All captures therefore share it, and two of them
    // must not overlap.
    static QStringList &captured()
    {
        static QStringList list;
        return list;
    }
    // Messages of other types are dropped, not passed on to the previous handler, for as long as
    // the capture lives.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            captured().append(message);
    }
    QtMessageHandler previous;
};

// Points qwf_forms at map (possibly null) while it lives.
class ScopedFormsMap
{
public:
    // The initializer saves the old pointer before the body overwrites it; with the order reversed
    // there would be nothing to go back to.
    explicit ScopedFormsMap(QMap<QWidget *, QString> *map) : previous(qwf_forms)
    {
        qwf_forms = map;
    }
    ~ScopedFormsMap() { qwf_forms = previous; }
    ScopedFormsMap(const ScopedFormsMap &) = delete;
    ScopedFormsMap &operator=(const ScopedFormsMap &) = delete;

private:
    // Both maps are only pointed to, so the caller's map has to outlive this object.
    QMap<QWidget *, QString> *previous;
};

} // namespace

// --- qualifiedName ---

// The tree root > app > box > button; `applicationObjects` names the nodes
// that are application objects of the project.
struct QualifiedNameCase
{
    // Used as the test's name, so it is limited to letters, digits and underscores.
    const char *name;
    QStringList applicationObjects;
    QString object;
    QString expected;
};

// GoogleTest finds this overload by argument type and uses it to show the row in failure messages
// instead of raw bytes.
void PrintTo(const QualifiedNameCase &c, std::ostream *os)
{
    *os << c.name << ": objects " << quotedList(c.applicationObjects) << ", object "
        << quoted(c.object);
}

class QualifiedNameTest : public ProjectFixture,
                          public ::testing::WithParamInterface<QualifiedNameCase>
{
};

// The name is built by walking up the parents until an application object of the project is
// reached. With app registered, button gives button, box, app and so "app.box.button"; with none
// registered the walk ends at root.
TEST_P(QualifiedNameTest, RunsFromTheNearestApplicationObject)
{
    const QualifiedNameCase &c = GetParam();
    Project &p = open(true);
    // Root lives on the stack and is the ancestor of all the other nodes, so its destructor frees
    // the whole tree.
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    auto *app = new QObject(&root);
    app->setObjectName(QStringLiteral("app"));
    auto *box = new QObject(app);
    box->setObjectName(QStringLiteral("box"));
    auto *button = new QObject(box);
    button->setObjectName(QStringLiteral("button"));
    // This node gets no name, so that a path through it shows what an empty part looks like.
    auto *unnamed = new QObject(box);
    auto *belowUnnamed = new QObject(unnamed);
    belowUnnamed->setObjectName(QStringLiteral("leaf"));
    std::map<QString, QObject *> nodes{{QStringLiteral("root"), &root},
                                       {QStringLiteral("app"), app},
                                       {QStringLiteral("box"), box},
                                       {QStringLiteral("button"), button},
                                       {QStringLiteral("leaf"), belowUnnamed}};
    // Registration follows the row's order, root before app in one case; the result must depend on
    // closeness and not on this order. An unknown name makes at() throw.
    for (const QString &n : c.applicationObjects)
        p.addObject(nodes.at(n));

    EXPECT_EQ(strOrNull(p.qualifiedName(nodes.at(c.object))), strOrNull(c.expected));
}

// The search starts at the parent, so app, though registered, is still named "root.app". The
// unnamed node contributes an empty part, which shows as the two dots in "app.box..leaf".
INSTANTIATE_TEST_SUITE_P(
    Locations, QualifiedNameTest,
    ::testing::Values(
        QualifiedNameCase{"FromApplicationObject", {"app"}, "button", "app.box.button"},
        QualifiedNameCase{"NoApplicationAncestorRunsToTheTop", {}, "button", "root.app.box.button"},
        QualifiedNameCase{
            "NearestApplicationObjectWins", {"root", "app"}, "button", "app.box.button"},
        QualifiedNameCase{"ObjectItselfDoesNotCount", {"app"}, "app", "root.app"},
        QualifiedNameCase{"ParentIsTheApplicationObject", {"box"}, "button", "box.button"},
        QualifiedNameCase{"WithoutParentKeepsItsName", {"root"}, "root", "root"},
        QualifiedNameCase{"UnnamedAncestorLeavesAnEmptyPart", {"app"}, "leaf", "app.box..leaf"}),
    [](const ::testing::TestParamInfo<QualifiedNameCase> &info) { return info.param.name; });

// --- hasParentObject ---

// The application object app (a QWidget) holds box (QGroupBox), which holds
// button (QPushButton) and an unnamed QLabel; stray (QWidget) is outside the
// project and holds lonely (QPushButton). The probe is a separate object.
struct LookAlikeCase
{
    const char *name;
    // Selects a branch in the test body; a text not listed there silently becomes a plain QWidget.
    const char *probeClass; // "QWidget", "QPushButton", "QGroupBox" or "QLabel"
    QString probeName;
    bool expected;
};

void PrintTo(const LookAlikeCase &c, std::ostream *os)
{
    *os << c.name << ": a " << c.probeClass << " named " << quoted(c.probeName);
}

class HasParentObjectTest : public ProjectFixture,
                            public ::testing::WithParamInterface<LookAlikeCase>
{
};

// A look-alike is a child of an application object, at whatever depth, with the same name and with
// the probe's class or one derived from it.
TEST_P(HasParentObjectTest, ComparesNameAndClass)
{
    const LookAlikeCase &c = GetParam();
    Project &p = open(true);
    QWidget app;
    app.setObjectName(QStringLiteral("app"));
    auto *box = new QGroupBox(&app);
    box->setObjectName(QStringLiteral("box"));
    (new QPushButton(box))->setObjectName(QStringLiteral("button"));
    // Left unnamed on purpose: it is the partner for the probe with the empty name.
    new QLabel(box);
    QWidget stray;
    (new QPushButton(&stray))->setObjectName(QStringLiteral("lonely"));
    // Stray is not registered, so lonely exists with a fitting name and class but must not be
    // found.
    p.addObject(&app);

    // The probe has no parent and is in no tree, so a match can come from name and class alone,
    // not from its identity.
    std::unique_ptr<QWidget> probe;
    const std::string cls = c.probeClass;
    if (cls == "QPushButton")
        probe = std::make_unique<QPushButton>();
    else if (cls == "QGroupBox")
        probe = std::make_unique<QGroupBox>();
    else if (cls == "QLabel")
        probe = std::make_unique<QLabel>();
    else
        probe = std::make_unique<QWidget>();
    probe->setObjectName(c.probeName);

    EXPECT_EQ(p.hasParentObject(probe.get()), c.expected);
}

// A QWidget probe named "button" matches, because the QPushButton inherits QWidget. A QPushButton
// probe named "box" does not, because QGroupBox does not inherit QPushButton. The probe named
// "app" fails because the search covers the children and not the application object itself.
INSTANTIATE_TEST_SUITE_P(
    Locations, HasParentObjectTest,
    ::testing::Values(LookAlikeCase{"LookAlikeAtDepthTwo", "QPushButton", "button", true},
                      LookAlikeCase{"LookAlikeAtDepthOne", "QGroupBox", "box", true},
                      LookAlikeCase{"BaseClassMatchesASubclass", "QWidget", "button", true},
                      LookAlikeCase{"SubclassDoesNotMatchItsBase", "QPushButton", "box", false},
                      LookAlikeCase{"SameNameOtherClass", "QGroupBox", "button", false},
                      LookAlikeCase{"SameClassOtherName", "QPushButton", "knob", false},
                      LookAlikeCase{"NameCaseMatters", "QPushButton", "Button", false},
                      LookAlikeCase{"ApplicationObjectIsNotItsOwnChild", "QWidget", "app", false},
                      LookAlikeCase{"OutsideTheProject", "QPushButton", "lonely", false},
                      LookAlikeCase{"UnnamedMatchesUnnamed", "QLabel", "", true}),
    [](const ::testing::TestParamInfo<LookAlikeCase> &info) { return info.param.name; });

// An object already in the tree matches itself, so true does not imply that a second object
// exists. Nothing is searched until an application object is registered, hence the first false.
TEST_F(ProjectFixture, HasParentObjectFindsTheObjectItself)
{
    Project &p = open(true);
    QObject app;
    auto *child = new QTimer(&app);
    child->setObjectName(QStringLiteral("ticker"));
    EXPECT_FALSE(p.hasParentObject(child)) << "no application objects yet";
    p.addObject(&app);
    EXPECT_TRUE(p.hasParentObject(child));
}

// --- locationOfObject without a main window ---

class LocationNoMainWindowTest : public ProjectFixture
{
protected:
    // The base SetUp() must come first, as it prepares what open() builds on; false opens the
    // project without a main window.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        open(false);
    }
};

// Null is answered before the forms map is looked at; otherwise the missing map would produce a
// warning.
TEST_F(LocationNoMainWindowTest, NullObjectGivesNullWithoutWarning)
{
    ScopedFormsMap noMap(nullptr);
    WarningCapture capture;
    EXPECT_TRUE(project->locationOfObject(nullptr).isNull());
    EXPECT_TRUE(capture.warnings().isEmpty()) << str(capture.warnings().join('\n'));
}

TEST_F(LocationNoMainWindowTest, SourceFileOfTheProjectIsItsRelativePath)
{
    // Source files are answered before the forms map is consulted.
    ScopedFormsMap noMap(nullptr);
    WarningCapture capture;
    // An absolute path below the project is shortened to "lib/a.js", while the relative one in the
    // next line comes back unchanged.
    auto *sf = new SourceFile(path(QStringLiteral("lib/a.js")), false, project.get());
    auto *relative = new SourceFile(QStringLiteral("b.js"), false, project.get());

    EXPECT_EQ(strOrNull(project->locationOfObject(sf)), "lib/a.js");
    EXPECT_EQ(strOrNull(project->locationOfObject(relative)), "b.js");
    EXPECT_TRUE(capture.warnings().isEmpty()) << str(capture.warnings().join('\n'));
}

// This source file was created without the project and so is not one of its members. It is no
// widget either, which leaves an empty path followed by the suffix " [Source]".
TEST_F(LocationNoMainWindowTest, ForeignSourceFileIsLookedUpAsAForm)
{
    QMap<QWidget *, QString> forms;
    ScopedFormsMap useMap(&forms);
    SourceFile foreign(path(QStringLiteral("lib/a.js")), false, nullptr);
    EXPECT_EQ(strOrNull(project->locationOfObject(&foreign)), " [Source]");
}

struct FormsMapCase
{
    const char *name;
    // When false the form is left out of the map, and storedPath serves no purpose.
    bool inMap;
    QString storedPath; // relative to the temporary directory unless absolute
    QString expected;
};

void PrintTo(const FormsMapCase &c, std::ostream *os)
{
    *os << c.name << ": stored path " << quoted(c.storedPath)
        << (c.inMap ? ", in the forms map" : ", not in the forms map");
}

class FormsMapTest : public ProjectFixture, public ::testing::WithParamInterface<FormsMapCase>
{
};

TEST_P(FormsMapTest, WidgetLocationComesFromTheFormsMap)
{
    const FormsMapCase &c = GetParam();
    open(false);
    QWidget form;
    QWidget other;
    QMap<QWidget *, QString> forms;
    // A second entry makes sure that the path is found by the widget and not simply taken from the
    // first entry.
    forms.insert(&other, path(QStringLiteral("forms/other.ui")));
    if (c.inMap)
        forms.insert(&form, c.storedPath.startsWith('/') ? c.storedPath : path(c.storedPath));
    // Indexing a non-const QMap with a missing key inserts an empty value; comparing the sizes
    // detects such a lookup.
    const qsizetype sizeBefore = forms.size();
    ScopedFormsMap useMap(&forms);

    EXPECT_EQ(strOrNull(project->locationOfObject(&form)), strOrNull(c.expected));
    EXPECT_EQ(forms.size(), sizeBefore) << "the lookup must not add to the map";
}

// The path below the project is made relative, the one elsewhere stays absolute, and a missing
// entry gives an empty path. The suffix is appended in all three rows.
INSTANTIATE_TEST_SUITE_P(
    Locations, FormsMapTest,
    ::testing::Values(
        FormsMapCase{"UnderTheProject", true, "forms/main.ui", "forms/main.ui [Source]"},
        FormsMapCase{"OutsideTheProject", true, "/elsewhere/x.ui", "/elsewhere/x.ui [Source]"},
        FormsMapCase{"MissingFromTheMap", false, "", " [Source]"}),
    [](const ::testing::TestParamInfo<FormsMapCase> &info) { return info.param.name; });

// The map's keys are widgets, so a plain QObject cannot be in it and is treated like a missing
// entry, not as an error.
TEST_F(LocationNoMainWindowTest, PlainObjectIsNotAFormWidget)
{
    QMap<QWidget *, QString> forms;
    ScopedFormsMap useMap(&forms);
    QObject plain;
    EXPECT_EQ(strOrNull(project->locationOfObject(&plain)), " [Source]");
}

// A null map differs from an empty one: it gives a null text and a warning instead of " [Source]".
// The warning is compared word for word, so its text in Project and here must change together.
TEST_F(LocationNoMainWindowTest, NullFormsMapWarnsAndGivesNull)
{
    ScopedFormsMap noMap(nullptr);
    WarningCapture capture;
    QWidget form;

    EXPECT_TRUE(project->locationOfObject(&form).isNull());
    EXPECT_EQ(capture.warnings(),
              QStringList{QStringLiteral("Project::locationOfObject: qwf_forms is NULL!")})
        << str(capture.warnings().join('\n'));
}

// --- locationOfObject with the main window's workspace ---

// The workspace holds, in this order: the form window Form1 (forms/a.ui,
// with a button on its form), the fake form window of the application object
// timer, and an editor of the source file lib/util.js. Form2 (forms/b.ui) is
// open but not in the workspace; the forms map knows its form widget.
class WorkspaceLocationTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        open(true);
        // Installed while the map is still empty; later inserts are seen because only its address
        // is stored.
        useMap = std::make_unique<ScopedFormsMap>(&forms);

        auto *ff1 = new FormFile(QStringLiteral("forms/a.ui"), false, project.get());
        form1 = new FormWindow(ff1, mainWindow.get(), mainWindow->qWorkspace(), "Form1");
        form1->setProject(project.get());
        // The window was created with the workspace as its parent, and framing happens through a
        // posted event. It has to be delivered now so that Form1 becomes the first window in the
        // list.
        frameNewWindows();
        button = new QPushButton(form1->mainContainer());
        button->setObjectName(QStringLiteral("button"));

        timer.setObjectName(QStringLiteral("timer"));
        // The object has to belong to the project before its fake form file is asked for.
        project->addObject(&timer);
        fakeWindow = project->fakeFormFileFor(&timer)->formWindow();

        util = new SourceFile(QStringLiteral("lib/util.js"), false, project.get());
        mainWindow->editSource(util);

        auto *ff2 = new FormFile(QStringLiteral("forms/b.ui"), false, project.get());
        // The null parent keeps Form2 out of the workspace, although it knows the same main
        // window.
        form2 = new FormWindow(ff2, mainWindow.get(), nullptr, "Form2");
        // Form1 is in the map as well. If the map answered before the windows, the result would be
        // "forms/a.ui [Source]" instead of "Form1 [Source]".
        forms.insert(form1->mainContainer(), path(QStringLiteral("forms/a.ui")));
        forms.insert(form2->mainContainer(), path(QStringLiteral("forms/b.ui")));
    }

    // The project is closed while the map is still installed, so code that runs during closing
    // finds the same map as before. Only then is the old pointer put back.
    void TearDown() override
    {
        ProjectFixture::TearDown();
        useMap.reset();
    }

    void frameNewWindows()
    {
        // No event loop runs in these tests, so the queued event is delivered by hand. Restricting
        // receiver and type leaves other pending events in the queue.
        QCoreApplication::sendPostedEvents(mainWindow->qWorkspace(), Workspace::ChildInsertedEvent);
    }

    // An editor in the workspace, showing form fw's code, bound to edited.
    SourceEditor *openFormEditor(FormWindow *fw, QObject *edited)
    {
        auto *editor = new SourceEditor;
        editor->setFormWindow(fw, edited);
        // Added after the scene is built, so the editor comes behind the windows from SetUp() in
        // list order. The workspace's frame takes over ownership, and callers need not delete the
        // editor.
        mainWindow->qWorkspace()->addSubWindow(editor);
        return editor;
    }

    QMap<QWidget *, QString> forms;
    std::unique_ptr<ScopedFormsMap> useMap;
    FormWindow *form1 = nullptr;
    QPushButton *button = nullptr;
    // A member and not a heap object: GoogleTest destroys the fixture after TearDown(), so the
    // timer is still alive while the project is closed.
    QObject timer;
    FormWindow *fakeWindow = nullptr;
    SourceFile *util = nullptr;
    FormWindow *form2 = nullptr;
};

struct WorkspaceCase
{
    const char *name;
    // A selector instead of a pointer, because the table is built before a fixture exists; it is
    // called once the scene stands.
    std::function<QObject *(WorkspaceLocationTest &)> object;
    QString expected;
};

void PrintTo(const WorkspaceCase &c, std::ostream *os)
{
    *os << c.name << ": expected " << quoted(c.expected);
}

// The scene's members are protected, and the table's lambdas are not part of the class, so they
// need these public accessors.
class WorkspaceLocationTableTest : public WorkspaceLocationTest,
                                   public ::testing::WithParamInterface<WorkspaceCase>
{
public:
    // Access for the table's selectors.
    FormWindow *form1Window() { return form1; }
    QPushButton *form1Button() { return button; }
    QObject *timerObject() { return &timer; }
    FormWindow *fakeFormWindow() { return fakeWindow; }
    SourceFile *utilFile() { return util; }
    FormWindow *form2Window() { return form2; }
};

TEST_P(WorkspaceLocationTableTest, WindowThatShowsTheObjectAnswers)
{
    const WorkspaceCase &c = GetParam();
    // Stops here if a window is missing, since the forms map could otherwise answer and hide the
    // real cause.
    ASSERT_EQ(mainWindow->workspace()->windowList().size(), 3) << "scene not set up";
    QObject *o = c.object(*this);
    EXPECT_EQ(strOrNull(project->locationOfObject(o)), strOrNull(c.expected));
}

namespace {

// The cast is valid because the test passes itself, and it is a WorkspaceLocationTableTest. The
// selectors take the base type since the case struct is declared before the derived class.
WorkspaceLocationTableTest &table(WorkspaceLocationTest &t)
{
    return static_cast<WorkspaceLocationTableTest &>(t);
}

} // namespace

// A form window answers for itself, its form widget and the widgets on it. A fake form answers
// with the name of its application object, "timer", and a source file with its relative path and
// no suffix.
INSTANTIATE_TEST_SUITE_P(
    Locations, WorkspaceLocationTableTest,
    ::testing::Values(WorkspaceCase{"FormWindowItself",
                                    [](WorkspaceLocationTest &t) { return table(t).form1Window(); },
                                    "Form1 [Source]"},
                      WorkspaceCase{"FormWidget",
                                    [](WorkspaceLocationTest &t) {
                                        return table(t).form1Window()->mainContainer();
                                    },
                                    "Form1 [Source]"},
                      WorkspaceCase{"WidgetOnTheForm",
                                    [](WorkspaceLocationTest &t) { return table(t).form1Button(); },
                                    "Form1 [Source]"},
                      WorkspaceCase{"ApplicationObjectOfAFakeForm",
                                    [](WorkspaceLocationTest &t) { return table(t).timerObject(); },
                                    "timer [Source]"},
                      WorkspaceCase{"WidgetOfAFakeForm",
                                    [](WorkspaceLocationTest &t) {
                                        return table(t).fakeFormWindow()->mainContainer();
                                    },
                                    "timer [Source]"},
                      WorkspaceCase{"SourceFileInAnEditor",
                                    [](WorkspaceLocationTest &t) { return table(t).utilFile(); },
                                    "lib/util.js"},
                      // No window shows it: the first form window must not answer
                      // for it, the forms map does.
                      WorkspaceCase{"FormOutsideTheWorkspace",
                                    [](WorkspaceLocationTest &t) {
                                        return table(t).form2Window()->mainContainer();
                                    },
                                    "forms/b.ui [Source]"}),
    [](const ::testing::TestParamInfo<WorkspaceCase> &info) { return info.param.name; });

TEST_F(WorkspaceLocationTest, EditorBoundToTheObjectAnswersWithItsForm)
{
    openFormEditor(form2, form2->mainContainer());
    EXPECT_EQ(strOrNull(project->locationOfObject(form2->mainContainer())), "Form2 [Source]");
}

// An editor still shows the form after unbind() but no longer has an object to compare, so the
// search passes over it and goes on to the map.
TEST_F(WorkspaceLocationTest, UnboundEditorDoesNotAnswer)
{
    SourceEditor *editor = openFormEditor(form2, form2->mainContainer());
    editor->unbind();
    EXPECT_EQ(strOrNull(project->locationOfObject(form2->mainContainer())), "forms/b.ui [Source]");
    // An editor of a source file, unbound: the file is still found as a member.
    util->sourceEditor()->unbind();
    EXPECT_EQ(strOrNull(project->locationOfObject(util)), "lib/util.js");
}

// The open editor must compare its bound object and not answer just because it shows a form. The
// stray widget is in no map entry either, which leaves the bare suffix.
TEST_F(WorkspaceLocationTest, EditorBoundToAnotherObjectDoesNotAnswer)
{
    openFormEditor(form2, form2->mainContainer());
    QWidget stray;
    EXPECT_EQ(strOrNull(project->locationOfObject(&stray)), " [Source]");
}

TEST_F(WorkspaceLocationTest, FirstAnsweringWindowInListOrderWins)
{
    // Bound to a widget of Form1 but showing Form2: Form1 comes first.
    openFormEditor(form2, button);
    // The editor also fits, and would say "Form2 [Source]", but it was added last and the search
    // stops at the first match.
    EXPECT_EQ(strOrNull(project->locationOfObject(button)), "Form1 [Source]");
}

TEST_F(WorkspaceLocationTest, EditorOfAFakeFormNamesTheApplicationObject)
{
    // Take the fake window out of the workspace so that only the editor
    // shows the object.
    mainWindow->qWorkspace()->removeSubWindow(fakeWindow);
    openFormEditor(fakeWindow, &timer);
    ASSERT_FALSE(mainWindow->workspace()->windowList().contains(fakeWindow));
    // The name comes from the edited application object, not from the fake form window behind the
    // editor.
    EXPECT_EQ(strOrNull(project->locationOfObject(&timer)), "timer [Source]");
}

// The window stays in the workspace after the object has left the project, so its presence alone
// is not enough. Neither the timer nor the fake form widget is in the map, so both give an empty
// path with the suffix.
TEST_F(WorkspaceLocationTest, FakeFormOfARemovedObjectDoesNotAnswer)
{
    project->removeObject(&timer);
    ASSERT_TRUE(mainWindow->workspace()->windowList().contains(fakeWindow));
    EXPECT_EQ(strOrNull(project->locationOfObject(&timer)), " [Source]");
    EXPECT_EQ(strOrNull(project->locationOfObject(fakeWindow->mainContainer())), " [Source]");
}

TEST_F(WorkspaceLocationTest, UnnamedFormWindowStillAnswers)
{
    auto *ff = new FormFile(QStringLiteral("forms/c.ui"), false, project.get());
    auto *unnamed = new FormWindow(ff, mainWindow.get(), mainWindow->qWorkspace());
    // Without this the new window would not yet be in the workspace's list and the next check
    // would fail.
    frameNewWindows();
    ASSERT_TRUE(mainWindow->workspace()->windowList().contains(unnamed));
    // This entry makes the two outcomes differ: the map would give "forms/c.ui [Source]".
    forms.insert(unnamed->mainContainer(), path(QStringLiteral("forms/c.ui")));

    // The window shows the widget: its (empty) name answers, not the map.
    EXPECT_EQ(strOrNull(project->locationOfObject(unnamed->mainContainer())), " [Source]");
}

// The map is consulted, and its absence reported, only after no window has answered. The button on
// Form1 therefore causes no warning, while Form2's widget gives null and exactly one.
TEST_F(WorkspaceLocationTest, NullFormsMapStillLetsWindowsAnswer)
{
    ScopedFormsMap noMap(nullptr);
    WarningCapture capture;
    EXPECT_EQ(strOrNull(project->locationOfObject(button)), "Form1 [Source]");
    EXPECT_TRUE(capture.warnings().isEmpty());
    EXPECT_TRUE(project->locationOfObject(form2->mainContainer()).isNull());
    EXPECT_EQ(capture.warnings().size(), 1);
}

// --- addAndEditFunction ---

// A project in the script language with its plug-in registered.
class FunctionTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The language is registered before a test opens its project, which looks it up by the
        // name "Script".
        language = std::make_unique<ScopedLanguage>(&script);
    }
    // The project is closed first, while its language is still registered; the registration ends
    // after that.
    void TearDown() override
    {
        ProjectFixture::TearDown();
        language.reset();
    }

    // Writes each file with its text and adds it to the project, in order.
    QList<SourceFile *> addFiles(const QList<std::pair<QString, QByteArray>> &files)
    {
        QList<SourceFile *> added;
        for (const auto &[name, text] : files) {
            // The file is written before its SourceFile is created, so that the text is there to
            // be read. The returned list has the order of the argument, and callers rely on equal
            // indexes.
            writeFile(name, text);
            added.append(new SourceFile(name, false, project.get()));
        }
        return added;
    }

    // Declared before the registration that points to it, so it is destroyed after it.
    ScriptLanguage script;
    std::unique_ptr<ScopedLanguage> language;
};

const QByteArray mainText = "var count = 0;\n";
const QByteArray otherText = "var other = 1;\n";
// What a new function looks like when no body is given: a blank line before it and an empty pair
// of braces. The "int" of the signature "init(int)" does not appear.
const QString emptyFunction = QStringLiteral("\n\nfunction init()\n{\n\n}\n");

struct InsertCase
{
    const char *name;
    QList<std::pair<QString, QByteArray>> files;
    // May lack the parentheses; "init" and "init(int)" create the same function.
    QString signature;
    QString body;
    int changed;      // index of the file that receives the function, -1 none
    // Compared as the exact text added to the end of the file, blank lines included; unused when
    // changed is -1.
    QString appended; // what it receives
};

// The files' names, each with its text.
std::string insertCaseFiles(const InsertCase &c)
{
    // The opening bracket makes the length 1, so a longer text means that an entry was already
    // written and a comma is due.
    std::string out = "[";
    for (const auto &file : c.files)
        out += (out.size() > 1 ? ", " : "") + quoted(file.first) + ": " +
               quoted(file.second.constData());
    return out + ']';
}

void PrintTo(const InsertCase &c, std::ostream *os)
{
    *os << c.name << ": signature " << quoted(c.signature) << ", body " << quoted(c.body)
        << ", files " << insertCaseFiles(c);
}

class InsertTest : public FunctionTest, public ::testing::WithParamInterface<InsertCase>
{
};

// Checks all files of the row and not just the target, so text that lands in a wrong file is
// noticed.
TEST_P(InsertTest, AddsTheFunctionToTheMainSourceFile)
{
    const InsertCase &c = GetParam();
    Project &p = open(true, QStringLiteral("Script"));
    const QList<SourceFile *> files = addFiles(c.files);
    // Reset after the files were added, so that the check at the end covers nothing but the call
    // under test.
    ProjectTestAccess::modified(p) = false;
    QSignalSpy projectModified(&p, &Project::projectModified);

    p.addAndEditFunction(c.signature, c.body, false);

    for (int i = 0; i < files.size(); ++i) {
        const QString before = QString::fromUtf8(c.files.at(i).second);
        // With changed at -1 no index is equal, so each file must keep its original text.
        const QString expected = i == c.changed ? before + c.appended : before;
        EXPECT_EQ(strOrNull(files.at(i)->text()), strOrNull(expected))
            << strOrNull(c.files.at(i).first);
        EXPECT_EQ(files.at(i)->isModified(), i == c.changed) << strOrNull(c.files.at(i).first);
        EXPECT_EQ(files.at(i)->sourceEditor(), nullptr) << "no editor without showInEditor";
    }
    EXPECT_FALSE(ProjectTestAccess::modified(p)) << "the source file carries the change";
    EXPECT_EQ(projectModified.count(), 0);
}

// The target is the first file in list order whose base name, cut at the first dot, is exactly
// "main": "main.test.js" and "src/main" qualify, "Main.js", "domain.js" and "mainly.js" do not. A
// function counts as existing by its whole name and in the target file alone, so "initAll" or an
// "init" in other.js does not prevent the insertion.
INSTANTIATE_TEST_SUITE_P(
    Locations, InsertTest,
    ::testing::Values(
        InsertCase{"EmptyBody",
                   {{"lib/main.js", mainText}, {"other.js", otherText}},
                   "init(int)",
                   QLatin1String(""),
                   0,
                   emptyFunction},
        InsertCase{"NullBody",
                   {{"other.js", otherText}, {"lib/main.js", mainText}},
                   "init(int)",
                   QString(),
                   1,
                   emptyFunction},
        InsertCase{"GivenBody",
                   {{"lib/main.js", mainText}},
                   "init(int)",
                   "{\n    count = 1;\n}",
                   0,
                   "\n\nfunction init()\n{\n    count = 1;\n}\n"},
        InsertCase{"SignatureWithoutParenthesis",
                   {{"lib/main.js", mainText}},
                   "init",
                   QString(),
                   0,
                   emptyFunction},
        InsertCase{
            "CapitalMainIsNotMain", {{"Main.js", mainText}}, "init(int)", QString(), -1, QString()},
        InsertCase{"NoMainAmongOthers",
                   {{"domain.js", mainText}, {"mainly.js", otherText}},
                   "init(int)",
                   QString(),
                   -1,
                   QString()},
        InsertCase{"BaseNameEndsAtTheFirstDot",
                   {{"main.test.js", mainText}},
                   "init(int)",
                   QString(),
                   0,
                   emptyFunction},
        InsertCase{"MainWithoutExtension",
                   {{"src/main", mainText}},
                   "init(int)",
                   QString(),
                   0,
                   emptyFunction},
        InsertCase{"FirstMainInListOrder",
                   {{"b/main.js", mainText}, {"a/main.js", otherText}},
                   "init(int)",
                   QString(),
                   0,
                   emptyFunction},
        InsertCase{"ExistingFunctionIsLeftAlone",
                   {{"lib/main.js", "function init(a) {\n    return a;\n}\n"}},
                   "init(int)",
                   QString(),
                   -1,
                   QString()},
        InsertCase{"ExistingFunctionWithoutParameters",
                   {{"lib/main.js", "function init() {\n}\n"}},
                   "init",
                   "{ count = 2; }",
                   -1,
                   QString()},
        InsertCase{"LongerNameIsAnotherFunction",
                   {{"lib/main.js", "function initAll() {\n}\n"}},
                   "init(int)",
                   QString(),
                   0,
                   emptyFunction},
        InsertCase{"FunctionInAnotherFileDoesNotCount",
                   {{"lib/main.js", mainText}, {"other.js", "function init() {}\n"}},
                   "init(int)",
                   QString(),
                   0,
                   emptyFunction}),
    [](const ::testing::TestParamInfo<InsertCase> &info) { return info.param.name; });

TEST_F(FunctionTest, WithoutLanguagePluginNothingHappens)
{
    // No plug-in is registered under this name, so there is nothing to create or find a function
    // with. The call returns early even though the file would qualify and an editor is requested.
    Project &p = open(true, QStringLiteral("NoSuchLanguage"));
    const QList<SourceFile *> files = addFiles({{"lib/main.js", mainText}});

    p.addAndEditFunction(QStringLiteral("init(int)"), QString(), true);

    EXPECT_EQ(strOrNull(files.at(0)->text()), strOrNull(QString::fromUtf8(mainText)));
    EXPECT_EQ(files.at(0)->sourceEditor(), nullptr) << "nothing is opened either";
}

TEST_F(FunctionTest, WithoutMainFileShowInEditorOpensNothing)
{
    Project &p = open(true, QStringLiteral("Script"));
    const QList<SourceFile *> files = addFiles({{"Main.js", mainText}});

    p.addAndEditFunction(QStringLiteral("init(int)"), QString(), true);

    EXPECT_EQ(files.at(0)->sourceEditor(), nullptr);
    // Checks the whole workspace, since an editor for some other file would be just as wrong.
    EXPECT_TRUE(mainWindow->workspace()->subWindowList().isEmpty());
}

TEST_F(FunctionTest, OpenEditorIsRefreshedWithTheNewText)
{
    Project &p = open(true, QStringLiteral("Script"));
    SourceFile *sf = addFiles({{"lib/main.js", mainText}}).at(0);
    // Opened before the call, so the editor already shows the old text and needs a refresh to
    // display the new function.
    SourceEditor *editor = mainWindow->editSource(sf);

    p.addAndEditFunction(QStringLiteral("init(int)"), QString(), false);

    EXPECT_EQ(editor->refreshCount(), 1);
    EXPECT_EQ(strOrNull(editor->shownText()),
              strOrNull(QString::fromUtf8(mainText) + emptyFunction));

    // A function that exists leaves text and editor alone.
    p.addAndEditFunction(QStringLiteral("init(int)"), QString(), false);
    // Still 1 from the first call: finding an existing function must not cause a refresh.
    EXPECT_EQ(editor->refreshCount(), 1);
    EXPECT_EQ(strOrNull(sf->text()), strOrNull(QString::fromUtf8(mainText) + emptyFunction));
}

TEST_F(FunctionTest, ShowInEditorOpensTheEditorAtTheNewFunction)
{
    Project &p = open(true, QStringLiteral("Script"));
    SourceFile *sf = addFiles({{"lib/main.js", mainText}}).at(0);

    p.addAndEditFunction(QStringLiteral("init(int)"), QString(), true);

    ASSERT_NE(sf->sourceEditor(), nullptr) << "the main window opens an editor";
    // The editor is given the bare name "init", without the parentheses and types of the
    // signature.
    EXPECT_EQ(strOrNull(sf->sourceEditor()->currentFunction()), "init");
    EXPECT_EQ(strOrNull(sf->text()), strOrNull(QString::fromUtf8(mainText) + emptyFunction));
}

// The parameters differ, (a) against (int), but the name alone decides that the function exists.
// The given body "{ }" is then ignored, and the call only opens the editor at the function.
TEST_F(FunctionTest, ShowInEditorForAnExistingFunction)
{
    Project &p = open(true, QStringLiteral("Script"));
    const QByteArray text = "function init(a) {\n    return a;\n}\n";
    SourceFile *sf = addFiles({{"lib/main.js", text}}).at(0);

    p.addAndEditFunction(QStringLiteral("init(int)"), QStringLiteral("{ }"), true);

    EXPECT_EQ(strOrNull(sf->text()), strOrNull(QString::fromUtf8(text)));
    EXPECT_FALSE(sf->isModified());
    ASSERT_NE(sf->sourceEditor(), nullptr);
    EXPECT_EQ(strOrNull(sf->sourceEditor()->currentFunction()), "init");
    EXPECT_EQ(sf->sourceEditor()->refreshCount(), 0);
}

// The text is inserted whether or not a main window exists; the window is needed just to open an
// editor. One that is already bound to the file is refreshed and set to the function directly.
TEST_F(FunctionTest, WithoutMainWindowOnlyAnOpenEditorIsSet)
{
    Project &p = open(false, QStringLiteral("Script"));
    SourceFile *sf = addFiles({{"lib/main.js", mainText}}).at(0);

    p.addAndEditFunction(QStringLiteral("init(int)"), QString(), true);
    EXPECT_EQ(sf->sourceEditor(), nullptr) << "no main window to open one";
    EXPECT_EQ(strOrNull(sf->text()), strOrNull(QString::fromUtf8(mainText) + emptyFunction));

    // Bound after the first call, so its single refresh comes from inserting "done" and not from
    // "init".
    SourceEditor editor;
    editor.setSourceFile(sf);
    p.addAndEditFunction(QStringLiteral("done()"), QString(), true);
    EXPECT_EQ(strOrNull(editor.currentFunction()), "done");
    EXPECT_EQ(editor.refreshCount(), 1);
}
