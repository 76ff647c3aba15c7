// What the adapter's tests read from inside it; not installed and not part
// of the C interface in ulmtavothreads.h.
#ifndef ULMTAVOTHREADS_P_H
#define ULMTAVOTHREADS_P_H

extern "C" {

// The source line that the timed wait's assertion report names.
extern const int ulm_tavo_timed_wait_assertion_line;
}

#endif
