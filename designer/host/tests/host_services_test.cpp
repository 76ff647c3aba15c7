// The host's image collection, extra source reader, plug-in manager, the
// connection editor, and the test support that answers dialogs.
#include "databaseconnection.h"
#include "databaseconnectioneditor.h"
#include "designerdatabaseimpl.h"
#include "designerprojectimpl.h"
#include "fixtures.h"
#include "formfile.h"
#include "modalanswerer.h"
#include "pixmapcollection.h"
#include "project.h"
#include "projectsettingsinterface.h"
#include "resource.h"

#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

TEST_F(MainWindowTest, PixmapCollectionLoadsImagesRelativeToTheProject)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // QImage::save doesn't create missing directories, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("images"))));
    ASSERT_TRUE(image.save(path(QStringLiteral("images/red.png"))));
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    PixmapCollection images(&project);
    EXPECT_TRUE(images.isEmpty());

    // The path is given relative to the project file's directory. The stored entry keeps the bare
    // file name as its name and the resolved path as absname.
    EXPECT_TRUE(images.load(QStringLiteral("images/red.png")));
    EXPECT_FALSE(images.load(QStringLiteral("images/missing.png")));
    ASSERT_EQ(images.pixmaps().size(), 2) << "a missing image is still listed";
    const PixmapCollection::Pixmap red = images.pixmaps().at(0);
    EXPECT_EQ(red.name, QStringLiteral("red.png"));
    EXPECT_EQ(red.absname, path(QStringLiteral("images/red.png")));
    EXPECT_EQ(red.image.size(), QSize(4, 3));
    // A failed load returns false but leaves an entry with its resolved path and a null image, so
    // whoever walks the list has to check the image.
    EXPECT_EQ(images.pixmaps().at(1).absname, path(QStringLiteral("images/missing.png")));
    EXPECT_TRUE(images.pixmaps().at(1).image.isNull());
}

TEST_F(TempDirTest, LoadExtraSourceReadsTheFormsCode)
{
    writeFile(QStringLiteral("a.ui.h"), "void a() {}\n");
    FormFile form(QStringLiteral("a.ui"), false, nullptr);
    // The counter is static and may already have been raised by other tests, so only the
    // difference is compared.
    const int before = Resource::loadCount();
    EXPECT_TRUE(Resource::loadExtraSource(&form, path(QStringLiteral("a.ui.h")), nullptr, false));
    EXPECT_EQ(form.code(), QStringLiteral("void a() {}\n"));
    EXPECT_FALSE(Resource::loadExtraSource(&form, path(QStringLiteral("none")), nullptr, false));
    // Both calls count, including the one that found no file.
    EXPECT_EQ(Resource::loadCount(), before + 2);
}

TEST(PluginManager, QueryAddsAReferenceThatReleaseGivesBack)
{
    // The settings object is a local, so release() reaching zero must not delete it.
    StaticProjectSettings settings({QStringLiteral("A"), QStringLiteral("B")});
    QPluginManager<ProjectSettingsInterface> manager;
    manager.addInterface(QStringLiteral("C++"), &settings);
    EXPECT_EQ(manager.queryInterface(QStringLiteral("Script")), nullptr);
    ProjectSettingsInterface *iface = manager.queryInterface(QStringLiteral("C++"));
    ASSERT_EQ(iface, &settings);
    // Registering takes no reference of its own: after addInterface and one successful query the
    // count is 1, and the single release below brings it to 0.
    EXPECT_EQ(settings.references(), 1u);
    EXPECT_EQ(iface->customSettingNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(iface->release(), 0u);
    manager.removeInterface(QStringLiteral("C++"));
    EXPECT_EQ(manager.queryInterface(QStringLiteral("C++")), nullptr);
}

TEST_F(MainWindowTest, InterfaceObjectsKnowTheirOwners)
{
    Project project(path(QStringLiteral("p.pro")), QStringLiteral("p"));
    // The interface objects wrap the host's own objects and answer from them, so each is declared
    // after the object it wraps and is destroyed before it.
    DesignerProjectImpl projectIface(&project);
    EXPECT_EQ(projectIface.projectName(), QStringLiteral("p"));
    EXPECT_EQ(projectIface.fileName(), path(QStringLiteral("p.pro")));
    DatabaseConnection connection(&project);
    connection.name = QStringLiteral("shop");
    DesignerDatabaseImpl databaseIface(&connection);
    EXPECT_EQ(databaseIface.name(), QStringLiteral("shop"));
}

// Gives each test a connection with known login data, so that a test can tell whether the editor
// wrote to it.
class ConnectionEditor : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // This override hides the base version, which has to run first to prepare what the rest of
        // the fixture builds on.
        MainWindowTest::SetUp();
        project = std::make_unique<Project>(path(QStringLiteral("p.pro")), QStringLiteral("p"));
        connection = std::make_unique<DatabaseConnection>(project.get());
        connection->userName = QStringLiteral("old");
        connection->password = QStringLiteral("secret");
        connection->hostName = QStringLiteral("db.example");
        connection->port = 5432;
    }

    // Members are destroyed in reverse order, so the connection goes before the project it was
    // created with. Keep the project declared first.
    std::unique_ptr<Project> project;
    std::unique_ptr<DatabaseConnection> connection;
};

