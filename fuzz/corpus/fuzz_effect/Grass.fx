@effect 1
// Grass clumps. Each vertex carries its corner of a blade quad (position, y the height above the
// ground) and the clump's foot on the ground (normal). The blade leans with a sum of slow sines
// of time and the clump's place, in proportion to the height, so feet stay put and neighbouring
// clumps sway out of phase without the CPU touching the buffers.
@common
uniform mat4 matWorldViewProj;
uniform float fTime;

@vertex vs_grass
void main() {
    vec3 c = in_Position;
    vec3 p = in_Normal;
    float t = fTime;
    float dx = 0.5 * (0.1 * sin(t + p.x) + 0.05 * sin(0.75 * t + 4.0 + p.z) + 0.15 * sin(1.5 * t + 1.0 + p.z) +
                      0.075 * sin(0.25 * t + 10.0 + p.z));
    float dz = 0.75 * (0.2 * sin(0.5 * t + p.x) + 0.05 * sin(t + 4.0 + p.z) + 0.1 * sin(0.25 * t + 1.0 + p.z) +
                       0.075 * sin(1.5 * t + 10.0 + p.z));
    vec3 w = vec3(p.x + c.x + dx * c.y, p.y + c.y, p.z + c.z + dz * c.y);
    eng_position(matWorldViewProj * vec4(w, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

// Blades are cut out by the texture's alpha; the comparison is the frame's own.
@technique Grass
@pass p0
vertex = vs_grass
fragment = fixed
CullMode = None
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
AlphaTestEnable = true
AlphaRef = 50
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable
