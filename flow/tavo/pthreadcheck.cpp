/*
 * Turns a pthread result code into text and aborts with it.
 */
#include "tavo/pthreadcheck.h"

#include "tavo/debug.h"

#include <cstring>

namespace Tavo {

void pthreadFailed(const char *what, int rc)
{
    Debug::fatal("Tavo: %s failed: %s", what, std::strerror(rc));
}

} // namespace Tavo
