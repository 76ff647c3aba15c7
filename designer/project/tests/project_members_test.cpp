// Form files, source files and application objects of a project, with a
// QApplication: with and without the designer's main window.
#include "projectfixture.h"

#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "projectaccess.h"
#include "resource.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "stdstrings.h"
#include "workspace.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>

namespace {

// Used in failure messages, where the list may be too short and the looked-up entry therefore
// null.
QString nameOrNull(const QObject *o)
{
    return o ? o->objectName() : QStringLiteral("<null>");
}

} // namespace

// --- Form files and source files ---

class MembersTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        open(true);
    }
};

TEST_F(MembersTest, AddFormFileTwiceListsItTwiceAndSignalsTwice)
{
    // The spies are connected before the form file is created, because its constructor already
    // registers it with the project. The explicit addFormFile() is the second registration, hence
    // two entries and two signals.
    QSignalSpy added(project.get(), &Project::formFileAdded);
    QSignalSpy projectModified(project.get(), &Project::projectModified);
    ASSERT_FALSE(ProjectTestAccess::modified(*project));

    auto *ff = new FormFile(QStringLiteral("a.ui"), false, project.get());
    project->addFormFile(ff);

    EXPECT_EQ(ProjectTestAccess::formFiles(*project), (QList<FormFile *>{ff, ff}));
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added.at(0).at(0).value<FormFile *>(), ff);
    EXPECT_EQ(added.at(1).at(0).value<FormFile *>(), ff);
    EXPECT_TRUE(ProjectTestAccess::modified(*project));
    EXPECT_EQ(projectModified.count(), 0) << "the flag is set without the signal";
}

TEST_F(MembersTest, AddSourceFileTwiceListsItTwice)
{
    QSignalSpy added(project.get(), &Project::sourceFileAdded);
    auto *sf = new SourceFile(QStringLiteral("a.js"), false, project.get());
    // A second registration of the same file must not make the project delete
    // it twice; take it out again before the project goes.
    project->addSourceFile(sf);

    EXPECT_EQ(ProjectTestAccess::sourceFiles(*project), (QList<SourceFile *>{sf, sf}));
    EXPECT_EQ(added.count(), 2);
    EXPECT_TRUE(ProjectTestAccess::modified(*project));
    // The accessor gives the project's own list, not a copy. removeOne() takes out a single match,
    // so {sf, sf} becomes {sf} and the project still has the file once.
    ProjectTestAccess::sourceFiles(*project).removeOne(sf);
}

// A removal that must not happen: the file is no member, or it refuses to
// close. Nothing changes, whatever the flag was.
struct RefusedRemoval
{
    // Becomes part of the test name, so it has to be unique in the suite and made of letters,
    // digits and underscores.
    const char *name;
    // True creates the file inside the project; false creates it with a null project, so that the
    // project never lists it.
    bool member;
    // Handed to setCloseAllowed(); false makes the file refuse to close.
    bool closeAllowed;
    // Value of the project's modified flag just before the removal is tried, and expected again
    // after it.
    bool modifiedBefore;
};

// gtest finds this overload by argument type and uses it to describe the parameter when a test
// fails.
void PrintTo(const RefusedRemoval &c, std::ostream *os)
{
    *os << c.name << (c.member ? ": a member" : ": not a member")
        << (c.closeAllowed ? ", may close" : ", refuses to close")
        << (c.modifiedBefore ? ", modified before" : ", unmodified before");
}

// There is no SetUp() here that opens the project, so each test calls open() itself before it
// creates files.
class RefusedRemovalTest : public ProjectFixture,
                           public ::testing::WithParamInterface<RefusedRemoval>
{
};

