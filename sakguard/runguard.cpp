#include "runguard.h"

#include "sakwait.h"

#include <cstring>

namespace orv_sak {

bool skips_local_check(int argc, char *const argv[])
{
    return argc == 2 && std::strcmp(argv[1], kModeArgument) == 0;
}

int run_guard(int argc, char *const argv[], const GuardSteps &steps)
{
    const int verification = steps.verifyCaller();
    // Not being on a local console outranks any refusal of the caller.
    if (!skips_local_check(argc, argv) && !steps.isLocalConsole())
        return kExitNoLocalConsole;
    if (verification != 0)
        return verification;
    return steps.drainAndWait();
}

} // namespace orv_sak
