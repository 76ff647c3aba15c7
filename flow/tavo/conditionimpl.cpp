/*
 * Creates and destroys the POSIX condition: a failure to create it throws, a failure to destroy it
 * aborts the process.
 */
#include "tavo/conditionimpl.h"

#include <system_error>

namespace Tavo {

ConditionImpl::ConditionImpl()
{
    const int rc = pthread_cond_init(&cond_, nullptr);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "pthread_cond_init");
}

ConditionImpl::~ConditionImpl()
{
    checkPthread(pthread_cond_destroy(&cond_), "pthread_cond_destroy");
}

} // namespace Tavo
