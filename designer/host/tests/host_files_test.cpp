// Form files, form windows, source files and their editors, in the
// designer's workspace.
#include "databaseconnection.h"
#include "designerdatabaseimpl.h"
#include "fixtures.h"
#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "project.h"
#include "projectview.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "unownedmembers.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the save table: the flags the form is saved with, whether a file is there beforehand,
// and whether a write is due. The label becomes the end of the test's name.
struct FormSaveCase
{
    const char *label;
    bool modified;
    bool ignoreModified;
    bool fileExists;
    bool expectWrite;
};

class FormFileSave : public MainWindowTest, public ::testing::WithParamInterface<FormSaveCase>
{
};

// Saves one form per row and checks the result three ways: the write counter, the modified flag
// and the bytes on disk. The bytes would show a write that the counter missed.
TEST_P(FormFileSave, WritesOnlyWhatChanged)
{
    const FormSaveCase &c = GetParam();
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    // Has no version attribute, so it cannot be mistaken for a newly written form, whose UI tag
    // carries one.
    const QByteArray old = "<!DOCTYPE UI><UI>old</UI>\n";
    if (c.fileExists)
        writeFile(QStringLiteral("forms/main.ui"), old);
    FormFile form(QStringLiteral("forms/main.ui"), false, &project);
    form.setModified(c.modified);

    // Rows without a file still need the directory, or the ModifiedNew save would fail for want of
    // a place to write.
    QDir().mkpath(path(QStringLiteral("forms")));
    EXPECT_TRUE(form.save(true, c.ignoreModified));
    EXPECT_EQ(form.writeCount(), c.expectWrite ? 1 : 0);
    // Clear in all rows: either it was never set or the save has cleared it.
    EXPECT_FALSE(form.isModified(3));
    const QByteArray now = readFile(QStringLiteral("forms/main.ui"));
    if (c.expectWrite) {
        EXPECT_TRUE(now.startsWith("<!DOCTYPE UI><UI version=\"3.3\" stdsetdef=\"1\">\n"))
            << now.toStdString();
        EXPECT_TRUE(now.contains("<class>main</class>")) << now.toStdString();
    } else {
        // In the UnmodifiedNew row there was no file, so empty bytes stand for one that was not
        // created.
        EXPECT_EQ(now, c.fileExists ? old : QByteArray()) << "an unmodified form was written";
    }
}

// In each row expectWrite equals modified || ignoreModified. IgnoreModified is the row where the
// flag is clear and a write is due all the same. The labels hold letters alone because GoogleTest
// accepts no spaces or punctuation such as dashes in these names.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormFileSave,
    ::testing::Values(FormSaveCase{"UnmodifiedNew", false, false, false, false},
                      FormSaveCase{"UnmodifiedExisting", false, false, true, false},
                      FormSaveCase{"ModifiedNew", true, false, false, true},
                      FormSaveCase{"ModifiedExisting", true, false, true, true},
                      FormSaveCase{"IgnoreModified", false, true, true, true}),
    [](const auto &info) { return std::string(info.param.label); });

// The directory missing/dir is not created, so the save has nowhere to put the file. The flag must
// survive, since it is what makes a later save try again.
TEST_F(MainWindowTest, FormFileSaveFailsWhereItCannotWrite)
{
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    FormFile form(QStringLiteral("missing/dir/main.ui"), false, &project);
    form.setModified(true);
    EXPECT_FALSE(form.save());
    EXPECT_TRUE(form.isModified(3)) << "a failed save cleared the modified flag";
}

TEST_F(MainWindowTest, FormFileRegistersAndResolvesAgainstTheProject)
{
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    // Declared after the project, so the form is destroyed first, while the project it registered
    // with still exists.
    auto form = std::make_unique<FormFile>(QStringLiteral("a.ui"), false, &project);
    EXPECT_EQ(form->absFileName(), path(QStringLiteral("a.ui")));
    EXPECT_TRUE(ProjectView(project).formFiles().contains(form.get()));
    EXPECT_FALSE(form->isFakeForm());
    // What marks this form as fake is the object name; it has no file name and no project.
    FormFile fake(QString(), false, nullptr, "qt_fakewindow");
    EXPECT_TRUE(fake.isFakeForm());
}

TEST_F(MainWindowTest, FormFileCloseDeletesTheWindowUnlessRefused)
{
    FormFile form(QStringLiteral("a.ui"), false, nullptr);
    // A QPointer turns null when its object is deleted, so the test can see the deletion without
    // touching the dead window.
    QPointer<FormWindow> window = new FormWindow(&form, nullptr, nullptr);
    EXPECT_EQ(form.formWindow(), window.data());
    form.setCloseAllowed(false);
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(window.isNull());
    form.setCloseAllowed(true);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(form.formWindow(), nullptr);
    // There is no window left at this point, and closing must still report success.
    EXPECT_TRUE(form.close()) << "a closed form closes again";
}

