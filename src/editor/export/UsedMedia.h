#pragma once
// The media files a loaded scene uses, as the managers recorded them: every mesh, texture file
// (animated lists and their frames), effect file, sound sample and stream, animation graph and
// clip that loaded. Paths come back as the managers joined them (not yet normalised or
// filtered); entries that did not load are left out, since the scene does not play them.
#include <string>
#include <vector>

struct TSceneServices;

std::vector<std::string> CollectUsedMedia(const TSceneServices& services);
