// Completions of the audio device run on Qt's event loop, in the order posted,
// and therefore also inside a job's pump.
#pragma once

#include "platform/EventLoop.h"

class CQtEventLoop : public kadrune::IEventLoop {
public:
    void Post(std::function<void()> fn) override;
};
