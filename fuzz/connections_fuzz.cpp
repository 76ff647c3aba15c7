// The database connections file reader alone, on arbitrary file contents.
// Beyond not crashing, each input must keep what the reader promises:
//   - loading opens nothing: no password, no catalog marked as loaded;
//   - a file that is not well-formed XML, or declares entities, survives a
//     later save of a project that therefore has no connections, byte for
//     byte;
//   - whatever was loaded, written again and read back, is unchanged, apart
//     from what XML itself cannot carry: a value of white space alone reads
//     back empty and a carriage return as a line end.
#include "projecthost.h"

#include "databaseconnection.h"
#include "project.h"
#include "projectaccess.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

QString carried(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    for (const QChar c : value) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            return value;
    }
    return QString();
}

QString summary(const QList<DatabaseConnection *> &connections)
{
    QStringList lines;
    for (const DatabaseConnection *c : connections) {
        QStringList tables;
        for (const QString &t : c->tables) {
            QStringList fields;
            for (const QString &f : c->fields.value(t))
                fields.append(carried(f));
            tables.append(carried(t) + QLatin1Char(':') + fields.join(QLatin1Char(',')));
        }
        lines.append(QStringList{carried(c->name), carried(c->driver), carried(c->databaseName),
                                 carried(c->userName), carried(c->hostName),
                                 QString::number(c->port), tables.join(QLatin1Char('|'))}
                         .join(QLatin1Char(';')));
    }
    return lines.join(QLatin1Char('\n'));
}

Project *openWith(const QString &connectionsFile)
{
    auto *project = new Project(fuzzhost::directory() + QLatin1String("/p.pro"));
    project->setDatabaseDescription(connectionsFile);
    project->loadConnections();
    return project;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzhost::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzhost::reset();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!fuzzhost::writeFile(QStringLiteral("c.db"), input))
        fail("cannot write the connections file");

    Project *project = openWith(QStringLiteral("c.db"));
    const QList<DatabaseConnection *> loaded = project->databaseConnections();
    for (const DatabaseConnection *c : loaded) {
        if (!c->password.isEmpty() || c->catalogLoaded)
            fail("loading opened a connection");
    }
    if (fuzzhost::readFile(QStringLiteral("c.db")) != input)
        fail("loading changed the file");

    // The reader's own verdict: asking the DOM reader here would expand
    // the entities the reader refuses.
    if (project->lastLoad().failed()) {
        if (!loaded.isEmpty())
            fail("connections loaded from a file that could not be read");
        project->saveConnections();
        if (fuzzhost::readFile(QStringLiteral("c.db")) != input)
            fail("a save lost the file that could not be read");
    } else if (!loaded.isEmpty()) {
        project->setDatabaseDescription(QStringLiteral("round.db"));
        project->saveConnections();
        Project *again = openWith(QStringLiteral("round.db"));
        const QString before = summary(loaded);
        const QString after = summary(again->databaseConnections());
        fuzzhost::dispose(again);
        if (before != after)
            fail("written and read back, the connections changed:",
                 before + QLatin1String("\n-- became --\n") + after);
    }
    fuzzhost::dispose(project);
    return 0;
}
