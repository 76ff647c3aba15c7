#include "commandline.h"

#include "commands.h"
#include "databaseconnection.h"
#include "project_p.h"
#include "statements.h"

#include <QList>

namespace {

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
    QString text = QStringLiteral("  %1  ").arg(left, -(indent - 4));
    int column = int(text.size());
    bool first = true;
    for (const QString &word : help.split(QLatin1Char(' '))) {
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
        s += c.requiredOptions.contains(o.name) ? QLatin1Char(' ') + part
                                                : QStringLiteral(" [") + part + QLatin1Char(']');
    }
    return s;
}

QString hint(const QString &command)
{
    return command.isEmpty() ? QStringLiteral(" (see formproject --help)")
                             : QStringLiteral(" (see formproject %1 --help)").arg(command);
}

// The checks that need the whole command line: counts, required options,
// values.
// The keywords the project writes itself: a custom key may be none of them.
bool isModelKeyword(const QString &key)
{
    static const QStringList own =
        QStringList{QStringLiteral("TEMPLATE"),   QStringLiteral("LANGUAGE"),
                    QStringLiteral("DBFILE"),     QStringLiteral("FORMS"),
                    QStringLiteral("INTERFACES"), QStringLiteral("IMAGES")} +
        scopedKeywords();
    return own.contains(key);
}

// Names and values the project file cannot hold as given: each must read
// back exactly, or the command stops before the file is touched.
QString checkProjectFileValues(const QString &command, const Invocation &inv)
{
    for (const QString &key : inv.customKeys)
        if (isModelKeyword(key))
            return QStringLiteral("--custom-keys: ") + key +
                   QStringLiteral(" is a keyword the project writes itself");
    const QString cannotHold = QStringLiteral(": the project file cannot hold this %1 as given");
    if (command == QLatin1String("add-form") || command == QLatin1String("add-source")) {
        for (const QString &name : inv.arguments) {
            QString spelled;
            if (!spelledWord(name, &spelled))
                return command + QStringLiteral(": ") + name +
                       cannotHold.arg(QLatin1String("name"));
        }
    }
    if (command == QLatin1String("set") && inv.arguments.size() >= 2) {
        const QString &value = inv.arguments.at(1);
        QString spelled;
        const bool holds = inv.arguments.at(0) == QLatin1String("DBFILE")
                               ? value.isEmpty() || spelledWord(value, &spelled)
                               : holdsAsWritten(value);
        if (!holds)
            return command + QStringLiteral(": ") + value + cannotHold.arg(QLatin1String("value"));
    }
    if (inv.has(QStringLiteral("--template")) &&
        !holdsAsWritten(inv.value(QStringLiteral("--template"))))
        return command + QStringLiteral(": ") + inv.value(QStringLiteral("--template")) +
               cannotHold.arg(QLatin1String("value"));
    return QString();
}

QString checkInvocation(const CommandSpec &c, const Invocation &inv)
{
    if (inv.file.isEmpty())
        return c.name + QStringLiteral(": no project file given") + hint(c.name);
    const int n = int(inv.arguments.size());
    if (n < c.minArguments)
        return c.name + QStringLiteral(": missing ") + c.arguments + hint(c.name);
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
    if (inv.has(QStringLiteral("--template")) && problem.isNull())
        problem =
            checkSingleLine(QStringLiteral("--template"), inv.value(QStringLiteral("--template")));
    if (c.name.startsWith(QLatin1String("add-")) || c.name == QLatin1String("set"))
        for (const QString &a : inv.arguments)
            if (problem.isNull())
                problem = checkSingleLine(c.name, a);
    if (!problem.isNull())
        return problem;
    problem = checkProjectFileValues(c.name, inv);
    if (!problem.isNull())
        return problem;

    if (c.name == QLatin1String("add-connection")) {
        QStringList values{inv.arguments.value(0)};
        for (const char *o : {"--driver", "--database", "--user", "--host"})
            values.append(inv.value(QLatin1String(o)));
        for (const QString &v : std::as_const(values))
            if (!DatabaseConnection::isStorable(v))
                return c.name + QStringLiteral(": a value holds a control character that the "
                                               "connections file cannot hold");
    }
    if (inv.has(QStringLiteral("--port"))) {
        bool ok = false;
        inv.value(QStringLiteral("--port")).toInt(&ok);
        if (!ok)
            return c.name + QStringLiteral(": --port needs a whole number, not '") +
                   inv.value(QStringLiteral("--port")) + QLatin1Char('\'');
    }
    if (c.name == QLatin1String("set")) {
        const QString setting = inv.arguments.at(0);
        const ScopedSetting *scoped = findScopedSetting(setting);
        if (inv.has(QStringLiteral("--scope"))) {
            if (!scoped || !scoped->set)
                return QStringLiteral("set: ") + setting + QStringLiteral(" has no scopes");
            if (!platformScopes().contains(inv.value(QStringLiteral("--scope"))))
                return QStringLiteral("set: unknown scope '") +
                       inv.value(QStringLiteral("--scope")) + QStringLiteral("': use ") +
                       spokenList(platformScopes(), QStringLiteral("or"));
        }
    }
    return QString();
}

} // namespace

