// Project::save(): saving a project's files and rewriting its project file
// around the hand-written statements of the old one.
#include "project.h"

#include "connectionschange_p.h"
#include "formfile.h"
#include "languageinterface.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "replacefile.h"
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
    lastSave_ = FileRecord();
    // The connections file is written beside the old one first, and both it
    // and the project file are put into place only once everything that can
    // fail has been written.
    ConnectionsChange connections;
    bool anyFileModified = false;
    if (!onlyProjectFile) {
        if (!prepareConnections(&connections))
            return;
        // The first member that fails stops the save.
        for (SourceFile *sf : qAsConst(sourceFiles_)) {
            if (!anyFileModified && sf->isModified())
                anyFileModified = true;
            if (!sf->save(false)) {
                saveFailed(FileRecord::Step::SaveMemberFile, sf->fileName(),
                           QStringLiteral("the source file could not be written"));
                return;
            }
        }
        for (FormFile *ff : qAsConst(formFiles_)) {
            if (!anyFileModified && ff->isModified(3))
                anyFileModified = true;
            if (!ff->save(true, false)) {
                saveFailed(FileRecord::Step::SaveMemberFile, ff->fileName(),
                           QStringLiteral("the form could not be written"));
                return;
            }
        }
    }

    if (isDummy() || fileName_.isEmpty()) {
        if (commitConnections(&connections))
            removeDroppedConnections(&connections);
        return;
    }

    LanguageInterface *iface = MetaDataBase::languageInterface(language_);
    // Hands the saved temporary project back to the user's file.
    const auto handOver = [this, iface](bool modifiedFlag) {
        if (iface && iface->supportsFeature(LanguageInterface::SingleProjectFeature))
            iface->saveSingleProject(makeAbsolute(fileName_), singleProjectFileName_, modifiedFlag);
    };

    if (!modified_) {
        if (!commitConnections(&connections) || !removeDroppedConnections(&connections))
            return;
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

    // --- Into place: the connections file, the project file, then the
    // removal of a connections file the project no longer names.
    FileReplacement projectFile(fileName_, projectFileExisted_ ? FileReplacement::Mode::Replace
                                                               : FileReplacement::Mode::CreateOnly);
    QString why;
    if (!writeProjectFileText(projectFile, text, &why)) {
        saveFailed(FileRecord::Step::WriteProjectFile, fileName_, why);
        return;
    }
    if (!commitConnections(&connections))
        return;
    if (!projectFile.commit()) {
        saveFailed(FileRecord::Step::WriteProjectFile, fileName_, projectFile.errorString());
        return;
    }
    projectFileExisted_ = true;
    setModified(false);
    removeDroppedConnections(&connections);
    if (singleProjectMode())
        handOver(true);
}

void Project::saveFailed(FileRecord::Step step, const QString &file, const QString &reason,
                         int line)
{
    lastSave_ = {step, file, line, reason};
    modified_ = true;
    QString text;
    switch (step) {
    case FileRecord::Step::WriteConnectionsFile:
    case FileRecord::Step::RemoveConnectionsFile:
        lastConnectionsSave_ = ConnectionsSave::Failed;
        connectionsSaveError_ = file + QStringLiteral(": ") + reason;
        text = QStringLiteral("Couldn't write database connections file ") + connectionsSaveError_;
        break;
    case FileRecord::Step::WriteProjectFile:
        text = QStringLiteral("Couldn't write project file ") + file;
        break;
    case FileRecord::Step::RefuseEdit:
        text = lastSave_.message();
        break;
    default:
        // A member file that fails is the host's to report; the model only
        // stops the save.
        return;
    }
    QMessageBox::warning(messageBoxParent(), QStringLiteral("Save Project Failed"), text,
                         QMessageBox::Ok);
}

const FileRecord &Project::lastLoad() const
{
    return lastLoad_;
}

const FileRecord &Project::lastSave() const
{
    return lastSave_;
}
