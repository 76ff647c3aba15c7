/*
 * Parses the output of two helper commands and decides from it whether a display belongs to a
 * listed session and whether that session is in the foreground. Both decisions turn the session
 * list into records and test whether the caller's display starts with a record's display. The
 * foreground test also turns the console number into a terminal name to look up. Doubt gives false
 * for the local question but true for the foreground one.
 */
#include "consolesession.h"

#include "helpercommand.h"

#include <QStringList>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orv_sak {

QList<SessionRecord> parse_session_list(const QString &text)
{
    QList<SessionRecord> sessions;
    const QStringList records = text.split(kRecordSeparator, Qt::SkipEmptyParts);
    for (const QString &record : records) {
        const QStringList fields = record.split(kFieldSeparator, Qt::KeepEmptyParts);
        // A non-empty record splits into at least one field, so first() is valid here. Text
        // without the marker, such as exec's "ERROR", yields no session.
        if (!fields.first().startsWith(kDisplayMarker))
            continue;
        SessionRecord session;
        session.display = fields.first();
        if (fields.size() > 1)
            session.terminal = fields.at(1);
        sessions.append(session);
    }
    return sessions;
}

static bool isAsciiSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool parse_terminal_number(const QString &text, int *number)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiSpace(text.at(begin)))
        ++begin;
    // Drops the line end of a helper's output, so "7\n" reads as 7.
    while (end > begin && isAsciiSpace(text.at(end - 1)))
        --end;

    bool negative = false;
    if (begin < end && (text.at(begin) == QLatin1Char('+') || text.at(begin) == QLatin1Char('-'))) {
        negative = text.at(begin) == QLatin1Char('-');
        ++begin;
    }
    // Empty text, blanks alone or a lone sign hold no digits.
    if (begin == end)
        return false;

    // Accumulate as a negative value, which reaches INT_MIN as well.
    long long value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return false;
        // "12" goes 0, -1, -12. Checking the range after each digit keeps value far from
        // overflowing long long, however long the text is.
        value = value * 10 - (u - '0');
        if (value < INT_MIN)
            return false;
    }
    if (!negative) {
        value = -value;
        // 2147483648 is refused here, while -2147483648 is accepted.
        if (value > INT_MAX)
            return false;
    }
    *number = int(value);
    return true;
}

QString terminal_name(int number)
{
    return QStringLiteral("vt%1").arg(number);
}

// The plain prefix test both checks use: ":0.0" is on ":0", and so is ":10"
// on ":1".
static bool displayIsOn(const QString &display, const SessionRecord &session)
{
    return display.startsWith(session.display);
}

bool is_vt_local_for(const char *display, const CommandRunner &run)
{
    if (!display)
        return false;
    const QList<SessionRecord> sessions = parse_session_list(run(kSessionListCommand));
    const QString ours = QString::fromLatin1(display);
    for (const SessionRecord &session : sessions) {
        if (displayIsOn(ours, session))
            return true;
    }
    return false;
}

bool is_vt_active_for(const char *display, const CommandRunner &run)
{
    if (!display)
        return true;
    const QString list = run(kSessionListCommand);
    const QString foreground = run(kForegroundCommand);

    int number = 0;
    // Also taken when the command could not be started, since "ERROR" is not a number.
    if (!parse_terminal_number(foreground, &number))
        return true;
    const QString terminal = terminal_name(number);
    const QList<SessionRecord> sessions = parse_session_list(list);

    // The last record that names the foreground terminal decides.
    QString activeDisplay;
    for (const SessionRecord &session : sessions) {
        if (!session.terminal.isNull() && session.terminal == terminal)
            activeDisplay = session.display;
    }
    const QString ours = QString::fromLatin1(display);
    // Parsed displays start with ':', so an empty one means no record matched. With ":0,vt7" and
    // ":1,vt8" listed and 7 in front, ":0.0" gives true and ":1" false.
    if (!activeDisplay.isEmpty())
        return ours.startsWith(activeDisplay);

    // Nobody listed is in the foreground: a listed session is known to be in
    // the background, an unlisted one cannot be told and is not held back.
    for (const SessionRecord &session : sessions) {
        if (displayIsOn(ours, session))
            return false;
    }
    return true;
}

} // namespace orv_sak

bool is_vt_local()
{
    return orv_sak::is_vt_local_for(std::getenv(orv_sak::kDisplayVariable), exec);
}

bool is_vt_active()
{
    return orv_sak::is_vt_active_for(std::getenv(orv_sak::kDisplayVariable), exec);
}
