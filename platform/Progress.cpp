#include "Progress.h"

#include "EventLoop.h"

namespace kadrune {

void CQuietProgress::Step(uint32_t)
{
    if (&GetEventLoop() == &DefaultQueueLoop())
        DefaultQueueLoop().Drain();
}

} // namespace kadrune
