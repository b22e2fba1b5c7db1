// SPDX-License-Identifier: MIT
#include "view/LoudnessColumns.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "res/Texts.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

// One decimal in the cells, two in the tips; a clip that every gate removed
// (or pure silence) has no finite figure.
QString Db(double value, int decimals)
{
    if (!std::isfinite(value))
        return texts::Tr(texts::kSilentCell);
    return QString::number(value, 'f', decimals);
}

QString NoteText(const LoudnessNote& note)
{
    const TargetLevel& t = note.result;
    QString text;
    switch (t.limit) {
    case LevelLimit::Target:
        text = texts::Tr(texts::kTipTargetWon).arg(Db(note.target, 1));
        break;
    case LevelLimit::Ceiling:
        text = texts::Tr(texts::kTipCeilingWon).arg(Db(note.ceiling, 1));
        break;
    case LevelLimit::Silent:
        text = texts::Tr(texts::kTipSilent);
        break;
    case LevelLimit::TooShort:
    case LevelLimit::NotFinite:
        text = texts::Tr(texts::kTipNoLoudness).arg(QString::fromStdString(note.why));
        break;
    }
    if (SetsLevel(t.limit))
        text = text.arg(t.level).arg(Db(t.loudness, 2)).arg(Db(t.truePeak, 2));
    if (note.album)
        text += texts::Tr(texts::kTipAlbum);
    return text;
}

} // namespace

bool IsClipping(const CWaveFile& clip)
{
    return WouldClip(clip.Loudness(), clip.Level(), clip.Format());
}

QString LoudnessCellText(const CWaveFile& clip, int column)
{
    const LoudnessInfo& m = clip.Loudness();
    if (!m.valid)
        return QString();
    switch (column) {
    case kColLoudness:
        if (m.notFinite)
            return texts::Tr(texts::kNotFiniteCell);
        if (m.tooShort)
            return texts::Tr(texts::kTooShortCell);
        return Db(LoudnessAtLevel(m, clip.Level()), 1);
    case kColTruePeak:
        return Db(TruePeakDbAtLevel(m, clip.Level()), 1);
    case kColClip:
        return IsClipping(clip) ? texts::Tr(texts::kClipMark) : QString();
    default:
        return QString();
    }
}

QString LoudnessCellTip(const CWaveFile& clip, int column, const LoudnessNote& note)
{
    const LoudnessInfo& m = clip.Loudness();
    if (!m.valid)
        return QString();
    const int32_t level = clip.Level();
    const double samplePeak = SamplePeakDbAtLevel(m, level);
    QString tip;
    switch (column) {
    case kColLoudness:
        if (const std::string why = NoLoudnessReason(m); !why.empty()) {
            tip = QString::fromStdString(why);
            break;
        }
        tip = texts::Tr(texts::kTipLoudness)
                  .arg(Db(LoudnessAtLevel(m, level), 2))
                  .arg(level)
                  .arg(Db(m.integrated, 2))
                  .arg(QString::number(m.range, 'f', 1));
        break;
    case kColTruePeak:
        tip = texts::Tr(texts::kTipTruePeak)
                  .arg(Db(TruePeakDbAtLevel(m, level), 2))
                  .arg(Db(samplePeak, 2))
                  .arg(level)
                  .arg(Db(AmplitudeDb(m.truePeak), 2))
                  .arg(Db(AmplitudeDb(m.samplePeak), 2));
        break;
    case kColClip:
        if (LayoutOf(clip.Format()).isFloat)
            return texts::Tr(texts::kTipFloatNoClip).arg(Db(samplePeak, 2));
        return texts::Tr(IsClipping(clip) ? texts::kTipClips : texts::kTipNoClip)
            .arg(Db(samplePeak, 2))
            .arg(std::isfinite(samplePeak) ? QString::number(std::abs(samplePeak), 'f', 2)
                                           : Db(samplePeak, 2));
    default:
        return QString();
    }
    if (column == kColLoudness && (clip.FeedIn() > 0 || clip.FeedOut() > 0))
        tip += texts::Tr(texts::kTipBeforeFades);
    // The limit that set the level, while the level is still that one.
    if (note.set && note.result.level == level)
        tip += QLatin1Char('\n') + NoteText(note);
    return tip;
}

LoudnessSortValue LoudnessSortOf(const CWaveFile& clip, int column)
{
    const LoudnessInfo& m = clip.Loudness();
    LoudnessSortValue v;
    if (!m.valid)
        return v;
    v.measured = true;
    switch (column) {
    case kColLoudness:
        v.value = LoudnessAtLevel(m, clip.Level());
        break;
    case kColTruePeak:
        v.value = TruePeakDbAtLevel(m, clip.Level());
        break;
    case kColClip:
        v.value = IsClipping(clip) ? 1 : 0;
        v.second = SamplePeakDbAtLevel(m, clip.Level());
        break;
    default:
        break;
    }
    return v;
}

std::vector<int> LoudnessOrder(const std::vector<LoudnessSortValue>& values,
                               const std::vector<std::u16string>& names, bool descending)
{
    auto before = [&](size_t a, size_t b) {
        if (values[a].measured != values[b].measured)
            return values[a].measured;
        if (descending)
            std::swap(a, b);
        const LoudnessSortValue& p = values[a];
        const LoudnessSortValue& q = values[b];
        if (p.measured && p.value != q.value)
            return p.value < q.value;
        if (p.measured && p.second != q.second)
            return p.second < q.second;
        return names[a] < names[b];
    };
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return before(size_t(a), size_t(b)); });
    return order;
}

} // namespace kadrune
