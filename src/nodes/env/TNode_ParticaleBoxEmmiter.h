#pragma once
// A box emitter ("ParticaleBoxEmmiter"): the point emitter's sprites, each starting at a random
// point of a box the size of the node's scale, centred on the node.
#include "nodes/env/TNode_ParticaleEmmiter.h"

class TNode_ParticaleBoxEmmiter : public TNode_ParticaleEmmiter {
public:
    static void DeclareProperties(TPropertyTable<TNode_ParticaleBoxEmmiter>& t) { DeclareEmitterProperties(t); }

    bool UsesScaleBox() const override { return true; }
};
