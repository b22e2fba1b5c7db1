// SPDX-License-Identifier: MIT
// Finds one file's silence trims, as Trim Silence does, and tells how many
// bytes of the file it read (bench/trim_silence.sh).
#include <cstdio>

#include "jobs/SilenceTrim.h"
#include "wave/WaveFile.h"

int main(int argc, char** argv)
{
    using namespace kadrune;
    if (argc != 2) {
        std::fprintf(stderr, "usage: trim_probe FILE.wav\n");
        return 2;
    }
    CWaveFile clip;
    if (!clip.OpenData(argv[1]))
        return 1;
    CQuietProgress quiet;
    SoundSpan span;
    if (!FindSound(*clip.m_hmmio, clip.m_wfx, clip.m_ckSub.dwDataOffset, clip.m_dwDataSize,
                   TrimEnds::Both, kDefaultSilenceDb, quiet, argv[1], span))
        return 1;
    std::printf("first %llu end %llu silent %d read %llu data %llu\n",
                (unsigned long long)span.first, (unsigned long long)span.end, int(span.silent),
                (unsigned long long)clip.m_hmmio->BytesRead(),
                (unsigned long long)clip.m_dwDataSize);
    return 0;
}
