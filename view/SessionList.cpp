// SPDX-License-Identifier: MIT
#include "view/SessionList.h"

#include <algorithm>

#include "view/ClipListModel.h"

namespace kadrune {

std::vector<SessionRow> RowsOfList(const CClipListModel& model)
{
    std::vector<SessionRow> rows;
    rows.reserve(size_t(model.Count()));
    for (int r = 0; r < model.Count(); ++r)
        if (const CWaveFile* clip = model.ClipOfRow(r))
            rows.push_back({clip->Identity(), clip->Edits()});
    return rows;
}

session::FileIdentity CIdentityCache::Get(const ClipIdentity& listed)
{
    const Key key{listed.device, listed.inode, listed.fileSize, listed.mtimeNs};
    session::FileIdentity id;
    id.size = listed.fileSize;
    id.mtimeNs = listed.mtimeNs;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (const auto it = m_hashes.find(key); it != m_hashes.end()) {
            id.sha256 = it->second;
            return id;
        }
    }
    session::FileIdentity now;
    if (!session::ComputeIdentity(listed.path, now, nullptr))
        return id;
    id.sha256 = now.sha256;
    // Only a file still as listed is worth remembering.
    if (now.size == listed.fileSize && now.mtimeNs == listed.mtimeNs) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hashes[key] = now.sha256;
    }
    return id;
}

session::Session SessionOfRows(const std::vector<SessionRow>& rows, CIdentityCache& cache)
{
    session::Session out;
    out.files.reserve(rows.size());
    for (const SessionRow& row : rows) {
        session::Entry entry;
        entry.path = row.listed.path;
        entry.identity = cache.Get(row.listed);
        const uint32_t frame = std::max<uint32_t>(1, row.listed.wfx.nBlockAlign);
        entry.edits.level = row.edits.level;
        entry.edits.fadeIn = row.edits.feedIn;
        entry.edits.fadeOut = row.edits.feedOut;
        entry.edits.skipInFrames = row.edits.skipIn / frame;
        entry.edits.skipOutFrames = row.edits.skipOut / frame;
        entry.edits.smoothFades = row.edits.smoothFades;
        entry.edits.target = row.edits.target;
        out.files.push_back(std::move(entry));
    }
    return out;
}

ClipEdits ClipEditsOf(const session::FileEdits& edits, const WaveFormat& wfx)
{
    const uint64_t frame = std::max<uint64_t>(1, wfx.nBlockAlign);
    ClipEdits out;
    out.level = edits.level;
    out.feedIn = edits.fadeIn;
    out.feedOut = edits.fadeOut;
    // A trim past the file is clamped by the clip; here it must not wrap.
    const auto bytes = [frame](uint64_t frames) {
        return frames > UINT64_MAX / frame ? UINT64_MAX : frames * frame;
    };
    out.skipIn = bytes(edits.skipInFrames);
    out.skipOut = bytes(edits.skipOutFrames);
    out.smoothFades = edits.smoothFades;
    out.target = edits.target;
    return out;
}

} // namespace kadrune
