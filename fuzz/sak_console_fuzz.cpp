// The guard's console checks on arbitrary tool output: the session list of
// "halvoctl list", the terminal number of "fgconsole", the two decisions
// built on them and the piecewise reading of a helper's output, each against
// a plain model of the documented rules.
//
// Input: the DISPLAY value, a NUL byte, the session-list output, a NUL
// byte, then the fgconsole output. Missing parts are empty. The display is
// taken as Latin-1, as the guard takes it; both outputs are raw bytes.
#include "consolesession.h"
#include "helpercommand.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using orv_sak::SessionRecord;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Tabs separate records and empty records are dropped, while commas separate fields and empty
// fields are kept. For example "x,vt1\t\t:0,vt7" gives one session, display ":0" on terminal
// "vt7", because "x" does not begin with a colon.
QList<SessionRecord> modelSessions(const QString &text)
{
    QList<SessionRecord> sessions;
    QStringList records;
    QString record;
    for (const QChar c : text) {
        if (c == u'\t') {
            if (!record.isEmpty())
                records.append(record);
            record.clear();
        } else {
            record.append(c);
        }
    }
    if (!record.isEmpty())
        records.append(record);
    for (const QString &r : records) {
        QStringList fields;
        QString field;
        for (const QChar c : r) {
            if (c == u',') {
                fields.append(field);
                field.clear();
            } else {
                field.append(c);
            }
        }
        // Appended even when empty, so fields.at(0) below exists for every record.
        fields.append(field);
        if (!fields.at(0).startsWith(u':'))
            continue;
        SessionRecord session;
        session.display = fields.at(0);
        if (fields.size() > 1)
            session.terminal = fields.at(1);
        sessions.append(session);
    }
    return sessions;
}

// Accepts surrounding white space, one optional sign and at least one ASCII digit. On failure
// *number is left as it was, which the caller's comparison relies on.
bool modelNumber(const QString &text, int *number)
{
    auto space = [](QChar c) { return c == u' ' || (c.unicode() >= 9 && c.unicode() <= 13); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && space(text.at(begin)))
        ++begin;
    while (end > begin && space(text.at(end - 1)))
        --end;
    bool negative = false;
    if (begin < end && (text.at(begin) == u'-' || text.at(begin) == u'+'))
        negative = text.at(begin++) == u'-';
    if (begin == end)
        return false;
    long long value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return false;
        value = value * 10 + (u - '0');
        // Checked at each digit so that a long run of digits cannot overflow value. The bound is
        // one above INT_MAX because the sign is not applied yet: 2147483648 must pass here to
        // become INT_MIN when negative, and is refused below when positive.
        if (value > 1LL + INT_MAX)
            return false;
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    *number = int(value);
    return true;
}

// A prefix match, so DISPLAY ":0.0" belongs to session ":0", and ":10" also matches a session
// ":1". An empty list makes nothing local.
bool modelLocal(const QString &display, const QList<SessionRecord> &sessions)
{
    for (const SessionRecord &s : sessions) {
        if (display.startsWith(s.display))
            return true;
    }
    return false;
}

bool modelActive(const QString &display, const QList<SessionRecord> &sessions,
                 const QString &foreground)
{
    int number;
    // An unreadable terminal number counts as active, whatever the session list says.
    if (!modelNumber(foreground, &number))
        return true;
    const QString terminal = QStringLiteral("vt") + QString::number(number);
    QString active;
    for (const SessionRecord &s : sessions) {
        // The loop does not stop at a match, so the last session listed on the foreground terminal
        // decides.
        if (!s.terminal.isNull() && s.terminal == terminal)
            active = s.display;
    }
    // A session's display holds at least its colon, so an empty string here means that no session
    // matched.
    if (!active.isEmpty())
        return display.startsWith(active);
    // With no session on the foreground terminal, a display from the list is inactive and one
    // outside the list counts as active.
    return !modelLocal(display, sessions);
}

