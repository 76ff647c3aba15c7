// A file system that refuses a save: a small tmpfs, full or read-only,
// mounted in a private mount namespace of a child process, so that the
// machine's own mounts never change. The child is the test program again,
// running one DISABLED_ test.
//
//   TEST_P(SaveRefused, LosesNothing) {            // GetParam(): "full", "readonly"
//       const std::string why = whyNoPrivateMount();
//       if (!why.empty())
//           GTEST_SKIP() << why;
//       runInPrivateMount("SaveRefusedChild.DISABLED_Save", path("mnt"), GetParam());
//   }
//   TEST_F(SaveRefusedChild, DISABLED_Save) {
//       PrivateMount mount;
//       ASSERT_NO_FATAL_FAILURE(mountPrivateTmpfs(&mount));
//       ...write the files and open the project...
//       QStringList others;
//       ASSERT_NO_FATAL_FAILURE(refuseWrites(mount, &others));
//       ...save and check...
//       unmountPrivateTmpfs(mount);
//   }
#ifndef FORMPROJECT_TESTS_SUPPORT_PRIVATEMOUNT_H
#define FORMPROJECT_TESTS_SUPPORT_PRIVATEMOUNT_H

#include <QString>
#include <QStringList>

#include <string>

// Why a private mount namespace cannot be had here (not root, no unshare,
// no namespaces), or empty.
std::string whyNoPrivateMount();

// Runs childTest ("Suite.DISABLED_Name") of this program under
// "unshare -m --propagation private" for the case which ("full" or
// "readonly") on dir, which it creates. Fails the test unless the child
// passes and dir is still empty outside it.
void runInPrivateMount(const char *childTest, const QString &dir, const char *which);

// In the child: the case and directory the parent passed.
struct PrivateMount
{
    QString which;
    QString dir;
};

// Mounts the tmpfs on the directory the parent passed. Fails the test, and
// mounts nothing, unless run by runInPrivateMount() in a mount namespace
// other than its parent's.
void mountPrivateTmpfs(PrivateMount *mount);
// Makes the tmpfs refuse writes: for "full" fills it with a file "filler"
// (appended to *others, what else the directory then holds), for
// "readonly" remounts it read-only.
void refuseWrites(const PrivateMount &mount, QStringList *others);
void unmountPrivateTmpfs(const PrivateMount &mount);

#endif
