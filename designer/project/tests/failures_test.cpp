// What users meet when a save goes wrong: the project file and the
// connections file on a file system that is full or read-only, or in a
// directory they may not write, and a connections file that could not be
// read when the project was opened. Whatever fails, both files on disk stay
// as they were, byte for byte, and nothing half-written is left beside them.
#include "databaseconnection.h"
#include "fixtures.h"
#include "modalanswerer.h"
#include "project.h"
#include "projectaccess.h"
#include "projectfiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

const QByteArray projectText =
    "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
    "DBFILE\t= demo.db\n\n# kept by hand\nTARGET = demo\n";

const QByteArray connectionsText = "<!DOCTYPE DB><DB version=\"1.0\">\n"
                                   "<connection>\n"
                                   "    <property name=\"name\">\n"
                                   "        <string>shop</string>\n"
                                   "    </property>\n"
                                   "    <property name=\"driver\">\n"
                                   "        <string>QSQLITE</string>\n"
                                   "    </property>\n"
                                   "</connection>\n"
                                   "</DB>\n";

// What the directory holds, hidden entries included.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Opens dir/demo.pro with its connections file, then gives it enough new
// connections and tables that their file could not fit in a small file
// system, and marks it modified.
std::unique_ptr<Project> openAndChange(const QString &dir)
{
    auto p = std::make_unique<Project>(dir + QStringLiteral("/demo.pro"));
    EXPECT_EQ(p->databaseConnections().size(), 1) << "the connections file was not read";
    for (int i = 0; i < 100; ++i) {
        auto *c = new DatabaseConnection(p.get());
        c->name = QStringLiteral("connection_%1").arg(i);
        c->driver = QStringLiteral("QSQLITE");
        for (int t = 0; t < 20; ++t)
            c->tables.append(QStringLiteral("table_%1_%2").arg(i).arg(t));
        ProjectTestAccess::databaseConnections(*p).append(c);
    }
    p->setConfig(QStringLiteral("(all)"), QStringLiteral("qt warn_on debug"));
    p->setModified(true);
    return p;
}

// Saves everything and expects the save failure warning, the project still
// modified, and both files unchanged with nothing beside them but `others`.
void expectSaveLosesNothing(Project &p, const QString &dir, const QStringList &others = {})
{
    ModalAnswerer answer([](QWidget *dialog) {
        const SeenDialog seen = describeDialog(dialog);
        if (!seen.buttons.isEmpty())
            clickButton(dialog, seen.buttons.first());
    });
    p.save(false);
    ASSERT_EQ(answer.seen().size(), 1) << "one warning";
    EXPECT_EQ(str(answer.seen().first().title), "Save Project Failed");
    EXPECT_TRUE(ProjectTestAccess::modified(p)) << "the project still needs saving";
    EXPECT_EQ(contents(dir + QStringLiteral("/demo.pro")), projectText)
        << "the project file must stay byte for byte";
    EXPECT_EQ(contents(dir + QStringLiteral("/demo.db")), connectionsText)
        << "the connections file must stay byte for byte";
    QStringList expected =
        QStringList{QStringLiteral("demo.db"), QStringLiteral("demo.pro")} + others;
    expected.sort();
    EXPECT_EQ(entries(dir), expected) << "no half-written copy is left beside them";
}

// ---------------------------------------------------------------------------
// A full and a read-only file system: a small tmpfs mounted in a private
// mount namespace of a child process, so that the machine's own mounts never
// change. The child is this program again, running the DISABLED_ test below.

const char caseVariable[] = "FORMPROJECT_FAILURES_MOUNT_CASE";
const char dirVariable[] = "FORMPROJECT_FAILURES_MOUNT_DIR";
const char namespaceVariable[] = "FORMPROJECT_FAILURES_PARENT_MNTNS";
const char unshareProgram[] = "/usr/bin/unshare";

QString mountNamespace()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt"));
}

