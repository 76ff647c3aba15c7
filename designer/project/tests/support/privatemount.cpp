/*
 * Parent and child are the same test program and communicate through three environment variables.
 * The parent first probes whether a private mount namespace can be had, then starts the child
 * under unshare with the case, the directory and the name of its own namespace. In the child,
 * PrivateMount reads these back: mount() has to succeed before refuseWrites(), and the destructor
 * detaches what was mounted.
 */
#include "privatemount.h"

#include "childtest.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace {

const char caseVariable[] = "FORMPROJECT_TEST_MOUNT_CASE";
const char dirVariable[] = "FORMPROJECT_TEST_MOUNT_DIR";
const char namespaceVariable[] = "FORMPROJECT_TEST_PARENT_MNTNS";
const char unshareProgram[] = "/usr/bin/unshare";

// The link target contains the inode number of the namespace, so its text differs between
// processes that are in different mount namespaces.
QString mountNamespace()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt"));
}

} // namespace

std::string refusingFileSystemName(const testing::TestParamInfo<const char *> &info)
{
    return std::string(info.param) == "full" ? "Full" : "ReadOnly";
}

std::string whyNoPrivateMount()
{
    if (geteuid() != 0)
        return "mounting a tmpfs in a private mount namespace needs root";
    if (!QFileInfo(QString::fromLatin1(unshareProgram)).isExecutable())
        return std::string(unshareProgram) + " is not installed";
    // Root alone is not enough, since a container can forbid unshare; running /bin/true the same
    // way as the real child settles it. A probe that fails to start also ends up in the branch
    // below.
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

// The skip and the assertions return from this function only, so statements after the call in the
// test still run.
void runInPrivateMount(const char *childTest, const QString &dir, const char *which)
{
    const std::string why = whyNoPrivateMount();
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(QDir().mkpath(dir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(caseVariable), QLatin1String(which));
    env.insert(QLatin1String(dirVariable), dir);
    env.insert(QLatin1String(namespaceVariable), mountNamespace());
    QProcess child;
    child.setProcessEnvironment(env);
    runChildTest(&child, childTest,
                 {QString::fromLatin1(unshareProgram), QStringLiteral("-m"),
                  QStringLiteral("--propagation"), QStringLiteral("private"),
                  QStringLiteral("--")});
    // A fatal failure in runChildTest() returns only from there, so it has to be checked here. A
    // failed EXPECT in it does not stop the directory check.
    if (::testing::Test::HasFatalFailure())
        return;
    // The mount lived and died with the child's namespace.
    EXPECT_TRUE(QDir(dir).isEmpty()) << "the tmpfs was visible outside the child";
}

PrivateMount::PrivateMount()
    : which_(qEnvironmentVariable(caseVariable)), dir_(qEnvironmentVariable(dirVariable))
{
}

PrivateMount::~PrivateMount()
{
    // MNT_DETACH also works while files on the tmpfs are still open, where a plain unmount would
    // fail as busy.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
}

void PrivateMount::mount()
{
    const QString parentNamespace = qEnvironmentVariable(namespaceVariable);
    ASSERT_FALSE(dir_.isEmpty() || parentNamespace.isEmpty()) << "run by runInPrivateMount() only";
    // The same name on both sides means that no unshare took place, and the tmpfs would appear
    // among the machine's own mounts.
    ASSERT_NE(mountNamespace().toStdString(), parentNamespace.toStdString())
        << "not in a private mount namespace: refusing to mount";
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(dir_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=64k,mode=0700"),
              0)
        << "mount: " << strerror(errno);
    // Reached only when the mount succeeded, since ASSERT_EQ returns before it; the destructor
    // thus never unmounts something else found at dir_.
    mounted_ = true;
}

void PrivateMount::refuseWrites(QStringList *others)
{
    if (which_ == QLatin1String("full")) {
        QFile filler(dir_ + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        int blocks = 0;
        // flush() is part of the condition because QFile buffers: a write() can succeed although
        // the disk has no room. With 64k there is space for about 64 blocks of 1024 bytes, so
        // reaching 1000 means that the size limit is not in force.
        while (filler.write(block) == block.size() && filler.flush() && blocks < 1000)
            ++blocks;
        ASSERT_LT(blocks, 1000) << "the tmpfs did not fill up";
        filler.close();
        others->append(QStringLiteral("filler"));
    } else {
        // The kernel refuses a read-only remount while a file on the mount is open for writing, so
        // the test must close its files first.
        ASSERT_EQ(::mount(nullptr, QFile::encodeName(dir_).constData(), nullptr,
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0)
            << "remount: " << strerror(errno);
    }
}
