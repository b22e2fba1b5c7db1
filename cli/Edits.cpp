// SPDX-License-Identifier: MIT
#include "Edits.h"

#include <cmath>
#include <cstdlib>

#include "cli/Texts.h"
#include "jobs/Loudness.h"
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
    if (text.empty() || text.size() > 20 || text.find_first_not_of("+-.0123456789") != std::string::npos)
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

OptionResult TakeEdit(int argc, char** argv, int& i, Edits& edits, std::string* error)
{
    if (OptionResult r = TakeTrimOption(argc, argv, i, edits.trim, error); r != OptionResult::NotAnEdit)
        return r;
    std::string arg = argv[i];
    if (arg == "--normalize" || arg == "--album" || arg == "--smooth-fades") {
        (arg == "--album" ? edits.album : arg == "--normalize" ? edits.normalize : edits.smoothFades) = true;
        ++i;
        return OptionResult::Taken;
    }
    static const char* const kValued[] = {"--level",   "--fade-in",        "--fade-out",
                                          "--skip-in", "--skip-out",       "--normalize-lufs",
                                          "--true-peak"};
    std::string name = arg, value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inlineValue = true;
    }
    bool known = false;
    for (const char* k : kValued)
        known = known || name == k;
    if (!known)
        return OptionResult::NotAnEdit;
    if (!inlineValue) {
        if (i + 1 >= argc) {
            if (error)
                *error = name + ": " + texts::kCliNeedsValue;
            return OptionResult::Bad;
        }
        value = argv[i + 1];
        i += 2;
    } else {
        i += 1;
    }

    auto bad = [&](const char* what) {
        if (error)
            *error = name + ": " + what + ": " + value;
        return OptionResult::Bad;
    };
    int64_t n = 0;
    double d = 0;
    if (name == "--normalize-lufs") {
        if (!ParseDecimal(value, -70.0, 0.0, d))
            return bad(texts::kCliBadLufs);
        edits.normalizeLufs = d;
    } else if (name == "--true-peak") {
        if (!ParseDecimal(value, -30.0, 0.0, d))
            return bad(texts::kCliBadTruePeak);
        edits.truePeakCeiling = d;
    } else if (name == "--level") {
        if (!ParseInt(value, 0, kMaxLevel, n))
            return bad(texts::kCliBadLevel);
        edits.level = int32_t(n);
    } else if (name == "--fade-in" || name == "--fade-out") {
        if (!ParseInt(value, 0, kMaxFade, n))
            return bad(texts::kCliBadFade);
        (name == "--fade-in" ? edits.fadeIn : edits.fadeOut) = int32_t(n);
    } else {
        Position p;
        if (!ParsePosition(value, p))
            return bad(texts::kCliBadPosition);
        (name == "--skip-in" ? edits.skipIn : edits.skipOut) = p;
    }
    return OptionResult::Taken;
}

bool ApplyEdits(CWaveFile& clip, const Edits& edits, IProgress& progress)
{
    const uint64_t size = clip.m_dwDataSize;
    // Seconds are whole frames of the rate, as the Time column counts them.
    const uint64_t rate = BytesPerSecond(clip.m_wfx);
    // Through the setters, so the trims are rounded as the program rounds
    // them; a trim beyond the data stops at its end.
    if (edits.skipIn)
        clip.SetSkipIn(edits.skipIn->ToBytes(rate, size));
    if (edits.skipOut)
        clip.SetSkipOutAt(size - edits.skipOut->ToBytes(rate, size));
    // The silence sets the ends it was asked for, over a --skip-in/--skip-out.
    if (edits.trim.on && !ApplyTrimRequest(clip, edits.trim, progress))
        return false;
    if (edits.level)
        clip.m_nLevel = *edits.level;
    if (edits.fadeIn)
        clip.m_nFeedIn = *edits.fadeIn;
    if (edits.fadeOut)
        clip.m_nFeedOut = *edits.fadeOut;
    clip.m_bSmoothFades = edits.smoothFades;
    if (edits.normalize) {
        if (clip.ScanPeak(progress) < 0)
            return false;
        clip.Normalize(progress);
    }
    if (edits.normalizeLufs) {
        if (!MeasureLoudness(clip, progress))
            return false;
        TargetLevel t = LevelForTarget(clip.m_loudness, *edits.normalizeLufs, edits.truePeakCeiling);
        if (t.limit != LevelLimit::Silent)
            clip.m_nLevel = t.level;
    }
    return true;
}

} // namespace kadrune::cli
