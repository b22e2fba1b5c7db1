// SPDX-License-Identifier: MIT
// The program's own texts, in one place. They are shown as they stand.
#pragma once

// The messages of failures, which the command-line tool shows too.
#include "jobs/Messages.h"

namespace kadrune::texts {

inline constexpr const char* kAppTitle = "Kadrune";
inline constexpr const char* kUntitled = "無題";
inline constexpr const char* kIdle = "ﾚﾃﾞｨ";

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
inline constexpr const char* kMenuWaveSmoothFades = "滑らかなﾌｪｰﾄﾞ(&M)";
inline constexpr const char* kMenuEditDelete = "一覧から外す(&D)\tDel";
inline constexpr const char* kCmdEditDelete = "選択した曲を一覧から外す (ﾌｧｲﾙはそのまま)\n一覧から外す";

// Messages of the window's own.
inline constexpr const char* kPlayFailed = "曲を演奏できませんでした";
inline constexpr const char* kDiscardEdits = "保存していない変更があります。一覧を空にしますか?";

// The list's popup menu.
inline constexpr const char* kPopupTitle = "ポップアップ";
inline constexpr const char* kPopupPlay = "曲の演奏";
inline constexpr const char* kPopupNormalize = "音量の正規化";
inline constexpr const char* kPopupVolume = "音量の調整";
inline constexpr const char* kPopupSkip = "曲の切り抜き";

// Command strings: the status bar prompt, \n, the tool tip.
inline constexpr const char* kCmdWavePlay = "曲を演奏する\n演奏";
inline constexpr const char* kCmdWaveStop = "演奏の停止\n停止";
inline constexpr const char* kCmdWaveNormalize = "音量を正規化する\n正規化";
inline constexpr const char* kCmdWaveVolume = "音量を調整する\n音量";
inline constexpr const char* kCmdWaveJoin = "複数のﾌｧｲﾙを１つにする\n結合";
inline constexpr const char* kCmdWaveSkip = "曲の前後を切り抜く\n切り抜き";
inline constexpr const char* kCmdWaveSmoothFades =
    "ﾌｪｰﾄﾞの音量を1ﾌﾞﾛｯｸごとでなく1ｻﾝﾌﾟﾙごとに変える\n滑らかなﾌｪｰﾄﾞ";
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

// Dialog captions and labels.
inline constexpr const char* kAboutCaption = "Kadruneのﾊﾞｰｼﾞｮﾝ情報";
inline constexpr const char* kWaitCaption = "Please wait";
inline constexpr const char* kVolumeCaption = "Volume Control";
inline constexpr const char* kVolumeMain = "Main Volume";
inline constexpr const char* kVolumeFadeIn = "Fade In";
inline constexpr const char* kVolumeFadeOut = "Fade Out";
inline constexpr const char* kSkipCaption = "Skip Wave";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "ｷｬﾝｾﾙ";

} // namespace kadrune::texts