QString spokenList(const QStringList &items, const QString &lastJoin)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? QLatin1Char(' ') + lastJoin + QLatin1Char(' ')
                                          : QStringLiteral(", ");
        text += items.at(i);
    }
    return text;
}

QString checkSingleLine(const QString &what, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return what + QStringLiteral(": a value must not contain a line end");
    return QString();
}

ParseOutcome parseCommandLine(const QStringList &arguments, Invocation *inv, QString *message)
{
    *inv = Invocation();
    const CommandSpec *command = nullptr;
    bool optionsEnded = false;
    QSet<QString> seen;

    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        // Values such as -lm or -DNDEBUG are common, and the tool has no
        // short options but -h: only "--name" is an option.
        const bool isOption =
            !optionsEnded &&
            ((arg.startsWith(QLatin1String("--")) && arg.size() > 2) || arg == QLatin1String("-h"));
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            if (!command) {
                command = findCommand(arg);
                if (!command) {
                    *message = QStringLiteral("unknown command '") + arg + QLatin1Char('\'') +
                               hint(QString());
                    return ParseOutcome::UsageError;
                }
                inv->command = arg;
            } else if (inv->file.isNull()) {
                inv->file = arg;
            } else {
                inv->arguments.append(arg);
            }
            continue;
        }

        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            *message = command ? commandHelp(command->name) : toolHelp();
            return ParseOutcome::Help;
        }
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const OptionInfo *option = findOption(globalOptions(), name);
        if (!option && command)
            option = findOption(command->options, name);
        const QString where = command ? command->name + QStringLiteral(": ") : QString();
        if (!option) {
            *message = where + QStringLiteral("unknown option ") + name +
                       hint(command ? command->name : QString());
            return ParseOutcome::UsageError;
        }
        if (seen.contains(name)) {
            *message = where + QStringLiteral("option ") + name + QStringLiteral(" given twice");
            return ParseOutcome::UsageError;
        }
        seen.insert(name);
        if (option->valueName.isEmpty()) {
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
            value = arguments.at(++i);
        } else {
            *message = where + QStringLiteral("option ") + name + QStringLiteral(" needs a value");
            return ParseOutcome::UsageError;
        }
        if (name == QLatin1String("--language")) {
            inv->language = value;
        } else if (name == QLatin1String("--custom-keys")) {
            const QStringList keys = value.split(QLatin1Char(','));
            for (const QString &k : keys)
                if (!k.trimmed().isEmpty())
                    inv->customKeys.append(k.trimmed());
        } else {
            inv->values.insert(name, value);
        }
    }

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
                       "that changes the project saves it at once, in place.\n"
                       "\n"
                       "Commands:\n");
    for (const CommandSpec &c : commandTable())
        text += helpLine(c.name, c.summary);
    text += QStringLiteral("\nOptions:\n") + optionLines(globalOptions());
    text += helpLine(QStringLiteral("-h, --help"),
                     QStringLiteral("show this help; COMMAND --help shows a command's help"));
    text += QStringLiteral(
        "\n"
        "Exit status: 0 on success, 1 when the project could not be read, changed or\n"
        "saved (the reason is on standard error), 2 on a usage error.\n");
    return text;
}

QString commandHelp(const QString &name)
{
    const CommandSpec *c = findCommand(name);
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
