/*
 * Answers the project model's questions about C++ source: which project file keyword a file
 * belongs under, which functions a text defines and how a new definition opens. Listing functions
 * takes two steps through functionscanner, which first cuts the text into outer brace blocks and
 * then tries each block's head as a function head. The class holds no data, so its calls may come
 * in any order.
 */
#include "cpplanguage.h"

#include "functionscanner.h"

QString CppLanguage::language() const
{
    return QStringLiteral("C++");
}

bool CppLanguage::supportsFeature(int feature) const
{
    // Numbers outside the Feature enum also get true.
    return feature != SingleProjectFeature;
}

QString CppLanguage::loadSingleProject(const QString &, const QString &)
{
    return QString();
}

void CppLanguage::saveSingleProject(const QString &, const QString &, bool) {}

void CppLanguage::sourceKeys(QStringList &keys) const
{
    keys << QStringLiteral("HEADERS") << QStringLiteral("SOURCES");
}

QString CppLanguage::sourceKeyOf(const QString &extension) const
{
    // Only the last suffix tells a header: x.test.h is a header. Asked for
    // every source file on each save, so nothing is copied.
    const QStringView last =
        QStringView(extension).mid(extension.lastIndexOf(QLatin1Char('.')) + 1);
    // Without a dot lastIndexOf() gives -1, so mid(0) keeps the whole extension; "test.H" leaves
    // "H", which matches "h".
    for (const char *header : {"h", "hh", "hpp", "hxx", "h++"})
        if (last.compare(QLatin1String(header), Qt::CaseInsensitive) == 0)
            return QStringLiteral("HEADERS");
    return QStringLiteral("SOURCES");
}

void CppLanguage::listFunctions(const QString &code, QList<Function> *functions) const
{
    const QList<functionscanner::Block> blocks = functionscanner::topLevelBlocks(code);
    for (const functionscanner::Block &block : blocks) {
        Function f;
        if (functionscanner::functionFromHead(code, block, &f))
            functions->append(f);
    }
}

QString CppLanguage::functionHeader(const QString &className, const QString &name,
                                    const QString &returnType, const QString &) const
{
    // The access argument is ignored; "Form", "init()" and "int" give "int Form::init()".
    QString header = returnType.isEmpty() ? QStringLiteral("void") : returnType;
    header += QLatin1Char(' ');
    if (!className.isEmpty())
        header += className + QLatin1String("::");
    return header + name;
}