TEST_P(RefusedRemovalTest, FormFileStaysAndNothingIsSignalled)
{
    const RefusedRemoval &c = GetParam();
    open(true);
    // Holds the file only when it is no member. It then has no project, so the test has to own it;
    // a member is left to the project fixture.
    std::unique_ptr<FormFile> stranger;
    FormFile *ff;
    if (c.member) {
        ff = new FormFile(QStringLiteral("a.ui"), false, project.get());
        // A member gets a window, so that the last check can tell a refused close from one that
        // went through.
        new FormWindow(ff, mainWindow.get(), nullptr, "Form1");
    } else {
        stranger = std::make_unique<FormFile>(QStringLiteral("a.ui"), false, nullptr);
        ff = stranger.get();
    }
    ff->setCloseAllowed(c.closeAllowed);
    // This is a copy, so a change to the project's list would show in the comparison below.
    const QList<FormFile *> before = ProjectTestAccess::formFiles(*project);
    // Set after the file exists, since registering a member may itself touch the flag.
    ProjectTestAccess::modified(*project) = c.modifiedBefore;
    QSignalSpy removed(project.get(), &Project::formFileRemoved);
    QSignalSpy projectModified(project.get(), &Project::projectModified);

    EXPECT_FALSE(project->removeFormFile(ff));

    EXPECT_EQ(ProjectTestAccess::formFiles(*project), before);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(projectModified.count(), 0);
    EXPECT_EQ(ProjectTestAccess::modified(*project), c.modifiedBefore);
    if (c.member)
        EXPECT_NE(ff->formWindow(), nullptr) << "a refused close keeps the form open";
    else
        EXPECT_TRUE(ff->formWindow() == nullptr);
}

TEST_P(RefusedRemovalTest, SourceFileStaysAliveAndNothingIsSignalled)
{
    const RefusedRemoval &c = GetParam();
    open(true);
    std::unique_ptr<SourceFile> stranger;
    SourceFile *sf;
    if (c.member) {
        sf = new SourceFile(QStringLiteral("a.js"), false, project.get());
    } else {
        stranger = std::make_unique<SourceFile>(QStringLiteral("a.js"), false, nullptr);
        sf = stranger.get();
    }
    sf->setCloseAllowed(c.closeAllowed);
    // A QPointer turns null when its object is destroyed, so the check after the call never has to
    // touch a file that might be gone.
    QPointer<SourceFile> alive(sf);
    const QList<SourceFile *> before = ProjectTestAccess::sourceFiles(*project);
    ProjectTestAccess::modified(*project) = c.modifiedBefore;
    QSignalSpy removed(project.get(), &Project::sourceFileRemoved);

    EXPECT_FALSE(project->removeSourceFile(sf));

    EXPECT_FALSE(alive.isNull()) << "a file that was not removed must not be destroyed";
    EXPECT_EQ(ProjectTestAccess::sourceFiles(*project), before);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(ProjectTestAccess::modified(*project), c.modifiedBefore);
}

// Each row has a single reason to refuse: strangers would be allowed to close, and members that
// refuse are properly listed. Both reasons run with the flag false and true, so a removal that set
// or cleared the flag would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Members, RefusedRemovalTest,
    ::testing::Values(RefusedRemoval{"NotAMember", false, true, false},
                      RefusedRemoval{"NotAMemberModified", false, true, true},
                      RefusedRemoval{"RefusesToClose", true, false, false},
                      RefusedRemoval{"RefusesToCloseModified", true, false, true}),
    [](const ::testing::TestParamInfo<RefusedRemoval> &info) { return info.param.name; });

TEST_F(MembersTest, RemovedFormFileIsClosedButNotDestroyed)
{
    // A second member shows that only the requested file leaves the list.
    auto *keep = new FormFile(QStringLiteral("keep.ui"), false, project.get());
    auto *ff = new FormFile(QStringLiteral("a.ui"), false, project.get());
    QPointer<FormWindow> window = new FormWindow(ff, mainWindow.get(), nullptr, "Form1");
    QPointer<FormFile> alive(ff);
    // Creating the files may have set the flag. It is cleared here so that a true value later can
    // only come from the removal.
    ProjectTestAccess::modified(*project) = false;
    QList<FormFile *> listedWhenSignalled;
    // The receiver runs during removeFormFile() and copies the list at that moment. Looking only
    // after the call could not tell whether the file left before or after the signal.
    QObject::connect(project.get(), &Project::formFileRemoved, project.get(), [&](FormFile *) {
        listedWhenSignalled = ProjectTestAccess::formFiles(*project);
    });
    QSignalSpy removed(project.get(), &Project::formFileRemoved);

    EXPECT_TRUE(project->removeFormFile(ff));

    EXPECT_EQ(ProjectTestAccess::formFiles(*project), (QList<FormFile *>{keep}));
    EXPECT_EQ(listedWhenSignalled, (QList<FormFile *>{keep})) << "signalled after it left";
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<FormFile *>(), ff);
    EXPECT_TRUE(ProjectTestAccess::modified(*project));
    EXPECT_FALSE(alive.isNull()) << "the project does not own its form files";
    EXPECT_TRUE(window.isNull()) << "closing the form file closes its window";
    // The file is out of the project's list and still alive, so the test has to delete it.
    delete ff;
}

