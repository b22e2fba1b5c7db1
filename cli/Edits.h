// SPDX-License-Identifier: MIT
// The edits that the command-line tool sets on a clip before a job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/TrimOptions.h"
#include "platform/Progress.h"
#include "wave/WaveFile.h"

namespace kadrune::cli {

// A position in the data chunk: bytes, or seconds ("1.5s") that become bytes
// through the clip's average bytes per second.
struct Position {
    bool seconds = false;
    uint64_t whole = 0;    // bytes, or whole seconds
    uint64_t fraction = 0; // decimal digits of a second
    int fractionDigits = 0;

    // Bytes for the format, at most `limit`.
    uint64_t ToBytes(uint64_t avgBytesPerSec, uint64_t limit) const;
};

// false when the text is not a position.
bool ParsePosition(const std::string& text, Position& pos);

// A decimal number in [lo, hi] ("-23", "-16.5"); false otherwise.
bool ParseDecimal(const std::string& text, double lo, double hi, double& value);

// A whole number in [lo, hi]; false otherwise.
bool ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t& value);

// A level: thousandths ("707"), or a gain in decibels ("-3dB", "+2.5dB"),
// which becomes the nearest thousandth. In [0, kMaxLevel]; false otherwise.
bool ParseLevel(const std::string& text, int32_t& level);

struct Edits {
    std::optional<int32_t> level;
    std::optional<int32_t> fadeIn;
    std::optional<int32_t> fadeOut;
    std::optional<Position> skipIn;
    std::optional<Position> skipOut;
    bool normalize = false;
    std::optional<double> normalizeLufs; // loudness target, LUFS
    double truePeakCeiling = -1.0;       // dBTP, with normalizeLufs
    bool album = false;                  // one level for all the files
    bool limit = false;                  // with normalizeLufs: the true-peak limiter
    bool smoothFades = false;            // not an edit of the file: how fades are rendered
    TrimRequest trim;                    // start and end trims from the silence
    // The delivery format: --rate, --bits, --channels, --dither.
    std::optional<uint32_t> rate;
    std::optional<TargetCoding> coding;
    std::optional<uint16_t> channels;
    std::optional<DitherMode> dither;

    bool HasTarget() const { return rate || coding || channels; }
    TargetFormat Target() const
    {
        TargetFormat t;
        t.rate = rate.value_or(0);
        t.coding = coding.value_or(TargetCoding::Keep);
        t.channels = channels.value_or(0);
        t.dither = dither.value_or(DitherMode::Tpdf);
        return t;
    }

    bool Any() const
    {
        return level || fadeIn || fadeOut || skipIn || skipOut || normalize || normalizeLufs ||
               trim.on || HasTarget();
    }
};

// The level a normalization can reach: full scale 32768 over a peak of 1.
constexpr int64_t kMaxLevel = 32768000;
// The fades of the Volume Control dialog.
constexpr int64_t kMaxFade = 10;

enum class OptionResult { NotAnEdit, Taken, Bad };

// The long names of the edits ("level", ...) and whether each takes a value
// (a value that may be left out comes only as "--name=value").
struct EditOption {
    const char* name;
    bool hasValue;
    bool optionalValue = false;
};
extern const EditOption kEditOptions[];
extern const size_t kEditOptionCount;

// Sets the edit named `name` (without dashes) from value (null for a flag).
// NotAnEdit for another name; Bad with *error for a bad value.
OptionResult SetEdit(const std::string& name, const char* value, Edits& edits, std::string* error);

// Why the clip cannot take the edits' delivery format (no matrix for its
// channels), empty when it can: checked before anything is read or written.
std::string TargetRefusal(const CWaveFile& clip, const Edits& edits);
// The same as a failure of the job, reported for the file.
bool RefuseTarget(const CWaveFile& clip, const Edits& edits, std::string* failure);

// Sets the edits on a validated clip: trims first, then level and fades, then
// the normalization from the peak of the trimmed region. false when the peak
// could not be measured. The trims found are told as ApplyTrimRequest tells them.
bool ApplyEdits(CWaveFile& clip, const Edits& edits, IProgress& progress,
                std::string* told = nullptr);

} // namespace kadrune::cli
