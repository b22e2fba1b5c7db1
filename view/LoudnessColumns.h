// SPDX-License-Identifier: MIT
// The list's loudness columns after SkipOut: their texts, tool tips and
// sort values, worked out from a clip's cached scan and its pending level.
// Empty until the clip is measured, and again once its trims drop the scan.
#pragma once

#include <string>
#include <vector>

#include <QString>

#include "dialogs/JobBridge.h"
#include "wave/RowTexts.h"

namespace kadrune {

enum LoudnessColumn {
    kColLoudness = kColumnCount, // LUFS at the pending level
    kColTruePeak,                // dBTP at the pending level
    kColClip,                    // the mark of an integer clip the level would clip
    kListColumnCount
};

constexpr bool IsLoudnessColumn(int column)
{
    return column >= kColLoudness && column < kListColumnCount;
}

// The level would push the measured sample peak past full scale.
bool IsClipping(const CWaveFile& clip);

QString LoudnessCellText(const CWaveFile& clip, int column);
QString LoudnessCellTip(const CWaveFile& clip, int column, const LoudnessNote& note);

// A cell's place in a numeric sort. Rows without a scan have none and go
// after all others whichever way the column sorts.
struct LoudnessSortValue {
    bool measured = false;
    double value = 0;
    double second = 0; // breaks ties of the clipping mark: the peak over full scale
};
LoudnessSortValue LoudnessSortOf(const CWaveFile& clip, int column);

// The rows in the order of their values, by number, not by text; rows not
// measured go last either way. Ties go by the file names' sort keys, in the
// chosen direction. order[i] is the row that becomes row i.
std::vector<int> LoudnessOrder(const std::vector<LoudnessSortValue>& values,
                               const std::vector<std::u16string>& names, bool descending);

} // namespace kadrune