TEST_F(MembersTest, RemovedSourceFileIsDestroyedAfterTheSignal)
{
    auto *keep = new SourceFile(QStringLiteral("keep.js"), false, project.get());
    auto *sf = new SourceFile(QStringLiteral("a.js"), false, project.get());
    QPointer<SourceFile> alive(sf);
    ProjectTestAccess::modified(*project) = false;
    // The three flags start at the opposite of what is expected, so the checks below fail if the
    // receiver never runs or sees the wrong state.
    bool aliveWhenSignalled = false;
    bool listedWhenSignalled = true;
    bool modifiedWhenSignalled = false;
    QString nameWhenSignalled;
    int signalCount = 0;
    // A lambda is used instead of a signal spy because the state has to be read while the signal
    // is being sent. The order it pins down is: take the file off the list, set the modified flag,
    // send the signal, destroy the file.
    QObject::connect(
        project.get(), &Project::sourceFileRemoved, project.get(), [&](SourceFile *removed) {
            ++signalCount;
            aliveWhenSignalled = !alive.isNull() && removed == alive;
            // The receiver may still use the file.
            nameWhenSignalled = removed->fileName();
            listedWhenSignalled = ProjectTestAccess::sourceFiles(*project).contains(removed);
            modifiedWhenSignalled = ProjectTestAccess::modified(*project);
        });

    EXPECT_TRUE(project->removeSourceFile(sf));

    EXPECT_EQ(signalCount, 1);
    EXPECT_TRUE(aliveWhenSignalled) << "destroyed before the receivers ran";
    EXPECT_EQ(str(nameWhenSignalled), "a.js");
    EXPECT_FALSE(listedWhenSignalled) << "still listed when signalled";
    EXPECT_TRUE(modifiedWhenSignalled) << "marked modified before the signal";
    EXPECT_TRUE(alive.isNull()) << "a removed source file is destroyed";
    EXPECT_EQ(ProjectTestAccess::sourceFiles(*project), (QList<SourceFile *>{keep}));
}

TEST_F(MembersTest, RemovedSourceFileTakesItsEditorAlong)
{
    auto *sf = new SourceFile(QStringLiteral("a.js"), false, project.get());
    // The guarded pointer shows whether the editor went away with its file; a plain pointer would
    // be left dangling and could not be checked.
    QPointer<SourceEditor> editor = mainWindow->editSource(sf);
    ASSERT_FALSE(editor.isNull());

    EXPECT_TRUE(project->removeSourceFile(sf));
    EXPECT_TRUE(editor.isNull());
}

// Files named, in list order: a.ui, b.ui, a.ui, A.ui, "" (empty) and a
// null name. `skip` is the index of the second argument, -1 for none;
// `expected` the index of the file found, -1 for none.
struct FindCase
{
    // Names the test instance, so it must be unique and free of spaces.
    const char *name;
    QString fileName;
    // An index is used because the files do not exist yet when the cases are set up; expectFound()
    // turns it into a pointer.
    int skip;
    int expected;
};

// Prints the name through quoted() together with the ignored index, so that a failing lookup can
// be identified from the output.
void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.name << ": file name " << quoted(c.fileName) << ", ignoring file " << c.skip;
}

class FindTest : public ProjectFixture, public ::testing::WithParamInterface<FindCase>
{
protected:
    // Adds a File of each name to the project, then looks for the case's
    // name with find.
    template <class File> void expectFound(File *(Project::*find)(const QString &, File *) const)
    {
        // File is deduced from the member function passed in, so one body serves form files and
        // source files. It requires that the constructor takes a name, a bool and a project, and
        // registers the new object with that project.
        const FindCase &c = GetParam();
        open(true);
        // Mirrors the project's list: files.at(i) was created from names.at(i), which lets the
        // cases speak in indexes. The second argument of the lookup is a file to pass over, not a
        // place to start from.
        QList<File *> files;
        for (const QString &n : names)
            files.append(new File(n, false, project.get()));
        File *skip = c.skip < 0 ? nullptr : files.at(c.skip);
        File *expected = c.expected < 0 ? nullptr : files.at(c.expected);

        File *found = (project.get()->*find)(c.fileName, skip);
        // indexOf() gives -1 for a null result, the same number the cases use for no match, so the
        // message can be compared directly with the expected index.
        EXPECT_EQ(found, expected) << "found index " << files.indexOf(found);
    }

