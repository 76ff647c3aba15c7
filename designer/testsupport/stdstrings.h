// Qt strings as standard ones, for comparisons in tests: GoogleTest prints
// a std::string or a vector of them readably when a comparison fails, a
// QString only as bytes.
#ifndef FORMPROJECT_TESTS_SUPPORT_STDSTRINGS_H
#define FORMPROJECT_TESTS_SUPPORT_STDSTRINGS_H

#include <QString>
#include <QStringList>

#include <string>
#include <utility>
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

// A text for a failure message: quoted, with line ends, tabs and other
// control characters escaped; a null pointer or null string as null.
inline std::string quoted(const char *s)
{
    if (!s)
        return "null";
    std::string out = "\"";
    for (const char *c = s; *c; ++c) {
        switch (*c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += *c;
            break;
        default:
            if (static_cast<unsigned char>(*c) < 0x20) {
                const char hex[] = "0123456789abcdef";
                out += "\\x";
                out += hex[(*c >> 4) & 0xf];
                out += hex[*c & 0xf];
            } else {
                out += *c;
            }
        }
    }
    return out + '"';
}

inline std::string quoted(const QString &s)
{
    return s.isNull() ? std::string("null") : quoted(s.toUtf8().constData());
}

inline std::string quoted(const std::string &s)
{
    return quoted(s.c_str());
}

// Each entry quoted, between brackets.
template <class List> std::string quotedList(const List &list)
{
    std::string out = "[";
    for (const auto &entry : list) {
        if (out.size() > 1)
            out += ", ";
        out += quoted(entry);
    }
    return out + ']';
}

inline std::vector<std::string> strs(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

#endif
