// SPDX-License-Identifier: MIT
// Ids of the commands, bars and dialogs. A command's id is kept as the data
// of its QAction, so one table of actions serves menus, keys and tool bar.
#pragma once

enum : int {
    IDR_MAINFRAME = 128,
    IDD_WAIT = 130,
    IDD_VOLUME = 132,
    IDD_SKIPWAVE = 133,
    IDR_POPUP = 134,
    IDD_LOUDNESS = 135,
    IDD_TRIM_SILENCE = 136,
    IDD_ABOUTBOX = 100,

    ID_WAVE_PLAY = 32771,
    ID_WAVE_STOP = 32772,
    ID_WAVE_NORMALIZE = 32773,
    ID_WAVE_VOLUME = 32774,
    ID_WAVE_JOIN = 32775,
    ID_WAVE_SKIP = 32776,
    ID_WAVE_MEASURE = 32777,
    ID_WAVE_LOUDNESS = 32778,
    ID_WAVE_SMOOTH_FADES = 32785,
    ID_WAVE_TRIM_SILENCE = 32786,

    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,

    AFX_IDW_TOOLBAR = 59392,
    AFX_IDW_STATUS_BAR = 59393,
};
