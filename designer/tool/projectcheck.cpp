#include "projectcheck.h"

#include "formfile.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "project.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "projectview.h"
#include "sourcefile.h"
#include "statements.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// The file's text and, for the keywords that list members, the line where
// each name is first listed.
class FileLines
{
public:
    // When the file cannot be read the map stays empty, and ofMember() then gives 0 for every
    // name.
    explicit FileLines(const Project &project)
    {
        if (!readProjectFileText(project.fileName(), &text))
            return;
        QStringList keys = memberListKeywords();
        keys << QStringLiteral("FORMS") << QStringLiteral("INTERFACES") << QStringLiteral("IMAGES");
        const ProjectStatements statements(text, keys);
        for (const QString &key : std::as_const(keys))
            for (const ProjectStatement &s : statements.owned(key))
                for (const QString &name : s.values)
                    if (!memberLines.contains(name))
                        memberLines.insert(name, lineAt(s.begin));
    }

    int ofMember(const QString &name) const { return memberLines.value(name, 0); }
    // The line of the first statement that sets key, 0 for none.
    int ofKey(const QString &key) const
    {
        // Only the position is wanted, so the parsed value is dropped; a start still negative
        // after the call means no statement was found.
        int start = -1;
        parse_multiline_part(text, key, &start);
        return start < 0 ? 0 : lineAt(start);
    }

private:
    int lineAt(qsizetype position) const
    {
        return int(QStringView(text).left(position).count(QLatin1Char('\n'))) + 1;
    }

    QString text;
    QHash<QString, int> memberLines;
};

// A name that no spelling in the file reads back as.
bool cannotBeWritten(const QString &name)
{
    QString spelled;
    return !spelledWord(name, &spelled);
}

// The two tests are independent, so one name can yield two findings on the same line. The line is
// found only if name is spelled as the file's lists give it.
void checkMember(QList<Finding> &out, const FileLines &lines, Project &project, const QString &noun,
                 const QString &name)
{
    const int line = lines.ofMember(name);
    if (cannotBeWritten(name))
        out.append({line, noun + QLatin1Char(' ') + name +
                              QStringLiteral(" cannot be written so that qmake reads it back "
                                             "as it is")});
    if (!QFileInfo::exists(project.makeAbsolute(name)))
        out.append({line, noun + QLatin1Char(' ') + name + QStringLiteral(" is missing on disk")});
}

} // namespace

QString unmanagedFinding(const Project::UnmanagedStatement &st)
{
    // Only the first line is quoted: "win32 {" followed by more lines becomes "win32 { ...".
    QString text = st.text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (st.text.contains(QLatin1Char('\n')))
        text += QStringLiteral(" ...");
    const QString effect = st.keys.isEmpty()
                               ? QString()
                               : QStringLiteral("; it sets ") + st.keys.join(QStringLiteral(", "));
    return QStringLiteral("not managed by the model (") + st.reason + QLatin1Char(')') + effect +
           QStringLiteral(": ") + text;
}

QList<Finding> projectFindings(Project &project)
{
    const ProjectView view(project);
    const FileLines lines(project);
    QList<Finding> out;

    for (const Project::UnmanagedStatement &st : project.unmanagedStatements())
        out.append({st.line, unmanagedFinding(st)});

    // The suffix test is case-sensitive, so "Main.UI" is reported.
    for (const FormFile *ff : view.formFiles()) {
        const QString name = ff->fileName();
        if (!name.endsWith(QLatin1String(".ui")))
            out.append({lines.ofMember(name),
                        QStringLiteral("form ") + name +
                            QStringLiteral(" does not end in .ui; the designer opens only .ui "
                                           "files as forms")});
        checkMember(out, lines, project, QStringLiteral("form"), name);
    }
    for (const SourceFile *sf : view.sourceFiles()) {
        const QString name = sf->fileName();
        if (name.endsWith(QLatin1String(".ui")))
            out.append({lines.ofMember(name),
                        QStringLiteral("source file ") + name +
                            QStringLiteral(" is a form; list it in FORMS (formproject "
                                           "remove-source, then add-form)")});
        checkMember(out, lines, project, QStringLiteral("source file"), name);
    }
    for (const PixmapCollection::Pixmap &image : view.images()) {
        // The record holds an absolute path; the relative one is what the lookup by listed name
        // needs.
        const QString name = project.makeRelative(image.absname);
        checkMember(out, lines, project, QStringLiteral("image"), name);
    }

    if (!MetaDataBase::languageInterface(project.language()))
        out.append({lines.ofKey(QStringLiteral("LANGUAGE")),
                    QStringLiteral("no plug-in for the language \"") + project.language() +
                        QStringLiteral("\": its source files are not read")});
    const QString db = project.databaseDescription();
    if (!db.isEmpty() && !QFileInfo::exists(project.makeAbsolute(db)))
        out.append({lines.ofKey(QStringLiteral("DBFILE")),
                    QStringLiteral("DBFILE ") + db + QStringLiteral(" names no file")});

    std::stable_sort(out.begin(), out.end(),
                     [](const Finding &a, const Finding &b) { return a.line < b.line; });
    return out;
}
