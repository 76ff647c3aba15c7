#include "project.h"

#include "designerprojectimpl.h"
#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "pixmapcollection.h"
#include "project_p.h"
#include "sourcefile.h"
#include "workspace.h"

#include <QApplication>
#include <QMdiArea>

#include <utility>

namespace {

bool isCppLanguage(const QString &language)
{
    return language == QLatin1String("C++");
}

} // namespace

Project::Project(const QString &fileName, const QString &pName,
                 QPluginManager<ProjectSettingsInterface> *pm, bool isDummy, const QString &lang)
    : QObject(nullptr), projectName_(pName), projectInterface_(nullptr), settingsPluginManager_(pm),
      pixmapCollection_(nullptr), dummy_(isDummy), modified_(true), isCpp_(false)
{
    fakeFormFiles_.reserve(17);
    pixmapCollection_ = new PixmapCollection(this);
    language_ = lang;
    isCpp_ = isCppLanguage(language_);
    configs_.insert(allScope, QStringLiteral("qt warn_on release"));
    templateName_ = QStringLiteral("app");
    setFileName(fileName, true);
    if (!pName.isEmpty())
        projectName_ = pName;
    modified_ = false;
}

Project::~Project()
{
    if (singleProjectMode())
        removeTempProject();
    delete projectInterface_;
    projectInterface_ = nullptr;
    delete pixmapCollection_;
    pixmapCollection_ = nullptr;
    // The source files are the only members the project owns.
    const QList<SourceFile *> files = std::exchange(sourceFiles_, {});
    qDeleteAll(files);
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
    return !MainWindow::self || MainWindow::self->singleProjectFlag();
}

QWidget *Project::messageBoxParent() const
{
    return MainWindow::self;
}

bool Project::hasGUI() const
{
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

void Project::setLanguage(const QString &lang)
{
    if (lang == language_)
        return;
    language_ = lang;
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
    projectName_ = QStringLiteral("unnamed");
    description_ = QLatin1String("");
}

DesignerProjectImpl *Project::iFace()
{
    if (!projectInterface_)
        projectInterface_ = new DesignerProjectImpl(this);
    return projectInterface_;
}

void Project::setActive(bool active)
{
    pixmapCollection_->setActive(active);
}

void Project::setModified(bool m)
{
    modified_ = m;
    emit projectModified();
}

void Project::designerCreated()
{
    MainWindow *mw = MainWindow::self;
    if (!mw)
        return;
    for (FormFile *ff : std::as_const(formFiles_)) {
        FormWindow *fw = ff->formWindow();
        if (!fw || fw->isAttached())
            continue;
        fw->attachMainWindow(mw);
        QObject::connect(fw, "2undoRedoChanged( bool, bool, const QString &, const QString & )", mw,
                         "1updateUndoRedo( bool, bool, const QString &, const QString & )");
        QMdiArea *ws = mw->qWorkspace();
        fw->setParent(ws);
        fw->move(0, 0);
        // The workspace frames a new child when its child-inserted event is
        // delivered; the frame is the parent resized below.
        QCoreApplication::sendPostedEvents(ws, Workspace::ChildInsertedEvent);
        if (QWidget *frame = fw->parentWidget())
            frame->setFixedSize(1, 1);
        fw->show();
    }
}

bool Project::previewProjectFile(const QString *old, QString *text)
{
    lastSave_ = FileRecord();
    EditRefusal refusal;
    if (projectFileText(old, text, &refusal))
        return true;
    saveFailed(FileRecord::Step::RefuseEdit, fileName_, refusal.reason, refusal.line);
    return false;
}
