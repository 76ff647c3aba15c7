// Where the user's graphical session stands: whether its X display (named by
// DISPLAY) is a local console session, and whether it is on the foreground
// virtual terminal. Both answers come from two helper tools, the display
// manager's "halvoctl list" and the console tool "fgconsole".
//
// is_vt_local and is_vt_active are what the program calls; they run the
// tools through exec (helpercommand.h). The inner functions in namespace
// orv_sak take the DISPLAY value and a command runner, or the raw tool
// output, so that the parsing and the decisions can be tested and fuzzed
// without the tools.
#ifndef ORV_SAKGUARD_CONSOLESESSION_H
#define ORV_SAKGUARD_CONSOLESESSION_H

#include <QList>
#include <QString>

#include <functional>

// True when DISPLAY names a display that "halvoctl list" lists. False when
// DISPLAY is unset, the tool fails, or no listed display is a prefix of it.
bool is_vt_local();

// True when DISPLAY's session is on the foreground virtual terminal, or when
// that cannot be told (DISPLAY unset, "fgconsole" gives no number, no listed
// session is the caller's). False when a listed session is known to be in
// the background.
bool is_vt_active();

namespace orv_sak {

inline constexpr char kDisplayVariable[] = "DISPLAY";
inline constexpr char kSessionListCommand[] = "halvoctl list";
inline constexpr char kForegroundCommand[] = "fgconsole";
inline constexpr QChar kRecordSeparator = QLatin1Char('\t');
inline constexpr QChar kFieldSeparator = QLatin1Char(',');
inline constexpr QChar kDisplayMarker = QLatin1Char(':');

// Runs a command line and returns its output, as exec does.
using CommandRunner = std::function<QString(const char *cmd)>;

// One record of the session list whose first field is a display name.
struct SessionRecord
{
    QString display;  // field 0, for example ":0"
    QString terminal; // field 1, for example "vt7"; null when the record has one field
};

// The session records of a "halvoctl list" output, in order. Records are
// TAB-separated (empty ones dropped), fields comma-separated (empty ones
// kept); nothing is trimmed.
QList<SessionRecord> parse_session_list(const QString &text);

// Reads text as one decimal int with optional sign, ASCII white space around
// it allowed. Returns false, leaving *number alone, for anything else.
bool parse_terminal_number(const QString &text, int *number);

// "vt" followed by number in decimal.
QString terminal_name(int number);

// The decisions behind is_vt_local and is_vt_active. display is the value of
// DISPLAY, or nullptr when it is unset; run executes the helper commands.
bool is_vt_local_for(const char *display, const CommandRunner &run);
bool is_vt_active_for(const char *display, const CommandRunner &run);

} // namespace orv_sak

#endif // ORV_SAKGUARD_CONSOLESESSION_H
