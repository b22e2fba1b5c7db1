// The program's own texts, in one place. They are shown as they stand.
#pragma once

namespace kadrune::texts {

inline constexpr const char* kAppTitle = "Kadrune";
inline constexpr const char* kUntitled = "無題";
inline constexpr const char* kIdle = "ﾚﾃﾞｨ";

// Messages.
inline constexpr const char* kNotWave = "Waveファイルと認識できませんでした";
inline constexpr const char* kAllocError = "VozoRod Memory alloc error";
inline constexpr const char* kSaveFailed = "ファイルの保存に失敗しました";
inline constexpr const char* kSelectWave = "WAVEファイルを選択してください";
inline constexpr const char* kMixedFormats = "設定の違うWAVEファイルが混じっています";
inline constexpr const char* kJoinSameFile = "結合するファイルと同じファイルには保存できません";
inline constexpr const char* kExportSameFile = "元のファイルと同じファイルには保存できません";

// File dialogs.
inline constexpr const char* kWaveFilter = "Wave Files (*.wav)";
inline constexpr const char* kAllFilter = "All Files (*.*)";
inline constexpr const char* kDefaultOutputName = "Audio";
inline constexpr const char* kDefaultSuffix = "wav";

} // namespace kadrune::texts
