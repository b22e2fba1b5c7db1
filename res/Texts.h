// SPDX-License-Identifier: MIT
// The program's own texts, in one place. Those marked QT_TRANSLATE_NOOP are
// the source texts of the "Texts" translation context: show them through Tr.
#pragma once

#include <QCoreApplication>
#include <QString>

// The messages of failures, which the command-line tool shows too.
#include "jobs/Messages.h"

namespace kadrune::texts {

// A text of this file in the language chosen.
inline QString Tr(const char* text)
{
    return QCoreApplication::translate("Texts", text);
}

inline constexpr const char* kAppTitle = "Kadrune";
inline constexpr const char* kUntitled = QT_TRANSLATE_NOOP("Texts", "無題");
inline constexpr const char* kIdle = QT_TRANSLATE_NOOP("Texts", "ﾚﾃﾞｨ");
// The status bar's lock-key panes.
inline constexpr const char* kIndicatorKana = QT_TRANSLATE_NOOP("Texts", "ｶﾅ");
inline constexpr const char* kIndicatorCaps = "CAP";
inline constexpr const char* kIndicatorNum = "NUM";
inline constexpr const char* kIndicatorScrl = "SCRL";

// File dialogs.
inline constexpr const char* kWaveFilter = "Wave Files (*.wav)";
inline constexpr const char* kAllFilter = "All Files (*.*)";
inline constexpr const char* kDefaultOutputName = "Audio";
inline constexpr const char* kDefaultSuffix = "wav";

inline constexpr const char* kTitleSeparator = " - ";

// Settings.
inline constexpr const char* kSettingsOrganization = "Varno pdelo";
inline constexpr const char* kSettingsApplication = "Kadrune";

// The commands' texts and keys are in the command table (view/CommandTable.cpp).

// Messages of the window's own.
inline constexpr const char* kPlayFailed = QT_TRANSLATE_NOOP("Texts", "曲を演奏できませんでした");
inline constexpr const char* kMeasureFailed = QT_TRANSLATE_NOOP("Texts", "ﾗｳﾄﾞﾈｽを測定できませんでした");
inline constexpr const char* kMeasureEmpty = "the trims leave nothing to measure";
// The Time cell's tip of a file that ends before its data chunk does: the
// bytes there, then the bytes the chunk claims.
inline constexpr const char* kTruncatedData = QT_TRANSLATE_NOOP("Texts", "ﾌｧｲﾙがﾃﾞｰﾀの途中で終わっています: %2 ﾊﾞｲﾄのうち %1 ﾊﾞｲﾄ");
inline constexpr const char* kTrimFailed = QT_TRANSLATE_NOOP("Texts", "無音部分を探せませんでした");
inline constexpr const char* kTrimAllSilent = QT_TRANSLATE_NOOP("Texts", "すべて無音のため、そのままにしたﾌｧｲﾙ:");
inline constexpr const char* kAddingFiles = QT_TRANSLATE_NOOP("Texts", "ﾌｧｲﾙを一覧に加えています");
inline constexpr const char* kDiscardEdits = QT_TRANSLATE_NOOP("Texts", "保存していない変更があります。一覧を空にしますか?");

// Sessions, and the question before pending edits are lost.
inline constexpr const char* kSessionFilter = QT_TRANSLATE_NOOP("Texts", "Kadrune ｾｯｼｮﾝ (*.kadrune)");
inline constexpr const char* kSessionSuffix = "kadrune";
inline constexpr const char* kDefaultSessionName = "Session.kadrune";
inline constexpr const char* kSessionOpenFailed = QT_TRANSLATE_NOOP("Texts", "ｾｯｼｮﾝを開けませんでした");
inline constexpr const char* kSessionSaveFailed = QT_TRANSLATE_NOOP("Texts", "ｾｯｼｮﾝを保存できませんでした");
// Followed by each file and what changed in it.
inline constexpr const char* kSessionChanged =
    QT_TRANSLATE_NOOP("Texts", "ｾｯｼｮﾝを保存した後に変更されたため、編集を取り消したﾌｧｲﾙ:");
inline constexpr const char* kCloseQuestion =
    QT_TRANSLATE_NOOP("Texts", "保存していない変更があります。終了する前にｾｯｼｮﾝを保存しますか?");
inline constexpr const char* kCloseSaveSession = QT_TRANSLATE_NOOP("Texts", "ｾｯｼｮﾝを保存(&S)");
inline constexpr const char* kCloseDiscard = QT_TRANSLATE_NOOP("Texts", "保存しない(&N)");
// A restored autosave: the files changed since the window that left it ended.
inline constexpr const char* kRestoreChanged =
    QT_TRANSLATE_NOOP("Texts", "前回の Kadrune が終了した後に変更されたため、編集を復元しなかったﾌｧｲﾙ:");
// %1: how many files the edits were for.
inline constexpr const char* kRestoreQuestion =
    QT_TRANSLATE_NOOP("Texts", "前回の Kadrune は正常に終了しませんでした (強制終了、異常終了、またはﾛｸﾞｱｳﾄ)。そのときの一覧と編集 (%1 ﾌｧｲﾙ) を復元しますか?");

// Window titles of the tool bar and the status bar when they float.
inline constexpr const char* kToolBarTitle = QT_TRANSLATE_NOOP("Texts", "ﾂｰﾙ ﾊﾞｰ");

// The list's column titles, in column order.
inline constexpr const char* kColumnTitles[11] = {
    "File Name", "Channel", "Freq", "Bits", "Size", "Time",
    "Level", "FeedIn", "FeedOut", "SkipIn", "SkipOut",
};
// The loudness columns that follow them, filled once a clip is measured.
inline constexpr const char* kLoudnessColumnTitles[3] = {"Loudness", "TruePeak", "Clip"};
// The clipping mark, and the loudness cell of a clip that every gate removed.
inline constexpr const char* kClipMark = QT_TRANSLATE_NOOP("Texts", "ｸﾘｯﾌﾟ");
inline constexpr const char* kSilentCell = "-inf";
// The loudness cell of a region under 400 ms, and of float samples that are
// NaN or infinite: no loudness, but not silence either. The tip gives why.
inline constexpr const char* kTooShortCell = QT_TRANSLATE_NOOP("Texts", "too short");
inline constexpr const char* kNotFiniteCell = "NaN/inf";

// The loudness cells' tool tips. %1... are filled in by the list.
inline constexpr const char* kTipLoudness = QT_TRANSLATE_NOOP("Texts", "%1 LUFS (ﾚﾍﾞﾙ %2)\n測定値 %3 LUFS, ﾚﾝｼﾞ %4 LU");
inline constexpr const char* kTipTruePeak = QT_TRANSLATE_NOOP("Texts", "%1 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %2 dBFS (ﾚﾍﾞﾙ %3)\n測定値 %4 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %5 dBFS");
inline constexpr const char* kTipClips = QT_TRANSLATE_NOOP("Texts", "ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙを %2 dB 超えます");
inline constexpr const char* kTipNoClip = QT_TRANSLATE_NOOP("Texts", "ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙまで %2 dB");
inline constexpr const char* kTipFloatNoClip = QT_TRANSLATE_NOOP("Texts", "浮動小数点: ｸﾘｯﾌﾟしません (ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS)");
// What Loudness Normalize set, while the level is still its own.
inline constexpr const char* kTipTargetWon = QT_TRANSLATE_NOOP("Texts", "目標 %1 LUFS で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP");
inline constexpr const char* kTipCeilingWon = QT_TRANSLATE_NOOP("Texts", "ﾄｩﾙｰ ﾋﾟｰｸ上限 %1 dBTP で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP");
inline constexpr const char* kTipSilent = QT_TRANSLATE_NOOP("Texts", "無音: ﾚﾍﾞﾙはそのまま");
// %1: the reason there is no loudness ("too short: ...").
inline constexpr const char* kTipNoLoudness = QT_TRANSLATE_NOOP("Texts", "%1: ﾚﾍﾞﾙはそのまま");
// The loudness tip of a clip with fades: the figures are of the samples before them.
inline constexpr const char* kTipBeforeFades = QT_TRANSLATE_NOOP("Texts", "\nﾌｪｰﾄﾞ前の値です; Loudness Normalize はﾌｪｰﾄﾞ後で決めます");
inline constexpr const char* kTipAlbum = QT_TRANSLATE_NOOP("Texts", " (ｱﾙﾊﾞﾑ)");

// Dialog captions and labels.
inline constexpr const char* kAboutCaption = QT_TRANSLATE_NOOP("Texts", "Kadruneのﾊﾞｰｼﾞｮﾝ情報");
inline constexpr const char* kWaitCaption = QT_TRANSLATE_NOOP("Texts", "Please wait");
inline constexpr const char* kVolumeCaption = QT_TRANSLATE_NOOP("Texts", "Volume Control");
inline constexpr const char* kVolumeMain = QT_TRANSLATE_NOOP("Texts", "Main Volume");
inline constexpr const char* kVolumeFadeIn = QT_TRANSLATE_NOOP("Texts", "Fade In");
inline constexpr const char* kVolumeFadeOut = QT_TRANSLATE_NOOP("Texts", "Fade Out");
// Convert Format: the delivery format of the selected rows.
inline constexpr const char* kConvertCaption = QT_TRANSLATE_NOOP("Texts", "形式の変換");
inline constexpr const char* kConvertRate = QT_TRANSLATE_NOOP("Texts", "ｻﾝﾌﾟﾘﾝｸﾞ周波数(&R)");
inline constexpr const char* kConvertBits = QT_TRANSLATE_NOOP("Texts", "ﾋﾞｯﾄ(&B)");
inline constexpr const char* kConvertChannels = QT_TRANSLATE_NOOP("Texts", "ﾁｬﾝﾈﾙ(&C)");
inline constexpr const char* kConvertDither = QT_TRANSLATE_NOOP("Texts", "ﾃﾞｨｻﾞ(&D)");
inline constexpr const char* kConvertKeep = QT_TRANSLATE_NOOP("Texts", "元のまま");
inline constexpr const char* kConvertMono = QT_TRANSLATE_NOOP("Texts", "1 (ﾓﾉﾗﾙ)");
inline constexpr const char* kConvertStereo = QT_TRANSLATE_NOOP("Texts", "2 (ｽﾃﾚｵ)");
inline constexpr const char* kConvertInteger = QT_TRANSLATE_NOOP("Texts", "%1 ﾋﾞｯﾄ整数");
inline constexpr const char* kConvertFloat = QT_TRANSLATE_NOOP("Texts", "%1 ﾋﾞｯﾄ浮動小数点");
inline constexpr const char* kConvertTpdf = QT_TRANSLATE_NOOP("Texts", "TPDF");
inline constexpr const char* kConvertShaped = QT_TRANSLATE_NOOP("Texts", "ﾉｲｽﾞ ｼｪｰﾋﾟﾝｸﾞ");
inline constexpr const char* kConvertNoDither = QT_TRANSLATE_NOOP("Texts", "なし (丸めのみ)");
inline constexpr const char* kConvertRefused = QT_TRANSLATE_NOOP("Texts", "形式を変換できないﾌｧｲﾙ:");
inline constexpr const char* kConvertTip = QT_TRANSLATE_NOOP("Texts", "保存時に %1 へ変換");
// The list as a screen reader names it.
inline constexpr const char* kFileListName = QT_TRANSLATE_NOOP("Texts", "ﾌｧｲﾙ一覧");
inline constexpr const char* kFileListHelp = QT_TRANSLATE_NOOP(
    "Texts", "一覧に追加したﾌｧｲﾙとその編集。各ｾﾙの説明に正確な値があります");
// What the Volume Control fields take, for their tips and a screen reader.
inline constexpr const char* kVolumeLevelHelp =
    QT_TRANSLATE_NOOP("Texts", "音量 (1000 分の 1 の単位、または -3 dB のように dB で)");
inline constexpr const char* kVolumeFadeHelp = QT_TRANSLATE_NOOP("Texts", "秒数 (0 から 10)");
// Skip Wave's controls as a screen reader names them, and their tips.
inline constexpr const char* kSkipStartName = QT_TRANSLATE_NOOP("Texts", "開始点");
inline constexpr const char* kSkipEndName = QT_TRANSLATE_NOOP("Texts", "終了点");
inline constexpr const char* kSkipSliderHelp = QT_TRANSLATE_NOOP(
    "Texts", "←→ で 10 ﾐﾘ秒、Ctrl+←→ で 1 ﾌﾚｰﾑ、PageUp/PageDown で 1 秒、Home/End で端へ");
inline constexpr const char* kSkipTimeHelp =
    QT_TRANSLATE_NOOP("Texts", "時刻 (h:mm:ss.mmm、または 6.5 のように秒数で)");
inline constexpr const char* kSkipPlayStart = QT_TRANSLATE_NOOP("Texts", "開始点から再生");
inline constexpr const char* kSkipPlayEnd = QT_TRANSLATE_NOOP("Texts", "終了点まで再生");
inline constexpr const char* kSkipPlayStartHelp =
    QT_TRANSLATE_NOOP("Texts", "開始点から 3 秒間を試聴します");
inline constexpr const char* kSkipPlayEndHelp =
    QT_TRANSLATE_NOOP("Texts", "終了点までの 3 秒間を試聴します");
inline constexpr const char* kSkipCutName = QT_TRANSLATE_NOOP("Texts", "切り出し");
inline constexpr const char* kSkipCutHelp =
    QT_TRANSLATE_NOOP("Texts", "開始点から終了点までを新しいﾌｧｲﾙに書き出します");
inline constexpr const char* kSkipCaption = QT_TRANSLATE_NOOP("Texts", "Skip Wave");
// Before the length of the region kept.
inline constexpr const char* kSkipLength = QT_TRANSLATE_NOOP("Texts", "長さ ");
inline constexpr const char* kLoudnessCaption = QT_TRANSLATE_NOOP("Texts", "Loudness Normalize");
inline constexpr const char* kLoudnessTarget = QT_TRANSLATE_NOOP("Texts", "Target");
inline constexpr const char* kLoudnessPresets[3] = {"-23 LUFS (EBU R128)", "-16 LUFS", "-14 LUFS"};
inline constexpr const char* kLoudnessOther = QT_TRANSLATE_NOOP("Texts", "Other");
inline constexpr const char* kLoudnessCeiling = QT_TRANSLATE_NOOP("Texts", "True Peak Ceiling");
inline constexpr const char* kLoudnessAlbum = QT_TRANSLATE_NOOP("Texts", "Album: one level for all selected files");
inline constexpr const char* kTrimCaption = QT_TRANSLATE_NOOP("Texts", "Trim Silence");
inline constexpr const char* kTrimThreshold = QT_TRANSLATE_NOOP("Texts", "Threshold");
inline constexpr const char* kTrimMargin = QT_TRANSLATE_NOOP("Texts", "Margin");
inline constexpr const char* kTrimEnds = QT_TRANSLATE_NOOP("Texts", "Ends");
inline constexpr const char* kTrimEndsStart = QT_TRANSLATE_NOOP("Texts", "Start");
inline constexpr const char* kTrimEndsEnd = QT_TRANSLATE_NOOP("Texts", "End");
inline constexpr const char* kTrimEndsBoth = QT_TRANSLATE_NOOP("Texts", "Both");
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = QT_TRANSLATE_NOOP("Texts", "ｷｬﾝｾﾙ");
// A dialog run for each selected row: the button that ends the series.
inline constexpr const char* kCancelRest = QT_TRANSLATE_NOOP("Texts", "残りをｷｬﾝｾﾙ(&R)");
inline constexpr const char* kCancelRestTip =
    QT_TRANSLATE_NOOP("Texts", "このﾌｧｲﾙと残りのﾌｧｲﾙをすべてｷｬﾝｾﾙします (Shift+Esc)");
// A file named to be listed could not be opened (missing, unreadable).
inline constexpr const char* kCannotOpenFile = QT_TRANSLATE_NOOP("Texts", "ﾌｧｲﾙを開けませんでした");
// A dialog refused for a file that changed since it was listed.
inline constexpr const char* kDialogRefused =
    QT_TRANSLATE_NOOP("Texts", "一覧に追加した後に変更されたため、開けなかったﾌｧｲﾙ:");
// The status bar after a save; %1: how many files.
inline constexpr const char* kFilesSaved = QT_TRANSLATE_NOOP("Texts", "%1 個のﾌｧｲﾙを保存しました");

} // namespace kadrune::texts
