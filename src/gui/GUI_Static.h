/*
 * Holds the switches and the picture handle that Draw reads on each call, so a setter shows its
 * effect at the next draw and does not report or redraw by itself.
 */
#pragma once
// A caption: plain text, text on a frame, or a picture (a colour swatch when it has none).
#include "gui/Base_Widget.h"

class GUI_Static : public Base_Widget {
public:
    GUI_Static();
    const char* GetTypeName() const override { return "Static"; }
    void OnDoubleClick(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;

    void SetTextCentred(bool centred) override { Centred = centred; }
    bool IsTextCentred() const override { return Centred; }
    void SetPicture(const TTextureHandle& picture) override { Picture = picture; }
    TTextureHandle GetPicture() const override { return Picture; }
    void SetFramed(bool on) { Framed = on; }
    bool IsFramed() const { return Framed; }
    // Off at first, so a picture given to SetPicture stays unseen until this is turned on.
    void SetPictureShown(bool on) { ShowsPicture = on; }
    bool IsPictureShown() const { return ShowsPicture; }
    void SetAlternateColor(bool on) { Alternate = on; }

private:
    bool Framed = false;
    bool ShowsPicture = false;
    bool Centred = false;
    bool Alternate = false;
    TTextureHandle Picture;
};
