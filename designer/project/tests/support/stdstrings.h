// Qt strings as standard ones, for comparisons in tests: GoogleTest prints
// a std::string or a vector of them readably when a comparison fails, a
// QString only as bytes.
#ifndef FORMPROJECT_TESTS_SUPPORT_STDSTRINGS_H
#define FORMPROJECT_TESTS_SUPPORT_STDSTRINGS_H

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

inline std::string str(const QString &s)
{
    return s.toStdString();
}

// Where a null string and an empty one differ: a null string as "<null>".
inline std::string strOrNull(const QString &s)
{
    return s.isNull() ? std::string("<null>") : s.toStdString();
}

// A list on one line, for a failure message: "[a|b|c]".
inline std::string str(const QStringList &list)
{
    return str(QLatin1Char('[') + list.join(QLatin1Char('|')) + QLatin1Char(']'));
}

inline std::vector<std::string> strs(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

#endif
