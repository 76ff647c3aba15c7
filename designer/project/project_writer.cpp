// Project::save(): saving a project's files and rewriting its project file
// around the hand-written statements of the old one.
#include "project.h"

#include "formfile.h"
#include "languageinterface.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "sourcefile.h"
#include "statements.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStringEncoder>

#include <unistd.h>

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

// The old file's text decoded from the locale's 8-bit encoding; false when
// there is no old file to read.
bool readOldText(const QString &fileName, QString *text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    QStringDecoder decode(QStringConverter::System);
    *text = decode(bytes);
    return true;
}

// Writes text beside the project file and renames it into place, so that a
// failure anywhere leaves the old file as it was. A write-protected file
// counts as a failure even where the directory would allow replacing it.
bool writeProjectText(const QString &fileName, const QString &text)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isWritable())
        return false;
    QStringEncoder encode(QStringConverter::System);
    const QByteArray bytes = encode(text);
    if (encode.hasError())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() renames the copy into place even when flushing it failed (a
    // full disk leaves an empty file), and ignores a failing sync, where a
    // file system that allocates late reports a full disk: check both here.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError || ::fsync(file.handle()) != 0) {
        file.cancelWriting(); // the destructor drops the unfinished copy
        return false;
    }
    return file.commit();
}

} // namespace

void Project::save(bool onlyProjectFile)
{
    // The project's own files first; the first one that fails stops the save.
    bool anyFileModified = false;
    if (!onlyProjectFile) {
        saveConnections();
        for (SourceFile *sf : qAsConst(sourceFiles_)) {
            if (!anyFileModified && sf->isModified())
                anyFileModified = true;
            if (!sf->save(false))
                return;
        }
        for (FormFile *ff : qAsConst(formFiles_)) {
            if (!anyFileModified && ff->isModified(3))
                anyFileModified = true;
            if (!ff->save(true, false))
                return;
        }
    }

    if (isDummy() || fileName_.isEmpty())
        return;

    LanguageInterface *iface = MetaDataBase::languageInterface(language_);
    // Hands the saved temporary project back to the user's file.
    const auto handOver = [this, iface](bool modifiedFlag) {
        if (iface && iface->supportsFeature(LanguageInterface::SingleProjectFeature))
            iface->saveSingleProject(makeAbsolute(fileName_), singleProjectFileName_,
                                     modifiedFlag);
    };

    if (!modified_) {
        if (singleProjectMode())
            handOver(anyFileModified);
        return;
    }

    // --- The kept part: the old text without the statements regenerated below.
    QString kept;
    const bool oldFileRead = readOldText(fileName_, &kept);
    if (oldFileRead) {
        for (const char *literal : {"{SOURCES+=", "DBFILE", "LANGUAGE", "TEMPLATE"})
            remove_contents(kept, QLatin1String(literal));
        for (const char *setting :
             {"CONFIG", "DEFINES", "LIBS", "INCLUDEPATH", "SOURCES", "HEADERS"})
            removePlatformSettings(kept, QLatin1String(setting));
        for (const char *key : {"FORMS", "INTERFACES", "IMAGES"})
            remove_statement(kept, QLatin1String(key));
        for (const QString &key : qAsConst(customSettingKeys_))
            remove_contents(kept, key);
        // The plug-in's other source keywords are regenerated too; keeping
        // their old statements would list those files twice.
        if (iface) {
            QStringList keys;
            iface->sourceKeys(keys);
            for (const QString &key : qAsConst(keys))
                if (key != QLatin1String("SOURCES") && key != QLatin1String("HEADERS"))
                    remove_statement(kept, key);
        }
        qsizetype lead = 0;
        while (lead < kept.size() && kept.at(lead) == QLatin1Char('\n'))
            ++lead;
        kept.remove(0, lead);
    }

    // --- The generated part.
    QString text;
    text += QLatin1String("TEMPLATE\t= ") + templateName_ + QLatin1Char('\n');
    text += QLatin1String("LANGUAGE\t= ") + language_ + QLatin1Char('\n');
    text += QLatin1Char('\n');
    writePlatformSettings(text, QStringLiteral("CONFIG"), configs_);
    writePlatformSettings(text, QStringLiteral("LIBS"), libs_);
    writePlatformSettings(text, QStringLiteral("DEFINES"), defines_);
    writePlatformSettings(text, QStringLiteral("INCLUDEPATH"), includePaths_);
    writePlatformSettings(text, QStringLiteral("SOURCES"), platformSources_);
    writePlatformSettings(text, QStringLiteral("HEADERS"), platformHeaders_);
    // Later saves keep this block in the kept part, wherever it was moved.
    if (!oldFileRead)
        text += QLatin1String("unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n"
                              "  OBJECTS_DIR = .obj\n}\n\n");
    if (iface && !sourceFiles_.isEmpty()) {
        // Keyword to names, the keywords in ascending order.
        QMap<QString, QStringList> byKey;
        for (SourceFile *sf : qAsConst(sourceFiles_)) {
            const QString name = sf->fileName();
            byKey[iface->sourceKeyOf(QFileInfo(name).completeSuffix())].append(
                makeRelative(name));
        }
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            text += it.key();
            appendList(text, QLatin1String("\t+= "), it.value());
        }
    }
    if (!formFiles_.isEmpty()) {
        QStringList names;
        names.reserve(formFiles_.size());
        for (FormFile *ff : qAsConst(formFiles_))
            names.append(ff->fileName());
        appendList(text, QLatin1String("FORMS\t= "), names);
    }
    if (!pixmapCollection_->isEmpty()) {
        const QList<PixmapCollection::Pixmap> pixmaps = pixmapCollection_->pixmaps();
        QStringList names;
        names.reserve(pixmaps.size());
        for (const PixmapCollection::Pixmap &p : pixmaps)
            names.append(makeRelative(p.absname));
        appendList(text, QLatin1String("IMAGES\t= "), names);
    }
    if (!databaseDescription_.isEmpty())
        text += QLatin1String("DBFILE\t= ") + databaseDescription_ + QLatin1Char('\n');
    for (const QString &key : qAsConst(customSettingKeys_)) {
        const QString value = customSettings_.value(key);
        if (!value.isEmpty())
            text += key + QLatin1String("\t= ") + value + QLatin1Char('\n');
    }

    if (oldFileRead)
        text += kept;
    if (!writeProjectText(fileName_, text)) {
        QMessageBox::warning(messageBoxParent(), QStringLiteral("Save Project Failed"),
                             QStringLiteral("Couldn't write project file ") + fileName_,
                             QMessageBox::Ok);
        return;
    }
    setModified(false);
    if (singleProjectMode())
        handOver(true);
}