TEST_F(ConnectionEditor, AcceptingWritesTheLoginDataBack)
{
    // exec() blocks until the dialog is closed, so the answer has to be in place beforehand; it
    // runs while exec() is waiting. A failed ASSERT inside it leaves only the lambda, not the
    // test.
    ModalAnswerer answer([](QWidget *dialog) {
        auto *editor = qobject_cast<DatabaseConnectionEditor *>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->userNameEdit()->text(), QStringLiteral("old"));
        // The stored password is shown masked.
        EXPECT_EQ(editor->passwordEdit()->echoMode(), QLineEdit::Password);
        editor->userNameEdit()->setText(QStringLiteral("new"));
        editor->passwordEdit()->setText(QStringLiteral("other"));
        editor->hostNameEdit()->setText(QStringLiteral("localhost"));
        // The port field has to accept -1, and the value must reach the connection unchanged
        // rather than being raised to 0.
        editor->portEdit()->setValue(-1);
        editor->accept();
    });
    DatabaseConnectionEditor editor(connection.get(), nullptr, nullptr, true);
    // accept() makes exec() return a nonzero result; rejecting gives 0.
    EXPECT_NE(editor.exec(), 0);
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen()[0].className, QStringLiteral("DatabaseConnectionEditor"));
    EXPECT_EQ(connection->userName, QStringLiteral("new"));
    EXPECT_EQ(connection->password, QStringLiteral("other"));
    EXPECT_EQ(connection->hostName, QStringLiteral("localhost"));
    EXPECT_EQ(connection->port, -1);
}

TEST_F(ConnectionEditor, RejectingLeavesTheConnectionAlone)
{
    ModalAnswerer answer([](QWidget *dialog) {
        auto *editor = qobject_cast<DatabaseConnectionEditor *>(dialog);
        ASSERT_NE(editor, nullptr);
        // The field is changed before rejecting, to show that edits stay in the dialog's widgets
        // until it is accepted. Without this line the test would pass even if reject() wrote the
        // fields back.
        editor->userNameEdit()->setText(QStringLiteral("new"));
        editor->reject();
    });
    DatabaseConnectionEditor editor(connection.get(), nullptr, nullptr, true);
    EXPECT_EQ(editor.exec(), 0);
    EXPECT_EQ(connection->userName, QStringLiteral("old"));
    EXPECT_EQ(connection->port, 5432);
}

TEST_F(MainWindowTest, AnswererClicksAMessageBoxButtonByText)
{
    ModalAnswerer answer(
        [](QWidget *box) { EXPECT_TRUE(clickButton(box, QStringLiteral("&Cancel"))); });
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Connection"),
                    QStringLiteral("Could not connect"), QMessageBox::NoButton, mainWindow.get());
    // The order of these two calls fixes the positions checked below: OK is button 0 and Cancel is
    // button 1.
    QPushButton *ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    // With custom buttons the result of exec() doesn't name a standard button, so the box is asked
    // which one was clicked.
    EXPECT_EQ(box.clickedButton(), cancel);
    ASSERT_EQ(answer.seen().size(), 1);
    const SeenDialog &seen = answer.seen()[0];
    EXPECT_EQ(seen.className, QStringLiteral("QMessageBox"));
    EXPECT_EQ(seen.title, QStringLiteral("Connection"));
    EXPECT_EQ(seen.text, QStringLiteral("Could not connect"));
    EXPECT_EQ(seen.icon, QStringLiteral("warning"));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&OK"), QStringLiteral("&Cancel")}));
    // Default and escape button are recorded as positions in the buttons list, so 0 stands for
    // "&OK" and 1 for "&Cancel".
    EXPECT_EQ(seen.defaultButton, 0);
    EXPECT_EQ(seen.escapeButton, 1);
}

TEST_F(MainWindowTest, AnswererTakesDialogsInTurn)
{
    // Answers are used up in the order of the list, one for each dialog: the first clicks OK in
    // the message box, the second rejects the plain dialog. Swapping them would fail both results.
    ModalAnswerer answer(QList<ModalAnswerer::Answer>{
        [](QWidget *box) { EXPECT_TRUE(clickButton(box, QStringLiteral("OK"))); },
        [](QWidget *box) { rejectDialog(box); }});
    // The static call runs its own modal loop and returns only when the box is closed, so the
    // second dialog can't open before the first answer is spent. With no buttons given, the box
    // offers just OK.
    const QMessageBox::StandardButton first =
        QMessageBox::warning(mainWindow.get(), QStringLiteral("One"), QStringLiteral("first"));
    EXPECT_EQ(first, QMessageBox::Ok);
    QDialog dialog(mainWindow.get());
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(answer.seen().size(), 2);
    // Dialogs are recorded in the order they appeared, and the records remain readable after the
    // message box itself is gone.
    EXPECT_EQ(answer.seen()[0].title, QStringLiteral("One"));
    EXPECT_EQ(answer.seen()[1].className, QStringLiteral("QDialog"));
}

} // namespace
