// SPDX-License-Identifier: MIT
#include "RowTexts.h"

#include <cstdint>

#include "wave/FormatTime.h"
#include "wave/Convert.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {
std::string SecondsText(uint64_t s)
{
    return FormatTime(s > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(s));
}
} // namespace

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sizes and durations are unsigned: a data chunk above 2 GiB must not show a
// negative size or time.
uint64_t DataSeconds(const WaveFormat& wfx, uint64_t dataSize)
{
    return TrimSeconds(wfx, dataSize);
}

uint64_t TrimSeconds(const WaveFormat& wfx, uint64_t bytes)
{
    if (wfx.nBlockAlign == 0 || wfx.nSamplesPerSec == 0)
        return 0;
    return bytes / wfx.nBlockAlign / wfx.nSamplesPerSec;
}

std::string ColumnText(const CWaveFile& clip, int column)
{
    const WaveFormat& wfx = clip.Format();
    const TargetFormat& to = clip.Target();
    // A pending conversion shows as "source→target".
    auto changed = [&](std::string text, bool pending, const std::string& target) {
        return pending ? text + "\u2192" + target : text;
    };
    switch (column) {
    case kColFileName:
        return FileNameOf(clip.Path());
    case kColChannel:
        return changed(std::to_string(wfx.nChannels), to.channels != 0, std::to_string(to.channels));
    case kColFreq:
        return changed(std::to_string(wfx.nSamplesPerSec / 1000) + "KHz", to.rate != 0,
                       std::to_string(to.rate / 1000) + "KHz");
    case kColBits:
        return changed(BitsText(wfx), to.coding != TargetCoding::Keep, BitsText(clip.OutputFormat()));
    case kColSize:
        return std::to_string(clip.DataOnDisk() / 1024) + "KB";
    case kColTime:
        return SecondsText(DataSeconds(wfx, clip.DataOnDisk()));
    case kColLevel:
        return std::to_string(clip.Level());
    case kColFeedIn:
        return FormatTime(clip.FeedIn());
    case kColFeedOut:
        return FormatTime(clip.FeedOut());
    case kColSkipIn:
        return SecondsText(TrimSeconds(wfx, clip.SkipIn()));
    case kColSkipOut:
        return SecondsText(TrimSeconds(wfx, clip.SkipOut()));
    default:
        return std::string();
    }
}

std::string ConversionText(const CWaveFile& clip)
{
    const WaveFormat& from = clip.Format();
    const WaveFormat to = clip.OutputFormat();
    if (!Converts(from, to))
        return {};
    const std::string arrow = " \u2192 ";
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (from.nSamplesPerSec != to.nSamplesPerSec)
        add(std::to_string(from.nSamplesPerSec) + " Hz" + arrow + std::to_string(to.nSamplesPerSec) + " Hz");
    if (BitsText(from) != BitsText(to)) {
        std::string bits = BitsText(from) + arrow + BitsText(to) + " bits";
        if (NeedsDither(from, to))
            bits += clip.Target().dither == DitherMode::None     ? " (rounded)"
                    : clip.Target().dither == DitherMode::Shaped ? " (shaped TPDF dither)"
                                                                 : " (TPDF dither)";
        add(bits);
    } else if (NeedsDither(from, to)) {
        add(std::string(DitherText(clip.Target().dither)) + " dither");
    }
    if (from.nChannels != to.nChannels) {
        const char* how = from.nChannels == 2 ? "(L+R)/2" : from.nChannels == 1 ? "copied" : "ITU-R BS.775";
        add(std::to_string(from.nChannels) + arrow + std::to_string(to.nChannels) + " channels (" + how + ")");
    }
    return text;
}

RowTextArray RowTexts(const CWaveFile& clip)
{
    RowTextArray row;
    for (int c = 0; c < kColumnCount; ++c)
        row[size_t(c)] = ColumnText(clip, c);
    return row;
}

} // namespace kadrune
