// PLACEHOLDER until the audio backend lands: refuses every open.
#include "WaveOut.h"

namespace kadrune {
namespace {
class CNoDriver : public IWaveOutDriver {
public:
    std::unique_ptr<IWaveOut> Open(const WaveFormat&, WaveDoneCallback) override { return nullptr; }
};
IWaveOutDriver* g_driver = nullptr;
} // namespace

IWaveOutDriver& GetWaveOutDriver()
{
    static CNoDriver none;
    return g_driver ? *g_driver : none;
}

void SetWaveOutDriver(IWaveOutDriver* driver)
{
    g_driver = driver;
}
} // namespace kadrune
