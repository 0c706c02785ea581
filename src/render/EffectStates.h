#pragma once
// The states a pass of an effect file may assign, by the names effect authors have always
// written ("ZEnable", "SrcBlend", "ColorOp[0]", "AddressU[1]"), and the value words each takes
// ("SrcAlpha", "Modulate", "Clamp", "true"). Names and value words compare without regard to
// letter case; values may also be numbers (decimal or 0x hexadecimal; real numbers for the
// states that hold floats) and flag words joined with "|".
#include <cstdint>
#include <string>

enum class TEffectStateKind : uint8_t { Render, Stage, Sampler };

struct TEffectStateName {
    TEffectStateKind Kind = TEffectStateKind::Render;
    uint32_t State = 0;  // RS_*, TSS_* or SAMP_* code
    uint8_t Values = 0;  // which value words it takes (internal)
};

// Looks a state name up (without its "[index]"). False for an unknown name.
bool FindEffectState(const char* name, TEffectStateName& out);

// Turns the value text of an assignment into the 32-bit state value (floats as their bits).
// False with a reason in error when the text is not a value of that state.
bool ParseEffectStateValue(const TEffectStateName& state, const char* text, uint32_t& out, std::string& error);

// The highest index a stage or sampler state may carry.
constexpr uint32_t kEffectMaxStage = 7;
