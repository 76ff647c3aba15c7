#include "statements.h"

QStringList parse_multiline_part(const QString &, const QString &, int *start)
{
    // stub: implemented by statements
    if (start)
        *start = -1;
    return QStringList();
}

QString parse_part(const QString &)
{
    // stub: implemented by statements
    return QString();
}

void remove_contents(QString &, const QString &)
{
    // stub: implemented by statements
}

void remove_statement(QString &, const QString &)
{
    // stub: implemented by statements
}
