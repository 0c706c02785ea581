#pragma once
// What every node panel does with its controls: sliders that map integer positions to values
// by a scale and an offset (value = scale x position + offset), colour swatches, picture
// previews, and the events that count as a press. Nodes fill and read their panels with these
// through the scene's GUI; the names are the panel files' own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/CTextureManager.h"

class GuiManager;

struct TSliderMap {
    float Scale = 0.01f;
    float Offset = 0;
    int32_t Range = 100;  // the slider's maximum position
};

// A click or Enter on a button.
bool PanelClicked(GuiManager& gui, const char* name);
// The event that opens the colour picker on a swatch: a click or a double click.
bool SwatchPressed(GuiManager& gui, const char* name);
// The slider's position changed this frame.
bool SliderMoved(GuiManager& gui, const char* name);
float SliderReading(GuiManager& gui, const char* name, const TSliderMap& map);
// The position that shows value, the nearest one within the range; a value that is not a
// number leaves the slider where it is.
void ShowSliderValue(GuiManager& gui, const char* name, float value, const TSliderMap& map);
void SetSliderRange(GuiManager& gui, const char* name, const TSliderMap& map);
// Opaque A, R, G, B bytes of a colour of floats, each channel clamped to 0..1.
uint32_t SwatchColor(float r, float g, float b);
void ShowSwatch(GuiManager& gui, const char* name, float r, float g, float b);
void ShowPicture(GuiManager& gui, const char* name, const TTextureHandle& texture);
// The text of an edit box as a finite number; false while it is half typed ("-", "1e", "") or
// not a number.
bool ReadNumber(GuiManager& gui, const char* name, float& out);
// The name of a file chosen in the data-file dialog relative to root ("Data/Textures/"), where
// the node loads it from and the scene file finds it again: "sub/x.png" for one in a subfolder.
// False (and a log line naming what) for a file outside root or a name longer than capacity - 1.
bool ChosenNameUnder(const char* root, const std::string& folder, const std::string& file, char* out, size_t capacity,
                     const char* what);
