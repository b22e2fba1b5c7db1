// SPDX-License-Identifier: MIT
#include "WholeFrames.h"

#include <algorithm>

namespace kadrune {

uint64_t DroppedTailBytes(const CWaveFile& clip)
{
    const uint64_t align = clip.Format().nBlockAlign;
    if (align == 0 || clip.Identity().data.dwDataOffset == 0)
        return 0;
    // RF64 keeps its size in ds64; the clip holds it rounded to frames.
    uint64_t declared = clip.Identity().data.cksize == UINT32_MAX ? clip.DataSize() : clip.Identity().data.cksize;
    // The file as it was listed.
    const uint64_t size = clip.Identity().fileSize;
    if (size >= clip.Identity().data.dwDataOffset)
        declared = std::min(declared, size - clip.Identity().data.dwDataOffset);
    return declared % align;
}

} // namespace kadrune