TEST_F(MainWindowTest, FormWindowHoldsTheFormsTopLevelWidget)
{
    FormFile form(QStringLiteral("forms/calc.ui"), false, nullptr);
    FormWindow window(&form, mainWindow.get(), nullptr);
    ASSERT_NE(window.mainContainer(), nullptr);
    // With no name given, findChild() returns the first widget it finds below the window, which
    // has to be the container.
    EXPECT_EQ(window.findChild<QWidget *>(), window.mainContainer());
    EXPECT_EQ(window.mainContainer()->objectName(), QStringLiteral("calc"));
    EXPECT_FALSE(window.isAttached()) << "constructing does not attach";
    window.attachMainWindow(mainWindow.get());
    EXPECT_TRUE(window.isAttached());
    EXPECT_FALSE(window.isFakeForm());
    FormWindow fake(&form, nullptr, nullptr, "qt_fakewindow");
    EXPECT_TRUE(fake.isFakeForm());
}

// Framing is deferred: a window created as a child of the workspace stays a plain child until the
// workspace gets its posted event. The test looks at the parent before and after that delivery.
TEST_F(MainWindowTest, WorkspaceFramesAFormWindowWhenItsEventsAreDelivered)
{
    Workspace *ws = mainWindow->workspace();
    FormFile form(QStringLiteral("a.ui"), false, nullptr);
    auto *window = new FormWindow(&form, mainWindow.get(), ws);
    EXPECT_EQ(window->parentWidget(), ws) << "framed before the events were delivered";
    // No event loop runs in the test, so the posted event is delivered by hand, for this receiver
    // and this type alone.
    QCoreApplication::sendPostedEvents(ws, Workspace::ChildInsertedEvent);
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ws->windowList(), QWidgetList{window});
    EXPECT_FALSE(frame->isVisible());
    // A child widget counts as visible only when its ancestors are shown, so the main window has
    // to be shown before the frame can be checked.
    mainWindow->show();
    window->show();
    EXPECT_TRUE(frame->isVisible()) << "showing the window did not show its frame";

    QPointer<QMdiSubWindow> frameWatch(frame);
    delete window;
    // An object given to deleteLater() dies when its DeferredDelete event is delivered, which
    // without an event loop takes this explicit call. The null receiver covers all objects, so the
    // frame need not be named.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frameWatch.isNull()) << "the frame outlived its window";
    EXPECT_TRUE(ws->windowList().isEmpty());
}

TEST_F(MainWindowTest, SourceFileReadsAndWritesRelativeToTheProject)
{
    writeFile(QStringLiteral("src/main.js"), "function main() {\n}\n");
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    auto *file = new SourceFile(QStringLiteral("src/main.js"), false, &project);
    EXPECT_TRUE(ProjectView(project).sourceFiles().contains(file));
    EXPECT_EQ(file->text(), QStringLiteral("function main() {\n}\n"));
    EXPECT_FALSE(file->isModified());

    // Unmodified: nothing is written, even over a changed file.
    writeFile(QStringLiteral("src/main.js"), "changed on disk\n");
    // The disk now differs from the text read above, so a write that should not happen would bring
    // the old function back and be noticed.
    EXPECT_TRUE(file->save(false));
    EXPECT_EQ(file->writeCount(), 0);
    EXPECT_EQ(readFile(QStringLiteral("src/main.js")), QByteArray("changed on disk\n"));

    // setText() sets the modified flag by itself, which makes the same save(false) write this
    // time.
    file->setText(QStringLiteral("function main() { run(); }\n"));
    EXPECT_TRUE(file->isModified());
    EXPECT_TRUE(file->save(false));
    EXPECT_EQ(file->writeCount(), 1);
    EXPECT_FALSE(file->isModified());
    EXPECT_EQ(readFile(QStringLiteral("src/main.js")), QByteArray("function main() { run(); }\n"));
}

