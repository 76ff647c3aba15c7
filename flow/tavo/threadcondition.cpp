#include "tavo/threadcondition.h"

namespace Tavo {

ThreadCondition::ThreadCondition() : impl_(SystemThreads::the()->createCondition()) {}

ThreadCondition::~ThreadCondition()
{
    delete impl_;
}

} // namespace Tavo
