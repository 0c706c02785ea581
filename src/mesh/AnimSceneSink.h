#pragma once
// The sink a model node registers with its animation graph under the name "command": an event's
// p1 names the target node (or folder), p2 the command, p3 .. p7 its five parameters. Commands
// go out only while the scene runs, so scrubbing a graph in the editor sends nothing.
#include "mesh/TAnimGraph.h"

class TScene;

constexpr const char* kAnimCommandSink = "command";

TAnimSink MakeSceneCommandSink(TScene& scene);