// Saved as root, a user's form and source keep their owner, group and mode,
// so that the user can still read and write their own files.
TEST_F(MainWindowTest, SavedMembersKeepTheirOwnerGroupAndMode)
{
    // Skipped for an ordinary user, whose chown() would fail and say nothing about saving.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    // Both ids differ from root's 0, so a file that a save made anew and left to root would be
    // noticed.
    const uid_t user = 65534;
    const gid_t group = 65534;
    writeFile(QStringLiteral("main.js"), "old\n");
    writeFile(QStringLiteral("main.ui"), "<!DOCTYPE UI><UI>old</UI>\n");
    for (const char *name : {"main.js", "main.ui"}) {
        const QByteArray file = QFile::encodeName(path(QString::fromLatin1(name)));
        ASSERT_EQ(::chown(file.constData(), user, group), 0);
        ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    }
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    auto *source = new SourceFile(QStringLiteral("main.js"), false, &project);
    source->setText(QStringLiteral("new\n"));
    ASSERT_TRUE(source->save(false));
    FormFile form(QStringLiteral("main.ui"), false, &project);
    // setText() has marked the source as modified; the form is marked by hand, so that both are
    // due to be written.
    form.setModified(true);
    ASSERT_TRUE(form.save());

    for (const char *name : {"main.js", "main.ui"}) {
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(path(QString::fromLatin1(name))).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, user) << name;
        EXPECT_EQ(st.st_gid, group) << name;
        // st_mode also holds the file type: for a regular file 0100640 & 07777 leaves 0640. The
        // mask keeps the set-id and sticky bits, so a save that added one would fail here.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
    // Shows that the source really was rewritten; a file left untouched would have kept its owner
    // and mode as well.
    EXPECT_EQ(readFile(QStringLiteral("main.js")), QByteArray("new\n"));
}

// A project loads every member; a member reads its file only when its text
// is first asked for, and keeps what it read.
TEST_F(MainWindowTest, SourceFileReadsItsTextWhenFirstAsked)
{
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    auto *file = new SourceFile(QStringLiteral("src/late.js"), false, &project);
    // Written after the constructor has run, so a constructor that read the file would have found
    // nothing and left the text empty.
    writeFile(QStringLiteral("src/late.js"), "written after the member\n");
    EXPECT_EQ(file->text(), QStringLiteral("written after the member\n"));
    writeFile(QStringLiteral("src/late.js"), "changed on disk\n");
    EXPECT_EQ(file->text(), QStringLiteral("written after the member\n"))
        << "the text was read again";

    // Set before it was ever read, the text is what was set.
    writeFile(QStringLiteral("src/set.js"), "on disk\n");
    auto *set = new SourceFile(QStringLiteral("src/set.js"), false, &project);
    // The file on disk has other text, which text() would return if setting did not also count as
    // loading.
    set->setText(QStringLiteral("set\n"));
    EXPECT_EQ(set->text(), QStringLiteral("set\n"));
}

// Saving regardless of the modified flag writes the file's own text back,
// read or not: an unread member must not empty its file.
TEST_F(MainWindowTest, SourceFileSavedUnreadKeepsItsText)
{
    writeFile(QStringLiteral("src/kept.js"), "kept\n");
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    auto *file = new SourceFile(QStringLiteral("src/kept.js"), false, &project);
    // The file is neither modified nor read, so save() gets past its early return through
    // ignoreModified alone and has to load the text before writing it.
    EXPECT_TRUE(file->save(true));
    EXPECT_EQ(file->writeCount(), 1);
    EXPECT_EQ(readFile(QStringLiteral("src/kept.js")), QByteArray("kept\n"));
}

TEST_F(MainWindowTest, SourceFileSaveFailureKeepsItModified)
{
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    // With a null project the name is resolved against the current directory, where no/such/dir is
    // not expected to exist.
    SourceFile file(QStringLiteral("no/such/dir/x.js"), false, nullptr);
    file.setText(QStringLiteral("x"));
    EXPECT_FALSE(file.save(false));
    EXPECT_TRUE(file.isModified());
    EXPECT_EQ(file.writeCount(), 0);
}

