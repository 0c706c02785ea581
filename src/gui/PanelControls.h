#pragma once
// What every node and modifier panel does with its controls, by the panel files' own names:
// the events that count as a press or a choice, sliders that map integer positions to values by
// a scale and an offset (value = scale x position + offset), colour swatches, picture previews,
// numbers shown in and read back from edit boxes, and files chosen in the data-file dialog.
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
// A list or combo box whose choice changed this frame.
bool PanelChosen(GuiManager& gui, const char* name);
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

// The whole text as a finite number (" 3.5 " too); "", "-", "1e", "3x", "inf" and numbers out
// of range are refused, so a field being typed into never applies a half-typed value.
bool ParseWholeFloat(const char* text, float& out);
bool ParseWholeInt(const char* text, int& out);
// ParseWholeFloat of an edit box's text.
bool ReadNumber(GuiManager& gui, const char* name, float& out);
// "%4.3f" into a named edit box.
void ShowPanelFloat(GuiManager& gui, const char* name, float value);
// The field still shows value as ShowPanelFloat wrote it: reading it back would only round the
// value to three decimals.
bool PanelShowsFloat(GuiManager& gui, const char* name, float value);

// A file chosen in the data-file dialog (folder with a trailing "/", bare name) as a name under
// root ("Data/Textures/"), where the node loads it from and the scene file finds it again:
// "x.png" or "sub/x.png". False, with a log line naming what, for a file outside root (".."
// included) or a name longer than capacity - 1 (a fixed field would cut it into another name).
bool ChosenNameUnder(const char* root, const std::string& folder, const std::string& file, size_t capacity,
                     std::string& out, const char* what);
// The same into a fixed field of capacity characters.
bool ChosenNameUnder(const char* root, const std::string& folder, const std::string& file, char* out, size_t capacity,
                     const char* what);
