// Lets file permissions bind a test that runs as root, as CI does: for its
// lifetime the calling thread's effective capabilities lack the two that
// pass over read, write and search permission (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH). Root stays the owner of what it made, so it may
// still change those files' modes. Capabilities are per thread: only the
// test's own thread is bound. access(), and with it QFileInfo::isReadable()
// and isWritable(), still answers root by its permitted capabilities, so
// code that asks before it opens is not bound this way. A program that the
// test starts is bound through dropForExec().
//
//   TEST_F(X, WriteProtectedFile) {
//       PermissionsBind bind;
//       if (!bind.binds())
//           GTEST_SKIP() << bind.why();
//       ...
//   }
#ifndef FORMPROJECT_TESTS_SUPPORT_PERMISSIONSBIND_H
#define FORMPROJECT_TESTS_SUPPORT_PERMISSIONSBIND_H

#include <linux/capability.h>

#include <string>

class PermissionsBind
{
public:
    // For a child process between fork and exec, and async-signal-safe:
    // takes the two capabilities out of every set of the process, the
    // bounding set included, so that what it executes lacks them too, even
    // as root. False when it cannot.
    static bool dropForExec();
    // Why dropForExec() would fail here (the capability that allows it is
    // missing), or empty.
    static std::string whyNoDropForExec();

    PermissionsBind();
    ~PermissionsBind();
    PermissionsBind(const PermissionsBind &) = delete;
    PermissionsBind &operator=(const PermissionsBind &) = delete;

    // Whether permissions bind the calling thread now.
    bool binds() const { return why_.empty(); }
    // Why they do not.
    const std::string &why() const { return why_; }

private:
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
    bool dropped_ = false;
    std::string why_;
};

#endif
