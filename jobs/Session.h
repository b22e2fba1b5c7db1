// SPDX-License-Identifier: MIT
// Session files: a batch of files with their pending edits, as JSON that the
// window writes, a script can write, and `kadrune-cli apply` applies. The
// format is described in docs/session.md. Plain structs only, so that any
// layer can fill them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

#include "wave/TargetFormat.h"

namespace kadrune::session {

// The version this build writes and the newest it reads.
inline constexpr int kVersion = 2;
inline constexpr const char* kFormatName = "kadrune-session";
// How much of each end of a file its hash covers.
inline constexpr uint64_t kHashedEnd = 64 * 1024;

// What a file looked like when it was listed.
struct FileIdentity {
    uint64_t size = 0;
    int64_t mtimeNs = 0;   // modification time, nanoseconds since the epoch
    std::string sha256;    // lower-case hex; see docs/session.md for what it covers
    bool operator==(const FileIdentity&) const = default;
};

// The pending edits of one file, in the units the session stores.
struct FileEdits {
    int32_t level = 1000;        // thousandths of the original level
    int32_t fadeIn = 0;          // seconds
    int32_t fadeOut = 0;         // seconds
    uint64_t skipInFrames = 0;   // frames cut at the start
    uint64_t skipOutFrames = 0;  // frames cut at the end
    bool smoothFades = false;
    TargetFormat target = {};    // the delivery format (version 2)
    bool operator==(const FileEdits&) const = default;
};

inline constexpr int32_t kMaxLevel = 32768000;
inline constexpr int32_t kMaxFade = 10;

struct Entry {
    std::string path;      // usable path: absolute, or as given when the session had no folder
    std::string stored;    // the path as the session file holds it (relative when below it)
    FileIdentity identity;
    FileEdits edits;
};

struct Session {
    std::vector<Entry> files;
};

// The identity of the file at path now; a failure names the file.
Result ComputeIdentity(const std::string& path, FileIdentity& id);
// The same of the file open at fd (path names it in a failure).
Result ComputeIdentityOf(int fd, const std::string& path, FileIdentity& id);

// Empty when `now` is the listed identity; otherwise why not, in a few
// words ("size 100 -> 120 bytes", "modified at another time", "content differs").
std::string IdentityChange(const FileIdentity& listed, const FileIdentity& now);

// The session's text, with each path stored relative to sessionDir when the
// file lies below it (sessionDir absolute, or empty for absolute paths only).
std::string FormatSession(const Session& session, const std::string& sessionDir);

// Parses a session's text; relative paths are resolved against sessionDir.
// A failure (Fault::Format) when the text is not a session this build reads.
Result ParseSession(const std::string& text, const std::string& sessionDir, Session& out);

// Reads and parses the session file at path; a failure names the file.
Result ReadSession(const std::string& path, Session& out);

// The same three as before: false, with the failure's reason in *error.
bool ComputeIdentity(const std::string& path, FileIdentity& id, std::string* error);
bool ParseSession(const std::string& text, const std::string& sessionDir, Session& out,
                  std::string* error);
bool ReadSession(const std::string& path, Session& out, std::string* error);

// Writes the session file atomically: a new file beside it, flushed, renamed
// over the name, and the folder flushed. The old file stays on any failure.
bool WriteSession(const std::string& path, const Session& session, std::string* error);

// The absolute, lexically normal folder of a session file.
std::string SessionDir(const std::string& sessionPath);

// path as a session below sessionDir stores it.
std::string StoredPath(const std::string& path, const std::string& sessionDir);

// Replaces path atomically with text (used for sessions and their journals'
// readers' tests alike). false, with *error, on failure; the old file stays.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error);

} // namespace kadrune::session
