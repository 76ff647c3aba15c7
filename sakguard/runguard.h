// The guard's main sequence: verify the caller, check the console, then
// drain the FIFO and wait for the key.
//
// main() fills a GuardSteps with the real checks and the real FIFO; tests
// give it steps of their own, so that the order and the exit statuses are
// checked without a parent, a console or a daemon.
#ifndef ORV_SAKGUARD_RUNGUARD_H
#define ORV_SAKGUARD_RUNGUARD_H

#include <functional>

namespace orv_sak {

inline constexpr char kModeArgument[] = "dm";

// Whether the command line is exactly "dm", which skips the local check.
bool skips_local_check(int argc, char *const argv[]);

// What run_guard runs, in its order.
struct GuardSteps
{
    std::function<int()> verifyCaller;    // 0, or 2, 3, 4 to refuse
    std::function<bool()> isLocalConsole; // false exits with 6
    std::function<int()> drainAndWait;    // the exit status of the wait
};

// The main sequence: verify, check the console unless "dm", only then act on
// the verification status, then drain and wait. Returns the exit status.
int run_guard(int argc, char *const argv[], const GuardSteps &steps);

} // namespace orv_sak

#endif // ORV_SAKGUARD_RUNGUARD_H
