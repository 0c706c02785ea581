#pragma once
// What the terrain's editor halves share: the pointer as the editor hands it to
// OnViewportClick, numbers typed into panel fields, and file names chosen in the data-file
// dialog made relative to the folder a terrain texture is loaded from.
#include <string>

#include "render/MathTypes.h"

class TScene;

struct TTerraPointer {
    float X = 0, Y = 0;        // fractions of the view, y down
    bool LeftPressed = false;  // went down this frame (a double or triple click too)
    bool LeftHeld = false;
    bool OverGui = false;      // over a panel or window, not the 3D view
    Matrix View, Projection;
};

// The pointer at pixel (x, y) of the view, from the scene's GUI, device and transforms; false
// outside the editors (no GUI) or without a device or transforms to read.
bool ReadTerraPointer(TScene* scene, int x, int y, TTerraPointer& out);

// The whole text as a finite number ("12", " 3.5 "); "", "-", "1e", "3x", "inf" are refused,
// so a half-typed field never applies.
bool ParseWholeReal(const char* text, float& out);
bool ParseWholeInt(const char* text, int& out);

// A file chosen in the data-file dialog (folder with a trailing "/", bare name) as a name under
// base ("Data/Textures/Terra/"): "rock.png" or "cliffs/rock.png". False for a file outside base
// or a name longer than capacity - 1 (a texture field would cut it).
bool FileUnderFolder(const std::string& folder, const std::string& file, const char* base, size_t capacity,
                     std::string& out);