    // The order matters, as the cases refer to these positions. The null name comes last:
    // QString's == holds a null and an empty string to be equal, so a lookup by == alone would
    // stop at index 4 for a null name instead of going on to 5.
    const QStringList names{QStringLiteral("a.ui"), QStringLiteral("b.ui"), QStringLiteral("a.ui"),
                            QStringLiteral("A.ui"), QLatin1String(""),      QString()};
};

TEST_P(FindTest, FindFormFile)
{
    expectFound(&Project::findFormFile);
}

TEST_P(FindTest, FindSourceFile)
{
    expectFound(&Project::findSourceFile);
}

// For a.ui the matches are at 0 and 2. Skipping 0 gives 2, while skipping 2 still gives 0, so only
// the given file is passed over and the search starts at the front. b.ui exists once, at 1, and
// skipping that leaves nothing to find.
INSTANTIATE_TEST_SUITE_P(
    Members, FindTest,
    ::testing::Values(FindCase{"FirstOfTwo", QStringLiteral("a.ui"), -1, 0},
                      FindCase{"SkipsTheSecondArgument", QStringLiteral("a.ui"), 0, 2},
                      FindCase{"SkippingALaterOneKeepsTheFirst", QStringLiteral("a.ui"), 2, 0},
                      FindCase{"OnlyMatchSkippedGivesNull", QStringLiteral("b.ui"), 1, -1},
                      FindCase{"CaseSensitive", QStringLiteral("A.ui"), -1, 3},
                      FindCase{"NoMatch", QStringLiteral("c.ui"), -1, -1},
                      FindCase{"EmptyIsNotNull", QLatin1String(""), -1, 4},
                      FindCase{"NullIsNotEmpty", QString(), -1, 5},
                      FindCase{"NullSkippedGivesNull", QString(), 5, -1}),
    [](const ::testing::TestParamInfo<FindCase> &info) { return info.param.name; });

// --- Application objects ---

// With (true) and without (false) the designer's main window.
class AddObjectTest : public ProjectFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(AddObjectTest, CreatesTheFakeFormFileAndKeepsModifiedFalse)
{
    // open() returns the project, and the parameter chooses whether the main window exists.
    Project &p = open(GetParam());
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    // Makes sure the flag is false to begin with; otherwise the check for false at the end would
    // say nothing about addObject().
    ASSERT_FALSE(ProjectTestAccess::modified(p));
    QSignalSpy added(&p, &Project::objectAdded);
    QSignalSpy formAdded(&p, &Project::formFileAdded);
    QSignalSpy projectModified(&p, &Project::projectModified);

    p.addObject(&timer);

    EXPECT_EQ(p.objects(), (QObjectList{&timer}));
    ASSERT_EQ(ProjectTestAccess::formFiles(p).size(), 1);
    FormFile *ff = ProjectTestAccess::formFiles(p).first();
    EXPECT_EQ(str(ff->fileName()), "__APPOBJtimer.ui");
    EXPECT_EQ(str(ff->objectName()), "qt_fakewindow");
    EXPECT_TRUE(ff->isFakeForm());
    EXPECT_EQ(ff->project(), &p);
    // The link between object and fake form file has to work both ways, since callers look it up
    // from either end.
    EXPECT_EQ(p.fakeFormFileFor(&timer), ff);
    EXPECT_EQ(p.objectForFakeFormFile(ff), &timer);
    EXPECT_TRUE(MetaDataBase::hasEntry(&timer));
    EXPECT_EQ(formAdded.count(), 1);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QObject *>(), &timer);
    EXPECT_FALSE(ProjectTestAccess::modified(p)) << "adding an object is no change of its own";
    EXPECT_EQ(projectModified.count(), 0);
}

TEST_P(AddObjectTest, KeepsModifiedTrue)
{
    Project &p = open(GetParam());
    // Counterpart to the case that starts from false: an addObject() that simply cleared the flag
    // would pass there and fail here.
    ProjectTestAccess::modified(p) = true;
    QObject timer;
    p.addObject(&timer);
    EXPECT_TRUE(ProjectTestAccess::modified(p));
}

TEST_P(AddObjectTest, UnnamedObjectGivesBareFakeFileName)
{
    Project &p = open(GetParam());
    // An object without a name adds nothing between prefix and suffix, so __APPOBJ and .ui meet
    // directly.
    QObject unnamed;
    p.addObject(&unnamed);
    ASSERT_NE(p.fakeFormFileFor(&unnamed), nullptr);
    EXPECT_EQ(str(p.fakeFormFileFor(&unnamed)->fileName()), "__APPOBJ.ui");
}

