#include "processend.h"

#include <QSqlDatabase>
#include <QStringList>

#include <cstdio>

#include <unistd.h>

namespace {

bool leftToExit = false;

} // namespace

void leaveTeardownToExit()
{
    leftToExit = !fullTeardown;
}

bool teardownLeftToExit()
{
    return leftToExit;
}

void endProcess(int status)
{
    // A server would otherwise see the connection drop instead of end.
    const QStringList connections = QSqlDatabase::connectionNames();
    for (const QString &name : connections)
        QSqlDatabase::database(name, false).close();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
