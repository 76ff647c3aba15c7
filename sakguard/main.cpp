// sakguard: waits for one press of the Secure Attention Key for the trusted
// session program that started it, and tells the outcome by exit status.

#include "callerverification.h"
#include "consolesession.h"
#include "runguard.h"
#include "sakwait.h"

int main(int argc, char *argv[])
{
    using namespace orv_sak;
    const GuardSteps steps{
        [] { return orv_sak_verify_calling_process(); },
        [] { return is_vt_local(); },
        [] {
            drain_fifo(kFifoPath, kFifoOwner);
            return wait_for_sak(kFifoPath, kFifoOwner, [] { return is_vt_active(); });
        },
    };
    return run_guard(argc, argv, steps);
}