TEST_P(AddObjectTest, CreatesAFakeFormWindow)
{
    Project &p = open(GetParam());
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    p.addObject(&timer);

    FormWindow *fw = p.fakeFormFileFor(&timer)->formWindow();
    // A fatal check, because the lines below use the window.
    ASSERT_NE(fw, nullptr) << "an application with a GUI gets a fake form window";
    EXPECT_EQ(str(fw->objectName()), "qt_fakewindow");
    EXPECT_TRUE(fw->isFakeForm());
    EXPECT_EQ(fw->formFile(), p.fakeFormFileFor(&timer));
    EXPECT_EQ(fw->project(), &p);
    EXPECT_EQ(p.objectForFakeForm(fw), &timer);
}

TEST_F(MembersTest, FakeFormWindowIsFramedInTheWorkspace)
{
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    project->addObject(&timer);

    FormWindow *fw = project->fakeFormFileFor(&timer)->formWindow();
    ASSERT_NE(fw, nullptr);
    EXPECT_EQ(fw->mainWindow(), mainWindow.get());
    EXPECT_TRUE(fw->isAttached());
    // The parent is a QMdiSubWindow only if the workspace has wrapped the window by the time
    // addObject() returns.
    auto *frame = qobject_cast<QMdiSubWindow *>(fw->parentWidget());
    ASSERT_NE(frame, nullptr) << "the workspace did not frame the window at once";
    EXPECT_EQ(frame->mdiArea(), mainWindow->qWorkspace());
    // Equal minimum and maximum sizes pin the frame to one pixel. The fake window thus stays shown
    // and listed in the workspace while taking up almost no room.
    EXPECT_EQ(frame->minimumSize(), QSize(1, 1));
    EXPECT_EQ(frame->maximumSize(), QSize(1, 1));
    EXPECT_FALSE(fw->isHidden());
    EXPECT_TRUE(mainWindow->workspace()->windowList().contains(fw));

    // The window's undo and redo state reaches the main window.
    fw->reportUndoRedo(true, false, QStringLiteral("Undo move"), QString());
    const MainWindow::UndoRedoState state = mainWindow->undoRedoState();
    // Exactly one update means the signal is connected once, and that adding the object had
    // reported nothing before.
    EXPECT_EQ(state.updates, 1);
    EXPECT_TRUE(state.undoAvailable);
    EXPECT_FALSE(state.redoAvailable);
    EXPECT_EQ(str(state.undoText), "Undo move");
}

// Uses the plain fixture, because MembersTest would already have opened the project with a main
// window.
TEST_F(ProjectFixture, FakeFormWindowWithoutMainWindowWaitsForDesignerCreated)
{
    Project &p = open(false);
    QObject timer;
    p.addObject(&timer);

    FormWindow *fw = p.fakeFormFileFor(&timer)->formWindow();
    ASSERT_NE(fw, nullptr);
    // With no workspace to frame it, the window stays without a parent, hidden and unattached
    // until designerCreated() is called.
    EXPECT_EQ(fw->parentWidget(), nullptr);
    EXPECT_TRUE(fw->isHidden());
    EXPECT_FALSE(fw->isAttached());

    // Once the main window exists the project completes the set-up.
    mainWindow = std::make_unique<MainWindow>(false);
    // The main window must exist before this call, which frames the waiting fake windows and
    // connects their undo and redo reports to it.
    p.designerCreated();
    EXPECT_TRUE(fw->isAttached());
    EXPECT_NE(qobject_cast<QMdiSubWindow *>(fw->parentWidget()), nullptr);
    fw->reportUndoRedo(false, true, QString(), QStringLiteral("Redo"));
    // A single report leads to a single update, so the late set-up connected the window once.
    EXPECT_EQ(mainWindow->undoRedoState().updates, 1);
}

