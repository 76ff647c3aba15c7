// Every pthread result is checked. A code the caller cannot act on means a
// broken program, so it is fatal rather than a result.
#ifndef TAVO_PTHREADCHECK_H
#define TAVO_PTHREADCHECK_H

namespace Tavo {

// Reports "Tavo: WHAT failed: REASON" through Debug::fatal.
[[noreturn]] void pthreadFailed(const char *what, int rc);

inline void checkPthread(int rc, const char *what)
{
    if (__builtin_expect(rc != 0, 0))
        pthreadFailed(what, rc);
}

// For calls that cannot fail on valid arguments: checked in debug builds,
// where misuse is caught where it happens, and passed straight through
// otherwise, so that the call can be the caller's last (a tail call).
inline void checkPthreadInDebug(int rc, const char *what)
{
#ifdef NDEBUG
    (void)rc;
    (void)what;
#else
    checkPthread(rc, what);
#endif
}

} // namespace Tavo

#endif
