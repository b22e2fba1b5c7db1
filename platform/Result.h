// SPDX-License-Identifier: MIT
// How an operation on files ended: a kind, by which the program picks its
// message, and the reason in plain English (a system error text, or what
// was wrong with the file), for the second line of that message.
#pragma once

#include <cerrno>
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

struct [[nodiscard]] Result {
    Status status = Status::Ok;
    std::string reason;

    bool Ok() const { return status == Status::Ok; }
    explicit operator bool() const { return Ok(); }

    static Result Success() { return {}; }
    static Result Fail(Status s, std::string why = {}) { return {s, std::move(why)}; }
    // The reason is the system's text for err (errno when not given); none
    // when no system call failed.
    static Result Errno(Status s, int err = errno) { return {s, err ? std::strerror(err) : ""}; }
};

} // namespace kadrune
