// SPDX-License-Identifier: MIT
// The messages the core's failures are shown with, in the window and in the
// command-line tool alike, in the language chosen (MessageText).
#pragma once

#include <string>

#include "platform/Language.h"
#include "platform/Result.h"

namespace kadrune {

namespace texts {

inline constexpr const char* kNotWave = "Waveファイルと認識できませんでした";
inline constexpr const char* kAllocError = "VozoRod Memory alloc error";
inline constexpr const char* kSaveFailed = "ファイルの保存に失敗しました";
inline constexpr const char* kSelectWave = "WAVEファイルを選択してください";
inline constexpr const char* kMixedFormats = "設定の違うWAVEファイルが混じっています";
inline constexpr const char* kJoinSameFile = "結合するファイルと同じファイルには保存できません";
inline constexpr const char* kExportSameFile = "元のファイルと同じファイルには保存できません";

// The reasons below stay English in both languages.
// The English reasons of failures that come without a system's reason.
inline constexpr const char* kReasonNotWave = "not a WAV file";
inline constexpr const char* kReasonMixedFormats =
    "the files differ in format (channels, sample rate or bits per sample)";
inline constexpr const char* kReasonJoinSameFile = "the output is one of the files being joined";
inline constexpr const char* kReasonExportSameFile = "the output is the file being read";
inline constexpr const char* kReasonNothingSelected = "no file to join";
inline constexpr const char* kReasonInUse = "in use by another Kadrune job";
inline constexpr const char* kReasonChanged = "file changed while it was being saved";
inline constexpr const char* kReasonNotReplaceable = "not a regular file this user may write";
inline constexpr const char* kReasonInterrupted = "interrupted; nothing was written";
inline constexpr const char* kReasonOpenFailed = "the file could not be opened";
inline constexpr const char* kReasonReadFailed = "the file could not be read to its end";
inline constexpr const char* kReasonWriteFailed = "the output could not be written";
inline constexpr const char* kReasonEmptyRegion = "the trims leave nothing";
inline constexpr const char* kReasonCancelled = "cancelled";

} // namespace texts

// The fixed texts above in both languages, and one of them in the current one.
std::span<const CatalogEntry> MessageCatalog();
const char* MessageText(const char* source);

// What the user asked for when the failure happened.
enum class Job { Open, Save, Join, Export };

// The program's message for a job that ended with r: the fixed text for the
// job and the status, then, when the reason is known, "\n" and the reason.
// Empty when r is Ok.
std::string FailureMessage(Job job, const Result& r);

// The same, with an English reason always: where r has none, the reason its
// status stands for. For the command line, where no box shows the context.
std::string ExplainedFailureMessage(Job job, const Result& r);

// The two lines of those messages apart: the fixed text, and the reason
// (empty when none is known), for places that show them side by side.
struct FailureParts {
    std::string text;
    std::string reason;
};
FailureParts FailureMessageParts(Job job, const Result& r);
FailureParts ExplainedFailureParts(Job job, const Result& r);
// The parts of a message that came as one text (a first line, then the
// rest, its further lines joined by ": "), for callers that keep texts.
FailureParts SplitMessage(const std::string& message);

} // namespace kadrune
