// SPDX-License-Identifier: MIT
// The list as a session file, and a session's files back as rows: what
// "Open session", "Save session" and the autosave share.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "jobs/Session.h"
#include "wave/WaveFile.h"

namespace kadrune {

class CClipListModel;

// One listed row as a session stores it: taken on the UI thread, written
// wherever.
struct SessionRow {
    ClipIdentity listed;
    ClipEdits edits;
};
std::vector<SessionRow> RowsOfList(const CClipListModel& model);

// The files' hashes, kept while a file stays the one listed, so a session
// written after every change reads each file once. Safe across threads.
class CIdentityCache {
public:
    // The listed identity: its size and time, and the hash of the file as it
    // is (which no longer matches when the file changed since). Empty hash
    // when the file cannot be read.
    session::FileIdentity Get(const ClipIdentity& listed);

private:
    using Key = std::tuple<uint64_t, uint64_t, uint64_t, int64_t>; // device, inode, size, time
    std::mutex m_lock;
    std::map<Key, std::string> m_hashes;
};

// The session of the rows, paths stored relative to sessionDir below it.
session::Session SessionOfRows(const std::vector<SessionRow>& rows, CIdentityCache& cache);

// A session file's edits in the clip's units (trims as bytes of frames).
ClipEdits ClipEditsOf(const session::FileEdits& edits, const WaveFormat& wfx);

} // namespace kadrune