// What exec makes of a helper's output: line-reader pieces of at most 127
// bytes, each up to its first NUL, as Latin-1.
QString modelOutput(const std::string &bytes)
{
    QString out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t piece = 0;
        // A newline stays in the piece it ends. Without one, 200 bytes split into 127 and 73, and
        // a NUL at offset 10 loses only the rest of the first piece.
        while (pos + piece < bytes.size() && piece < 127) {
            ++piece;
            if (bytes[pos + piece - 1] == '\n')
                break;
        }
        const std::string chunk = bytes.substr(pos, piece);
        out += QString::fromLatin1(chunk.c_str());
        pos += piece;
    }
    return out;
}

QString readThroughStream(const std::string &bytes)
{
    // fmemopen may refuse a zero-sized buffer, so empty output never reaches it.
    if (bytes.empty())
        return QString();
    std::FILE *stream = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    if (!stream)
        fail("fmemopen failed");
    const QString out = orv_sak::read_command_output(stream);
    std::fclose(stream);
    return out;
}

// Null and empty terminal names are not told apart: no terminal name is
// empty, so neither matches one.
bool sameSessions(const QList<SessionRecord> &a, const QList<SessionRecord> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].display != b[i].display || a[i].terminal != b[i].terminal)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> parts(3);
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Only the first two NUL bytes separate parts; later ones stay in the third, so the
        // fgconsole output alone can contain NULs.
        if (data[i] == 0 && part < 2)
            ++part;
        else
            parts[part].push_back(char(data[i]));
    }
    const std::string &display = parts[0];
    const QString listOutput = readThroughStream(parts[1]);
    const QString foregroundOutput = readThroughStream(parts[2]);
    if (listOutput != modelOutput(parts[1]) || foregroundOutput != modelOutput(parts[2]))
        fail("read_command_output differs from the model");

    const QList<SessionRecord> sessions = orv_sak::parse_session_list(listOutput);
    if (!sameSessions(sessions, modelSessions(listOutput)))
        fail("parse_session_list differs from the model");

    // Both start from the same value, so the comparison also catches a failed parse that changes
    // its output argument.
    int number = -12345;
    int modelN = -12345;
    const bool parsed = orv_sak::parse_terminal_number(foregroundOutput, &number);
    if (parsed != modelNumber(foregroundOutput, &modelN) || number != modelN)
        fail("parse_terminal_number differs from the model");

    std::vector<std::string> commands;
    // Records each command and replays the output already read, so no real tool runs and the order
    // of calls can be checked.
    const orv_sak::CommandRunner run = [&](const char *cmd) {
        commands.emplace_back(cmd);
        return std::strcmp(cmd, orv_sak::kSessionListCommand) == 0 ? listOutput : foregroundOutput;
    };
    const QString ours = QString::fromLatin1(display.c_str());
    if (orv_sak::is_vt_local_for(display.c_str(), run) != modelLocal(ours, sessions))
        fail("is_vt_local differs from the model");
    // Compares the whole sequence, so running the session list twice fails too.
    if (commands != std::vector<std::string>{orv_sak::kSessionListCommand})
        fail("is_vt_local ran other commands than the session list");
    commands.clear();
    if (orv_sak::is_vt_active_for(display.c_str(), run) !=
        modelActive(ours, sessions, foregroundOutput))
        fail("is_vt_active differs from the model");
    // Both commands are expected for every input, even when the session list is empty or the
    // number unreadable.
    if (commands !=
        std::vector<std::string>{orv_sak::kSessionListCommand, orv_sak::kForegroundCommand})
        fail("is_vt_active did not run both tools in order");

    // Without DISPLAY nothing runs: not local, and not held back.
    commands.clear();
    if (orv_sak::is_vt_local_for(nullptr, run) || !orv_sak::is_vt_active_for(nullptr, run) ||
        !commands.empty())
        fail("unset DISPLAY");
    return 0;
}
