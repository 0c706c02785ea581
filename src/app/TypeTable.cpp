/*
 * Builds the table that tells the scene and the editor which node and modifier types exist.
 * RegisterAllTypes goes through fixed rows in source order; for each, Node or Modifier wraps the
 * class and its info in a descriptor and gives it to the caller's registry. The same rows can fill
 * more than one registry: the engine fills its own, and AllTypes keeps a separate one built on
 * first use. Modifier rows are tied to node rows by text alone, since their Targets repeat the
 * node TypeName strings.
 */
#include "app/TypeTable.h"

#include <memory>

#include "mesh/TNode_Model.h"
#include "nodes/env/TNode_AmbientLight.h"
#include "nodes/env/TNode_BillBoards.h"
#include "nodes/env/TNode_DirectionLight.h"
#include "nodes/env/TNode_Fade.h"
#include "nodes/env/TNode_GFX_PL_Flare.h"
#include "nodes/env/TNode_GFX_PerPixelLighting.h"
#include "nodes/env/TNode_ParticaleBoxEmmiter.h"
#include "nodes/env/TNode_ParticaleEmmiter.h"
#include "nodes/env/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/env/TNode_ParticaleModelEmmiter.h"
#include "nodes/env/TNode_PointLight.h"
#include "nodes/env/TNode_PostEff_Glow.h"
#include "nodes/env/TNode_SkyBox.h"
#include "nodes/env/TNode_Sun.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "nodes/logic/TNode_GFX_Attach.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_SaverController.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/logic/TNode_Triger.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_GFX_OceanProj.h"
#include "nodes/water/TNode_GFX_Reflection.h"
#include "nodes/water/TNode_Ocean.h"
#include "scene/TTypeRegistry.h"
#include "sound/TNode_Music.h"
#include "sound/TNode_Sound.h"

