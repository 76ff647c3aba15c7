// Project::parse(): loading a project from its project file.
#include "project.h"

#include "formfile.h"
#include "languageinterface.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "sourcefile.h"
#include "statements.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// A single-valued keyword: its owned statements' words joined by blanks.
// False when it has none.
bool singleValue(const ProjectStatements &index, const QString &keyword, QString *value)
{
    QStringList values;
    if (!index.values(keyword, QString(), &values))
        return false;
    *value = values.join(QLatin1Char(' '));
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

QStringList Project::singleValuedKeywords() const
{
    QStringList keys{QStringLiteral("LANGUAGE"), QStringLiteral("DBFILE"),
                     QStringLiteral("TEMPLATE")};
    keys += customSettingKeys_;
    return keys;
}

QStringList Project::ownedKeywords(LanguageInterface *iface) const
{
    QStringList keys = singleValuedKeywords();
    keys += {QStringLiteral("FORMS"), QStringLiteral("INTERFACES"), QStringLiteral("IMAGES")};
    keys += scopedKeywords();
    if (iface) {
        QStringList sourceKeys;
        iface->sourceKeys(sourceKeys);
        keys += sourceKeys;
    }
    keys.removeDuplicates();
    return keys;
}

namespace {

// The index of contents for the project's keywords. Source lists may be
// written after their scoped statements, so those never own a scoped "=".
ProjectStatements indexFor(const QString &contents, const QStringList &keys,
                           const QStringList &single)
{
    return ProjectStatements(contents, keys, single, memberListKeywords());
}

} // namespace

void Project::parse()
{
    QString contents;
    projectFileError_.clear();
    lastLoad_ = FileRecord();
    if (!readProjectFileText(fileName_, &contents, &projectFileError_)) {
        if (!projectFileError_.isEmpty())
            lastLoad_ = {FileRecord::Step::ReadProjectFile, fileName_, 0, projectFileError_};
        return;
    }

    projectName_ = QFileInfo(fileName_).baseName();
    assignedKeys_.clear();

    // One pass finds every keyword the project reads; only when the file
    // names another language, whose plug-ins have keywords of their own,
    // is a second one needed for those.
    const QStringList firstKeys = ownedKeywords(MetaDataBase::languageInterface(language_));
    const ProjectStatements firstIndex = indexFor(contents, firstKeys, singleValuedKeywords());
    const ProjectStatements *index = &firstIndex;
    std::optional<ProjectStatements> laterIndex;

    QString value;
    if (singleValue(*index, QStringLiteral("LANGUAGE"), &value)) {
        language_ = value;
        isCpp_ = language_ == QLatin1String("C++");
    }
    LanguageInterface *iface = MetaDataBase::languageInterface(language_);
    updateCustomSettings();
    {
        QStringList missing;
        for (const QString &key : ownedKeywords(iface))
            if (!firstKeys.contains(key))
                missing.append(key);
        if (!missing.isEmpty()) {
            laterIndex.emplace(indexFor(contents, ownedKeywords(iface), singleValuedKeywords()));
            index = &*laterIndex;
        }
    }

    if (singleValue(*index, QStringLiteral("DBFILE"), &value))
        databaseDescription_ = value;

    // Forms: "__APPOBJ" names are the fake forms of application objects,
    // which those objects create themselves. Each form registers itself.
    for (const char *key : {"FORMS", "INTERFACES"}) {
        QStringList forms;
        index->values(QLatin1String(key), QString(), &forms);
        for (const QString &form : qAsConst(forms))
            if (!form.startsWith(QLatin1String("__APPOBJ")))
                new FormFile(form, false, this, nullptr);
    }

    if (singleValue(*index, QStringLiteral("TEMPLATE"), &value))
        templateName_ = value;

    for (const ScopedSetting &setting : scopedSettings())
        readPlatformSettings(*index, setting.keyword, this->*setting.values);

    // Source files, under the keywords of the language's plug-in. Each
    // registers itself with the project, and keeps its keyword on save.
    if (iface) {
        QStringList keys;
        iface->sourceKeys(keys);
        for (const QString &key : qAsConst(keys)) {
            QStringList sources;
            bool assigned = false;
            index->values(key, QString(), &sources, &assigned);
            sourceFileKeys_.reserve(sourceFileKeys_.size() + sources.size());
            for (const QString &source : qAsConst(sources))
                sourceFileKeys_.insert(new SourceFile(source, false, this), key);
        }
    }

    for (const QString &key : qAsConst(customSettingKeys_))
        if (singleValue(*index, key, &value))
            customSettings_.insert(key, value);

    loadConnections();

    // Images: without an IMAGES list, whatever the images directory holds;
    // the file does not list those yet, so the project needs saving.
    QStringList images;
    index->values(QStringLiteral("IMAGES"), QString(), &images);
    if (images.isEmpty() && imagesDirectory(fileName_, &images))
        modified_ = true;
    for (const QString &image : qAsConst(images)) {
        imageNames_.insert(makeAbsolute(image), image);
        pixmapCollection_->load(image);
    }
}

QString Project::projectFileError() const
{
    return projectFileError_;
}
