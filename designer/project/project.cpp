/*
 * Sets up and tears down a project, holds its plain settings and places its form windows in the
 * main window's workspace. Windows, plugins and interface objects are reached through
 * projectHost(), and a null main window is allowed for: single project mode is then assumed,
 * message boxes get no parent and designerCreated() does nothing. The interface object is created
 * on first request and destroyed with the project.
 */
#include "project.h"

#include "editedtext.h"
#include "pixmapcollection.h"
#include "project_host.h"
#include "project_p.h"

#include <QApplication>
#include <QMdiArea>

#include <utility>

Project::Project(const QString &fileName, const QString &pName,
                 QPluginManager<ProjectSettingsInterface> *pm, bool isDummy, const QString &lang)
    : QObject(nullptr), projectName_(pName), projectInterface_(nullptr), settingsPluginManager_(pm),
      pixmapCollection_(nullptr), dummy_(isDummy), modified_(true), isCpp_(false)
{
    fakeFormFiles_.reserve(17);
    pixmapCollection_ = projectHost().newPixmapCollection(this);
    language_ = lang;
    isCpp_ = isCppLanguage(language_);
    configs_.insert(allScope, QStringLiteral("qt warn_on release"));
    templateName_ = QStringLiteral("app");
    setFileName(fileName, true);
    // Assigned again after setFileName(), so that a name given by the caller wins over whatever
    // that call leaves in projectName_.
    if (!pName.isEmpty())
        projectName_ = pName;
    // Comes last, so that no setup step above leaves a new project marked as modified.
    modified_ = false;
}

Project::~Project()
{
    if (singleProjectMode())
        removeTempProject();
    ProjectHost &host = projectHost();
    // The member is nulled before the object is destroyed, so code that runs during the
    // destruction and looks at it does not find a dying object. The source file list is emptied
    // first for the same reason.
    if (projectInterface_)
        host.destroy(std::exchange(projectInterface_, nullptr));
    delete pixmapCollection_;
    pixmapCollection_ = nullptr;
    // The source files are the only members the project owns.
    const QList<SourceFile *> files = std::exchange(sourceFiles_, {});
    for (SourceFile *sf : files)
        host.destroy(sf);
}

bool Project::isDummy() const
{
    return dummy_;
}

bool Project::isValid() const
{
    return !fileName_.isEmpty() && !projectName_.isEmpty();
}

bool Project::singleProjectMode() const
{
    ProjectHost &host = projectHost();
    MainWindow *mw = host.mainWindow();
    return !mw || host.singleProjectFlag(mw);
}

QWidget *Project::messageBoxParent() const
{
    ProjectHost &host = projectHost();
    MainWindow *mw = host.mainWindow();
    return mw ? host.widget(mw) : nullptr;
}

bool Project::hasGUI() const
{
    // The cast gives null for a plain QCoreApplication and also when no application object exists.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QString Project::templte() const
{
    return templateName_;
}

void Project::setTemplate(const QString &t)
{
    templateName_ = t;
}

QString Project::language() const
{
    return language_;
}

LanguageInterface *Project::languagePlugin() const
{
    return projectHost().languageInterface(language_);
}

void Project::setLanguage(const QString &lang)
{
    if (lang == language_)
        return;
    language_ = lang;
    // isCpp_ caches a test of language_, so the two must change together.
    isCpp_ = isCppLanguage(language_);
    updateCustomSettings();
    modified_ = true;
}

QString Project::description() const
{
    return description_;
}

void Project::setDescription(const QString &s)
{
    description_ = s;
}

QString Project::projectName() const
{
    return projectName_;
}

void Project::clear()
{
    databaseDescription_ = QLatin1String("");
    // The placeholder is not empty, so after clear() isValid() depends on the file name alone.
    projectName_ = QStringLiteral("unnamed");
    description_ = QLatin1String("");
}

DesignerProjectImpl *Project::iFace()
{
    if (!projectInterface_)
        projectInterface_ = projectHost().newProjectInterface(this);
    return projectInterface_;
}

void Project::setActive(bool active)
{
    pixmapCollection_->setActive(active);
}

void Project::setModified(bool m)
{
    modified_ = m;
    // Emitted on every call, even when the flag keeps its value.
    emit projectModified();
}

void Project::designerCreated()
{
    ProjectHost &host = projectHost();
    MainWindow *mw = host.mainWindow();
    if (!mw)
        return;
    for (FormFile *ff : std::as_const(formFiles_)) {
        FormWindow *fw = host.formWindow(ff);
        if (!fw || host.isAttached(fw))
            continue;
        host.attachMainWindow(fw, mw);
        QWidget *window = host.widget(fw);
        // The leading 2 and 1 are the codes that Qt's SIGNAL and SLOT macros prepend. The
        // signatures are matched at run time, so a misspelt one still compiles but connects
        // nothing.
        QObject::connect(window, "2undoRedoChanged( bool, bool, const QString &, const QString & )",
                         host.widget(mw),
                         "1updateUndoRedo( bool, bool, const QString &, const QString & )");
        QMdiArea *ws = host.qWorkspace(mw);
        window->setParent(ws);
        window->move(0, 0);
        // The workspace frames a new child when its child-inserted event is
        // delivered; the frame is the parent resized below.
        QCoreApplication::sendPostedEvents(ws, workspaceChildInsertedEvent);
        if (QWidget *frame = window->parentWidget())
            frame->setFixedSize(1, 1);
        // Needed because setParent() hides a widget, even one that was visible before.
        window->show();
    }
}

bool Project::previewProjectFile(const QString *old, QString *text)
{
    // Drops the record of an earlier save, so that an old failure is not taken for this call's
    // result.
    lastSave_ = FileRecord();
    EditRefusal refusal;
    EditedText edited;
    // On a refusal *text is left untouched.
    if (projectFileText(old, &edited, &refusal)) {
        *text = edited.toString();
        return true;
    }
    saveFailed(FileRecord::Step::RefuseEdit, fileName_, refusal.reason, refusal.line);
    return false;
}
