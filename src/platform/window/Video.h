#pragma once
// SDL's video and event subsystems, started on first use for the whole process. Video starts
// only when a display can be reached (an X or Wayland display, or a driver named in
// SDL_VIDEODRIVER); without one everything that needs it answers "no display" instead of
// failing deep inside SDL, and the engine keeps working off-screen.
bool StartVideo();
bool HasVideo();
// Events without video: tests feed synthetic SDL events through the same pump.
bool StartEvents();
// The name of the running video driver, or "" when there is none.
const char* VideoDriverName();
