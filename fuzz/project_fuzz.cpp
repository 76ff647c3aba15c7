// Project construction from an arbitrary project file, with an arbitrary
// connections file under the name that the project file gives it, then a
// save of the project file and a second load of what was written.
//
// Input: the project file, a NUL byte, then the connections file. The
// project is opened once to learn its DBFILE name; when that name is a
// plain file name in the project's directory, the connections file is
// written there and the project opened again. Nothing is saved but the
// project file itself, which lies in the scratch directory.
#include "projecthost.h"

#include "pluginmanager.h"
#include "project.h"
#include "projectsettingsinterface.h"
#include "projectview.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The reader and the host open what a project file names, as the designer
// does; a device or a FIFO could block a run forever, so names that reach
// outside the scratch directory's kind of files are not tried.
bool namesOnlyPlainFiles(const QByteArray &text)
{
    for (const char *avoided : {"/dev", "/proc", "/sys", "/run", "..", "~"}) {
        if (text.contains(avoided))
            return false;
    }
    return true;
}

const QString kProjectFile = QStringLiteral("p.pro");

// Custom setting keys for C++ projects, as a settings plug-in gives them:
// single-valued keywords read by substring search and cut on save.
QPluginManager<ProjectSettingsInterface> *settingsManager;

Project *open()
{
    Project *project = new Project(fuzzhost::directory() + QLatin1Char('/') + kProjectFile,
                                   QString(), settingsManager);
    if (ProjectView(*project).isModified())
        fail("the project is modified at the end of construction");
    return project;
}

// A plain file name beside the project file, other than the project file.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != kProjectFile && !name.contains(u'/') &&
           !name.contains(u'\\') && name != QLatin1String(".") && !name.contains(u'\0') &&
           !name.contains(u'\n') && !name.contains(u'\r');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzhost::start(argc, argv);
    settingsManager = new QPluginManager<ProjectSettingsInterface>;
    settingsManager->addInterface(
        QStringLiteral("C++"),
        new StaticProjectSettings(
            {QStringLiteral("VERSION"), QStringLiteral("RC_FILE"), QStringLiteral("TARGET")}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(bytes, 0, size);
    const std::size_t projectLength =
        nul ? std::size_t(static_cast<const char *>(nul) - bytes) : size;
    const QByteArray projectText(bytes, qsizetype(projectLength));
    const QByteArray connections =
        nul ? QByteArray(bytes + projectLength + 1, qsizetype(size - projectLength - 1))
            : QByteArray();
    if (!namesOnlyPlainFiles(projectText))
        return 0;

    fuzzhost::reset();
    if (!fuzzhost::writeFile(kProjectFile, projectText))
        fail("cannot write the project file");
    Project *project = open();
    const QString dbName = project->databaseDescription();
    if (nul && isPlainName(dbName)) {
        fuzzhost::dispose(project);
        if (!fuzzhost::writeFile(dbName, connections))
            return 0; // a name the file system does not take
        project = open();
    }

    // The writer's read-modify-write over the file it was read from, then
    // the reader on what it wrote.
    project->setModified(true);
    project->save(true);
    if (ProjectView(*project).isModified())
        fail("saving the project file failed in the scratch directory");
    fuzzhost::dispose(project);
    fuzzhost::dispose(open());
    return 0;
}
