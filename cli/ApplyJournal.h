// SPDX-License-Identifier: MIT
// The journals of `apply` (docs/session.md): one line a file written, read
// back by every later run and every shard, and the writer that keeps each
// line whole.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <mutex>
#include <vector>

#include "jobs/Session.h"
#include "platform/FileLock.h"

namespace kadrune::cli {

// The newest line version this build writes and reads; a line of a newer
// one is left unread (its file is then refused, never applied again).
inline constexpr int kJournalVersion = 2;

// One line: a file about to be replaced ("begin": the identity it had, the
// one its new content has, complete beside it) or replaced and durable
// ("done": the identity it now has).
struct JournalRecord {
    std::string file;   // the file as the session stores it, byte for byte
    std::string target; // the file written, the same way
    bool done = false;
    session::FileIdentity identity;    // begin: before; done: after
    session::FileIdentity newIdentity; // begin only (none in version 1 lines)
    bool hasNew = false;
    std::string edits;  // digest of the edits applied (none in version 1 lines)
    uint64_t dataBytes = 0; // begin only
};
std::string JournalLine(const JournalRecord& r); // with its new line
// false for anything but a whole, valid line.
bool ParseJournalLine(std::string_view line, JournalRecord& out);

// SESSION.applied.jsonl, or SESSION.applied.K-of-N.jsonl for a shard.
std::string JournalPath(const std::string& sessionPath, unsigned shardIndex, unsigned shardCount);

// What every journal of a session says, indexed by file and target, read as
// a stream: only what was appended since the last Refresh is read.
class CJournalIndex {
public:
    explicit CJournalIndex(std::string sessionPath);
    // Reads new lines of known journals; rescan: looks for new journals too.
    void Refresh(bool rescan);

    struct Fact {
        bool done;
        uint64_t size;
        int64_t mtimeNs;
        std::array<uint8_t, 16> sha; // the identity's hash, its first half
        bool hasEdits;
        std::array<uint8_t, 16> edits;
        // A begin line's identity of the file before: while the file still
        // has it, that attempt never replaced it.
        bool hasBefore;
        uint64_t beforeSize;
        int64_t beforeMtimeNs;
        std::array<uint8_t, 16> beforeSha;
    };
    // The facts of file → target in the order read (an identity each: begin
    // lines give the new identity, done lines the one written).
    std::vector<Fact> Find(std::string_view file, std::string_view target) const;
    size_t Journals() const { return m_files.size(); }

private:
    struct Journal {
        std::string name;
        uint64_t offset = 0;
        std::string partial; // bytes after the last newline read
    };
    void ReadFrom(Journal& j);
    std::string m_dir, m_prefix;
    std::vector<Journal> m_files;
    std::unordered_multimap<uint64_t, Fact> m_facts;
    mutable std::mutex m_mutex;
};

// Facts match an identity by size, time and the first half of its hash.
bool SameIdentity(const CJournalIndex::Fact& f, const session::FileIdentity& id);
bool SameAsBefore(const CJournalIndex::Fact& f, const session::FileIdentity& id);
// The digest of a text of edits (the runner's canonical form).
std::string EditsDigest(const std::string& canonical);

// The journal a run appends to: opened without following a link, refused
// when another user owns it in a sticky folder, locked against a second run
// of the same shard; each line written whole or not at all.
class CJournalWriter {
public:
    ~CJournalWriter();
    // *busy: another run holds it.
    bool Open(const std::string& path, std::string* error, bool* busy = nullptr);
    bool IsOpen() const { return m_fd >= 0; }
    // Appends lines; flush: durable before it returns (through the file
    // system seam's SyncFile). false with errno on failure, the journal then
    // cut back to its last whole line.
    bool Append(const std::string& lines, bool flush);
    bool Flush();

private:
    int m_fd = -1;
    std::unique_ptr<CClaim> m_claim; // where locks do not exclude other clients
    uint64_t m_size = 0;
    bool m_dirty = false;
    std::mutex m_mutex;
};

// Opens a file of the user's (journal, plan) for flags without following a
// link; refused (EPERM) when another user owns it in a sticky,
// world-writable folder. -1 with errno on failure.
int OpenUsersFile(const std::string& path, int flags, std::string* error);

} // namespace kadrune::cli
