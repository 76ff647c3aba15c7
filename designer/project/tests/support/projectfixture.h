// A project in a fresh temporary directory, with or without the designer's
// main window, for the tests of a project's members and object locations:
//
//   TEST_P(AddObjectTest, ...) {
//       Project &p = open(GetParam());   // GetParam(): with a main window
//       QObject timer; timer.setObjectName("timer");
//       p.addObject(&timer);
//   }
//
// The fixture deletes, at the end of the test, every form file added to the
// project and its form window, which the project does not own, before the
// project and the main window go.
#ifndef FORMPROJECT_TESTS_SUPPORT_PROJECTFIXTURE_H
#define FORMPROJECT_TESTS_SUPPORT_PROJECTFIXTURE_H

#include "fixtures.h"
#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "projectaccess.h"
#include "sourcefile.h"
#include "unownedmembers.h"

#include <QList>
#include <QPointer>

#include <memory>

class ProjectFixture : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The project's signals carry these; signal spies need them known.
        qRegisterMetaType<FormFile *>();
        qRegisterMetaType<FormWindow *>();
        qRegisterMetaType<SourceFile *>();
        // Entries of objects of earlier tests could match new objects at
        // the same address.
        MetaDataBase::clearEntries();
    }

    void TearDown() override
    {
        // Also the forms a test removed from the project; a form the test
        // deleted itself is null by now.
        QList<FormFile *> forms;
        for (const QPointer<FormFile> &ff : std::as_const(addedFormFiles))
            forms.append(ff.data());
        addedFormFiles.clear();
        deleteUnownedMembers(forms, {});
        project.reset();
        mainWindow.reset();
        MetaDataBase::clearEntries();
    }

    // Opens the project "proj" whose file is dir/proj.pro (not on disk), in
    // language lang. Without a main window the project is in single-project
    // mode; its file name is then set directly, so that it still lies in the
    // temporary directory.
    Project &open(bool withMainWindow, const QString &lang = QStringLiteral("C++"))
    {
        if (withMainWindow) {
            mainWindow = std::make_unique<MainWindow>(false);
            project = std::make_unique<Project>(path(QStringLiteral("proj.pro")),
                                                QStringLiteral("proj"), nullptr, false, lang);
        } else {
            project =
                std::make_unique<Project>(QString(), QStringLiteral("proj"), nullptr, false, lang);
            ProjectTestAccess::fileName(*project) = path(QStringLiteral("proj.pro"));
        }
        QObject::connect(project.get(), &Project::formFileAdded, project.get(),
                         [this](FormFile *ff) { addedFormFiles.append(ff); });
        return *project;
    }

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<Project> project;
    QList<QPointer<FormFile>> addedFormFiles;
};

#endif
