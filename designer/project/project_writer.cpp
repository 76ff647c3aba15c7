// Project::save(): saving a project's files and rewriting its project file
// around the hand-written statements of the old one.
#include "project.h"

#include "formfile.h"
#include "languageinterface.h"
#include "pixmapcollection.h"
#include "project_host.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "sourcefile.h"
#include "statements.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {

const QLatin1String nameSeparator(" \\\n\t");

// A list statement: head, the names one per line, and an empty line.
void appendList(QString &text, QLatin1String head, const QStringList &names)
{
    text += head;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += nameSeparator;
        text += names.at(i);
    }
    text += QLatin1String("\n\n");
}

// The kept part: the old text without the statements the generated part
// writes anew, and without the line ends it starts with.
QString keptPart(const QString &old, const QStringList &keys, const QStringList &single)
{
    QString kept =
        ProjectStatements(old, keys, single, memberListKeywords(), ProjectStatements::PositionsOnly)
            .keptText(keys);
    qsizetype lead = 0;
    while (lead < kept.size() && kept.at(lead) == QLatin1Char('\n'))
        ++lead;
    kept.remove(0, lead);
    return kept;
}

// One statement per keyword of the plug-in, keywords in ascending order,
// the files of each in list order, named relative to the project.
void appendSourceFiles(QString &text, Project &project, const QList<SourceFile *> &files,
                       const QHash<const SourceFile *, QString> &keys, LanguageInterface *iface)
{
    QMap<QString, QStringList> byKey;
    for (SourceFile *sf : files) {
        const QString name = sf->fileName();
        // A file stays under the keyword it was read from, whatever its
        // extension; only new ones are placed by it.
        QString key = keys.value(sf);
        if (key.isEmpty())
            key = iface->sourceKeyOf(QFileInfo(name).completeSuffix());
        byKey[key].append(project.makeRelative(name));
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        text += it.key();
        appendList(text, QLatin1String("\t+= "), it.value());
    }
}

void appendForms(QString &text, const QList<FormFile *> &forms)
{
    QStringList names;
    names.reserve(forms.size());
    for (FormFile *ff : forms)
        names.append(ff->fileName());
    appendList(text, QLatin1String("FORMS\t= "), names);
}

void appendImages(QString &text, Project &project, const PixmapCollection &images,
                  const QHash<QString, QString> &namesAsRead)
{
    const QList<PixmapCollection::Pixmap> pixmaps = images.pixmaps();
    QStringList names;
    names.reserve(pixmaps.size());
    // An image the file named is written as it named it: made relative
    // again, a name outside the project's directory would turn into a path
    // of this machine.
    for (const PixmapCollection::Pixmap &p : pixmaps)
        names.append(namesAsRead.value(p.absname, project.makeRelative(p.absname)));
    appendList(text, QLatin1String("IMAGES\t= "), names);
}

} // namespace

void Project::save(bool onlyProjectFile)
{
    // The project's own files first; the first one that fails stops the save.
    bool anyFileModified = false;
    if (!onlyProjectFile) {
        saveConnections();
        // It has shown its warning; the project stays modified.
        if (lastConnectionsSave_ == ConnectionsSave::Failed)
            return;
        ProjectHost &host = projectHost();
        for (SourceFile *sf : qAsConst(sourceFiles_)) {
            if (!anyFileModified && host.isModified(sf))
                anyFileModified = true;
            if (!host.save(sf, false))
                return;
        }
        for (FormFile *ff : qAsConst(formFiles_)) {
            if (!anyFileModified && host.isModified(ff, 3))
                anyFileModified = true;
            if (!host.save(ff, true, false))
                return;
        }
    }

    if (isDummy() || fileName_.isEmpty())
        return;

    LanguageInterface *iface = languagePlugin();
    // Hands the saved temporary project back to the user's file.
    const auto handOver = [this, iface](bool modifiedFlag) {
        if (iface && iface->supportsFeature(LanguageInterface::SingleProjectFeature))
            iface->saveSingleProject(makeAbsolute(fileName_), singleProjectFileName_, modifiedFlag);
    };

    if (!modified_) {
        if (singleProjectMode())
            handOver(anyFileModified);
        return;
    }

    // --- The kept part: the old text without the statements regenerated below.
    QString kept;
    const bool oldFileRead = readProjectFileText(fileName_, &kept);
    if (oldFileRead)
        kept = keptPart(kept, ownedKeywords(iface), singleValuedKeywords());

    // --- The generated part.
    QString text;
    text += QLatin1String("TEMPLATE\t= ") + templateName_ + QLatin1Char('\n');
    text += QLatin1String("LANGUAGE\t= ") + language_ + QLatin1Char('\n');
    text += QLatin1Char('\n');
    for (const ScopedSetting &setting : scopedSettings())
        writePlatformSettings(text, setting.keyword, this->*setting.values);
    // Later saves keep this block in the kept part, wherever it was moved.
    if (!oldFileRead)
        text += QLatin1String("unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n"
                              "  OBJECTS_DIR = .obj\n}\n\n");
    if (iface && !sourceFiles_.isEmpty())
        appendSourceFiles(text, *this, sourceFiles_, sourceFileKeys_, iface);
    if (!formFiles_.isEmpty())
        appendForms(text, formFiles_);
    if (!pixmapCollection_->isEmpty())
        appendImages(text, *this, *pixmapCollection_, imageNames_);
    if (!databaseDescription_.isEmpty())
        text += QLatin1String("DBFILE\t= ") + databaseDescription_ + QLatin1Char('\n');
    for (const QString &key : qAsConst(customSettingKeys_)) {
        const QString value = customSettings_.value(key);
        if (!value.isEmpty())
            text += key + QLatin1String("\t= ") + value + QLatin1Char('\n');
    }

    if (oldFileRead)
        text += kept;
    if (!writeProjectFileText(fileName_, text)) {
        QMessageBox::warning(messageBoxParent(), QStringLiteral("Save Project Failed"),
                             QStringLiteral("Couldn't write project file ") + fileName_,
                             QMessageBox::Ok);
        return;
    }
    setModified(false);
    if (singleProjectMode())
        handOver(true);
}
