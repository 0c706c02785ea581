#pragma once
// A model box emitter ("ParticaleModelBoxEmmiter"): the model emitter with the box emitter's
// spawn box, the size of the node's scale.
#include "nodes/env/TNode_ParticaleModelEmmiter.h"

class TNode_ParticaleModelBoxEmmiter : public TNode_ParticaleModelEmmiter {
public:
    bool UsesScaleBox() const override { return true; }
};
