// SPDX-License-Identifier: MIT
#include "view/CommandTable.h"

#include <QCoreApplication>

#include "res/Resource.h"
#include "view/ClipCommands.h"
#include "view/KadruneView.h"

namespace kadrune {

namespace {

// Turns a CClipCommands member into a plain function with the signature of CommandRow::run. The
// member is a template argument, so each instance is a separate function that carries no state,
// and its bare address can stand in the table; a capturing lambda could not. The checked flag is
// dropped, which is why no checkable row uses this one.
template <void (CClipCommands::*F)()>
void Clips(const CommandTargets& t, bool)
{
    (t.clips.*F)();
}

// The same adapter for enabling rules. Only const members fit, so a rule cannot change the clip
// commands through this. The answer is worked out on each call and nothing is kept here: Stop, for
// instance, asks OnUpdateWaveStop every time its rule is called.
template <bool (CClipCommands::*F)() const>
bool ClipsAllow(const CommandTargets& t)
{
    return (t.clips.*F)();
}

// For window commands without a state, such as Exit and About. The table names only the member;
// the window comes from the targets at the moment of the call.
template <void (IWindowCommands::*F)()>
void Window(const CommandTargets& t, bool)
{
    // A list shown without a window has null here, and the command then does nothing. The row's
    // run is still non-null in that case, so a null run cannot be used to tell whether there is a
    // window.
    if (t.window)
        (t.window->*F)();
}

// For window commands that are switched on and off: the new checked state goes on to the member.
// Its rows set checkable as well, since a QAction that is not checkable always reports false and
// the member could then never be told to switch on.
template <void (IWindowCommands::*F)(bool)>
void WindowSet(const CommandTargets& t, bool on)
{
    if (t.window)
        (t.window->*F)(on);
}

// Written out by hand because the templates above bind members of CClipCommands and
// IWindowCommands, while printing belongs to the view.
void Print(const CommandTargets& t, bool)
{
    t.view.OnFilePrint();
}

// The window has a single pane, so pane switching finds nothing to do.
void NoPane(const CommandTargets&, bool) {}

// Leaves the literal as it is and only marks it for Qt's lupdate tool, so the table holds source
// texts and the lookup waits until CommandText is called. The context name here must equal the one
// in CommandText, or the lookup finds no translation.
#define CMD(text) QT_TRANSLATE_NOOP("Command", text)

using Q = QKeyCombination;
// With these, CTRL | SHIFT | Qt::Key_O gives one QKeyCombination. Q also wraps a bare key such as
// Qt::Key_F5, so all key slots are written alike.
constexpr auto CTRL = Qt::CTRL;
constexpr auto SHIFT = Qt::SHIFT;

// Row order does not decide where an entry appears; the place numbers do. The File menu has 10,
// 11, 15, 16, 20, so its one separator falls between 16 and 20. Trim Silence stands far below
// Measure here, yet its popupAt of 14 puts it before Measure's 20. Ids and keys must stay unique:
// FindCommand stops at the first match, and Qt treats a shortcut shared by two enabled actions as
// ambiguous and triggers neither. Put the key the menu should show first: Undo shows Ctrl+Z, not
// Alt+Backspace. Designated initializers must follow the field order of CommandRow.
const CommandRow kRows[] = {
    // File
    {.id = ID_FILE_NEW,
     .prompt = CMD("新規にﾄﾞｷｭﾒﾝﾄを作成"), .tip = CMD("新規ﾌｧｲﾙ"),
     .keys = {Q(CTRL | Qt::Key_N)},
     .run = Window<&IWindowCommands::OnFileNew>},
    {.id = ID_FILE_OPEN, .menuText = CMD("開く(&O)..."),
     .prompt = CMD("既存のﾄﾞｷｭﾒﾝﾄを開く"), .tip = CMD("開く"), .icon = "open",
     .keys = {Q(CTRL | Qt::Key_O)},
     .run = Clips<&CClipCommands::OnFileOpen>,
     .menu = Menu::File, .menuAt = 10, .barAt = 10},
    {.id = ID_FILE_SAVE, .menuText = CMD("上書き保存(&S)"),
     .prompt = CMD("開いているﾄﾞｷｭﾒﾝﾄを上書きして保存"), .tip = CMD("上書き保存"), .icon = "save",
     .keys = {Q(CTRL | Qt::Key_S)},
     .run = Clips<&CClipCommands::OnFileSave>,
     .menu = Menu::File, .menuAt = 11, .barAt = 11},
    {.id = ID_FILE_OPEN_SESSION, .menuText = CMD("ｾｯｼｮﾝを開く..."),
     .prompt = CMD("保存したｾｯｼｮﾝのﾌｧｲﾙと編集を一覧に加える"), .tip = CMD("ｾｯｼｮﾝを開く"),
     .keys = {Q(CTRL | SHIFT | Qt::Key_O)},
     .run = Clips<&CClipCommands::OnFileOpenSession>,
     .menu = Menu::File, .menuAt = 15},
    {.id = ID_FILE_SAVE_SESSION, .menuText = CMD("ｾｯｼｮﾝを保存..."),
     .prompt = CMD("一覧のﾌｧｲﾙと保存していない編集をｾｯｼｮﾝとして保存"), .tip = CMD("ｾｯｼｮﾝを保存"),
     .keys = {Q(CTRL | SHIFT | Qt::Key_S)},
     .run = Clips<&CClipCommands::OnFileSaveSession>,
     .enabled = ClipsAllow<&CClipCommands::HasRows>,
     .menu = Menu::File, .menuAt = 16},
    {.id = ID_FILE_PRINT,
     .prompt = CMD("ｱｸﾃｨﾌﾞなﾄﾞｷｭﾒﾝﾄを印刷"), .tip = CMD("印刷"),
     .keys = {Q(CTRL | Qt::Key_P)},
     .run = Print},
    {.id = ID_APP_EXIT, .menuText = CMD("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"),
     .prompt = CMD("ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾄﾞｷｭﾒﾝﾄの保存を指示"), .tip = CMD("終了"),
     .run = Window<&IWindowCommands::OnAppExit>,
     .menu = Menu::File, .menuAt = 20},

    // Edit
    {.id = ID_EDIT_UNDO, .menuText = CMD("元に戻す(&U)"),
     .prompt = CMD("直前に行った動作を元に戻す"), .tip = CMD("元に戻す"),
     .keys = {Q(CTRL | Qt::Key_Z), Q(Qt::ALT | Qt::Key_Backspace)},
     .run = Clips<&CClipCommands::OnEditUndo>,
     .enabled = ClipsAllow<&CClipCommands::OnUpdateEditUndo>,
     .menu = Menu::Edit, .menuAt = 10},
    {.id = ID_EDIT_REDO, .menuText = CMD("やり直し(&R)"),
     .prompt = CMD("元に戻した動作をやり直す"), .tip = CMD("やり直し"),
     .keys = {Q(CTRL | Qt::Key_Y), Q(CTRL | SHIFT | Qt::Key_Z)},
     .run = Clips<&CClipCommands::OnEditRedo>,
     .enabled = ClipsAllow<&CClipCommands::OnUpdateEditRedo>,
     .menu = Menu::Edit, .menuAt = 11},
    {.id = ID_EDIT_CUT, .menuText = CMD("切り取り(&T)"),
     .prompt = CMD("選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに移動"), .tip = CMD("切り取り"), .icon = "cut",
     .keys = {Q(CTRL | Qt::Key_X), Q(SHIFT | Qt::Key_Delete)},
     .menu = Menu::Edit, .menuAt = 20, .barAt = 30},
    {.id = ID_EDIT_COPY, .menuText = CMD("ｺﾋﾟｰ(&C)"),
     .prompt = CMD("選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存"), .tip = CMD("ｺﾋﾟｰ"), .icon = "copy",
     .keys = {Q(CTRL | Qt::Key_C), Q(CTRL | Qt::Key_Insert)},
     .run = Clips<&CClipCommands::OnEditCopy>,
     .menu = Menu::Edit, .menuAt = 21, .barAt = 31},
    {.id = ID_EDIT_PASTE, .menuText = CMD("貼り付け(&P)"),
     .prompt = CMD("ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け"), .tip = CMD("貼り付け"), .icon = "paste",
     .keys = {Q(CTRL | Qt::Key_V), Q(SHIFT | Qt::Key_Insert)},
     .menu = Menu::Edit, .menuAt = 22, .barAt = 32},
    {.id = ID_EDIT_CLEAR, .menuText = CMD("一覧から外す(&D)"),
     .prompt = CMD("選択した曲を一覧から外す (ﾌｧｲﾙはそのまま)"), .tip = CMD("一覧から外す"),
     .keys = {Q(Qt::Key_Delete)},
     .run = Clips<&CClipCommands::OnEditDelete>,
     .menu = Menu::Edit, .menuAt = 30},

    // Wave
    {.id = ID_WAVE_PLAY, .menuText = CMD("演奏(&P)"),
     .prompt = CMD("曲を演奏する"), .tip = CMD("演奏"), .icon = "play",
     .keys = {Q(Qt::Key_F5)},
     .run = Clips<&CClipCommands::OnWavePlay>,
     .enabled = ClipsAllow<&CClipCommands::OnUpdateWavePlay>,
     .menu = Menu::Wave, .menuAt = 10, .barAt = 40,
     .popupAt = 10, .popupText = CMD("曲の演奏")},
    {.id = ID_WAVE_STOP, .menuText = CMD("停止(&S)"),
     .prompt = CMD("演奏の停止"), .tip = CMD("停止"), .icon = "stop",
     .keys = {Q(SHIFT | Qt::Key_F5)},
     .run = Clips<&CClipCommands::OnWaveStop>,
     .enabled = ClipsAllow<&CClipCommands::OnUpdateWaveStop>,
     .menu = Menu::Wave, .menuAt = 11, .barAt = 41},
    {.id = ID_WAVE_NORMALIZE, .menuText = CMD("正規化(&N)"),
     .prompt = CMD("音量を正規化する"), .tip = CMD("正規化"), .icon = "normalize",
     .keys = {Q(CTRL | Qt::Key_L)},
     .run = Clips<&CClipCommands::OnWaveNormalize>,
     .menu = Menu::Wave, .menuAt = 20, .barAt = 50,
     .popupAt = 11, .popupText = CMD("音量の正規化")},
    {.id = ID_WAVE_VOLUME, .menuText = CMD("音量の調整(&V)..."),
     .prompt = CMD("音量を調整する"), .tip = CMD("音量"), .icon = "volume",
     .keys = {Q(CTRL | Qt::Key_U)},
     .run = Clips<&CClipCommands::OnWaveVolume>,
     .menu = Menu::Wave, .menuAt = 21, .barAt = 51,
     .popupAt = 12, .popupText = CMD("音量の調整")},
    {.id = ID_WAVE_SKIP, .menuText = CMD("切り抜き(&K)..."),
     .prompt = CMD("曲の前後を切り抜く"), .tip = CMD("切り抜き"), .icon = "skip",
     .keys = {Q(CTRL | Qt::Key_K)},
     .run = Clips<&CClipCommands::OnWaveSkip>,
     .menu = Menu::Wave, .menuAt = 22, .barAt = 52,
     .popupAt = 13, .popupText = CMD("曲の切り抜き")},
    {.id = ID_WAVE_MEASURE, .menuText = CMD("ﾗｳﾄﾞﾈｽの測定(&M)"),
     .prompt = CMD("選択した曲のﾗｳﾄﾞﾈｽとﾄｩﾙｰ ﾋﾟｰｸを測る"), .tip = CMD("ﾗｳﾄﾞﾈｽの測定"),
     .icon = "measure",
     .keys = {Q(CTRL | Qt::Key_M)},
     .run = Clips<&CClipCommands::OnWaveMeasure>,
     .menu = Menu::Wave, .menuAt = 30, .barAt = 53,
     .popupAt = 20, .popupText = CMD("ﾗｳﾄﾞﾈｽの測定")},
    {.id = ID_WAVE_LOUDNESS, .menuText = CMD("ﾗｳﾄﾞﾈｽ正規化(&L)..."),
     .prompt = CMD("選択した曲の音量をﾗｳﾄﾞﾈｽの目標に合わせる"), .tip = CMD("ﾗｳﾄﾞﾈｽ正規化"),
     .icon = "loudness",
     .keys = {Q(CTRL | SHIFT | Qt::Key_L)},
     .run = Clips<&CClipCommands::OnWaveLoudnessNormalize>,
     .menu = Menu::Wave, .menuAt = 31,
     .popupAt = 21, .popupText = CMD("ﾗｳﾄﾞﾈｽ正規化")},
    {.id = ID_WAVE_JOIN, .menuText = CMD("結合(&J)..."),
     .prompt = CMD("複数のﾌｧｲﾙを１つにする"), .tip = CMD("結合"), .icon = "join",
     .keys = {Q(CTRL | Qt::Key_J)},
     .run = Clips<&CClipCommands::OnWaveJoin>,
     .menu = Menu::Wave, .menuAt = 40, .barAt = 20},
    {.id = ID_WAVE_SMOOTH_FADES, .menuText = CMD("滑らかなﾌｪｰﾄﾞ(&F)"),
     .prompt = CMD("ﾌｪｰﾄﾞの音量を1ﾌﾞﾛｯｸごとでなく1ｻﾝﾌﾟﾙごとに変える"), .tip = CMD("滑らかなﾌｪｰﾄﾞ"),
     .run = WindowSet<&IWindowCommands::OnWaveSmoothFades>,
     .checkable = true,
     .menu = Menu::Wave, .menuAt = 50},
    {.id = ID_WAVE_TRIM_SILENCE, .menuText = CMD("無音部分のﾄﾘﾑ(&T)..."),
     .prompt = CMD("選択した曲の前後の無音部分を切り抜く"), .tip = CMD("無音部分のﾄﾘﾑ"),
     .run = Clips<&CClipCommands::OnWaveTrimSilence>,
     .menu = Menu::Wave, .menuAt = 60,
     .popupAt = 14, .popupText = CMD("無音部分のﾄﾘﾑ")},
    {.id = ID_WAVE_CONVERT, .menuText = CMD("形式の変換..."),
     .prompt = CMD("選択した曲を保存する形式 (周波数、ﾋﾞｯﾄ、ﾁｬﾝﾈﾙ) を決める"), .tip = CMD("形式の変換"),
     .run = Clips<&CClipCommands::OnWaveConvert>,
     .menu = Menu::Wave, .menuAt = 61,
     .popupAt = 15, .popupText = CMD("形式の変換")},

    // View
    {.id = ID_VIEW_TOOLBAR, .menuText = CMD("ﾂｰﾙ ﾊﾞｰ(&T)"),
     .prompt = CMD("ﾂｰﾙ ﾊﾞｰの表示/非表示"), .tip = CMD("ﾂｰﾙ ﾊﾞｰの表示切り替え"),
     .run = WindowSet<&IWindowCommands::OnViewToolBar>,
     .checkable = true,
     .menu = Menu::View, .menuAt = 10},
    {.id = ID_VIEW_STATUS_BAR, .menuText = CMD("ｽﾃｰﾀｽ ﾊﾞｰ(&S)"),
     .prompt = CMD("ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示"), .tip = CMD("ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え"),
     .run = WindowSet<&IWindowCommands::OnViewStatusBar>,
     .checkable = true,
     .menu = Menu::View, .menuAt = 11},
    {.id = ID_NEXT_PANE,
     .prompt = CMD("次のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え"), .tip = CMD("次のﾍﾟｲﾝ"),
     .keys = {Q(Qt::Key_F6)},
     .run = NoPane},
    {.id = ID_PREV_PANE,
     .prompt = CMD("前のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え"), .tip = CMD("前のﾍﾟｲﾝ"),
     .keys = {Q(SHIFT | Qt::Key_F6)},
     .run = NoPane},

    // Help
    {.id = ID_APP_ABOUT, .menuText = CMD("Kadrune のﾊﾞｰｼﾞｮﾝ情報(&A)..."),
     .prompt = CMD("ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示"), .tip = CMD("ﾊﾞｰｼﾞｮﾝ情報"),
     .icon = "about",
     .run = Window<&IWindowCommands::OnAppAbout>,
     .menu = Menu::Help, .menuAt = 10, .barAt = 60},
};

} // namespace

// The span views a constant array with static lifetime, so it and pointers to its rows may be kept
// for as long as the program runs. Rows come in table order, not sorted by place.
std::span<const CommandRow> CommandRows()
{
    return kRows;
}

const CommandRow* FindCommand(int id)
{
    // A linear search from the top; the pointer returned leads into the table itself and is not to
    // be deleted.
    for (const CommandRow& row : kRows)
        if (row.id == id)
            return &row;
    // An id without a row ends here, so callers must test the result before using it.
    return nullptr;
}

// Looks the text up in the translators installed at the time of the call; a string obtained
// earlier does not follow a change of language.
QString CommandText(const char* text)
{
    // Without a matching translation Qt gives back the source text, so the Japanese shows. The
    // source text is the lookup key: rewording one in the table also loses its translations until
    // they are updated.
    return QCoreApplication::translate("Command", text);
}

// Returns the source text, still to be passed through CommandText before it is shown.
const char* MenuTitle(Menu menu)
{
    // There is no default label, so compilers that check switches over enums can warn when a new
    // Menu value has no title.
    switch (menu) {
    case Menu::File:
        return CMD("ﾌｧｲﾙ(&F)");
    case Menu::Edit:
        return CMD("編集(&E)");
    case Menu::Wave:
        return CMD("ｳｪｰﾌﾞ(&W)");
    case Menu::View:
        return CMD("表示(&V)");
    case Menu::Help:
        return CMD("ﾍﾙﾌﾟ(&H)");
    case Menu::None:
        break;
    }
    // Reached for Menu::None, which marks a command that is in no menu. The result is a valid
    // pointer even then, never null.
    return "";
}

// Untranslated like the menu titles, and marked in the same context so that CommandText can look
// it up.
const char* PopupTitle()
{
    return CMD("ポップアップ");
}

} // namespace kadrune
