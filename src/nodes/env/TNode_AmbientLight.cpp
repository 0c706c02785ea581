/*
 * Saves and loads a colour alone, handing both jobs to the TNode_Light base class.
 */
#include "nodes/env/TNode_AmbientLight.h"

TNode_AmbientLight::TNode_AmbientLight() : TNode_Light("AmbientLight", "fonar.EMD", 0.2f) {}

void TNode_AmbientLight::WriteProperties(TSceneWriter& w) { WriteColor(w); }

void TNode_AmbientLight::ReadProperties(const tinyxml2::XMLElement* e) { ReadColor(e); }
