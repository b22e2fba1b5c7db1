// SPDX-License-Identifier: MIT
#include "ApplyJournal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/Errors.h"
#include "cli/Json.h"
#include "jobs/OutputFile.h"
#include "jobs/Sha256.h"
#include "platform/FileLock.h"

namespace kadrune::cli {

using session::FileIdentity;

namespace {

Json IdentityJson(const FileIdentity& id)
{
    return {{"size", id.size}, {"mtime_ns", id.mtimeNs}, {"sha256", id.sha256}};
}

// Takes k from o only if it is a non-negative whole number no greater than INT64_MAX. A too large
// value has already been written to v when this returns false, so go by the result, not by v.
bool TakeUint(const nlohmann::json& o, const char* k, uint64_t& v)
{
    auto it = o.find(k);
    if (it == o.end() || !it->is_number_unsigned())
        return false;
    v = it->get<uint64_t>();
    return v <= uint64_t(INT64_MAX);
}

// May leave id half filled when it returns false. ParseJournalLine therefore reads into a record
// of its own and hands that over only when every check has passed.
bool TakeIdentity(const nlohmann::json& o, const char* key, FileIdentity& id)
{
    auto it = o.find(key);
    if (it == o.end() || !it->is_object() || !TakeUint(*it, "size", id.size))
        return false;
    auto sha = it->find("sha256");
    auto t = it->find("mtime_ns");
    if (sha == it->end() || !sha->is_string() || t == it->end() || !t->is_number_integer())
        return false;
    id.sha256 = sha->get<std::string>();
    if (id.sha256.size() != 64)
        return false;
    // A time before 1970 is negative, so signed numbers are accepted; an unsigned one beyond
    // INT64_MAX is held at INT64_MAX instead of wrapping to a negative time.
    id.mtimeNs = t->is_number_unsigned() && t->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX
                                                                                     : t->get<int64_t>();
    return true;
}

// Packs the first 32 hex digits into 16 bytes: "a3" gives 10 << 4 | 3 = 163. Shorter input leaves
// the remaining bytes zero. Digits are not checked here.
std::array<uint8_t, 16> HexPrefix(const std::string& hex)
{
    std::array<uint8_t, 16> out{};
    auto nibble = [](char c) { return uint8_t(c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0'); };
    for (size_t i = 0; i < out.size() && 2 * i + 1 < hex.size(); ++i)
        out[i] = uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

// The zero byte between the names keeps ("ab", "c") apart from ("a", "bc"). std::hash may differ
// between builds, so the value is for the index in memory and must not go into a journal.
uint64_t KeyHash(std::string_view file, std::string_view target)
{
    std::string key;
    key.reserve(file.size() + target.size() + 1);
    key.append(file).append(1, '\0').append(target);
    return std::hash<std::string_view>{}(key);
}

} // namespace

// A done line's identity is what the file became. A begin line's identity is the file before the
// save, with the expected result in new_identity when it is known.
std::string JournalLine(const JournalRecord& r)
{
    Json j = Json::object();
    j["v"] = kJournalVersion;
    PutName(j, "file", r.file);
    PutName(j, "target", r.target);
    j["state"] = r.done ? "done" : "begin";
    j["identity"] = IdentityJson(r.identity);
    if (!r.done && r.hasNew)
        j["new_identity"] = IdentityJson(r.newIdentity);
    if (!r.edits.empty())
        j["edits"] = r.edits;
    if (!r.done)
        j["data_bytes"] = r.dataBytes;
    // JSON escapes newlines inside strings, so the one added here is the only one and marks the
    // record as complete. Bytes that are not valid UTF-8 are replaced, as dump would otherwise
    // throw on them.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Leaves out untouched unless the whole line is good. A line without "v" is accepted, one with a
// version above kJournalVersion is refused.
bool ParseJournalLine(std::string_view line, JournalRecord& out)
{
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return false;
    auto v = j.find("v");
    if (v != j.end() && (!v->is_number_unsigned() || v->get<uint64_t>() > uint64_t(kJournalVersion)))
        return false;
    JournalRecord r;
    auto state = j.find("state");
    if (!TakeName(j, "file", r.file) || !TakeName(j, "target", r.target) || state == j.end() ||
        !state->is_string() || (*state != "begin" && *state != "done"))
        return false;
    r.done = *state == "done";
    if (!TakeIdentity(j, "identity", r.identity))
        return false;
    r.hasNew = !r.done && j.contains("new_identity");
    if (r.hasNew && !TakeIdentity(j, "new_identity", r.newIdentity))
        return false;
    auto edits = j.find("edits");
    if (edits != j.end()) {
        if (!edits->is_string())
            return false;
        r.edits = edits->get<std::string>();
    }
    if (!r.done && !TakeUint(j, "data_bytes", r.dataBytes))
        return false;
    out = std::move(r);
    return true;
}

// A shardCount of 0 means no shards. Shard 2 of 4 of "s.json" gets "s.json.applied.2-of-4.jsonl".
// CJournalIndex finds journals by the ".applied" and ".jsonl" parts, so a change here must be made
// there too.
std::string JournalPath(const std::string& sessionPath, unsigned shardIndex, unsigned shardCount)
{
    if (!shardCount)
        return sessionPath + ".applied.jsonl";
    return sessionPath + ".applied." + std::to_string(shardIndex) + "-of-" + std::to_string(shardCount) +
           ".jsonl";
}

// Keeps 32 hex digits, exactly what HexPrefix packs into a Fact's 16 bytes, so the index loses
// nothing of the digest.
std::string EditsDigest(const std::string& canonical)
{
    CSha256 sha;
    sha.Add(canonical.data(), canonical.size());
    return sha.FinishHex().substr(0, 32);
}

bool SameIdentity(const CJournalIndex::Fact& f, const FileIdentity& id)
{
    return f.size == id.size && f.mtimeNs == id.mtimeNs && f.sha == HexPrefix(id.sha256);
}

// True only for facts from begin lines: a done line also fills the before fields, but with
// hasBefore false.
bool SameAsBefore(const CJournalIndex::Fact& f, const FileIdentity& id)
{
    return f.hasBefore && f.beforeSize == id.size && f.beforeMtimeNs == id.mtimeNs &&
           f.beforeSha == HexPrefix(id.sha256);
}

// Returns an open descriptor that the caller must close, or -1 with errno set; error may be null.
// O_NONBLOCK keeps the open from hanging on a FIFO, whose type can only be checked afterwards with
// fstat.
int OpenUsersFile(const std::string& path, int flags, std::string* error)
{
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        if (error)
            *error = errno == ELOOP ? "a symbolic link, which is not followed" : ErrnoText(errno);
        return -1;
    }
    // In a sticky folder that anyone may write to, such as one with mode 1777, the file must
    // belong to this user or to the folder's owner.
    struct stat st, folder;
    const std::string dir = FolderOf(path);
    int why = 0;
    if (fstat(fd, &st) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode))
        why = EINVAL;
    else if (stat(dir.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
             st.st_uid != geteuid() && st.st_uid != folder.st_uid)
        why = EPERM;
    if (why) {
        close(fd);
        if (error)
            *error = why == EINVAL ? "not a regular file"
                     : why == EPERM ? "owned by another user in a folder anyone may write to"
                                    : ErrnoText(why);
        // Set last, because close and the building of the message may change errno.
        errno = why;
        return -1;
    }
    // Reads and writes wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

CJournalIndex::CJournalIndex(std::string sessionPath)
{
    m_dir = FolderOf(sessionPath);
    const size_t slash = sessionPath.rfind('/');
    m_prefix = (slash == std::string::npos ? sessionPath : sessionPath.substr(slash + 1)) + ".applied";
}

// With rescan, looks for new journals in the folder first; without it, only reads on in those
// already known. The lock is held during the reading, so Find waits until it is finished.
void CJournalIndex::Refresh(bool rescan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (rescan) {
        if (DIR* d = opendir(m_dir.c_str())) {
            std::vector<std::string> claims;
            while (const dirent* e = readdir(d)) {
                const std::string_view name(e->d_name);
                static constexpr std::string_view kClaimed = ".jsonl.kadrune-claim";
                if (name.size() > m_prefix.size() + kClaimed.size() && name.substr(0, m_prefix.size()) == m_prefix &&
                    name.substr(name.size() - kClaimed.size()) == kClaimed)
                    claims.emplace_back(name.substr(0, name.size() - (kClaimed.size() - 6)));
                if (name.size() < m_prefix.size() + 6 || name.substr(0, m_prefix.size()) != m_prefix ||
                    name.substr(name.size() - 6) != ".jsonl")
                    continue;
                // A known journal keeps its entry, and with it the offset and partial line from
                // which ReadFrom goes on.
                bool known = false;
                for (const Journal& j : m_files)
                    known = known || j.name == name;
                if (!known)
                    m_files.push_back({std::string(name), 0, {}});
            }
            closedir(d);
            // A journal's claim left by a run that was killed: taken over
            // and let go (a live run's stays).
            for (const std::string& journal : claims) {
                CClaim claim;
                if (claim.Take(m_dir + "/" + journal))
                    claim.Release();
            }
        }
    }
    for (Journal& j : m_files)
        ReadFrom(j);
}

// Reads only what was added since the last call and turns each whole line into a fact. Needs
// m_mutex held. If the file can't be opened, offset and partial stay as they are for the next
// Refresh.
void CJournalIndex::ReadFrom(Journal& j)
{
    const std::string path = m_dir + "/" + j.name;
    int fd = OpenUsersFile(path, O_RDONLY, nullptr);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return;
    }
    if (uint64_t(st.st_size) < j.offset) {
        // Cut back by its writer: read again (a fact twice is harmless).
        j.offset = 0;
        j.partial.clear();
    }
    // Where other clients write it (FUSE, NFS without shared locks), this
    // client's cache of its pages may be old: read past it.
    constexpr size_t kBlock = 1 << 16;
    const bool direct = !LocksExcludeOthers(uint64_t(st.st_dev));
    if (direct) {
        // Opened by path a second time, so inode and device are compared to be sure it is still
        // the same file. If that fails, the first descriptor goes on being used.
        const int d = open(path.c_str(), O_RDONLY | O_DIRECT | O_NOFOLLOW | O_CLOEXEC);
        struct stat dst;
        if (d >= 0 && fstat(d, &dst) == 0 && dst.st_ino == st.st_ino && dst.st_dev == st.st_dev) {
            close(fd);
            fd = d;
        } else if (d >= 0) {
            close(d);
        }
    }
    // O_DIRECT needs an aligned buffer and length; 65536 is a multiple of 4096.
    std::unique_ptr<char, void (*)(void*)> block(static_cast<char*>(std::aligned_alloc(4096, kBlock)), std::free);
    if (!block) {
        close(fd);
        return;
    }
    for (;;) {
        // Direct reads start on a block's boundary.
        const uint64_t from = direct ? j.offset / 4096 * 4096 : j.offset;
        const ssize_t got = pread(fd, block.get(), kBlock, off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        // With offset 5000, a direct read starts at 4096, so its first 904 bytes were seen before.
        // 904 bytes or fewer bring nothing new and end the loop; 2000 bytes leave 1096 new ones
        // and move the offset to 6096.
        if (got <= 0 || uint64_t(got) <= j.offset - from)
            break;
        const char* buf = block.get() + (j.offset - from);
        const size_t n = size_t(uint64_t(got) - (j.offset - from));
        j.offset += n;
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] != '\n')
                continue;
            std::string_view line(buf + start, i - start);
            std::string joined;
            // The line began in an earlier read. joined must live as long as line, which now
            // points into it.
            if (!j.partial.empty()) {
                joined = std::move(j.partial);
                j.partial.clear();
                joined.append(line);
                line = joined;
            }
            start = i + 1;
            JournalRecord r;
            if (!ParseJournalLine(line, r))
                continue;
            // A line of an older build has no new identity: its done line
            // alone tells what the file became.
            if (!r.done && !r.hasNew)
                continue;
            const FileIdentity& id = r.done ? r.identity : r.newIdentity;
            Fact f{r.done, id.size, id.mtimeNs, HexPrefix(id.sha256), !r.edits.empty(), HexPrefix(r.edits),
                   !r.done, r.identity.size, r.identity.mtimeNs, HexPrefix(r.identity.sha256)};
            // Begin and done facts of one pair are both kept. Only the hash of the names is
            // stored, so Find can't tell apart two pairs whose hashes are equal.
            m_facts.emplace(KeyHash(r.file, r.target), f);
        }
        // A line being written (or torn): kept until its end comes.
        j.partial.append(buf + start, n - start);
        if (j.partial.size() > (64u << 20))
            j.partial.clear();
    }
    close(fd);
}

// Returns copies, which stay valid when a later Refresh adds facts.
std::vector<CJournalIndex::Fact> CJournalIndex::Find(std::string_view file, std::string_view target) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Fact> out;
    auto [a, b] = m_facts.equal_range(KeyHash(file, target));
    for (; a != b; ++a)
        out.push_back(a->second);
    return out;
}

CJournalWriter::~CJournalWriter()
{
    if (m_fd >= 0) {
        Flush();
        close(m_fd);
    }
    m_claim.reset();
}

// The lock, and the claim where one is needed, come before the torn line is cut: without them the
// cut could hit a line another writer is still writing. error must not be null; busy may be. On
// failure m_fd is -1 again.
bool CJournalWriter::Open(const std::string& path, std::string* error, bool* busy)
{
    if (busy)
        *busy = false;
    m_fd = OpenUsersFile(path, O_RDWR | O_APPEND | O_CREAT, error);
    if (m_fd < 0)
        return false;
    const LockResult lock = LockFd(m_fd, true);
    if (!lock) {
        if (busy)
            *busy = lock.outcome == LockOutcome::Busy;
        *error = lock.outcome == LockOutcome::Busy ? "in use by another apply of this session or shard"
                                                   : lock.reason;
        close(m_fd);
        m_fd = -1;
        return false;
    }
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        *error = ErrnoText(errno);
        close(m_fd);
        m_fd = -1;
        return false;
    }
    // Two writers on two clients would write over each other's lines.
    std::string why;
    if (!LocksExcludeOthers(uint64_t(st.st_dev), &why)) {
        m_claim = std::make_unique<CClaim>();
        const LockResult claimed = m_claim->Take(path);
        if (!claimed) {
            if (busy)
                *busy = claimed.outcome == LockOutcome::Busy;
            *error = why + "; " + claimed.reason;
            m_claim.reset();
            close(m_fd);
            m_fd = -1;
            return false;
        }
    }
    // A line torn by a kill or a full disk goes, so that the next one stands alone.
    uint64_t end = uint64_t(st.st_size);
    char tail[4096];
    while (end > 0) {
        // Searches backwards for the last newline. With 10000 bytes the first block starts at
        // 5904; a last newline at index 95 gives k = 96 and end = 6000, and the rest is cut. With
        // no newline at all, end reaches 0 and the file is emptied.
        const uint64_t from = end > sizeof tail ? end - sizeof tail : 0;
        const ssize_t n = pread(m_fd, tail, size_t(end - from), off_t(from));
        if (n != ssize_t(end - from)) {
            *error = ErrnoText(errno);
            close(m_fd);
            m_fd = -1;
            return false;
        }
        size_t k = size_t(n);
        while (k > 0 && tail[k - 1] != '\n')
            --k;
        if (k > 0) {
            end = from + k;
            break;
        }
        end = from;
    }
    if (end != uint64_t(st.st_size) && ftruncate(m_fd, off_t(end)) != 0) {
        *error = ErrnoText(errno);
        close(m_fd);
        m_fd = -1;
        return false;
    }
    // The length up to the last whole line, to which Append cuts back after a failed write.
    m_size = end;
    return true;
}

// lines must be whole lines, each with its newline, since m_size moves to their end. Without flush
// they are written but not yet synced, and m_dirty remembers that.
bool CJournalWriter::Append(const std::string& lines, bool flush)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    size_t done = 0;
    while (done < lines.size()) {
        const ssize_t n = write(m_fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            // Back to the last whole line: the next line must not be glued
            // to a fragment.
            if (ftruncate(m_fd, off_t(m_size)) != 0) {
                // With the fragment still in place nothing more may be added, so later calls fail
                // with EBADF.
                close(m_fd);
                m_fd = -1;
            }
            errno = err;
            return false;
        }
        done += size_t(n);
    }
    m_size += lines.size();
    m_dirty = m_dirty || !lines.empty();
    if (!flush || !m_dirty)
        return true;
    // When the sync fails, m_dirty stays set and the next flush tries again.
    if (FileSystemOps().SyncFile(m_fd) != 0)
        return false;
    m_dirty = false;
    return true;
}

bool CJournalWriter::Flush()
{
    // Appending nothing writes nothing, but syncs what earlier calls left unsynced.
    return Append({}, true);
}

} // namespace kadrune::cli