TEST_P(AddObjectTest, LoadsTheExtraSourceWhenTheFakeFormFileExists)
{
    Project &p = open(GetParam());
    // The file has to be written before addObject(), which looks for it while it creates the fake
    // form file.
    writeFile(QStringLiteral("__APPOBJtimer.ui"), "var ticks = 0;\n");
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    QObject other;
    other.setObjectName(QStringLiteral("other"));
    // The counter is shared by all tests of the program, so it is compared with its value at this
    // point instead of with zero.
    const int loadsBefore = Resource::loadCount();

    p.addObject(&timer);
    EXPECT_EQ(Resource::loadCount(), loadsBefore + 1);
    EXPECT_EQ(str(p.fakeFormFileFor(&timer)->code()), "var ticks = 0;\n");

    p.addObject(&other);
    EXPECT_EQ(Resource::loadCount(), loadsBefore + 1) << "no file, no load";
    EXPECT_TRUE(p.fakeFormFileFor(&other)->code().isEmpty());
    EXPECT_FALSE(ProjectTestAccess::modified(p));
}

// Entries for one object behave like a stack. After two additions the lookup gives the second form
// file, after one removal the first, and after another removal null. Both form files lead back to
// the same object while their entries exist.
TEST_P(AddObjectTest, ObjectAddedTwiceTheNewerEntryHidesTheOlder)
{
    Project &p = open(GetParam());
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    p.addObject(&timer);
    FormFile *first = p.fakeFormFileFor(&timer);
    p.addObject(&timer);
    FormFile *second = p.fakeFormFileFor(&timer);

    // Each addition makes a form file of its own, even for an object that is already listed.
    ASSERT_NE(first, second);
    EXPECT_EQ(p.objects(), (QObjectList{&timer, &timer}));
    EXPECT_EQ(ProjectTestAccess::formFiles(p), (QList<FormFile *>{first, second}));
    EXPECT_EQ(p.objectForFakeFormFile(first), &timer);
    EXPECT_EQ(p.objectForFakeFormFile(second), &timer);

    // Removing it once uncovers the older entry.
    p.removeObject(&timer);
    EXPECT_EQ(p.fakeFormFileFor(&timer), first);
    EXPECT_EQ(p.objects(), (QObjectList{&timer}));
    p.removeObject(&timer);
    EXPECT_EQ(p.fakeFormFileFor(&timer), nullptr);
    EXPECT_TRUE(p.objects().isEmpty());
}

TEST_P(AddObjectTest, RemoveObjectLeavesTheFakeFormFileListed)
{
    Project &p = open(GetParam());
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    QObject clock;
    p.addObject(&timer);
    p.addObject(&clock);
    FormFile *ff = p.fakeFormFileFor(&timer);
    // Guarded, so that the checks after the removal can tell whether the window was destroyed.
    QPointer<FormWindow> fw = ff->formWindow();
    ASSERT_FALSE(fw.isNull());
    QSignalSpy removed(&p, &Project::objectRemoved);

    p.removeObject(&timer);

    EXPECT_EQ(p.fakeFormFileFor(&timer), nullptr);
    // The form file stays listed but no longer leads to an object; the lookups by object, by form
    // file and by window all have to forget the pair.
    EXPECT_EQ(p.objectForFakeFormFile(ff), nullptr);
    EXPECT_EQ(p.objectForFakeForm(fw), nullptr);
    EXPECT_EQ(p.objects(), (QObjectList{&clock}));
    EXPECT_TRUE(ProjectTestAccess::formFiles(p).contains(ff)) << "the host keeps the fake form";
    EXPECT_FALSE(fw.isNull()) << "and its window";
    EXPECT_EQ(ff->formWindow(), fw.data());
    EXPECT_FALSE(MetaDataBase::hasEntry(&timer));
    EXPECT_TRUE(MetaDataBase::hasEntry(&clock));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QObject *>(), &timer);
    EXPECT_NE(p.fakeFormFileFor(&clock)->formWindow(), nullptr) << "other objects keep theirs";
}

TEST_P(AddObjectTest, RemoveObjectRestoresModified)
{
    // Both values are needed, because a removal that always left the flag false, or always true,
    // would pass one of the rounds.
    for (const bool before : {false, true}) {
        Project &p = open(GetParam());
        QObject timer;
        p.addObject(&timer);
        ProjectTestAccess::modified(p) = before;
        // A receiver that changes the flag while the object goes.
        QObject::connect(&p, &Project::objectRemoved, &p,
                         [&p, before] { ProjectTestAccess::modified(p) = !before; });
        // The receiver flips the flag during the call. With before false it sets true, and
        // removeObject() has to put back false after the signal; restoring it any earlier would
        // leave the receiver's value.
        p.removeObject(&timer);
        EXPECT_EQ(ProjectTestAccess::modified(p), before) << "modified before: " << before;
        // Ends the round while the object on the stack still lives, so the next open() starts
        // afresh. The framework calls TearDown() once more after the test body, so it has to cope
        // with being called repeatedly.
        TearDown();
    }
}

