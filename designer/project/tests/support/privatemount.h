// A file system that refuses a save: a small tmpfs, full or read-only,
// mounted in a private mount namespace of a child process, so that the
// machine's own mounts never change. The child is the test program again,
// running one DISABLED_ test.
//
//   TEST_P(SaveRefused, LosesNothing) {
//       runInPrivateMount("SaveRefusedChild.DISABLED_Save", path("mnt"), GetParam());
//   }
//   INSTANTIATE_TEST_SUITE_P(FileSystem, SaveRefused, testing::ValuesIn(refusingFileSystems),
//                            refusingFileSystemName);
//   TEST_F(SaveRefusedChild, DISABLED_Save) {
//       PrivateMount mount;
//       ASSERT_NO_FATAL_FAILURE(mount.mount());
//       ...write the files in mount.dir() and open the project...
//       QStringList others;
//       ASSERT_NO_FATAL_FAILURE(mount.refuseWrites(&others));
//       ...save and check...
//   }
#ifndef FORMPROJECT_TESTS_SUPPORT_PRIVATEMOUNT_H
#define FORMPROJECT_TESTS_SUPPORT_PRIVATEMOUNT_H

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

// The cases of a refusing file system, as test parameters: no space left,
// and mounted read-only.
inline const char *const refusingFileSystems[] = {"full", "readonly"};
// "Full" or "ReadOnly", for the parameterized test's name.
std::string refusingFileSystemName(const testing::TestParamInfo<const char *> &info);

// Why a private mount namespace cannot be had here (not root, no unshare,
// no namespaces), or empty.
std::string whyNoPrivateMount();

// Runs childTest ("Suite.DISABLED_Name") of this program under
// "unshare -m --propagation private" for the case which (one of
// refusingFileSystems) on dir, which it creates. Skips the test, with the
// reason, where whyNoPrivateMount() gives one; else fails it unless the
// child passes and dir is still empty outside it.
void runInPrivateMount(const char *childTest, const QString &dir, const char *which);

// In the child: the tmpfs on the directory the parent passed, unmounted when
// this goes.
class PrivateMount
{
public:
    PrivateMount();
    ~PrivateMount();
    PrivateMount(const PrivateMount &) = delete;
    PrivateMount &operator=(const PrivateMount &) = delete;

    // Mounts the tmpfs. Fails the test, and mounts nothing, unless run by
    // runInPrivateMount() in a mount namespace other than its parent's.
    void mount();
    // Makes the tmpfs refuse writes: for "full" fills it with a file
    // "filler" (appended to *others, what else the directory then holds),
    // for "readonly" remounts it read-only.
    void refuseWrites(QStringList *others);

    const QString &dir() const { return dir_; }

private:
    QString which_;
    QString dir_;
    bool mounted_ = false;
};

#endif
