#include "projecthost.h"

#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "projectaccess.h"
#include "unownedmembers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzhost {

namespace {

QTemporaryDir *home;
QTemporaryDir *scratch;

} // namespace

void start(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Developer diagnostics of rejected inputs would drown the fuzzer's own.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // Saves sync to disk; in memory that costs nothing.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    home = new QTemporaryDir(base + QLatin1String("/fuzz-home-XXXXXX"));
    scratch = new QTemporaryDir(base + QLatin1String("/fuzz-project-XXXXXX"));
    if (!home->isValid() || !scratch->isValid()) {
        std::fprintf(stderr, "cannot create scratch directories\n");
        std::exit(2);
    }
    qputenv("HOME", QFile::encodeName(home->path()));
    // Kept for the whole run, as the designer keeps them.
    new QApplication(*argc, *argv);
    MetaDataBase::registerBuiltInLanguages();
    new MainWindow(false);
    std::atexit([] {
        delete MainWindow::self;
        delete scratch;
        delete home;
    });
}

QString directory()
{
    return scratch->path();
}

void reset()
{
    QDir dir(scratch->path());
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

bool writeFile(const QString &relative, const QByteArray &data)
{
    QFile file(scratch->filePath(relative));
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString &relative)
{
    QFile file(scratch->filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void dispose(Project *project)
{
    const QList<FormFile *> forms = ProjectTestAccess::formFiles(*project);
    const QList<DatabaseConnection *> connections = project->databaseConnections();
    delete project;
    deleteUnownedMembers(forms, connections);
    MetaDataBase::clearEntries();
}

} // namespace fuzzhost