TEST_P(AddObjectTest, AddObjectRestoresModifiedAgainstReceivers)
{
    Project &p = open(GetParam());
    // The receiver sets the flag while addObject() is still running, so the false expected below
    // is only reached if the old value is put back after objectAdded was sent.
    QObject::connect(&p, &Project::objectAdded, &p,
                     [&p] { ProjectTestAccess::modified(p) = true; });
    QObject timer;
    p.addObject(&timer);
    EXPECT_FALSE(ProjectTestAccess::modified(p));
}

TEST_P(AddObjectTest, SetObjectsAddsEachInOrderAndKeepsTheOthers)
{
    Project &p = open(GetParam());
    QObject a, b, c;
    p.addObject(&a);
    QSignalSpy added(&p, &Project::objectAdded);

    // The given objects are appended to what is there: {a} and {b, a, c} become {a, b, a, c}. The
    // name suggests a replacement, but nothing is dropped, and the repeated a gets a fourth form
    // file.
    p.setObjects(QObjectList{&b, &a, &c});

    EXPECT_EQ(p.objects(), (QObjectList{&a, &b, &a, &c})) << "the list is not searched";
    EXPECT_EQ(added.count(), 3);
    EXPECT_EQ(ProjectTestAccess::formFiles(p).size(), 4);
    EXPECT_FALSE(ProjectTestAccess::modified(p));
}

// A caller that holds on to the list keeps the objects it was given, however
// the project's list changes after.
TEST_F(MembersTest, ObjectsIsACopy)
{
    QObject a;
    QObject b;
    project->addObject(&a);
    // Binding the result to a reference is deliberate. A returned copy lives as long as the
    // reference and keeps {a}; a reference into the project would follow the later calls and show
    // {b}.
    const QObjectList &held = project->objects();
    project->addObject(&b);
    project->removeObject(&a);
    EXPECT_EQ(held, (QObjectList{&a}));
    EXPECT_EQ(project->objects(), (QObjectList{&b}));
}

TEST_F(MembersTest, LookupsOfStrangers)
{
    QObject timer;
    project->addObject(&timer);
    QObject stranger;
    // Made without a project, so the lookups meet a form file and a window the project does not
    // know. The window is declared after its form file and is therefore destroyed first.
    FormFile realForm(QStringLiteral("a.ui"), false, nullptr);
    FormWindow realWindow(&realForm, mainWindow.get(), nullptr, "Form1");

    EXPECT_EQ(project->fakeFormFileFor(&stranger), nullptr);
    // Null arguments have to give null, and must not match an entry that happens to hold a null
    // pointer.
    EXPECT_EQ(project->fakeFormFileFor(nullptr), nullptr);
    EXPECT_EQ(project->objectForFakeFormFile(&realForm), nullptr);
    EXPECT_EQ(project->objectForFakeFormFile(nullptr), nullptr);
    EXPECT_EQ(project->objectForFakeForm(&realWindow), nullptr);
    EXPECT_EQ(project->objectForFakeForm(nullptr), nullptr);
}

TEST_F(MembersTest, ObjectForFakeFormKnowsAClosedFakeFormByItsFormFile)
{
    QObject timer;
    project->addObject(&timer);
    FormFile *ff = project->fakeFormFileFor(&timer);
    // Closing takes the window away but leaves the link between the form file and its object.
    ASSERT_TRUE(ff->close());
    ASSERT_EQ(ff->formWindow(), nullptr);
    // A window that still points at the form file, though the form file no
    // longer points at it.
    FormWindow stale(ff, mainWindow.get(), nullptr, "qt_fakewindow");
    // Creating the window has set it as the form file's window; this undoes that side and leaves
    // only the pointer from the window to the form file.
    ff->setFormWindow(nullptr);

    // Comparing windows cannot succeed here, so the match has to be made through the form file of
    // the window.
    EXPECT_EQ(project->objectForFakeForm(&stale), &timer);
    EXPECT_EQ(project->objectForFakeForm(nullptr), nullptr)
        << "a closed fake form must not match a null window";
}

// Covers the AddObjectTest cases written further down as well, because gtest combines tests and
// parameters only when the program starts running.
INSTANTIATE_TEST_SUITE_P(Members, AddObjectTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "WithMainWindow" : "WithoutMainWindow";
                         });

