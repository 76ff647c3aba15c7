/*
 * Edits capability sets with raw capget and capset calls, reading the current sets and writing
 * back a changed copy. The object form clears only effective bits, so the permitted set still lets
 * the destructor raise them again; dropForExec() also clears the bounding, permitted and
 * inheritable sets, which cannot be undone.
 */
#include "permissionsbind.h"

#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

__user_cap_header_struct header()
{
    __user_cap_header_struct h = {};
    h.version = _LINUX_CAPABILITY_VERSION_3;
    h.pid = 0; // the calling thread
    return h;
}

bool hasEffective(const __user_cap_data_struct *data, int cap)
{
    // Version 3 spreads the capabilities over two 32-bit words: CAP_DAC_OVERRIDE, number 1, is
    // mask 0x2 in word 0.
    return data[CAP_TO_INDEX(cap)].effective & CAP_TO_MASK(cap);
}

const int permissionCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

} // namespace

// Uses only system calls and stack data, as the time between fork and exec demands; the reason for
// a failure comes from whyNoDropForExec(), which builds strings and so belongs before the fork.
bool PermissionsBind::dropForExec()
{
    // Root's capabilities after exec come from the bounding set; without it
    // they would all be back.
    for (int cap : permissionCapabilities) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    }
    __user_cap_header_struct h = header();
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    if (syscall(SYS_capget, &h, data) != 0)
        return false;
    for (int cap : permissionCapabilities) {
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].inheritable &= ~CAP_TO_MASK(cap);
    }
    h = header();
    return syscall(SYS_capset, &h, data) == 0;
}

std::string PermissionsBind::whyNoDropForExec()
{
    __user_cap_header_struct h = header();
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    if (syscall(SYS_capget, &h, data) != 0)
        return std::string("capget: ") + std::strerror(errno);
    if (!hasEffective(data, CAP_SETPCAP))
        return "without CAP_SETPCAP a child cannot drop the capabilities that pass over file "
               "permissions";
    return std::string();
}

PermissionsBind::PermissionsBind()
{
    __user_cap_header_struct h = header();
    if (syscall(SYS_capget, &h, saved_) != 0) {
        why_ = std::string("capget: ") + std::strerror(errno);
        return;
    }
    // Permissions bind already, so why_ stays empty and the destructor has nothing to restore.
    if (!hasEffective(saved_, CAP_DAC_OVERRIDE) && !hasEffective(saved_, CAP_DAC_READ_SEARCH))
        return;
    __user_cap_data_struct bound[_LINUX_CAPABILITY_U32S_3];
    std::memcpy(bound, saved_, sizeof bound);
    for (int cap : permissionCapabilities)
        bound[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    h = header();
    if (syscall(SYS_capset, &h, bound) != 0) {
        why_ = std::string("cannot drop the capabilities that pass over file permissions: ") +
               std::strerror(errno);
        return;
    }
    // Set only once capset has succeeded, so the destructor never restores sets that were not
    // changed.
    dropped_ = true;
}

PermissionsBind::~PermissionsBind()
{
    if (!dropped_)
        return;
    // The header names the calling thread, so the object must be destroyed on the thread that
    // created it.
    __user_cap_header_struct h = header();
    syscall(SYS_capset, &h, saved_);
}
