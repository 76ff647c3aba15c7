// The POSIX thread system behind SystemThreads::the() unless another is
// installed. Internal to the library.
#ifndef TAVO_POSIXSYSTEMTHREADS_H
#define TAVO_POSIXSYSTEMTHREADS_H

#include "tavo/systemthreads.h"

namespace Tavo {

// Lives for the whole process: detached threads may still ask for their
// current thread while the process exits.
SystemThreads *posixSystemThreads();

} // namespace Tavo

#endif
