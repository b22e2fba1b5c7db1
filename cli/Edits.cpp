// SPDX-License-Identifier: MIT
#include "Edits.h"

#include <cmath>
#include <cstdlib>

#include "cli/Errors.h"
#include "cli/Texts.h"
#include "cli/Report.h"
#include "jobs/Loudness.h"
#include "jobs/Messages.h"
#include "wave/Convert.h"
#include "wave/SampleFormat.h"

namespace kadrune::cli {

uint64_t Position::ToBytes(uint64_t avgBytesPerSec, uint64_t limit) const
{
    // Whole parts are capped by the parser, so the sums below stay in range
    // of 128-bit arithmetic with room to spare.
    unsigned __int128 bytes = whole;
    if (seconds) {
        unsigned __int128 scale = 1;
        for (int i = 0; i < fractionDigits; ++i)
            scale *= 10;
        bytes = (unsigned __int128)whole * avgBytesPerSec +
                (unsigned __int128)fraction * avgBytesPerSec / scale;
    }
    return bytes > limit ? limit : uint64_t(bytes);
}

bool ParsePosition(const std::string& text, Position& pos)
{
    Position p;
    std::string digits = text;
    if (!digits.empty() && digits.back() == 's') {
        p.seconds = true;
        digits.pop_back();
    }
    size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    if (dot != std::string::npos && !p.seconds)
        return false; // bytes are whole
    if (whole.empty() && fraction.empty())
        return false;
    if (whole.size() > 15 || fraction.size() > 9)
        return false;
    for (char c : whole + fraction)
        if (c < '0' || c > '9')
            return false;
    if (dot != std::string::npos && fraction.empty())
        return false;
    for (char c : whole)
        p.whole = p.whole * 10 + uint64_t(c - '0');
    for (char c : fraction)
        p.fraction = p.fraction * 10 + uint64_t(c - '0');
    p.fractionDigits = int(fraction.size());
    pos = p;
    return true;
}

bool ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
        if (text.size() == 1)
            return false;
    }
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative)
        v = -v;
    if (v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool ParseDecimal(const std::string& text, double lo, double hi, double& value)
{
    // Every form strtod takes ("1e-05", ".5", "0x1p-3"; the CLI keeps the C
    // locale's point); not a number or an infinity.
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

const EditOption kEditOptions[] = {
    {"level", true},     {"fade-in", true},        {"fade-out", true},   {"skip-in", true},
    {"skip-out", true},  {"normalize", false},     {"normalize-lufs", true},
    {"true-peak", true}, {"album", false},         {"smooth-fades", false},
    {"limit", false},
    // The silence's trims; --trim-silence takes its level only as "=DB".
    {"trim-silence", false, true}, {"trim-margin", true}, {"trim-ends", true},
    // The delivery format.
    {"rate", true}, {"bits", true}, {"channels", true}, {"dither", true},
};
const size_t kEditOptionCount = sizeof kEditOptions / sizeof kEditOptions[0];

bool ParseLevel(const std::string& text, int32_t& level)
{
    int64_t n = 0;
    if (text.size() > 2 && (text.compare(text.size() - 2, 2, "dB") == 0 ||
                            text.compare(text.size() - 2, 2, "db") == 0)) {
        // 20 log10(32768) = 90.31 dB is the highest level; far below -200 dB
        // every level rounds to 0 anyway.
        double db = 0;
        if (!ParseDecimal(text.substr(0, text.size() - 2), -1000.0, 91.0, db))
            return false;
        const double thousandths = std::round(1000.0 * std::pow(10.0, db / 20.0));
        if (thousandths > double(kMaxLevel))
            return false;
        level = int32_t(thousandths);
        return true;
    }
    if (!ParseInt(text, 0, kMaxLevel, n))
        return false;
    level = int32_t(n);
    return true;
}

OptionResult SetEdit(const std::string& name, const char* text, Edits& edits, std::string* error)
{
    const EditOption* option = nullptr;
    for (size_t k = 0; k < kEditOptionCount; ++k)
        if (name == kEditOptions[k].name)
            option = &kEditOptions[k];
    if (!option)
        return OptionResult::NotAnEdit;
    if (name.rfind("trim-", 0) == 0)
        return SetTrimOption(name, text, edits.trim, error);
    if (!option->hasValue) {
        (name == "album"       ? edits.album
         : name == "normalize" ? edits.normalize
         : name == "limit"     ? edits.limit
                               : edits.smoothFades) = true;
        return OptionResult::Taken;
    }
    const std::string value = text ? text : "";
    auto bad = [&](const char* what) {
        if (error)
            *error = "--" + name + ": " + what + ": " + value;
        return OptionResult::Bad;
    };
    int64_t n = 0;
    double d = 0;
    if (name == "normalize-lufs") {
        if (!ParseDecimal(value, -70.0, 0.0, d))
            return bad(CliText(texts::kCliBadLufs));
        edits.normalizeLufs = d;
    } else if (name == "true-peak") {
        if (!ParseDecimal(value, -30.0, 0.0, d))
            return bad(CliText(texts::kCliBadTruePeak));
        edits.truePeakCeiling = d;
    } else if (name == "level") {
        int32_t level = 0;
        if (!ParseLevel(value, level))
            return bad(CliText(texts::kCliBadLevel));
        edits.level = level;
    } else if (name == "rate") {
        if (!ParseInt(value, kMinTargetRate, kMaxTargetRate, n))
            return bad(CliText(texts::kCliBadRate));
        edits.rate = uint32_t(n);
    } else if (name == "bits") {
        TargetCoding c = TargetCoding::Keep;
        if (!ParseCoding(value, c))
            return bad(CliText(texts::kCliBadBits));
        edits.coding = c;
    } else if (name == "channels") {
        if (!ParseInt(value, 1, kMaxChannels, n))
            return bad(CliText(texts::kCliBadChannels));
        edits.channels = uint16_t(n);
    } else if (name == "dither") {
        DitherMode mode = DitherMode::Tpdf;
        if (!ParseDither(value, mode))
            return bad(CliText(texts::kCliBadDither));
        edits.dither = mode;
    } else if (name == "fade-in" || name == "fade-out") {
        if (!ParseInt(value, 0, kMaxFade, n))
            return bad(CliText(texts::kCliBadFade));
        (name == "fade-in" ? edits.fadeIn : edits.fadeOut) = int32_t(n);
    } else {
        Position p;
        if (!ParsePosition(value, p))
            return bad(CliText(texts::kCliBadPosition));
        (name == "skip-in" ? edits.skipIn : edits.skipOut) = p;
    }
    return OptionResult::Taken;
}

std::string TargetRefusal(const CWaveFile& clip, const Edits& edits)
{
    if (!edits.HasTarget())
        return {};
    return CheckConversion(clip.Format(), edits.Target()).Reason();
}

bool RefuseTarget(const CWaveFile& clip, const Edits& edits, std::string* failure)
{
    const std::string why = TargetRefusal(clip, edits);
    if (why.empty())
        return false;
    *failure = ExplainedFailureMessage(Job::Save, Result::Fail(Status::Mismatch, why));
    ReportFailure(clip.Path(), *failure);
    return true;
}

bool ApplyEdits(CWaveFile& clip, const Edits& edits, IProgress& progress, std::string* told)
{
    const uint64_t size = clip.DataSize();
    // Seconds are whole frames of the rate, as the Time column counts them.
    const uint64_t rate = BytesPerSecond(clip.Format());
    // Through the setters, so the trims are rounded as the program rounds
    // them; a trim beyond the data stops at its end.
    if (edits.skipIn)
        clip.SetSkipIn(edits.skipIn->ToBytes(rate, size));
    if (edits.skipOut)
        clip.SetSkipOutAt(size - edits.skipOut->ToBytes(rate, size));
    // The silence sets the ends it was asked for, over a --skip-in/--skip-out.
    if (edits.trim.on && !ApplyTrimRequest(clip, edits.trim, progress, told))
        return false;
    if (edits.level)
        clip.SetLevel(*edits.level);
    if (edits.fadeIn)
        clip.SetFeedIn(*edits.fadeIn);
    if (edits.fadeOut)
        clip.SetFeedOut(*edits.fadeOut);
    clip.SetSmoothFades(edits.smoothFades);
    // Refused already (TargetRefusal) where there is no such conversion.
    if (edits.HasTarget() || edits.dither)
        clip.SetTarget(edits.Target());
    if (edits.normalize) {
        if (clip.ScanPeak(progress) < 0)
            return false;
        clip.Normalize(progress);
    }
    if (edits.normalizeLufs) {
        LoudnessInfo written;
        TargetLevel t;
        if (!CheckedLevelForTarget(clip, *edits.normalizeLufs, edits.truePeakCeiling, progress, t, &written,
                                   ScanOptions(), edits.limit))
            return false;
        if (SetsLevel(t.limit)) {
            clip.SetLevel(t.level);
            clip.SetLimiter(t.limiter);
        } else if (t.limit != LevelLimit::Silent)
            ReportError(clip.Path(), "note", "the level is left as it is: " + NoLoudnessReason(written));
    }
    return true;
}

} // namespace kadrune::cli
