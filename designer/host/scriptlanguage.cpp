/*
 * Edits a lone script by way of a temporary project: loading copies the script and writes a
 * project file beside the copy, and saving copies it back from that project's directory. Both
 * directions build the copy's path from the user file's name, so they must be given the same name.
 * Listing functions leaves the parsing to functionscanner and keeps the blocks whose head starts
 * with the function keyword.
 */
#include "scriptlanguage.h"

#include "functionscanner.h"
#include "replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    return replaceFile(path, data, nullptr);
}

} // namespace

QString ScriptLanguage::language() const
{
    return QStringLiteral("Script");
}

bool ScriptLanguage::supportsFeature(int feature) const
{
    return feature == SingleProjectFeature || feature == FunctionsFeature;
}

QString ScriptLanguage::loadSingleProject(const QString &userFile, const QString &tempDir)
{
    ++loads;
    if (!QDir().mkpath(tempDir))
        return QString();
    const QFileInfo user(userFile);
    const QString script = user.fileName();
    // A file that does not exist yet starts as an empty script.
    QByteArray text;
    QFile in(userFile);
    if (in.open(QIODevice::ReadOnly))
        text = in.readAll();
    if (!writeFile(tempDir + QLatin1Char('/') + script, text))
        return QString();
    // baseName() stops at the first dot: "my.tool.js" gives "my.pro", while the copy keeps its
    // full name.
    const QString projectFile =
        tempDir + QLatin1Char('/') + user.baseName() + QLatin1String(".pro");
    const QByteArray project =
        "TEMPLATE\t= app\nLANGUAGE\t= Script\n\nSOURCES\t+= " + QFile::encodeName(script) + "\n\n";
    if (!writeFile(projectFile, project))
        return QString();
    return projectFile;
}

void ScriptLanguage::saveSingleProject(const QString &projectFile, const QString &userFile,
                                       bool modified)
{
    ++saves;
    if (!modified)
        return;
    const QString copy =
        QFileInfo(projectFile).absolutePath() + QLatin1Char('/') + QFileInfo(userFile).fileName();
    QFile in(copy);
    // With no readable copy, the user's file is left as it was.
    if (!in.open(QIODevice::ReadOnly))
        return;
    writeFile(userFile, in.readAll());
}

void ScriptLanguage::sourceKeys(QStringList &keys) const
{
    keys << QStringLiteral("SOURCES");
}

QString ScriptLanguage::sourceKeyOf(const QString &) const
{
    return QStringLiteral("SOURCES");
}

void ScriptLanguage::listFunctions(const QString &code, QList<Function> *functions) const
{
    const QList<functionscanner::Block> blocks = functionscanner::topLevelBlocks(code);
    for (const functionscanner::Block &block : blocks) {
        // Folding whitespace lets "function\n  run(a)" pass the prefix test as "function run(a)";
        // the space that ends the prefix keeps out names such as "functional".
        const QString head = block.head.simplified();
        if (!head.startsWith(QLatin1String("function ")))
            continue;
        Function f;
        if (functionscanner::functionFromHead(code, block, &f)) {
            f.returnType.clear();
            functions->append(f);
        }
    }
}

QString ScriptLanguage::functionHeader(const QString &, const QString &name, const QString &,
                                       const QString &) const
{
    return QLatin1String("function ") + name;
}
