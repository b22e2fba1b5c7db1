// SPDX-License-Identifier: MIT
// Finds one file's silence trims, as Trim Silence does, and tells how many
// bytes of the file it read (bench/trim_silence.sh).
#include <cstdio>
#include <memory>

#include "jobs/SilenceTrim.h"
#include "wave/WaveFile.h"

int main(int argc, char** argv)
{
    using namespace kadrune;
    if (argc != 2) {
        std::fprintf(stderr, "usage: trim_probe FILE.wav\n");
        return 2;
    }
    std::unique_ptr<CRiffFile> file;
    ClipIdentity id;
    if (!OpenWave(argv[1], file, id))
        return 1;
    CQuietProgress quiet;
    SoundSpan span;
    if (!FindSound(*file, id.wfx, id.data.dwDataOffset, id.dataSize, TrimEnds::Both,
                   kDefaultSilenceDb, quiet, argv[1], span))
        return 1;
    std::printf("first %llu end %llu silent %d read %llu data %llu\n",
                (unsigned long long)span.first, (unsigned long long)span.end, int(span.silent),
                (unsigned long long)file->BytesRead(), (unsigned long long)id.dataSize);
    return 0;
}
