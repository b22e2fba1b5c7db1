// SPDX-License-Identifier: MIT
#include "WholeFrames.h"

#include <algorithm>
#include <sys/stat.h>

namespace kadrune {

uint64_t DroppedTailBytes(const CWaveFile& clip)
{
    const uint64_t align = clip.Format().nBlockAlign;
    if (align == 0 || clip.Identity().data.dwDataOffset == 0)
        return 0;
    // RF64 keeps its size in ds64; the clip holds it rounded to frames.
    uint64_t declared = clip.Identity().data.cksize == UINT32_MAX ? clip.DataSize() : clip.Identity().data.cksize;
    struct stat st;
    if (stat(clip.Path().c_str(), &st) == 0 && uint64_t(st.st_size) >= clip.Identity().data.dwDataOffset)
        declared = std::min(declared, uint64_t(st.st_size) - clip.Identity().data.dwDataOffset);
    return declared % align;
}

} // namespace kadrune
