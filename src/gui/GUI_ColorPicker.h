#pragma once
// The colour picker inside the manager's "IDD_ColorPicker" window: a hue and saturation
// palette, a lightness bar, a swatch, red, green and blue fields (0..255) and OK and Cancel.
#include "gui/Base_Widget.h"

class GUI_Static;

class GUI_ColorPicker : public Base_Widget {
public:
    // Client-relative geometry of the palette (256 x 256 reference pixels) and lightness bar.
    static constexpr float kPaletteX = 0.009765625f, kPaletteY = 0.013020833f;
    static constexpr float kPaletteW = 0.25f, kPaletteH = 1.0f / 3.0f;
    static constexpr float kBarX = 0.2734375f, kBarY = 0.013020833f, kBarW = 0.03125f, kBarH = 1.0f / 3.0f;

    const char* GetTypeName() const override { return "ColorPicker"; }
    // Makes the named children; after AddChild and ApplySkin.
    void Build(const GUI_Skin& skin, CTextureManager* textures);
    void OnLeftDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;

    void SetRgb(float r, float g, float b);
    void SetHsl(float h, float s, float l);
    float Red() const { return R; }
    float Green() const { return G; }
    float Blue() const { return B; }
    float Hue() const { return H; }
    float Saturation() const { return S; }
    float Lightness() const { return L; }
    // Takes red, green and blue from the three fields (after one was confirmed).
    void ApplyFields();
    int DragMode() const { return Drag; }

    static void HslToRgb(float h, float s, float l, float& r, float& g, float& b);
    static void RgbToHsl(float r, float g, float b, float& h, float& s, float& l);

private:
    void DragTo(float x, float y);
    void Refresh();  // swatch, pointer, arrow and fields from the colour

    float H = 0.5f, S = 0, L = 0.5f;
    float R = 0.5f, G = 0.5f, B = 0.5f;
    int Drag = 0;  // 1 palette, 2 lightness bar
};
