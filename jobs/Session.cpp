// SPDX-License-Identifier: MIT
#include "Session.h"

#include "wave/Convert.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "jobs/Sha256.h"
#include "platform/ChunkWalker.h"
#include "platform/RiffFile.h"

namespace kadrune::session {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The payload of the first "fmt " chunk before "data", as far as the file
// holds it; empty when there is none or no WAVE form can be walked.
Result FormatRecord(int fd, const struct stat& st, std::string& record)
{
    record.clear();
    RiffLayout layout;
    if (!WalkRiff(fd, layout, &st))
        return Result::Success();
    for (const WalkedChunk& c : layout.chunks) {
        if (c.id == kFourCCData)
            break;
        if (c.id == kFourCCFmt) {
            const uint64_t room = layout.end - c.offset - 8;
            record.resize(size_t(std::min<uint64_t>({c.size, kHashedEnd, room})));
            return ReadExact(fd, record.data(), record.size(), c.offset + 8);
        }
    }
    return Result::Success();
}

void AddPart(CSha256& sha, const void* data, uint64_t n)
{
    uint8_t len[8];
    for (int i = 0; i < 8; ++i)
        len[i] = uint8_t(n >> (8 * i));
    sha.Add(len, 8);
    sha.Add(data, size_t(n));
}

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// Read, not set and reset: umask(2) would change it for every thread at once.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

// The one place the bool-and-text forms get their text.
bool Told(const Result& r, std::string* error)
{
    if (!r && error)
        *error = r.Reason();
    return r.Ok();
}

} // namespace

bool ComputeIdentity(const std::string& path, FileIdentity& id, std::string* error)
{
    return Told(ComputeIdentity(path, id), error);
}

Result ComputeIdentity(const std::string& path, FileIdentity& id)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Result::Errno(Status::OpenFailed, errno, Op::Open, path);
    Result r = ComputeIdentityOf(fd, path, id);
    close(fd);
    return r;
}

Result ComputeIdentityOf(int fd, const std::string& path, FileIdentity& id)
{
    struct stat st;
    Result r = fstat(fd, &st) == 0 ? Result::Success() : Result::Errno(Status::ReadFailed, errno, Op::Stat);
    if (r && !S_ISREG(st.st_mode))
        r = Result::Fail(Status::OpenFailed, Fault::NotRegular);
    std::string record;
    if (r)
        r = FormatRecord(fd, st, record);
    const uint64_t size = r ? uint64_t(st.st_size) : 0;
    const uint64_t end = std::min(size, kHashedEnd);
    // A small file is hashed whole: its end is what the first read got.
    const bool whole = size <= kHashedEnd;
    std::vector<uint8_t> first(static_cast<size_t>(end)), last(whole ? 0 : static_cast<size_t>(end));
    if (r)
        r = ReadExact(fd, first.data(), first.size(), 0);
    if (r && !whole)
        r = ReadExact(fd, last.data(), last.size(), size - end);
    if (!r)
        return std::move(r).About(path);
    CSha256 sha;
    AddPart(sha, record.data(), record.size());
    AddPart(sha, first.data(), first.size());
    AddPart(sha, whole ? first.data() : last.data(), first.size());
    id.size = size;
    id.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.sha256 = sha.FinishHex();
    return Result::Success();
}

std::string IdentityChange(const FileIdentity& listed, const FileIdentity& now)
{
    if (listed.size != now.size)
        return "size " + std::to_string(listed.size) + " -> " + std::to_string(now.size) + " bytes";
    if (listed.sha256 != now.sha256)
        return "content differs";
    if (listed.mtimeNs != now.mtimeNs)
        return "modified at another time";
    return {};
}

std::string SessionDir(const std::string& sessionPath)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(sessionPath), ec);
    if (ec)
        p = fs::path(sessionPath);
    return p.lexically_normal().parent_path().string();
}

std::string StoredPath(const std::string& path, const std::string& sessionDir)
{
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec)
        return path;
    abs = abs.lexically_normal();
    if (sessionDir.empty())
        return abs.string();
    const fs::path rel = abs.lexically_relative(fs::path(sessionDir));
    if (rel.empty() || rel == "." || *rel.begin() == "..")
        return abs.string();
    return rel.string();
}

