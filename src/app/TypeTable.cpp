#include "app/TypeTable.h"

#include <memory>

#include "mesh/TNode_Model.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "nodes/logic/TNode_GFX_Attach.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_SaverController.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/logic/TNode_Triger.h"
#include "scene/TTypeRegistry.h"
#include "sound/TNode_Music.h"
#include "sound/TNode_Sound.h"

namespace {

template <class NodeT>
void Node(TTypeRegistry& registry, const TNodeTypeInfo& info) {
    registry.RegisterNodeType(std::make_unique<TNodeDescOf<NodeT>>(info));
}

template <class GfxT>
void Modifier(TTypeRegistry& registry, const TModifierTypeInfo& info) {
    registry.RegisterModifierType(std::make_unique<TModifierDescOf<GfxT>>(info));
}

}  // namespace

// The one registration table. Order matters: it is the registry's order and the order of the
// editor's type buttons. Node types, by their position in the full list:
//   1 BillBoards  2 Model  3 SaverController  4 AmbientLight  5 DirectionLight  6 PointLight
//   7 SkyBox  8 Sun  9 ParticaleBoxEmmiter  10 ParticaleEmmiter  11 ParticaleModelBoxEmmiter
//   12 ParticaleModelEmmiter  13 Terrain  14 FlatOcean  15 Ocean  16 Track  17 CameraTrack
//   18 StaticCamera  19 DualTriger  20 Triger  21 Music  22 Sound  23 Fade  24 Glow
// Modifier types:
//   1 Attach  2 DynamicLghting  3 PtL Flare  4 GlobalShadow  5 Decals  6 Grass  7 ProjTexture
//   8 Reflection  9 Track
// Each type is added at its place in these lists when its code lands.
//
// Row: type name, list, category, caption, panel file, property panel, can copy, shown while
// running, saves position, scale, rotation.
void RegisterAllTypes(TTypeRegistry& registry) {
    Node<TNode_Model>(registry, {"Model", "GeomObj", "Geometry", "Model", "Data\\Editor\\Node GUI\\Model_GUI.txt", "",
                                 true, true, true, true, false});
    Node<TNode_SaverController>(registry, {"SaverController", "SceneController", "Screen Saver", "Controller",
                                           "Data\\Editor\\Node GUI\\SaverController_GUI.txt", "", false, true,
                                           false, false, false});
    Node<TNode_Track>(registry, {"Track", "GeomObj", "Track", "Track", "Data\\Editor\\Node GUI\\Track_GUI.txt", "",
                                 true, false, true, false, false});
    Node<TNode_CameraTrack>(registry, {"CameraTrack", "GeomObj", "Cameras", "TrackCam",
                                       "Data\\Editor\\Node GUI\\CameraTrack_GUI.txt", "", true, false, false,
                                       false, false});
    Node<TNode_StaticCamera>(registry, {"StaticCamera", "GeomObj", "Cameras", "StaticCamera",
                                        "Data\\Editor\\Node GUI\\StaticCamera_GUI.txt", "IDD_StaticCamera", true,
                                        false, true, false, true});
    Node<TNode_DualTriger>(registry, {"DualTriger", "GeomObj", "Logic", "DualTriger",
                                      "Data\\Editor\\Node GUI\\DualTriger_GUI.txt", "IDD_DualTriger", true, false,
                                      false, false, false});
    Node<TNode_Triger>(registry, {"Triger", "GeomObj", "Logic", "Triger", "Data\\Editor\\Node GUI\\Triger_GUI.txt",
                                  "", true, false, true, false, false});
    Node<TNode_Music>(registry, {"Music", "GeomObj", "Sound", "Music", "Data\\Editor\\Node GUI\\Music_GUI.txt", "",
                                 true, false, false, false, false});
    Node<TNode_Sound>(registry, {"Sound", "GeomObj", "Sound", "SFX", "Data\\Editor\\Node GUI\\Sound_GUI.txt", "",
                                 true, false, true, false, false});

    Modifier<TNode_GFX_Attach>(registry, {"Attach", "Data\\Editor\\Node GUI\\GFX_Attach_GUI.txt",
                                          {"Model", "PointLight", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                                           "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter", "BillBoards",
                                           "StaticCamera"}});
    Modifier<TNode_GFX_Track>(registry, {"Track", "Data\\Editor\\Node GUI\\GFX_Track_GUI.txt",
                                         {"Model", "PointLight", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                                          "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter", "BillBoards"}});
}
