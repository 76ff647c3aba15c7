// Where the code of a project's objects is edited, and the insertion of new
// functions into the project's main source file.
#include "project.h"

#include "languageinterface.h"
#include "project_host.h"

#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

const char sourceSuffix[] = " [Source]";

// True when o is ancestor itself or lies below it in the object tree.
bool isSelfOrDescendant(const QObject *o, const QObject *ancestor)
{
    for (const QObject *p = o; p; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// The name under which a form's code is edited: the application object's
// name for a fake form, the form window's own name otherwise. Nothing when
// the fake form's object is no longer in the project.
std::optional<QString> formLocationName(const Project *project, FormWindow *fw)
{
    ProjectHost &host = projectHost();
    if (!host.isFakeForm(fw))
        return host.widget(fw)->objectName();
    const QObject *appObject = project->objectForFakeForm(fw);
    if (!appObject)
        return std::nullopt;
    return appObject->objectName();
}

std::optional<QString> withSourceSuffix(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    return *name + QLatin1String(sourceSuffix);
}

// What a workspace window answers for o: a form window for the objects of
// its form (and a fake one for its application object), a source editor for
// the object it is bound to. Nothing when the window does not show o. (An
// unnamed form answers too, so a null string cannot mean "no answer".)
std::optional<QString> windowLocation(Project *project, QWidget *window, QObject *o)
{
    ProjectHost &host = projectHost();
    if (FormWindow *fw = host.asFormWindow(window)) {
        const bool shows = isSelfOrDescendant(o, host.widget(fw)) ||
                           (host.isFakeForm(fw) && project->objectForFakeForm(fw) == o);
        if (!shows)
            return std::nullopt;
        return withSourceSuffix(formLocationName(project, fw));
    }
    if (SourceEditor *editor = host.asSourceEditor(window)) {
        if (!host.editedObject(editor) || host.editedObject(editor) != o)
            return std::nullopt;
        if (FormWindow *fw = host.formWindow(editor))
            return withSourceSuffix(formLocationName(project, fw));
        if (SourceFile *sf = host.sourceFile(editor))
            return project->makeRelative(host.fileName(sf));
    }
    return std::nullopt;
}

// A function's name: its declaration up to the first '('.
QString functionName(const QString &declaration)
{
    const int paren = declaration.indexOf(QLatin1Char('('));
    return paren < 0 ? declaration : declaration.left(paren);
}

} // namespace

QString Project::qualifiedName(QObject *o)
{
    QString name = o->objectName();
    for (QObject *p = o->parent(); p; p = p->parent()) {
        name = p->objectName() + QLatin1Char('.') + name;
        // The name is relative to the nearest application object.
        if (objects_.contains(p))
            break;
    }
    return name;
}

bool Project::hasParentObject(QObject *o)
{
    const QString name = o->objectName();
    const char *className = o->metaObject()->className();
    // Alike by name and class is enough; the designer asks this for copies.
    for (QObject *appObject : std::as_const(objects_)) {
        const QList<QObject *> descendants =
            appObject->findChildren<QObject *>(Qt::FindChildrenRecursively);
        for (QObject *d : descendants) {
            if (d->objectName() == name && d->inherits(className))
                return true;
        }
    }
    return false;
}

QString Project::locationOfObject(QObject *o)
{
    if (!o)
        return QString();

    ProjectHost &host = projectHost();
    if (MainWindow *mw = host.mainWindow()) {
        const QWidgetList windows = host.workspaceWindows(mw);
        for (QWidget *window : windows) {
            if (const std::optional<QString> answer = windowLocation(this, window, o))
                return *answer;
        }
    }

    if (SourceFile *sf = host.asSourceFile(o); sf && sourceFiles_.contains(sf))
        return makeRelative(host.fileName(sf));

    const QMap<QWidget *, QString> *forms = host.openForms();
    if (!forms) {
        qWarning("Project::locationOfObject: qwf_forms is NULL!");
        return QString();
    }
    // Only widgets are keys; value() leaves the map as it is.
    QWidget *widget = o->isWidgetType() ? static_cast<QWidget *>(o) : nullptr;
    const QString path = widget ? forms->value(widget) : QString();
    return makeRelative(path) + QLatin1String(sourceSuffix);
}

void Project::addAndEditFunction(const QString &signature, const QString &body, bool showInEditor)
{
    ProjectHost &host = projectHost();
    const auto isMain = [&host](SourceFile *sf) {
        return QFileInfo(host.fileName(sf)).baseName() == QLatin1String("main");
    };
    const auto mainIt = std::find_if(sourceFiles_.cbegin(), sourceFiles_.cend(), isMain);
    if (mainIt == sourceFiles_.cend())
        return;
    SourceFile *mainFile = *mainIt;

    LanguageInterface *iface = languagePlugin();
    if (!iface)
        return;

    QList<LanguageInterface::Function> functions;
    iface->listFunctions(host.text(mainFile), &functions);

    const QString name = functionName(signature);
    const bool exists = std::any_of(functions.cbegin(), functions.cend(),
                                    [&name](const LanguageInterface::Function &f) {
                                        return functionName(f.declaration) == name;
                                    });

    if (!exists) {
        QString text = host.text(mainFile);
        const QString header = iface->functionHeader(QString(), name, QString(), QString());
        // The parameters of the signature are left for the user to write.
        if (!body.isEmpty())
            text +=
                QLatin1String("\n\n") + header + QLatin1String("()\n") + body + QLatin1String("\n");
        else
            text += QLatin1String("\n\n") + header + QLatin1String("()\n{\n\n}\n");
        host.setText(mainFile, text);
        if (SourceEditor *editor = host.sourceEditor(mainFile))
            host.refresh(editor, false);
    }

    if (showInEditor) {
        if (MainWindow *mw = host.mainWindow())
            host.editSource(mw, mainFile);
        if (SourceEditor *editor = host.sourceEditor(mainFile))
            host.setFunction(editor, name, QString());
    }
}
