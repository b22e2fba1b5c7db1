// SPDX-License-Identifier: MIT
// How an operation on files ended: a status, by which the program picks its
// message; a code saying what went wrong (the system's errno, or a fault of
// our own); the operation and the file it happened to; and, where neither
// code says it all, words of detail. Decisions read the codes; the English
// text is made only when a message is shown (Reason, FailureMessage).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace kadrune {

enum class Status {
    Ok,
    NotWave,         // not a WAV file that can be read; the reason says why
    OpenFailed,      // a source could not be opened
    ReadFailed,      // a source's read failed or ended early
    WriteFailed,     // the output's create, write, flush or rename failed
    SameFile,        // an output names one of the files being read
    NothingSelected, // nothing to write
    Mismatch,        // joined files differ in format
    EmptyRegion,     // the trims leave nothing
    InUse,           // another job holds the file
    Changed,         // the file changed while the job ran
    NotReplaceable,  // the output is not a regular file this user may write
    Cancelled,       // the user stopped the job
    Interrupted,     // a signal ended the job
    DeviceFailed,    // no audio output device could be opened
};

// What went wrong where no system call failed.
enum class Fault : std::uint8_t {
    None,
    InUse,         // another job holds the lock
    Changed,       // the file changed while the job ran
    ListedChanged, // the file changed since it was listed
    NotRegular,    // not a regular file
    ReadOnly,      // this user may not write it
    Owner,         // a save would take it from its owner or group
    HardLinked,    // other hard links would keep the old content
    EndsEarly,     // the file ends before what it announces
    Format,        // the content is not what it must be (the detail says how)
};

// The call that failed, for logs and for codes that mean different things
// on different calls; not part of the English text.
enum class Op : std::uint8_t { None, Open, Stat, Read, Write, Seek, Sync, Lock, Rename, Remove, Attr, Close };

// The English reasons of the faults, used where a failure names its file.
namespace reasons {
inline constexpr const char* kInUse = "in use by another Kadrune job";
inline constexpr const char* kChanged = "file changed while it was being saved";
inline constexpr const char* kListedChanged = "file changed since it was listed";
inline constexpr const char* kNotRegular = "not a regular file";
inline constexpr const char* kReadOnly = "no permission to write the file";
inline constexpr const char* kOwner = "owned by another user or group, which a save would take from them";
inline constexpr const char* kHardLinked = "has other hard links, which would keep the old content";
inline constexpr const char* kEndsEarly = "the file ends early";
} // namespace reasons

// The system's text for err, safe on any thread.
std::string ErrnoText(int err);
// The English text of a fault; empty for None and Format.
const char* FaultText(Fault fault);

struct [[nodiscard]] Result {
    Status status = Status::Ok;
    std::string reason; // words of detail; with error set, what the system's text follows
    int error = 0;      // errno of the call that failed; 0 when none did
    Fault fault = Fault::None;
    Op op = Op::None;
    std::string path;   // the file it happened to; empty when the caller names it

    Result() = default;
    Result(Status s, std::string why = {}) : status(s), reason(std::move(why)) {}

    bool Ok() const { return status == Status::Ok; }
    explicit operator bool() const { return Ok(); }
    bool IsErrno(int err) const { return error != 0 && error == err; }

    // The reason without the file: the detail, the fault's text, the
    // system's text, joined by ": "; empty when nothing is known.
    std::string Detail() const;
    // The reason as shown: "path: " and the detail, as far as each is known.
    std::string Reason() const;

    // Names the file the failure is about, unless one is named already.
    Result& About(std::string file) &
    {
        if (path.empty())
            path = std::move(file);
        return *this;
    }
    Result&& About(std::string file) && { return std::move(About(std::move(file))); }
    Result& During(Op o) &
    {
        op = o;
        return *this;
    }
    Result&& During(Op o) && { return std::move(During(o)); }

    static Result Success() { return {}; }
    static Result Fail(Status s, std::string why = {}) { return Result(s, std::move(why)); }
    static Result Fail(Status s, Fault f, std::string file = {})
    {
        Result r(s);
        r.fault = f;
        r.path = std::move(file);
        return r;
    }
    // The system's error err (errno when not given); a status alone when
    // err is 0, as no system call failed.
    static Result Errno(Status s, int err = errno)
    {
        Result r(s);
        r.error = err;
        return r;
    }
    static Result Errno(Status s, int err, Op o, std::string file = {})
    {
        Result r = Errno(s, err);
        r.op = o;
        r.path = std::move(file);
        return r;
    }
};

} // namespace kadrune
