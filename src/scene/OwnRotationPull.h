#pragma once
// The manipulator's pull for types that write their rotation among their own keys (m11 .. m33)
// rather than through their descriptor: the base pull takes only what the descriptor saves, so
// without this the rotate tool would turn nothing on them.
#include <cstring>

#include "scene/TNode.h"
#include "scene/TScene.h"

inline void PullWithOwnRotation(TNode& node) {
    if (!node.Scene || !node.Movable) return;
    node.TNode::PullFromManipulator();
    const Matrix& turn = node.Scene->Manipulator.Rotation;
    if (std::memcmp(turn.Data(), node.Rotation.Data(), sizeof(float) * 16) == 0) return;
    node.Rotation = turn;
    node.Dirty = 1;
    node.Update(0);
}
