// PLACEHOLDER
#include "wave/WaveFile.h"
namespace kadrune {
int CWaveFile::SaveInPlace(IProgress&) { return 0; }
}
