#pragma once
// Where the configuration and About dialogs put their controls, in dialog units of the dialog
// they belong to. The two shells differ: the second one's dialog is smaller and has no graphics
// group (no gamma, no multisampling).
#include "saver/SaverSettings.h"

enum class DialogControlKind : int { Group, List, Check, Radio, Label, Trackbar, Button };

struct TDialogControl {
    int Id;
    DialogControlKind Kind;
    int X, Y, W, H;
    SaverText Text;
};

struct TDialogLayout {
    const char* Name;  // the widget name of the dialog's background
    int Width, Height;
    const TDialogControl* Controls;
    int ControlCount;
    // The settings picture: its place and the room it may fill.
    int PictureX, PictureY, PictureW, PictureH;
    // The About dialog, in the same units (it opens over the configuration dialog).
    const char* AboutName;
    int AboutWidth, AboutHeight;
    int LogoX, LogoY, LogoW, LogoH;
};

// The dialog of CSSWrapper (350 x 255) and of CSSWrapper_KOLM (384 x 201).
const TDialogLayout& FullDialogLayout();
const TDialogLayout& SmallDialogLayout();
