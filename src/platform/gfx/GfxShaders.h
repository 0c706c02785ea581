#pragma once
// The GLSL every program is built from. A program's own vertex and fragment text is written
// against a prelude that the device puts in front of it:
//
// Vertex inputs (fixed locations, by meaning; unused ones may be left out of a format):
//   in_Position (vec3; in_PositionRHW is the same input as vec4 for screen-space vertices),
//   in_BlendWeight, in_BlendIndices (0..255 as floats), in_Normal, in_Diffuse (A,R,G,B colour
//   words arrive as r, g, b, a in 0..1), in_Specular, in_Tex0 .. in_Tex3 (vec4, missing
//   components 0 and w 1), in_Tangent, in_Binormal.
// Vertex outputs: eng_Diffuse, eng_Specular, eng_Tex0, eng_Tex1 (vec4), and the position through
//   eng_position(clip) for clip-space positions (user clip plane 0, Direct3D pixel centres and
//   depth 0..w, the flip that keeps row 0 of every target at the top) or
//   eng_position_xyzrhw(screen) for screen-space vertices (pixels of the target, depth, 1/w).
// Fragment side: eng_Diffuse, eng_Specular, eng_Tex0, eng_Tex1 come in; every fragment stage
//   ends with eng_finish(colour), which applies the alpha test and fog and writes the result.
//   The built-in fragment stage (a program made without fragment text) is eng_fixed_color(): the
//   texture stages 0-1 evaluated with the current stage states, each stage sampling its texture
//   as 2D, cube or volume, whichever is bound.
// Samplers a program declares as Stage0 .. Stage7 are bound to texture stages 0..7.
#include <cstdint>
#include <string>

// Texture kind bound to a stage, as the built-in combiner samples it.
enum class GfxStageKind : uint8_t { Flat = 0, Cube = 1, Volume = 2 };

// Complete sources for a vertex stage (body: text with main()).
std::string BuildVertexShader(const char* body);
// Complete sources for a fragment stage; a null body gives the built-in combiner, sampling
// stages 0 and 1 as the given kinds.
std::string BuildFragmentShader(const char* body, GfxStageKind stage0, GfxStageKind stage1);

// The built-in vertex stage: transforms by eng_WorldViewProj or takes screen-space positions,
// fixed-function colour without lights, texture coordinate sets chosen per stage.
const char* FixedVertexBody();

// The present pass: back buffer through the gamma ramp.
const char* PresentVertexSource();
const char* PresentFragmentSource();