// Why a private mount namespace cannot be had here, or empty.
std::string whyNoPrivateMount()
{
    if (geteuid() != 0)
        return "mounting a tmpfs in a private mount namespace needs root";
    if (!QFileInfo(QString::fromLatin1(unshareProgram)).isExecutable())
        return std::string(unshareProgram) + " is not installed";
    QProcess probe;
    probe.start(QString::fromLatin1(unshareProgram),
                {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("/bin/true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        probe.kill();
        probe.waitForFinished(1000);
        return "no private mount namespace here: " + probe.readAllStandardError().toStdString();
    }
    return std::string();
}

class FileSystemRefuses : public TempDirTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(FileSystemRefuses, SaveLosesNeitherFile)
{
    const std::string why = whyNoPrivateMount();
    if (!why.empty())
        GTEST_SKIP() << why;
    const QString dir = path(QStringLiteral("mnt"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(caseVariable), QLatin1String(GetParam()));
    env.insert(QLatin1String(dirVariable), dir);
    env.insert(QLatin1String(namespaceVariable), mountNamespace());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(QString::fromLatin1(unshareProgram),
                {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=FileSystemRefusesChild.DISABLED_Save")});
    const bool finished = child.waitForFinished(60000);
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << "the child did not finish within 60 s:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[       OK ] FileSystemRefusesChild.DISABLED_Save"), std::string::npos)
        << "the child test did not pass:\n"
        << output;
    EXPECT_TRUE(QDir(dir).isEmpty()) << "the tmpfs was visible outside the child";
}

INSTANTIATE_TEST_SUITE_P(Table, FileSystemRefuses, testing::Values("full", "readonly"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "full" ? std::string("Full")
                                                                      : std::string("ReadOnly");
                         });

// The child's part. It refuses to mount anything unless it is in a mount
// namespace other than its parent's.
class FileSystemRefusesChild : public MainWindowTest
{
};

TEST_F(FileSystemRefusesChild, DISABLED_Save)
{
    const QString which = qEnvironmentVariable(caseVariable);
    const QString dir = qEnvironmentVariable(dirVariable);
    const QString parentNamespace = qEnvironmentVariable(namespaceVariable);
    ASSERT_FALSE(dir.isEmpty() || parentNamespace.isEmpty()) << "run by FileSystemRefuses only";
    ASSERT_NE(str(mountNamespace()), str(parentNamespace))
        << "not in a private mount namespace: refusing to mount";
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=64k,mode=0700"),
              0)
        << "mount: " << strerror(errno);

    ASSERT_TRUE(write(dir + QStringLiteral("/demo.pro"), projectText));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.db"), connectionsText));
    std::unique_ptr<Project> p = openAndChange(dir);
    MemberReaper reaper(*p);

    QStringList others;
    if (which == QLatin1String("full")) {
        QFile filler(dir + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        int blocks = 0;
        while (filler.write(block) == block.size() && filler.flush() && blocks < 1000)
            ++blocks;
        ASSERT_LT(blocks, 1000) << "the tmpfs did not fill up";
        filler.close();
        others.append(QStringLiteral("filler"));
    } else {
        ASSERT_EQ(::mount(nullptr, QFile::encodeName(dir).constData(), nullptr,
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0)
            << "remount: " << strerror(errno);
    }
    expectSaveLosesNothing(*p, dir, others);
    ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
}

// ---------------------------------------------------------------------------
// A directory the user may not write in.

class SaveFailures : public MainWindowTest
{
};

TEST_F(SaveFailures, ReadOnlyDirectoryLosesNeitherFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes in write-protected directories; "
                        "FileSystemRefuses.SaveLosesNeitherFile/ReadOnly covers it";
    const QString dir = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.pro"), projectText));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.db"), connectionsText));
    std::unique_ptr<Project> p = openAndChange(dir);
    MemberReaper reaper(*p);
    ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0555), 0);
    expectSaveLosesNothing(*p, dir);
    chmod(QFile::encodeName(dir).constData(), 0755);
}

// ---------------------------------------------------------------------------
// A connections file that could not be read when the project was opened.

TEST_F(SaveFailures, UnreadableConnectionsFileSurvivesALaterSave)
{
    const QByteArray broken = "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n"
                              "    <property name=\"name\">\n        <string>shop";
    writeFile(QStringLiteral("demo.pro"), projectText);
    writeFile(QStringLiteral("demo.db"), broken);
    {
        Project p(path(QStringLiteral("demo.pro")));
        MemberReaper reaper(p);
        ASSERT_TRUE(p.databaseConnections().isEmpty());
        p.setConfig(QStringLiteral("(all)"), QStringLiteral("qt debug"));
        p.setModified(true);
        p.save(false);
        EXPECT_FALSE(ProjectTestAccess::modified(p)) << "the project file was written";
        EXPECT_EQ(readFile(QStringLiteral("demo.db")), broken)
            << "the file it could not read is kept as it was";
        EXPECT_TRUE(readFile(QStringLiteral("demo.pro")).contains("\nDBFILE\t= demo.db\n"))
            << "and the project still names it:\n"
            << readFile(QStringLiteral("demo.pro")).toStdString();
    }
    {
        // Opened again, it is still unreadable, and still kept.
        Project p(path(QStringLiteral("demo.pro")));
        MemberReaper reaper(p);
        EXPECT_EQ(str(p.databaseDescription()), "demo.db");
        p.setModified(true);
        p.save(false);
        EXPECT_EQ(readFile(QStringLiteral("demo.db")), broken);
    }
    // Once repaired by hand, its connections are there again.
    writeFile(QStringLiteral("demo.db"), connectionsText);
    Project p(path(QStringLiteral("demo.pro")));
    MemberReaper reaper(p);
    ASSERT_EQ(p.databaseConnections().size(), 1);
    EXPECT_EQ(str(p.databaseConnections().first()->name), "shop");
}

} // namespace