// Follows one file through the life of its editor: opened, asked for again, refreshed, unbound,
// refused a close and at last closed. The steps build on each other, so their order matters.
TEST_F(MainWindowTest, EditSourceOpensOneEditorPerFile)
{
    writeFile(QStringLiteral("main.js"), "one\n");
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    auto *file = new SourceFile(QStringLiteral("main.js"), false, &project);
    EXPECT_EQ(file->sourceEditor(), nullptr);

    SourceEditor *editor = mainWindow->editSource(file);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(file->sourceEditor(), editor);
    EXPECT_EQ(mainWindow->editSource(file), editor);
    // The workspace lists this editor alone, so the second editSource() call did not add a window.
    EXPECT_EQ(mainWindow->workspace()->windowList(), QWidgetList{editor});
    EXPECT_EQ(editor->sourceFile(), file);
    EXPECT_EQ(editor->editedObject(), file);
    EXPECT_EQ(editor->formWindow(), nullptr);
    EXPECT_EQ(editor->shownText(), QStringLiteral("one\n"));

    file->setText(QStringLiteral("two\n"));
    // A new text is not pushed to the editor; the view keeps "one" until it is told to refresh.
    editor->refresh(false);
    EXPECT_EQ(editor->shownText(), QStringLiteral("two\n"));
    EXPECT_EQ(editor->refreshCount(), 1);
    editor->setFunction(QStringLiteral("two"), QString());
    EXPECT_EQ(editor->currentFunction(), QStringLiteral("two"));

    // Unbinding clears the edited object but not the link between file and editor, which is why
    // close() below still finds an editor to delete.
    editor->unbind();
    EXPECT_EQ(editor->editedObject(), nullptr);

    // Closing the file closes its editor; refusing keeps it open.
    QPointer<SourceEditor> watch(editor);
    file->setCloseAllowed(false);
    EXPECT_FALSE(file->close());
    EXPECT_FALSE(watch.isNull());
    file->setCloseAllowed(true);
    EXPECT_TRUE(file->close());
    EXPECT_TRUE(watch.isNull());
    // The link was dropped as the editor died, so the file is ready for a new one.
    EXPECT_EQ(file->sourceEditor(), nullptr);
}

TEST_F(MainWindowTest, SourceEditorForAFormShowsItsCode)
{
    FormFile form(QStringLiteral("a.ui"), false, nullptr);
    form.setCode(QStringLiteral("void a() {}\n"));
    FormWindow window(&form, mainWindow.get(), nullptr);
    SourceEditor editor;
    // No object is passed, so the edited object falls back to the form's top-level widget.
    editor.setFormWindow(&window);
    EXPECT_EQ(editor.formWindow(), &window);
    EXPECT_EQ(editor.sourceFile(), nullptr);
    EXPECT_EQ(editor.editedObject(), window.mainContainer());
    EXPECT_EQ(editor.shownText(), QStringLiteral("void a() {}\n"));
}

// Built on TempDirTest because MainWindowTest brings a main window of its own, and `self` would
// then not be null at the start.
TEST_F(TempDirTest, MainWindowIsSelfWhileItLives)
{
    EXPECT_EQ(MainWindow::self, nullptr);
    {
        // The inner scope ends the window's life before the last check.
        MainWindow window(true);
        EXPECT_EQ(MainWindow::self, &window);
        EXPECT_TRUE(window.singleProjectFlag());
        // Two accessors for one object, seen as a QMdiArea and as a Workspace.
        EXPECT_EQ(window.qWorkspace(), window.workspace());
    }
    EXPECT_EQ(MainWindow::self, nullptr);
}

// The host deletes what the project lists but does not own, with the open
// form windows, once the project is gone: each once, however often it is
// listed, and none that is already deleted.
TEST_F(MainWindowTest, UnownedMembersGoWithTheirWindows)
{
    // Held by pointer so that the project can be destroyed in mid-test, ahead of its members.
    auto project = std::make_unique<Project>(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    QPointer<FormFile> closed = new FormFile(QStringLiteral("closed.ui"), false, project.get());
    QPointer<FormFile> open = new FormFile(QStringLiteral("open.ui"), false, project.get());
    QPointer<FormWindow> window = new FormWindow(open, mainWindow.get(), nullptr);
    auto *connection = new DatabaseConnection(project.get());
    // The connection is watched through its interface, which is expected to go when the connection
    // does.
    QPointer<DesignerDatabaseImpl> connectionInterface = connection->iFace();
    // Added twice on purpose, as is the open form below: deleting once per listing would delete
    // the same object twice.
    project->addDatabaseConnection(connection);
    project->addDatabaseConnection(connection);
    project->addFormFile(open);

    QPointer<FormFile> gone = new FormFile(QStringLiteral("gone.ui"), false, project.get());
    delete gone.data();
    // `gone` is null by now, so the list is closed, open, open, null: one plain entry, one
    // duplicate and one that must be passed over.
    const QList<FormFile *> forms = {closed, open, open, gone};
    // Copied while the project lives, since it cannot be asked once reset() has run.
    const QList<DatabaseConnection *> connections = project->databaseConnections();
    project.reset();
    deleteUnownedMembers(forms, connections);

    EXPECT_TRUE(closed.isNull()) << "a closed form file was left";
    EXPECT_TRUE(open.isNull()) << "an open form file was left";
    EXPECT_TRUE(window.isNull()) << "an open form's window was left";
    EXPECT_TRUE(connectionInterface.isNull()) << "a database connection was left";
}

} // namespace