namespace {

// Binds one node class to one row. NodeT cannot be worked out from the arguments, so each call
// names it, and nothing checks that the class and the TypeName in its row belong together: a
// mix-up could still compile and register a class under another's name. The descriptor is passed
// on as a temporary unique_ptr, so nothing here keeps it.
template <class NodeT>
void Node(TTypeRegistry& registry, const TNodeTypeInfo& info) {
    registry.RegisterNodeType(std::make_unique<TNodeDescOf<NodeT>>(info));
}

// The same for a modifier class, through the registry's other call. Both kinds have a type called
// Track, so a name alone does not tell a node from a modifier.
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
// Each row names its fields; the flags say whether the editor may copy the type, whether its
// nodes are shown while the scene runs, and which of position, scale and rotation the scene
// file keeps for them.
void RegisterAllTypes(TTypeRegistry& registry) {
    // The designators must follow the order in which TNodeTypeInfo declares its fields; C++ does
    // not allow them in another order. Leaving one out, as Dialog is here, gives the field its
    // default. Of the three placement flags only position is set, so a scale or rotation given to
    // this node is not kept by the scene file.
    Node<TNode_BillBoards>(registry, {.TypeName = "BillBoards",
                                      .Kind = "GeomObj",
                                      .Category = "Geometry",
                                      .Caption = "BillBoards",
                                      .PanelFile = "Data\\Editor\\Node GUI\\BillBoards_GUI.txt",
                                      .PropertyPanel = "",
                                      .CanCopy = true,
                                      .ShownWhileRunning = true,
                                      .SavesPosition = true,
                                      .SavesScale = false,
                                      .SavesRotation = false});
    // The only node row that names a Dialog. Position and scale are kept but rotation is not. Four
    // modifiers name this type in their Targets, Attach, DynamicLghting, Reflection and Track, so
    // a change of TypeName has to be made in those rows too.
    Node<TNode_Model>(registry, {.TypeName = "Model",
                                 .Kind = "GeomObj",
                                 .Category = "Geometry",
                                 .Caption = "Model",
                                 .PanelFile = "Data\\Editor\\Node GUI\\Model_GUI.txt",
                                 .PropertyPanel = "",
                                 .CanCopy = true,
                                 .ShownWhileRunning = true,
                                 .SavesPosition = true,
                                 .SavesScale = true,
                                 .SavesRotation = false,
                                 .Dialog = "IDD_EMD"});
    // The one node row whose Kind is not GeomObj, so code that picks nodes by that string does not
    // meet this one. Copying is off, and neither position, scale nor rotation is kept for it. The
    // caption, Controller, is shorter than the type name.
    Node<TNode_SaverController>(registry, {.TypeName = "SaverController",
                                           .Kind = "SceneController",
                                           .Category = "Screen Saver",
                                           .Caption = "Controller",
                                           .PanelFile = "Data\\Editor\\Node GUI\\SaverController_GUI.txt",
                                           .PropertyPanel = "",
                                           .CanCopy = false,
                                           .ShownWhileRunning = true,
                                           .SavesPosition = false,
                                           .SavesScale = false,
                                           .SavesRotation = false});
    // First of the three Lighting rows, which share the same flags: copying allowed, not shown
    // while the scene runs, position kept, scale and rotation not. A change meant for all lights
    // has to be made three times.
    Node<TNode_AmbientLight>(registry, {.TypeName = "AmbientLight",
                                        .Kind = "GeomObj",
                                        .Category = "Lighting",
                                        .Caption = "Ambient",
                                        .PanelFile = "Data\\Editor\\Node GUI\\AmbientLight_GUI.txt",
                                        .PropertyPanel = "",
                                        .CanCopy = true,
                                        .ShownWhileRunning = false,
                                        .SavesPosition = true,
                                        .SavesScale = false,
                                        .SavesRotation = false});
    // SavesRotation is off here as well, so a direction cannot be carried by the node's saved
    // rotation; whatever the light must remember beyond its position has to be stored by other
    // means than these flags.
    Node<TNode_DirectionLight>(registry, {.TypeName = "DirectionLight",
                                          .Kind = "GeomObj",
                                          .Category = "Lighting",
                                          .Caption = "Direction",
                                          .PanelFile = "Data\\Editor\\Node GUI\\DirectionLight_GUI.txt",
                                          .PropertyPanel = "",
                                          .CanCopy = true,
                                          .ShownWhileRunning = false,
                                          .SavesPosition = true,
                                          .SavesScale = false,
                                          .SavesRotation = false});
    // The only one of the three light types that modifier rows target: Attach, PtL Flare and Track
    // name it. The caption Point is used again by ParticaleEmmiter in another category, so a
    // caption alone does not identify a type.
    Node<TNode_PointLight>(registry, {.TypeName = "PointLight",
                                      .Kind = "GeomObj",
                                      .Category = "Lighting",
                                      .Caption = "Point",
                                      .PanelFile = "Data\\Editor\\Node GUI\\PointLight_GUI.txt",
                                      .PropertyPanel = "",
                                      .CanCopy = true,
                                      .ShownWhileRunning = false,
                                      .SavesPosition = true,
                                      .SavesScale = false,
                                      .SavesRotation = false});
    // No placement flag is set, so moving, scaling or turning this node is not kept by the scene
    // file. The Category text must match letter for letter in the SkyBox, Sun, FlatOcean and Ocean
    // rows for them to count as one category.
    Node<TNode_SkyBox>(registry, {.TypeName = "SkyBox",
                                  .Kind = "GeomObj",
                                  .Category = "Enviroment",
                                  .Caption = "SkyBox",
                                  .PanelFile = "Data\\Editor\\Node GUI\\SkyBox_GUI.txt",
                                  .PropertyPanel = "IDD_SkyBox",
                                  .CanCopy = true,
                                  .ShownWhileRunning = true,
                                  .SavesPosition = false,
                                  .SavesScale = false,
                                  .SavesRotation = false});
    // Unlike the three other types of its category, this one keeps its position. No modifier row
    // names Sun in its Targets.
    Node<TNode_Sun>(registry, {.TypeName = "Sun",
                               .Kind = "GeomObj",
                               .Category = "Enviroment",
                               .Caption = "Sun",
                               .PanelFile = "Data\\Editor\\Node GUI\\Sun_GUI.txt",
                               .PropertyPanel = "IDD_Sun",
                               .CanCopy = true,
                               .ShownWhileRunning = true,
                               .SavesPosition = true,
                               .SavesScale = false,
                               .SavesRotation = false});
    // First of the four Particals rows. The two box types keep scale as well as position, the two
    // point types position only. With SavesScale off, a box scaled in the editor would come back
    // from the scene file without its scale.
    Node<TNode_ParticaleBoxEmmiter>(registry, {.TypeName = "ParticaleBoxEmmiter",
                                               .Kind = "GeomObj",
                                               .Category = "Particals",
                                               .Caption = "Box",
                                               .PanelFile = "Data\\Editor\\Node GUI\\ParticaleBoxEmmiter_GUI.txt",
                                               .PropertyPanel = "IDD_ParticaleBoxEmmiter",
                                               .CanCopy = true,
                                               .ShownWhileRunning = true,
                                               .SavesPosition = true,
                                               .SavesScale = true,
                                               .SavesRotation = false});
    // Shares the caption Point with PointLight and is told apart by its Category. Attach,
    // Reflection and Track target it along with the other three emitter types, so each of those
    // rows repeats this exact spelling.
    Node<TNode_ParticaleEmmiter>(registry, {.TypeName = "ParticaleEmmiter",
                                            .Kind = "GeomObj",
                                            .Category = "Particals",
                                            .Caption = "Point",
                                            .PanelFile = "Data\\Editor\\Node GUI\\ParticaleEmmiter_GUI.txt",
                                            .PropertyPanel = "IDD_ParticaleEmmiter",
                                            .CanCopy = true,
                                            .ShownWhileRunning = true,
                                            .SavesPosition = true,
                                            .SavesScale = false,
                                            .SavesRotation = false});
    // Within the category only the caption sets this apart from the plain box type, EMD Box
    // against Box. The placement flags are the same as in ParticaleBoxEmmiter: position and scale.
    Node<TNode_ParticaleModelBoxEmmiter>(registry, {.TypeName = "ParticaleModelBoxEmmiter",
                                                    .Kind = "GeomObj",
                                                    .Category = "Particals",
                                                    .Caption = "EMD Box",
                                                    .PanelFile = "Data\\Editor\\Node GUI\\ParticaleModelBoxEmmiter_GUI.txt",
                                                    .PropertyPanel = "",
                                                    .CanCopy = true,
                                                    .ShownWhileRunning = true,
                                                    .SavesPosition = true,
                                                    .SavesScale = true,
                                                    .SavesRotation = false});
    // Apart from its names and panel file, this row differs from the one above only in SavesScale,
    // which is off: a scale given to this type is not kept.
    Node<TNode_ParticaleModelEmmiter>(registry, {.TypeName = "ParticaleModelEmmiter",
                                                 .Kind = "GeomObj",
                                                 .Category = "Particals",
                                                 .Caption = "EMD Point",
                                                 .PanelFile = "Data\\Editor\\Node GUI\\ParticaleModelEmmiter_GUI.txt",
                                                 .PropertyPanel = "",
                                                 .CanCopy = true,
                                                 .ShownWhileRunning = true,
                                                 .SavesPosition = true,
                                                 .SavesScale = false,
                                                 .SavesRotation = false});
    // The only row that keeps position, scale and rotation together. The class is TNode_Terra and
    // the panel file Terra_GUI.txt, but the registered name is Terrain; the GlobalShadow, Decals,
    // Grass and Reflection rows target that name, not the class name.
    Node<TNode_Terra>(registry, {.TypeName = "Terrain",
                                 .Kind = "GeomObj",
                                 .Category = "Geometry",
                                 .Caption = "Terrain",
                                 .PanelFile = "Data\\Editor\\Node GUI\\Terra_GUI.txt",
                                 .PropertyPanel = "",
                                 .CanCopy = true,
                                 .ShownWhileRunning = true,
                                 .SavesPosition = true,
                                 .SavesScale = true,
                                 .SavesRotation = true});
    // One of three types that may not be copied, with SaverController and Ocean. It is a type of
    // its own beside Ocean, and no modifier row targets it: ProjTexture names only Ocean.
    Node<TNode_FlatOcean>(registry, {.TypeName = "FlatOcean",
                                     .Kind = "GeomObj",
                                     .Category = "Enviroment",
                                     .Caption = "FlatOcean",
                                     .PanelFile = "Data\\Editor\\Node GUI\\FlatOcean_GUI.txt",
                                     .PropertyPanel = "IDD_FlatOcean",
                                     .CanCopy = false,
                                     .ShownWhileRunning = true,
                                     .SavesPosition = false,
                                     .SavesScale = false,
                                     .SavesRotation = false});
    // The flags match FlatOcean one for one. Ocean is the only target of ProjTexture, and
    // Reflection lists neither ocean type, so a further ocean type needs its own decision about
    // which modifier rows should name it.
    Node<TNode_Ocean>(registry, {.TypeName = "Ocean",
                                 .Kind = "GeomObj",
                                 .Category = "Enviroment",
                                 .Caption = "Ocean",
                                 .PanelFile = "Data\\Editor\\Node GUI\\Ocean_GUI.txt",
                                 .PropertyPanel = "IDD_Ocean",
                                 .CanCopy = false,
                                 .ShownWhileRunning = true,
                                 .SavesPosition = false,
                                 .SavesScale = false,
                                 .SavesRotation = false});
    // This is the Track node; the last modifier row below registers TNode_GFX_Track under the same
    // name through the other call. The node is not shown while the scene runs, and the flags keep
    // only its position.
    Node<TNode_Track>(registry, {.TypeName = "Track",
                                 .Kind = "GeomObj",
                                 .Category = "Track",
                                 .Caption = "Track",
                                 .PanelFile = "Data\\Editor\\Node GUI\\Track_GUI.txt",
                                 .PropertyPanel = "",
                                 .CanCopy = true,
                                 .ShownWhileRunning = false,
                                 .SavesPosition = true,
                                 .SavesScale = false,
                                 .SavesRotation = false});
    // Unlike Track, not even the position is kept by the flags. The caption, TrackCam, is not the
    // type name, so search for CameraTrack when following this type through the code.
    Node<TNode_CameraTrack>(registry, {.TypeName = "CameraTrack",
                                       .Kind = "GeomObj",
                                       .Category = "Cameras",
                                       .Caption = "TrackCam",
                                       .PanelFile = "Data\\Editor\\Node GUI\\CameraTrack_GUI.txt",
                                       .PropertyPanel = "",
                                       .CanCopy = true,
                                       .ShownWhileRunning = false,
                                       .SavesPosition = false,
                                       .SavesScale = false,
                                       .SavesRotation = false});
    // Position and rotation are both kept, so a camera placed and turned in the editor comes back
    // facing the same way; Terrain is the only other type that keeps rotation. Attach is the one
    // modifier that targets it.
    Node<TNode_StaticCamera>(registry, {.TypeName = "StaticCamera",
                                        .Kind = "GeomObj",
                                        .Category = "Cameras",
                                        .Caption = "StaticCamera",
                                        .PanelFile = "Data\\Editor\\Node GUI\\StaticCamera_GUI.txt",
                                        .PropertyPanel = "IDD_StaticCamera",
                                        .CanCopy = true,
                                        .ShownWhileRunning = false,
                                        .SavesPosition = true,
                                        .SavesScale = false,
                                        .SavesRotation = true});
    // No placement flag is set, in contrast to Triger below, which keeps its position. Code must
    // not expect a saved position for every node in the Logic category.
    Node<TNode_DualTriger>(registry, {.TypeName = "DualTriger",
                                      .Kind = "GeomObj",
                                      .Category = "Logic",
                                      .Caption = "DualTriger",
                                      .PanelFile = "Data\\Editor\\Node GUI\\DualTriger_GUI.txt",
                                      .PropertyPanel = "IDD_DualTriger",
                                      .CanCopy = true,
                                      .ShownWhileRunning = false,
                                      .SavesPosition = false,
                                      .SavesScale = false,
                                      .SavesRotation = false});
    // The spelling Triger is part of the name given to the registry, so changing it in this row
    // alone would leave anything that still uses the old string without a match.
    Node<TNode_Triger>(registry, {.TypeName = "Triger",
                                  .Kind = "GeomObj",
                                  .Category = "Logic",
                                  .Caption = "Triger",
                                  .PanelFile = "Data\\Editor\\Node GUI\\Triger_GUI.txt",
                                  .PropertyPanel = "",
                                  .CanCopy = true,
                                  .ShownWhileRunning = false,
                                  .SavesPosition = true,
                                  .SavesScale = false,
                                  .SavesRotation = false});
    // Category is Sound, the same word as the TypeName of the next row, so the two fields must not
    // be mixed up when searching. No placement is kept.
    Node<TNode_Music>(registry, {.TypeName = "Music",
                                 .Kind = "GeomObj",
                                 .Category = "Sound",
                                 .Caption = "Music",
                                 .PanelFile = "Data\\Editor\\Node GUI\\Music_GUI.txt",
                                 .PropertyPanel = "",
                                 .CanCopy = true,
                                 .ShownWhileRunning = false,
                                 .SavesPosition = false,
                                 .SavesScale = false,
                                 .SavesRotation = false});
    // The only flag that differs from Music is SavesPosition: a sound has a saved place in the
    // scene, music has none. The caption is SFX, while the type is registered as Sound.
    Node<TNode_Sound>(registry, {.TypeName = "Sound",
                                 .Kind = "GeomObj",
                                 .Category = "Sound",
                                 .Caption = "SFX",
                                 .PanelFile = "Data\\Editor\\Node GUI\\Sound_GUI.txt",
                                 .PropertyPanel = "",
                                 .CanCopy = true,
                                 .ShownWhileRunning = false,
                                 .SavesPosition = true,
                                 .SavesScale = false,
                                 .SavesRotation = false});
    // Fade and Glow share a category but differ in ShownWhileRunning, on here and off for Glow.
    // The flag is part of the row, so it holds for the type and not for a single node.
    Node<TNode_Fade>(registry, {.TypeName = "Fade",
                                .Kind = "GeomObj",
                                .Category = "PostProcess",
                                .Caption = "Fade",
                                .PanelFile = "Data\\Editor\\Node GUI\\Fade_GUI.txt",
                                .PropertyPanel = "IDD_Fade",
                                .CanCopy = true,
                                .ShownWhileRunning = true,
                                .SavesPosition = false,
                                .SavesScale = false,
                                .SavesRotation = false});
    // The class and the panel file carry the name PostEff_Glow, but the type is registered as
    // Glow. A new node type put in before this row moves this one from position 24 to 25, and the
    // editor's buttons move with it.
    Node<TNode_PostEff_Glow>(registry, {.TypeName = "Glow",
                                        .Kind = "GeomObj",
                                        .Category = "PostProcess",
                                        .Caption = "Glow",
                                        .PanelFile = "Data\\Editor\\Node GUI\\PostEff_Glow_GUI.txt",
                                        .PropertyPanel = "IDD_PostEff_Glow",
                                        .CanCopy = true,
                                        .ShownWhileRunning = false,
                                        .SavesPosition = false,
                                        .SavesScale = false,
                                        .SavesRotation = false});

    // Modifiers are counted from 1 on their own. Targets lists node types by TypeName, eight here:
    // the seven that Track also names, plus StaticCamera. Sun and Terrain, for example, are not
    // targets. These are plain strings, so the compiler does not notice one that matches no node
    // row.
    Modifier<TNode_GFX_Attach>(
        registry, {.TypeName = "Attach",
                   .PanelFile = "Data\\Editor\\Node GUI\\GFX_Attach_GUI.txt",
                   .Targets = {"Model", "PointLight", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                               "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter", "BillBoards", "StaticCamera"},
                   .Dialog = "IDD_GFXAttach"});
    // The registered name, the class and the panel file use three different wordings,
    // DynamicLghting, PerPixelLighting and PerPixelLight, so none can be derived from another;
    // this row is what ties them together. Model is the only target.
    Modifier<TNode_GFX_PerPixelLighting>(registry, {.TypeName = "DynamicLghting",
                                                    .PanelFile = "Data\\Editor\\Node GUI\\GFX_PerPixelLight_GUI.txt",
                                                    .Targets = {"Model"},
                                                    .Dialog = "IDD_PPLight"});
    // The type name contains a space, so it has to be handled as one whole string and not split at
    // blanks. PointLight is the only target; the ambient and direction lights are not listed.
    Modifier<TNode_GFX_PL_Flare>(registry, {.TypeName = "PtL Flare",
                                            .PanelFile = "Data\\Editor\\Node GUI\\GFX_PL_Flare_GUI.txt",
                                            .Targets = {"PointLight"},
                                            .Dialog = "IDD_PL_Flare"});
    // With Decals and Grass this makes three modifiers that target Terrain and nothing else. It
    // names no Dialog, so the field keeps its default, as it does for Grass.
    Modifier<TNode_GFX_GlobalTerraShadow>(registry,
                                          {.TypeName = "GlobalShadow",
                                           .PanelFile = "Data\\Editor\\Node GUI\\GFX_TerraGlShadow_GUI.txt",
                                           .Targets = {"Terrain"}});
    // Unlike its two terrain neighbours, this one names a dialog. The registered name is the
    // plural Decals, while the class is TNode_GFX_TerraDecal.
    Modifier<TNode_GFX_TerraDecal>(registry, {.TypeName = "Decals",
                                              .PanelFile = "Data\\Editor\\Node GUI\\GFX_TerraDecals_GUI.txt",
                                              .Targets = {"Terrain"},
                                              .Dialog = "IDD_TerraDecals"});
    // Targets is a braced list even for a single name, so a further node type can be added beside
    // Terrain without touching the rest of the row.
    Modifier<TNode_GFX_TerraGrass>(registry, {.TypeName = "Grass",
                                              .PanelFile = "Data\\Editor\\Node GUI\\GFX_TerraGrass_GUI.txt",
                                              .Targets = {"Terrain"}});
    // Class, panel file and dialog are named after OceanProj, but the type is registered as
    // ProjTexture, and that is the name to look it up by.
    Modifier<TNode_GFX_OceanProj>(registry, {.TypeName = "ProjTexture",
                                             .PanelFile = "Data\\Editor\\Node GUI\\GFX_OceanProj_GUI.txt",
                                             .Targets = {"Ocean"},
                                             .Dialog = "IDD_OceanProj"});
    // Seven targets: compared with the Track modifier, PointLight is missing and Terrain is added.
    // Neither ocean type is among them.
    Modifier<TNode_GFX_Reflection>(registry, {.TypeName = "Reflection",
                                              .PanelFile = "Data\\Editor\\Node GUI\\GFX_Reflection_GUI.txt",
                                              .Targets = {"Model", "Terrain", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                                                          "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter",
                                                          "BillBoards"},
                                              .Dialog = "IDD_Reflection"});
    // The targets are those of Attach without StaticCamera. When a node type is added above, this
    // and the other Targets lists have to be gone through by hand; nothing puts the new name into
    // them.
    Modifier<TNode_GFX_Track>(registry,
                              {.TypeName = "Track",
                               .PanelFile = "Data\\Editor\\Node GUI\\GFX_Track_GUI.txt",
                               .Targets = {"Model", "PointLight", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                                           "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter", "BillBoards"},
                               .Dialog = "IDD_GFXTrack"});
}

// A read-only registry for callers that have none at hand. It is not the engine's: TEngine fills
// its own Types from the same rows, so the two hold separate descriptors, and a pointer to one
// from here does not equal its counterpart there. The reference stays valid until statics are
// destroyed at exit.
const TTypeRegistry& AllTypes() {
    // Filled once, on the first call; C++ makes other threads that arrive meanwhile wait. The
    // lambda lets the registry be filled while it is still writable and be const from then on.
    static const TTypeRegistry types = [] {
        TTypeRegistry t;
        RegisterAllTypes(t);
        // Returning the local by value needs TTypeRegistry to be movable or copyable; a member
        // that is neither would stop this from compiling.
        return t;
    }();
    return types;
}