std::string FormatSession(const Session& session, const std::string& sessionDir)
{
    json files = json::array();
    for (const Entry& e : session.files) {
        json edits = {{"level", e.edits.level},
                      {"fade_in", e.edits.fadeIn},
                      {"fade_out", e.edits.fadeOut},
                      {"skip_in", e.edits.skipInFrames},
                      {"skip_out", e.edits.skipOutFrames},
                      {"smooth_fades", e.edits.smoothFades}};
        const TargetFormat& t = e.edits.target;
        if (t.rate)
            edits["rate"] = t.rate;
        if (t.coding != TargetCoding::Keep)
            edits["bits"] = CodingText(t.coding);
        if (t.channels)
            edits["channels"] = t.channels;
        if (t.Any() || t.dither != DitherMode::Tpdf)
            edits["dither"] = DitherText(t.dither);
        files.push_back({
            {"path", StoredPath(e.path, sessionDir)},
            {"identity",
             {{"size", e.identity.size}, {"mtime_ns", e.identity.mtimeNs}, {"sha256", e.identity.sha256}}},
            {"edits", std::move(edits)},
        });
    }
    json doc = {{"format", kFormatName}, {"version", kVersion}, {"files", std::move(files)}};
    // Bytes that are not UTF-8 (a file name) are kept as U+FFFD rather than refused.
    return doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

namespace {

template <typename T>
bool TakeInt(const json& obj, const char* key, T lo, T hi, T& out, bool required, std::string& why)
{
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required)
            why = std::string("no \"") + key + "\"";
        return !required;
    }
    bool ok = false;
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        ok = v <= uint64_t(INT64_MAX) && int64_t(v) >= int64_t(lo) && (hi < 0 || v <= uint64_t(hi));
        if (ok)
            out = T(v);
    } else if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        ok = v >= int64_t(lo) && v <= int64_t(hi);
        if (ok)
            out = T(v);
    }
    if (!ok)
        why = std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi);
    return ok;
}

bool IsHex64(const std::string& s)
{
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool ParseEntry(const json& f, const std::string& sessionDir, Entry& e, std::string& why)
{
    if (!f.is_object())
        return why = "not an object", false;
    auto path = f.find("path");
    if (path == f.end() || !path->is_string() || path->get<std::string>().empty())
        return why = "no \"path\"", false;
    e.stored = path->get<std::string>();
    if (e.stored.find('\0') != std::string::npos)
        return why = "\"path\" holds a NUL", false;
    fs::path p(e.stored);
    e.path = p.is_absolute() || sessionDir.empty() ? e.stored
                                                   : (fs::path(sessionDir) / p).lexically_normal().string();
    auto id = f.find("identity");
    if (id == f.end() || !id->is_object())
        return why = "no \"identity\"", false;
    constexpr int64_t kMaxSize = INT64_MAX;
    if (!TakeInt<uint64_t>(*id, "size", 0, uint64_t(kMaxSize), e.identity.size, true, why) ||
        !TakeInt<int64_t>(*id, "mtime_ns", INT64_MIN, INT64_MAX, e.identity.mtimeNs, true, why))
        return false;
    auto sha = id->find("sha256");
    if (sha == id->end() || !sha->is_string() || !IsHex64(sha->get<std::string>()))
        return why = "\"sha256\" is not 64 lower-case hex digits", false;
    e.identity.sha256 = sha->get<std::string>();
    e.edits = FileEdits{};
    auto ed = f.find("edits");
    if (ed == f.end())
        return true;
    if (!ed->is_object())
        return why = "\"edits\" is not an object", false;
    constexpr uint64_t kMaxFrames = uint64_t(1) << 62;
    if (!TakeInt<int32_t>(*ed, "level", 0, kMaxLevel, e.edits.level, false, why) ||
        !TakeInt<int32_t>(*ed, "fade_in", 0, kMaxFade, e.edits.fadeIn, false, why) ||
        !TakeInt<int32_t>(*ed, "fade_out", 0, kMaxFade, e.edits.fadeOut, false, why) ||
        !TakeInt<uint64_t>(*ed, "skip_in", 0, kMaxFrames, e.edits.skipInFrames, false, why) ||
        !TakeInt<uint64_t>(*ed, "skip_out", 0, kMaxFrames, e.edits.skipOutFrames, false, why))
        return false;
    auto smooth = ed->find("smooth_fades");
    if (smooth != ed->end()) {
        if (!smooth->is_boolean())
            return why = "\"smooth_fades\" is not true or false", false;
        e.edits.smoothFades = smooth->get<bool>();
    }
    // The delivery format, from version 2.
    TargetFormat& t = e.edits.target;
    if (!TakeInt<uint32_t>(*ed, "rate", kMinTargetRate, kMaxTargetRate, t.rate, false, why) ||
        !TakeInt<uint16_t>(*ed, "channels", 1, 32, t.channels, false, why))
        return false;
    auto bits = ed->find("bits");
    if (bits != ed->end() && (!bits->is_string() || !ParseCoding(bits->get<std::string>(), t.coding)))
        return why = "\"bits\" is not one of \"8\", \"16\", \"24\", \"32\", \"32f\", \"64f\"", false;
    auto dither = ed->find("dither");
    if (dither != ed->end() && (!dither->is_string() || !ParseDither(dither->get<std::string>(), t.dither)))
        return why = "\"dither\" is not \"tpdf\", \"shaped\" or \"none\"", false;
    return true;
}

} // namespace

