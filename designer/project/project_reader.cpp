// Project::parse(): loading a project from its project file.
#include "project.h"

#include "languageinterface.h"
#include "project_host.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "statements.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A single-valued keyword: its statements' words joined by blanks, as
// spelled or (for a name) as read. False when it has none.
bool singleValue(const ProjectStatements &index, const QString &keyword, QString *value,
                 bool name = false)
{
    QStringList values;
    if (!index.values(keyword, QString(), &values, nullptr, !name))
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
    QStringList keys = singleKeywords();
    keys += customSettingKeys_;
    return keys;
}

QStringList Project::ownedKeywords(LanguageInterface *iface) const
{
    QStringList keys = singleValuedKeywords();
    keys += formKeywords;
    keys += QStringLiteral("IMAGES");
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

ProjectStatements indexFor(const QString &contents, const QStringList &keys)
{
    return ProjectStatements(contents, keys);
}

// The text of [begin, end) without its last line end.
QString statementText(const QString &contents, qsizetype begin, qsizetype end)
{
    while (end > begin &&
           (contents.at(end - 1) == QLatin1Char('\n') || contents.at(end - 1) == QLatin1Char('\r')))
        --end;
    return contents.mid(begin, end - begin);
}

} // namespace

QList<Project::UnmanagedStatement> Project::unmanagedStatements() const
{
    return unmanagedStatements_;
}

void Project::findUnmanagedStatements(const QString &contents, const ProjectStatements &index,
                                      const QStringList &keys)
{
    QList<std::pair<qsizetype, UnmanagedStatement>> found;
    for (const OtherStatement &other : index.others())
        found.append({other.begin,
                      {other.line, statementText(contents, other.begin, other.end), other.variables,
                       other.reason}});
    for (const QString &key : keys) {
        for (const ProjectStatement &st : index.owned(key)) {
            QString reason;
            if (st.op == ProjectStatement::Replace)
                reason = QStringLiteral("changes its value with ~=");
            else if (!st.literal)
                reason = QStringLiteral("reads other variables");
            else if (!st.balanced)
                reason = QStringLiteral("its quotes or calls do not close on its line");
            if (!reason.isEmpty())
                found.append({st.begin,
                              {st.line, statementText(contents, st.begin, st.end), {key}, reason}});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    unmanagedStatements_.clear();
    for (const auto &f : qAsConst(found))
        unmanagedStatements_.append(f.second);
}

void Project::parse()
{
    QString contents;
    projectFileError_.clear();
    lastLoad_ = FileRecord();
    dropFileIndex();
    if (!readProjectFileText(fileName_, &contents, &projectFileError_)) {
        if (!projectFileError_.isEmpty())
            lastLoad_ = {FileRecord::Step::ReadProjectFile, fileName_, 0, projectFileError_};
        return;
    }

    projectName_ = QFileInfo(fileName_).baseName();
    assignedKeys_.clear();
    unmanagedStatements_.clear();

    // One pass finds every keyword the project reads; only when the file
    // names another language, whose plug-ins have keywords of their own,
    // is a second one needed for those.
    const QStringList firstKeys = ownedKeywords(languagePlugin());
    const ProjectStatements firstIndex = indexFor(contents, firstKeys);
    const ProjectStatements *index = &firstIndex;
    std::optional<ProjectStatements> laterIndex;

    QString value;
    if (singleValue(*index, QStringLiteral("LANGUAGE"), &value)) {
        language_ = value;
        isCpp_ = isCppLanguage(language_);
    }
    LanguageInterface *iface = languagePlugin();
    // The file lists the language's plug-in has no keyword for are no
    // source files: they stay settings, whatever language comes later.
    listsNotRead_.clear();
    {
        QStringList keys;
        if (iface)
            iface->sourceKeys(keys);
        for (const QString &key : memberListKeywords())
            if (!keys.contains(key))
                listsNotRead_.insert(key);
    }
    updateCustomSettings();
    {
        QStringList missing;
        for (const QString &key : ownedKeywords(iface))
            if (!firstKeys.contains(key))
                missing.append(key);
        if (!missing.isEmpty()) {
            laterIndex.emplace(indexFor(contents, ownedKeywords(iface)));
            index = &*laterIndex;
        }
    }
    keepFileIndex(contents, *index, laterIndex ? ownedKeywords(iface) : firstKeys);

    findUnmanagedStatements(contents, *index, ownedKeywords(iface));

    if (singleValue(*index, QStringLiteral("DBFILE"), &value, true))
        databaseDescription_ = value;

    // Forms: "__APPOBJ" names are the fake forms of application objects,
    // which those objects create themselves. Each form registers itself.
    // qmake reads INTERFACES as another name of FORMS.
    {
        QStringList forms;
        index->values(formKeywords, QString(), &forms);
        formFiles_.reserve(formFiles_.size() + forms.size());
        for (const QString &form : qAsConst(forms))
            if (!form.startsWith(QLatin1String("__APPOBJ")))
                projectHost().newFormFile(form, false, this, nullptr);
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
            sourceFiles_.reserve(sourceFiles_.size() + sources.size());
            sourceFileKeys_.reserveMore(sources.size());
            for (const QString &source : qAsConst(sources))
                sourceFileKeys_.insert(projectHost().newSourceFile(source, false, this), key);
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
        projectHost().load(pixmapCollection_, image);
    }
}

QString Project::projectFileError() const
{
    return projectFileError_;
}