// --- formList and formOpened ---

TEST_P(AddObjectTest, FormListResolvesFakeWindowsOnlyWhenAsked)
{
    Project &p = open(GetParam());
    auto *real = new FormFile(QStringLiteral("real.ui"), false, &p);
    auto *realWindow = new FormWindow(real, mainWindow.get(), nullptr, "Form1");
    // Comes between the real form and the fake ones, so a null entry for it would shift the
    // entries behind it.
    new FormFile(QStringLiteral("closed.ui"), false, &p); // no window: nothing
    QObject timer;
    timer.setObjectName(QStringLiteral("timer"));
    p.addObject(&timer);
    FormWindow *fakeWindow = p.fakeFormFileFor(&timer)->formWindow();
    ASSERT_NE(fakeWindow, nullptr);
    QObject clock;
    clock.setObjectName(QStringLiteral("clock"));
    p.addObject(&clock);
    ASSERT_TRUE(p.fakeFormFileFor(&clock)->close()); // a fake form without window

    // The lists differ only where a fake form has a window: without the flag the window's main
    // container is listed, with it the application object. The closed fake form of clock has no
    // container to show, so the object itself is listed in both.
    const std::unique_ptr<QObjectList> plain(p.formList(false));
    const std::unique_ptr<QObjectList> resolved(p.formList(true));

    const QObjectList expectPlain{realWindow->mainContainer(), fakeWindow->mainContainer(), &clock};
    const QObjectList expectResolved{realWindow->mainContainer(), &timer, &clock};
    // value() gives null for an index beyond the end, so the message can be built even from a list
    // that is too short.
    EXPECT_EQ(*plain, expectPlain) << "first: " << str(nameOrNull(plain->value(0)));
    EXPECT_EQ(*resolved, expectResolved) << "second: " << str(nameOrNull(resolved->value(1)));
    // Deleted only after both lists have been compared, since they point at its main container.
    delete realWindow;
}

TEST_P(AddObjectTest, FormListSkipsFakeFormsOfRemovedObjects)
{
    Project &p = open(GetParam());
    QObject timer;
    QObject clock;
    p.addObject(&timer);
    p.addObject(&clock);
    // Fetched before the removal, as fakeFormFileFor() gives null for the object afterwards.
    FormWindow *timerWindow = p.fakeFormFileFor(&timer)->formWindow();
    ASSERT_TRUE(p.fakeFormFileFor(&clock)->close());
    p.removeObject(&timer);
    p.removeObject(&clock);

    const std::unique_ptr<QObjectList> plain(p.formList(false));
    const std::unique_ptr<QObjectList> resolved(p.formList(true));

    // The window of a removed object still shows its widget; the object it
    // stood for is gone and is not listed as a null entry.
    EXPECT_EQ(*plain, (QObjectList{timerWindow->mainContainer()}));
    // The window of timer no longer leads to an object, and clock has neither window nor entry, so
    // both are left out.
    EXPECT_TRUE(resolved->isEmpty()) << resolved->size() << " entries";
}

TEST_F(MembersTest, FormListOfAnEmptyProjectIsANewEmptyList)
{
    // Both lists are alive at the same time. Deleting the first before asking for the second could
    // let the allocator reuse its address, and the comparison would mean nothing.
    QObjectList *first = project->formList(false);
    QObjectList *second = project->formList(false);
    EXPECT_NE(first, second) << "each call hands the caller a list of its own";
    EXPECT_TRUE(first->isEmpty());
    delete first;
    delete second;
}

TEST_F(MembersTest, FormOpenedAnnouncesRealFormsOnly)
{
    auto *real = new FormFile(QStringLiteral("real.ui"), false, project.get());
    auto *realWindow = new FormWindow(real, mainWindow.get(), nullptr, "Form1");
    QObject timer;
    project->addObject(&timer);
    FormWindow *fakeWindow = project->fakeFormFileFor(&timer)->formWindow();
    // Connected after the windows were created, so only the two explicit formOpened() calls are
    // counted.
    QSignalSpy opened(project.get(), &Project::newFormOpened);

    // The fake window goes first: the count has to be 0 after it and 1 after the real one, so the
    // one signal belongs to the real window.
    project->formOpened(fakeWindow);
    EXPECT_EQ(opened.count(), 0) << "a fake form window is not announced";
    project->formOpened(realWindow);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<FormWindow *>(), realWindow);
    delete realWindow;
}
