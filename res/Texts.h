// SPDX-License-Identifier: MIT
// The program's own texts, in one place. They are shown as they stand.
#pragma once

// The messages of failures, which the command-line tool shows too.
#include "jobs/Messages.h"

namespace kadrune::texts {

inline constexpr const char* kAppTitle = "Kadrune";
inline constexpr const char* kUntitled = "無題";
inline constexpr const char* kIdle = "ﾚﾃﾞｨ";
// The status bar's lock-key panes.
inline constexpr const char* kIndicatorKana = "ｶﾅ";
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

// Menu bar. Text after \t is the key shown beside the item.
inline constexpr const char* kMenuFile = "ﾌｧｲﾙ(&F)";
inline constexpr const char* kMenuFileOpen = "開く(&O)...\tCtrl+O";
inline constexpr const char* kMenuFileSave = "上書き保存(&S)\tCtrl+S";
inline constexpr const char* kMenuAppExit = "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)";
inline constexpr const char* kMenuEdit = "編集(&E)";
inline constexpr const char* kMenuEditUndo = "元に戻す(&U)\tCtrl+Z";
inline constexpr const char* kMenuEditCut = "切り取り(&T)\tCtrl+X";
inline constexpr const char* kMenuEditCopy = "ｺﾋﾟｰ(&C)\tCtrl+C";
inline constexpr const char* kMenuEditPaste = "貼り付け(&P)\tCtrl+V";
inline constexpr const char* kMenuView = "表示(&V)";
inline constexpr const char* kMenuViewToolBar = "ﾂｰﾙ ﾊﾞｰ(&T)";
inline constexpr const char* kMenuViewStatusBar = "ｽﾃｰﾀｽ ﾊﾞｰ(&S)";
inline constexpr const char* kMenuHelp = "ﾍﾙﾌﾟ(&H)";
inline constexpr const char* kMenuAppAbout = "Kadrune のﾊﾞｰｼﾞｮﾝ情報(&A)...";

// The wave menu: the list's commands, with their keys.
inline constexpr const char* kMenuWave = "ｳｪｰﾌﾞ(&W)";
inline constexpr const char* kMenuWavePlay = "演奏(&P)\tF5";
inline constexpr const char* kMenuWaveStop = "停止(&S)\tShift+F5";
inline constexpr const char* kMenuWaveNormalize = "正規化(&N)\tCtrl+L";
inline constexpr const char* kMenuWaveVolume = "音量の調整(&V)...\tCtrl+U";
inline constexpr const char* kMenuWaveSkip = "切り抜き(&K)...\tCtrl+K";
inline constexpr const char* kMenuWaveJoin = "結合(&J)...\tCtrl+J";
inline constexpr const char* kMenuWaveSmoothFades = "滑らかなﾌｪｰﾄﾞ(&F)";
inline constexpr const char* kMenuWaveMeasure = "ﾗｳﾄﾞﾈｽの測定(&M)\tCtrl+M";
inline constexpr const char* kMenuWaveLoudness = "ﾗｳﾄﾞﾈｽ正規化(&L)...\tCtrl+Shift+L";
inline constexpr const char* kMenuEditDelete = "一覧から外す(&D)\tDel";
inline constexpr const char* kCmdEditDelete = "選択した曲を一覧から外す (ﾌｧｲﾙはそのまま)\n一覧から外す";

// Messages of the window's own.
inline constexpr const char* kPlayFailed = "曲を演奏できませんでした";
inline constexpr const char* kMeasureFailed = "ﾗｳﾄﾞﾈｽを測定できませんでした";
inline constexpr const char* kMeasureEmpty = "the trims leave nothing to measure";
inline constexpr const char* kAddingFiles = "ﾌｧｲﾙを一覧に加えています";
inline constexpr const char* kDiscardEdits = "保存していない変更があります。一覧を空にしますか?";

// The list's popup menu.
inline constexpr const char* kPopupTitle = "ポップアップ";
inline constexpr const char* kPopupPlay = "曲の演奏";
inline constexpr const char* kPopupNormalize = "音量の正規化";
inline constexpr const char* kPopupVolume = "音量の調整";
inline constexpr const char* kPopupSkip = "曲の切り抜き";
inline constexpr const char* kPopupMeasure = "ﾗｳﾄﾞﾈｽの測定";
inline constexpr const char* kPopupLoudness = "ﾗｳﾄﾞﾈｽ正規化";

// Command strings: the status bar prompt, \n, the tool tip.
inline constexpr const char* kCmdWavePlay = "曲を演奏する\n演奏";
inline constexpr const char* kCmdWaveStop = "演奏の停止\n停止";
inline constexpr const char* kCmdWaveNormalize = "音量を正規化する\n正規化";
inline constexpr const char* kCmdWaveVolume = "音量を調整する\n音量";
inline constexpr const char* kCmdWaveJoin = "複数のﾌｧｲﾙを１つにする\n結合";
inline constexpr const char* kCmdWaveSkip = "曲の前後を切り抜く\n切り抜き";
inline constexpr const char* kCmdWaveSmoothFades =
    "ﾌｪｰﾄﾞの音量を1ﾌﾞﾛｯｸごとでなく1ｻﾝﾌﾟﾙごとに変える\n滑らかなﾌｪｰﾄﾞ";
inline constexpr const char* kCmdWaveMeasure = "選択した曲のﾗｳﾄﾞﾈｽとﾄｩﾙｰ ﾋﾟｰｸを測る\nﾗｳﾄﾞﾈｽの測定";
inline constexpr const char* kCmdWaveLoudness = "選択した曲の音量をﾗｳﾄﾞﾈｽの目標に合わせる\nﾗｳﾄﾞﾈｽ正規化";
inline constexpr const char* kCmdFileNew = "新規にﾄﾞｷｭﾒﾝﾄを作成\n新規ﾌｧｲﾙ";
inline constexpr const char* kCmdFileOpen = "既存のﾄﾞｷｭﾒﾝﾄを開く\n開く";
inline constexpr const char* kCmdFileSave = "開いているﾄﾞｷｭﾒﾝﾄを上書きして保存\n上書き保存";
inline constexpr const char* kCmdFilePrint = "ｱｸﾃｨﾌﾞなﾄﾞｷｭﾒﾝﾄを印刷\n印刷";
inline constexpr const char* kCmdAppExit = "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾄﾞｷｭﾒﾝﾄの保存を指示\n終了";
inline constexpr const char* kCmdEditUndo = "直前に行った動作を元に戻す\n元に戻す";
inline constexpr const char* kCmdEditCut = "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに移動\n切り取り";
inline constexpr const char* kCmdEditCopy = "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ";
inline constexpr const char* kCmdEditPaste = "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け";
inline constexpr const char* kCmdViewToolBar = "ﾂｰﾙ ﾊﾞｰの表示/非表示\nﾂｰﾙ ﾊﾞｰの表示切り替え";
inline constexpr const char* kCmdViewStatusBar = "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示切り替え";
inline constexpr const char* kCmdAppAbout = "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報";
inline constexpr const char* kCmdNextPane = "次のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え\n次のﾍﾟｲﾝ";
inline constexpr const char* kCmdPrevPane = "前のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え\n前のﾍﾟｲﾝ";

// Window titles of the tool bar and the status bar when they float.
inline constexpr const char* kToolBarTitle = "ﾂｰﾙ ﾊﾞｰ";

// The list's column titles, in column order.
inline constexpr const char* kColumnTitles[11] = {
    "File Name", "Channel", "Freq", "Bits", "Size", "Time",
    "Level", "FeedIn", "FeedOut", "SkipIn", "SkipOut",
};
// The loudness columns that follow them, filled once a clip is measured.
inline constexpr const char* kLoudnessColumnTitles[3] = {"Loudness", "TruePeak", "Clip"};
// The clipping mark, and the loudness cell of a clip that every gate removed.
inline constexpr const char* kClipMark = "ｸﾘｯﾌﾟ";
inline constexpr const char* kSilentCell = "-inf";

// The loudness cells' tool tips. %1... are filled in by the list.
inline constexpr const char* kTipLoudness =
    "%1 LUFS (ﾚﾍﾞﾙ %2)\n測定値 %3 LUFS, ﾚﾝｼﾞ %4 LU";
inline constexpr const char* kTipTruePeak =
    "%1 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %2 dBFS (ﾚﾍﾞﾙ %3)\n測定値 %4 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %5 dBFS";
inline constexpr const char* kTipClips = "ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙを %2 dB 超えます";
inline constexpr const char* kTipNoClip = "ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙまで %2 dB";
inline constexpr const char* kTipFloatNoClip = "浮動小数点: ｸﾘｯﾌﾟしません (ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS)";
// What Loudness Normalize set, while the level is still its own.
inline constexpr const char* kTipTargetWon = "目標 %1 LUFS で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP";
inline constexpr const char* kTipCeilingWon =
    "ﾄｩﾙｰ ﾋﾟｰｸ上限 %1 dBTP で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP";
inline constexpr const char* kTipSilent = "無音: ﾚﾍﾞﾙはそのまま";
inline constexpr const char* kTipAlbum = " (ｱﾙﾊﾞﾑ)";

// Dialog captions and labels.
inline constexpr const char* kAboutCaption = "Kadruneのﾊﾞｰｼﾞｮﾝ情報";
inline constexpr const char* kWaitCaption = "Please wait";
inline constexpr const char* kVolumeCaption = "Volume Control";
inline constexpr const char* kVolumeMain = "Main Volume";
inline constexpr const char* kVolumeFadeIn = "Fade In";
inline constexpr const char* kVolumeFadeOut = "Fade Out";
inline constexpr const char* kSkipCaption = "Skip Wave";
// Before the length of the region kept.
inline constexpr const char* kSkipLength = "長さ ";
inline constexpr const char* kLoudnessCaption = "Loudness Normalize";
inline constexpr const char* kLoudnessTarget = "Target";
inline constexpr const char* kLoudnessPresets[3] = {"-23 LUFS (EBU R128)", "-16 LUFS", "-14 LUFS"};
inline constexpr const char* kLoudnessOther = "Other";
inline constexpr const char* kLoudnessCeiling = "True Peak Ceiling";
inline constexpr const char* kLoudnessAlbum = "Album: one level for all selected files";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "ｷｬﾝｾﾙ";

} // namespace kadrune::texts
