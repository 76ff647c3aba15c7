// Project::parse(): loading a project from its project file.
#include "project.h"

#include "formfile.h"
#include "languageinterface.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "projectfiletext.h"
#include "sourcefile.h"
#include "statements.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The characters parse_part() skips before the value.
bool isValueLead(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('=') || c == QLatin1Char('\\') || c == QLatin1Char('+');
}

// A single-valued keyword: parse_part() of the text after the keyword's
// first occurrence anywhere in contents. Only the stretch parse_part() can
// read is handed to it, so that no keyword copies the rest of a long file.
// A line end that no backslash continues ends an empty value: the writer
// writes "TEMPLATE\t= " for an empty template, and the next line is not its
// value. False when the keyword does not occur.
bool singleValue(const QString &contents, const QString &keyword, QString *value)
{
    const qsizetype at = contents.indexOf(keyword);
    if (at < 0)
        return false;
    const qsizetype from = at + keyword.size();
    qsizetype p = from;
    bool continued = false;
    for (; p < contents.size() && isValueLead(contents.at(p)); ++p) {
        const QChar c = contents.at(p);
        if (c == QLatin1Char('\\')) {
            continued = true;
        } else if (c == QLatin1Char('\n')) {
            if (!continued) {
                *value = QLatin1String("");
                return true;
            }
            continued = false;
        }
    }
    qsizetype end = contents.indexOf(QLatin1Char('\n'), p);
    if (end < 0)
        end = contents.size();
    *value = parse_part(contents.mid(from, end - from));
    return true;
}

// Image names of the "images" directory beside the project file: files and
// subdirectories, hidden ones and "." and ".." excepted, without regard to
// case. False when there is no such directory.
bool imagesDirectory(const QString &projectFile, QStringList *names)
{
    const QDir dir(QFileInfo(projectFile).absolutePath() + QLatin1String("/images"));
    if (!dir.exists())
        return false;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                              QDir::Name | QDir::IgnoreCase);
    names->clear();
    names->reserve(entries.size());
    for (const QString &entry : entries)
        names->append(QLatin1String("images/") + entry);
    return true;
}

} // namespace

void Project::parse()
{
    QString contents;
    projectFileError_.clear();
    if (!readProjectFileText(fileName_, &contents, &projectFileError_))
        return;

    projectName_ = QFileInfo(fileName_).baseName();

    QString value;
    if (singleValue(contents, QStringLiteral("LANGUAGE"), &value)) {
        language_ = value;
        isCpp_ = language_ == QLatin1String("C++");
    }
    if (singleValue(contents, QStringLiteral("DBFILE"), &value))
        databaseDescription_ = value;

    // Forms: "__APPOBJ" names are the fake forms of application objects,
    // which those objects create themselves. Each form registers itself.
    // Both keywords are found in one pass, and the lists go once the forms
    // exist: with many forms they are a good part of the peak memory.
    {
        const QList<QStringList> lists = parse_multiline_parts(
            contents, {QStringLiteral("FORMS"), QStringLiteral("INTERFACES")});
        for (const QStringList &forms : lists)
            for (const QString &form : forms)
                if (!form.startsWith(QLatin1String("__APPOBJ")))
                    new FormFile(form, false, this, nullptr);
    }

    if (singleValue(contents, QStringLiteral("TEMPLATE"), &value))
        templateName_ = value;

    readPlatformSettings(contents, QStringLiteral("CONFIG"), configs_);
    readPlatformSettings(contents, QStringLiteral("LIBS"), libs_);
    readPlatformSettings(contents, QStringLiteral("INCLUDEPATH"), includePaths_);
    readPlatformSettings(contents, QStringLiteral("DEFINES"), defines_);
    // The unscoped SOURCES and HEADERS are kept for the source files below,
    // which are most often listed under those keywords.
    QMap<QString, QStringList> unscoped;
    readPlatformSettings(contents, QStringLiteral("SOURCES"), platformSources_,
                         &unscoped[QStringLiteral("SOURCES")]);
    readPlatformSettings(contents, QStringLiteral("HEADERS"), platformHeaders_,
                         &unscoped[QStringLiteral("HEADERS")]);

    // Source files, under the keywords of the language's plug-in. Each
    // registers itself with the project.
    if (LanguageInterface *iface = MetaDataBase::languageInterface(language_)) {
        QStringList keys;
        iface->sourceKeys(keys);
        for (const QString &key : qAsConst(keys)) {
            const auto known = unscoped.constFind(key);
            const QStringList sources =
                known != unscoped.cend() ? *known : parse_multiline_part(contents, key);
            for (const QString &source : sources)
                new SourceFile(source, false, this);
        }
    }

    updateCustomSettings();
    for (const QString &key : qAsConst(customSettingKeys_))
        if (singleValue(contents, key, &value))
            customSettings_.insert(key, value);

    loadConnections();

    // Images: without an IMAGES list, whatever the images directory holds;
    // the file does not list those yet, so the project needs saving.
    QStringList images = parse_multiline_part(contents, QStringLiteral("IMAGES"));
    if (images.isEmpty() && imagesDirectory(fileName_, &images))
        modified_ = true;
    for (const QString &image : qAsConst(images))
        pixmapCollection_->load(image);
}

QString Project::projectFileError() const
{
    return projectFileError_;
}
