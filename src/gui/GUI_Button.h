#pragma once
// A push button: plain, picture, toggle or toggle with picture (style 0..3). Plain buttons take
// the focus and move it among their siblings with the arrow keys.
#include "gui/Base_Widget.h"

class GUI_Button : public Base_Widget {
public:
    enum : int32_t { kPlain = 0, kPicture = 1, kToggle = 2, kTogglePicture = 3 };

    const char* GetTypeName() const override { return "Button"; }
    void ApplySkin(const GUI_Skin& skin) override;
    bool CanTakeFocus() const override { return Style == kPlain; }
    void OnLeftDown(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void OnRightDown(float x, float y) override;
    void OnRightUp(float x, float y) override;
    void OnKeys(const CInput& input) override;
    void Draw(const TGuiDraw& draw) override;

    void SetTextCentred(bool centred) override { Centred = centred; }
    bool IsTextCentred() const override { return Centred; }
    void SetPicture(const TTextureHandle& picture) override { Picture = picture; }
    TTextureHandle GetPicture() const override { return Picture; }
    bool IsPressed() const { return Pressed; }

protected:
    bool Pressed = false;
    bool Centred = false;
    TTextureHandle Picture = GUI_Button::NoPicture();

private:
    static TTextureHandle NoPicture();
};
