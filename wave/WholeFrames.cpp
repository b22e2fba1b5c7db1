// SPDX-License-Identifier: MIT
#include "WholeFrames.h"

#include <algorithm>
#include <sys/stat.h>

namespace kadrune {

uint64_t DroppedTailBytes(const CWaveFile& clip)
{
    const uint64_t align = clip.m_wfx.nBlockAlign;
    if (align == 0 || clip.m_ckSub.dwDataOffset == 0)
        return 0;
    // RF64 keeps its size in ds64; the clip holds it rounded to frames.
    uint64_t declared = clip.m_ckSub.cksize == UINT32_MAX ? clip.m_dwDataSize : clip.m_ckSub.cksize;
    struct stat st;
    if (stat(clip.m_strPath.c_str(), &st) == 0 && uint64_t(st.st_size) >= clip.m_ckSub.dwDataOffset)
        declared = std::min(declared, uint64_t(st.st_size) - clip.m_ckSub.dwDataOffset);
    return declared % align;
}

} // namespace kadrune
