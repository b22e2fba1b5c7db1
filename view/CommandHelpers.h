// SPDX-License-Identifier: MIT
// What the command files of CClipCommands share: naming a job's file in a
// box, a clip's path and shown name, a batch's weights.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include "platform/Result.h"
#include "wave/RowTexts.h"
#include "wave/WaveFile.h"

namespace kadrune::commands {

// A job's result about path, unless it names a file already: a box names
// each file once.
inline Result AboutFile(Result r, const QString& path)
{
    return std::move(r).About(QDir::toNativeSeparators(path).toStdString());
}

inline QString PathOf(const CWaveFile& clip)
{
    return QFile::decodeName(clip.Path().c_str());
}

inline QString ShownName(const CWaveFile& clip)
{
    return QFile::decodeName(QByteArray::fromStdString(kadrune::FileNameOf(clip.Path())));
}

// The batch's weights: each clip's file size as listed, in the batch's
// order (a stat of each would stall a long list before its window shows).
inline std::vector<uint64_t> ClipFileSizes(const std::vector<CWaveFile*>& clips)
{
    std::vector<uint64_t> sizes;
    sizes.reserve(clips.size());
    for (const CWaveFile* clip : clips)
        sizes.push_back(clip->Identity().fileSize);
    return sizes;
}

} // namespace kadrune::commands
