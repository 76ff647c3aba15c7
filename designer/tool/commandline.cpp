/*
 * Turns the argument list into an Invocation and an outcome, and builds the help texts from the
 * same command and option tables that the parsing consults. parseCommandLine walks the arguments
 * from left to right and fills the Invocation as it goes; checks that depend on the whole line
 * wait for checkInvocation after the loop. Text for the user, help or error alike, goes back
 * through the message pointer, and the outcome tells the caller which of the two it is. The
 * Invocation is complete and checked only when the outcome is Run.
 */
#include "commandline.h"

#include "commands.h"
#include "project_p.h"

#include <QList>

namespace {

// Looked up before a command's own options, so an entry here hides a command option of the same
// name. A new entry that takes a value also needs its own branch in parseCommandLine, or the value
// just lands in inv->values.
const QList<OptionInfo> &globalOptions()
{
    static const QList<OptionInfo> options = {
        {QStringLiteral("--language"), QStringLiteral("NAME"),
         QStringLiteral("the language handed to the project; a LANGUAGE line in the file wins "
                        "(default \"C++\")")},
        {QStringLiteral("--custom-keys"), QStringLiteral("KEYS"),
         QStringLiteral("comma-separated custom setting keys that the settings plug-in of that "
                        "language declares (none by default)")},
    };
    return options;
}

// The result points into the list passed in, so that list must outlive it; a temporary list would
// leave the pointer dangling.
const OptionInfo *findOption(const QList<OptionInfo> &options, const QString &name)
{
    for (const OptionInfo &o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

// "  LEFT  help", the help wrapped at 79 columns under itself.
QString helpLine(const QString &left, const QString &help)
{
    const int indent = 24;
    // The negative width pads on the right: 2 + 20 + 2 makes the 24 columns of indent. A longer
    // left part is not cut, so its help starts further right, which is why column is taken from
    // the real size.
    QString text = QStringLiteral("  %1  ").arg(left, -(indent - 4));
    int column = int(text.size());
    bool first = true;
    for (const QString &word : help.split(QLatin1Char(' '))) {
        // At column 70 a word of 8 letters ends at exactly 79 and stays, while one of 9 wraps. The
        // test on first lets a word too long for any line stand on a line of its own instead of
        // wrapping again.
        if (!first && column + 1 + word.size() > 79) {
            text += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            first = true;
        }
        if (!first) {
            text += QLatin1Char(' ');
            ++column;
        }
        text += word;
        column += int(word.size());
        first = false;
    }
    return text + QLatin1Char('\n');
}

QString optionLines(const QList<OptionInfo> &options)
{
    QString text;
    for (const OptionInfo &o : options)
        text += helpLine(o.valueName.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.valueName,
                         o.help);
    return text;
}

QString synopsis(const CommandSpec &c)
{
    QString s = QStringLiteral("formproject ") + c.name + QStringLiteral(" FILE.pro");
    if (!c.arguments.isEmpty())
        s += QLatin1Char(' ') + c.arguments;
    for (const OptionInfo &o : c.options) {
        const QString part =
            o.valueName.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.valueName;
        // Required options stand bare, the others in brackets. The match is on the full name,
        // dashes included.
        s += c.requiredOptions.contains(o.name) ? QLatin1Char(' ') + part
                                                : QStringLiteral(" [") + part + QLatin1Char(']');
    }
    return s;
}

// The leading space is part of the result, so callers append it straight to their message.
QString hint(const QString &command)
{
    return command.isEmpty() ? QStringLiteral(" (see formproject --help)")
                             : QStringLiteral(" (see formproject %1 --help)").arg(command);
}

// The keywords the project writes itself: a custom key may be none of them.
bool isModelKeyword(const QString &key)
{
    // The comparison is case-sensitive: FORMS is refused as a custom key, forms is not.
    static const QStringList own =
        QStringList{QStringLiteral("TEMPLATE"),   QStringLiteral("LANGUAGE"),
                    QStringLiteral("DBFILE"),     QStringLiteral("FORMS"),
                    QStringLiteral("INTERFACES"), QStringLiteral("IMAGES")} +
        scopedKeywords();
    return own.contains(key);
}

// The checks that need the whole command line: counts, required options,
// the general options' values, then the command's own checks.
QString checkInvocation(const CommandSpec &c, const Invocation &inv)
{
    // The first problem found is the one reported.
    if (inv.file.isEmpty())
        return c.name + QStringLiteral(": no project file given") + hint(c.name);
    // The model gives a bare name its suffix; another suffix is a mistake
    // that would otherwise surface as "notes.txt.pro".
    const QString base = inv.file.mid(inv.file.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the part after the last slash counts: dir.d/app passes because app has no dot, and
    // notes.txt is refused. Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the
    // whole name.
    if (base.contains(QLatin1Char('.')) && !base.endsWith(QLatin1String(".pro")))
        return c.name + QStringLiteral(": ") + inv.file + QStringLiteral(" is not a .pro file");
    const int n = int(inv.arguments.size());
    if (n < c.minArguments)
        return c.name + QStringLiteral(": missing ") + c.arguments + hint(c.name);
    // A negative maximum means no upper limit. The index picks the first surplus argument: with a
    // maximum of 1 and three given, the second is named.
    if (c.maxArguments >= 0 && n > c.maxArguments)
        return c.name + QStringLiteral(": unexpected argument '") +
               inv.arguments.at(c.maxArguments) + QLatin1Char('\'') + hint(c.name);
    for (const QString &o : c.requiredOptions)
        if (!inv.has(o))
            return c.name + QStringLiteral(": ") + o + QStringLiteral(" is required") +
                   hint(c.name);

    QString problem = checkSingleLine(QStringLiteral("--language"), inv.language);
    for (const QString &key : inv.customKeys)
        if (problem.isNull())
            problem = checkSingleLine(QStringLiteral("--custom-keys"), key);
    for (const QString &key : inv.customKeys)
        if (problem.isNull() && isModelKeyword(key))
            problem = QStringLiteral("--custom-keys: ") + key +
                      QStringLiteral(" is a keyword the project writes itself");
    // Runs last, so a command's own check can count on the argument numbers and required options
    // being right.
    if (problem.isNull() && c.check)
        problem = c.check(inv);
    // Null means no problem. parseCommandLine tests isNull(), so an empty but non-null string
    // would count as a usage error.
    return problem;
}

QStringList commandNames()
{
    QStringList names;
    for (const CommandSpec &c : commandTable())
        names.append(c.name);
    return names;
}

QString unknownCommand(const QString &name)
{
    const QString near = nearestName(name, commandNames());
    return QStringLiteral("unknown command '") + name + QLatin1Char('\'') +
           (near.isNull() ? hint(QString())
                          : QStringLiteral("; did you mean '") + near + QStringLiteral("'?"));
}

// "help" and "help COMMAND": the help that --help would print.
ParseOutcome helpCommand(const QStringList &arguments, QString *message)
{
    // The first entry is the word help itself, so two entries mean one command name.
    if (arguments.size() > 2) {
        *message = QStringLiteral("help: unexpected argument '") + arguments.at(2) +
                   QLatin1Char('\'') + hint(QString());
        return ParseOutcome::UsageError;
    }
    if (arguments.size() == 1) {
        *message = toolHelp();
        return ParseOutcome::Help;
    }
    *message = commandHelp(arguments.at(1));
    // A null text is how commandHelp reports a name it does not know.
    if (message->isNull()) {
        *message = unknownCommand(arguments.at(1));
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Help;
}

} // namespace

// Plain words fill the command, then the file, then the arguments, with options allowed in
// between: "add-form --language C++ app.pro a.ui" gives the file app.pro and one argument, a.ui.
// After an early return inv holds only what was read so far.
ParseOutcome parseCommandLine(const QStringList &arguments, Invocation *inv, QString *message)
{
    *inv = Invocation();
    const CommandSpec *command = nullptr;
    bool optionsEnded = false;
    // Holds names without their "=value" part, so "--language=C" and "--language C" count as the
    // same option.
    QSet<QString> seen;

    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        // Values such as -lm or -DNDEBUG are common, and the tool has no
        // short options but -h: only "--name" is an option.
        const bool isOption =
            !optionsEnded &&
            ((arg.startsWith(QLatin1String("--")) && arg.size() > 2) || arg == QLatin1String("-h"));
        // Only the first "--" is dropped. Everything after it is a plain word, even "-h" or
        // another "--".
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            if (!command) {
                // Reached only while no command is known, so in "show help" the word is the
                // project file.
                if (arg == QLatin1String("help")) {
                    // Options around "help COMMAND" change no help text.
                    QStringList words{arg};
                    for (int j = i + 1; j < arguments.size(); ++j)
                        if (!arguments.at(j).startsWith(QLatin1Char('-')))
                            words.append(arguments.at(j));
                    return helpCommand(words, message);
                }
                command = findCommand(arg);
                if (!command) {
                    *message = unknownCommand(arg);
                    return ParseOutcome::UsageError;
                }
                inv->command = arg;
            } else if (inv->file.isNull()) {
                // The test is for null, so an empty argument still takes the file's place, and
                // checkInvocation then reports that no file was given.
                inv->file = arg;
            } else {
                inv->arguments.append(arg);
            }
            continue;
        }

        // Returns before any check of the whole line, so "COMMAND --help" works without a project
        // file.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            *message = command ? commandHelp(command->name) : toolHelp();
            return ParseOutcome::Help;
        }
        // Splits at the first equals sign only: "--custom-keys=A=B" has the value "A=B".
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const OptionInfo *option = findOption(globalOptions(), name);
        // A command's own options are known only once its name has been read; given earlier, they
        // are refused as unknown.
        if (!option && command)
            option = findOption(command->options, name);
        const QString where = command ? command->name + QStringLiteral(": ") : QString();
        if (!option) {
            QStringList known{QStringLiteral("--help")};
            for (const OptionInfo &o :
                 globalOptions() + (command ? command->options : QList<OptionInfo>()))
                known.append(o.name);
            const QString near = nearestName(name, known);
            *message =
                where + QStringLiteral("unknown option ") + name +
                (near.isNull() ? hint(command ? command->name : QString())
                               : QStringLiteral("; did you mean ") + near + QLatin1Char('?'));
            return ParseOutcome::UsageError;
        }
        if (seen.contains(name)) {
            *message = where + QStringLiteral("option ") + name + QStringLiteral(" given twice");
            return ParseOutcome::UsageError;
        }
        seen.insert(name);
        if (option->valueName.isEmpty()) {
            // Even an empty value, as in "--name=", is refused for a flag.
            if (eq >= 0) {
                *message =
                    where + QStringLiteral("option ") + name + QStringLiteral(" takes no value");
                return ParseOutcome::UsageError;
            }
            inv->flags.insert(name);
            continue;
        }
        QString value;
        if (eq >= 0) {
            value = arg.mid(eq + 1);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like, even one that starts with dashes,
            // and steps i past it so that it is not parsed again.
            value = arguments.at(++i);
        } else {
            *message = where + QStringLiteral("option ") + name + QStringLiteral(" needs a value");
            return ParseOutcome::UsageError;
        }
        if (name == QLatin1String("--language")) {
            inv->language = value;
        } else if (name == QLatin1String("--custom-keys")) {
            // Blank entries are dropped and the rest trimmed: "A, ,B" gives A and B.
            const QStringList keys = value.split(QLatin1Char(','));
            for (const QString &k : keys)
                if (!k.trimmed().isEmpty())
                    inv->customKeys.append(k.trimmed());
        } else {
            inv->values.insert(name, value);
        }
    }

    // Reached with an empty line or with general options alone.
    if (!command) {
        *message = QStringLiteral("no command given") + hint(QString());
        return ParseOutcome::UsageError;
    }
    *message = checkInvocation(*command, *inv);
    return message->isNull() ? ParseOutcome::Run : ParseOutcome::UsageError;
}

QString toolHelp()
{
    QString text =
        QStringLiteral("Usage: formproject [OPTIONS] COMMAND FILE.pro [ARGUMENTS]\n"
                       "\n"
                       "Inspect and edit form designer projects without a display. Every command\n"
                       "that changes the project saves it at once, in place; with --dry-run it\n"
                       "prints the change as a unified diff and saves nothing.\n"
                       "\n"
                       "Commands:\n");
    for (const CommandSpec &c : commandTable())
        text += helpLine(c.name, c.summary);
    // Help, -h and --version are in neither table, so their lines are written by hand; a new
    // command shows up through commandTable() by itself.
    text += helpLine(QStringLiteral("help COMMAND"), QStringLiteral("show a command's help"));
    text += QStringLiteral("\nOptions:\n") + optionLines(globalOptions());
    text += helpLine(QStringLiteral("-h, --help"),
                     QStringLiteral("show this help; COMMAND --help or help COMMAND shows a "
                                    "command's help"));
    text += helpLine(QStringLiteral("--version"),
                     QStringLiteral("print the tool's version and exit (alone on the command "
                                    "line)"));
    text += QStringLiteral(
        "\n"
        "Exit status: 0 on success, 1 when the project could not be read, changed or\n"
        "saved (the reason is on standard error) or when check has findings, 2 on a\n"
        "usage error.\n");
    return text;
}

QString commandHelp(const QString &name)
{
    const CommandSpec *c = findCommand(name);
    // Must stay a null string, since helpCommand tells an unknown command by it.
    if (!c)
        return QString();
    QString text = QStringLiteral("Usage: ") + synopsis(*c) + QStringLiteral("\n\n") + c->details +
                   QLatin1Char('\n');
    if (!c->options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + optionLines(c->options);
    text += QStringLiteral("\nGeneral options (see formproject --help):\n") +
            optionLines(globalOptions());
    return text;
}
