// PLACEHOLDER until the preview drawing lands.
#include "WaveFile.h"

namespace kadrune {
int32_t CWaveFile::DrawZoom(ZoomDrawing&, ZoomRect&, uint32_t) { return 0; }
} // namespace kadrune
