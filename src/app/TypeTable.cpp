#include "app/TypeTable.h"

#include <memory>

#include "scene/TTypeRegistry.h"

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
void RegisterAllTypes(TTypeRegistry& registry) {
    (void)registry;
}
