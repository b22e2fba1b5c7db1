// PLACEHOLDER until the player lands.
#include "WaveFile.h"

namespace kadrune {
int CWaveFile::Play() { return 0; }
int CWaveFile::IsPlaying() const { return 0; }
void CWaveFile::Stop() { m_bStop = 1; CloseFile(); }
void CWaveFile::OnWomDone(WaveHeader*) {}
void CWaveFile::ReleaseDevice() {}
} // namespace kadrune