bool ParseSession(const std::string& text, const std::string& sessionDir, Session& out,
                  std::string* error)
{
    return Told(ParseSession(text, sessionDir, out), error);
}

namespace {
Result NotSession(std::string why)
{
    Result r = Result::Fail(Status::ReadFailed, std::move(why));
    r.fault = Fault::Format;
    return r;
}
} // namespace

Result ParseSession(const std::string& text, const std::string& sessionDir, Session& out)
{
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return NotSession("not a session file: not a JSON object");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormatName)
        return NotSession(std::string("not a session file: no \"format\": \"") + kFormatName + "\"");
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() < 1)
        return NotSession("not a session file: no \"version\"");
    if (version->get<int64_t>() > kVersion)
        return NotSession("session version " + std::to_string(version->get<int64_t>()) +
                               " is newer than this Kadrune reads (" + std::to_string(kVersion) + ")");
    auto files = doc.find("files");
    if (files == doc.end() || !files->is_array())
        return NotSession("not a session file: no \"files\" array");
    Session s;
    s.files.reserve(files->size());
    for (size_t i = 0; i < files->size(); ++i) {
        Entry e;
        std::string why;
        if (!ParseEntry((*files)[i], sessionDir, e, why))
            return NotSession("file " + std::to_string(i + 1) + ": " + why);
        s.files.push_back(std::move(e));
    }
    out = std::move(s);
    return Result::Success();
}

bool ReadSession(const std::string& path, Session& out, std::string* error)
{
    return Told(ReadSession(path, out), error);
}

Result ReadSession(const std::string& path, Session& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result::Errno(Status::OpenFailed, errno, Op::Open, path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return Result::Errno(Status::ReadFailed, errno, Op::Read, path);
    return ParseSession(text.str(), SessionDir(path), out).About(path);
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error)
{
    const fs::path target(path);
    std::string dir = target.parent_path().string();
    if (dir.empty())
        dir = ".";
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return Fail(error, Errno(path));
    // The user's own file: the mode a new file gets, not mkstemp's 0600.
    const mode_t mask = CurrentUmask();
    struct stat old;
    const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask);
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    const int err = errno;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int e = errno ? errno : err;
        unlink(temp.c_str());
        errno = e;
        return Fail(error, Errno(path));
    }
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 || fsync(dfd) != 0) {
        const int e = errno;
        if (dfd >= 0)
            close(dfd);
        errno = e;
        return Fail(error, Errno(dir));
    }
    close(dfd);
    return true;
}

bool WriteSession(const std::string& path, const Session& session, std::string* error)
{
    return WriteFileAtomically(path, FormatSession(session, SessionDir(path)), error);
}

} // namespace kadrune::session
