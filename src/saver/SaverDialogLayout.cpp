/*
 * Holds the two fixed control tables of the configuration dialog and hands them out by reference.
 * Each row gives an id, a kind, a rectangle as X, Y, width and height in dialog units, and a text.
 * Rows are drawn in table order, so the order is part of the layout. A layout record ties a table
 * to the dialog's size, the settings picture and the About dialog, and everything is constant data
 * that lives as long as the program.
 */
#include "saver/SaverDialogLayout.h"

namespace {

using K = DialogControlKind;
using T = SaverText;

// Group boxes come first: they are drawn under the controls they hold.
constexpr TDialogControl kFull[] = {
    {1132, K::Group, 8, 4, 191, 44, T::VideoModeSelection},
    {1133, K::Group, 8, 50, 191, 43, T::SoundControl},
    {1134, K::Group, 7, 96, 233, 79, T::Graphics},
    {1135, K::Group, 245, 96, 96, 79, T::MiscOptions},
    {1012, K::Check, 14, 32, 130, 10, T::UseDesktop},
    {1120, K::Label, 13, 62, 48, 8, T::MasterVolume},
    {1020, K::Trackbar, 68, 61, 128, 13, T::Count},
    {1021, K::Check, 14, 76, 73, 11, T::EnableMusic},
    {1022, K::Check, 94, 77, 71, 9, T::EnableSFX},
    {1106, K::Label, 14, 113, 70, 8, T::Gamma},
    {1046, K::Trackbar, 88, 112, 149, 12, T::Count},
    {1137, K::Label, 14, 136, 72, 8, T::FullscreenAA},
    {1044, K::Check, 252, 109, 80, 10, T::ShowFPS},
    {1043, K::Check, 252, 125, 80, 10, T::ShowTime},
    {1111, K::Radio, 263, 136, 68, 10, T::style12h},
    {1110, K::Radio, 263, 147, 70, 10, T::style24h},
    {1045, K::Check, 252, 157, 81, 12, T::ExitMouseMove},
    {1062, K::Button, 278, 185, 59, 13, T::About},
    {1063, K::Button, 12, 235, 78, 13, T::RestoreDef},
    {1, K::Button, 214, 235, 59, 13, T::Ok},
    {1125, K::Button, 278, 235, 59, 13, T::Cancel},
    // Drop-down lists last, so an open list lies over everything below it.
    {1047, K::List, 91, 134, 87, 12, T::Count},
    {1011, K::List, 14, 15, 178, 12, T::Count},
};

// Controls that both dialogs have keep the ids of the full table; only their places differ. Rows
// 1134, 1106, 1046, 1137 and 1047 have no counterpart here. Trackbars and lists carry T::Count
// where the other rows name a text.
constexpr TDialogControl kSmall[] = {
    {1132, K::Group, 184, 3, 195, 67, T::VideoModeSelection},
    {1133, K::Group, 183, 73, 196, 43, T::SoundControl},
    {1135, K::Group, 183, 119, 196, 56, T::MiscOptions},
    {1012, K::Check, 198, 30, 130, 10, T::UseDesktop},
    {1120, K::Label, 195, 85, 48, 8, T::MasterVolume},
    {1020, K::Trackbar, 249, 82, 128, 13, T::Count},
    {1021, K::Check, 197, 97, 73, 11, T::EnableMusic},
    {1022, K::Check, 293, 98, 71, 9, T::EnableSFX},
    {1044, K::Check, 197, 133, 80, 10, T::ShowFPS},
    {1043, K::Check, 295, 132, 80, 10, T::ShowTime},
    {1111, K::Radio, 305, 143, 68, 10, T::style12h},
    {1110, K::Radio, 305, 155, 70, 10, T::style24h},
    {1045, K::Check, 197, 151, 81, 12, T::ExitMouseMove},
    {1062, K::Button, 93, 172, 59, 13, T::About},
    {1063, K::Button, 185, 180, 70, 13, T::RestoreDef},
    {1, K::Button, 262, 180, 54, 13, T::Ok},
    {1125, K::Button, 323, 180, 54, 13, T::Cancel},
    {1011, K::List, 195, 15, 168, 12, T::Count},
};

// The count is computed from the array, so a new row needs no second edit. RunConfigDialog doubles
// these units: 350 x 255 becomes a 700 x 510 window.
constexpr TDialogLayout kFullLayout{"IDD_2003", 350, 255, kFull, int(sizeof kFull / sizeof kFull[0]),
                                    207, 5, 138, 88, "IDD_235", 265, 121, 201, 19, 60, 60};
// The picture stands on the left here, ending at 5 + 172 = 177, just short of the groups that
// begin at 183.
constexpr TDialogLayout kSmallLayout{"IDD_760", 384, 201, kSmall, int(sizeof kSmall / sizeof kSmall[0]),
                                     5, 5, 172, 110, "IDD_479", 236, 108, 142, 12, 60, 60};

}  // namespace

const TDialogLayout& FullDialogLayout() { return kFullLayout; }
const TDialogLayout& SmallDialogLayout() { return kSmallLayout; }
