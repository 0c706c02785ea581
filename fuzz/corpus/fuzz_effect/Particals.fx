@effect 1
// Particle sprites. Each vertex carries a corner of the unit quad (position), the particle's
// centre in world space (normal), its colour, texture coordinates and, in the second texture
// set, its spin speed and half size. The corner is spun by fTime x spin, scaled, turned to face
// the camera by mRot (the camera's rotation) and put at the centre, so the CPU never rewrites
// corners. Both techniques draw through the stage combiner: texture times vertex colour.
@common
uniform mat4 matWorldViewProj;
uniform mat4 mRot;
uniform float fTime;

@vertex vs_particle
void main() {
    vec3 c = in_Position;
    float a = fTime * in_Tex1.x;
    float h = in_Tex1.y;
    vec4 q = vec4((cos(a) * c.x + sin(a) * c.y) * h, (cos(a) * c.y - sin(a) * c.x) * h, c.z, 1.0);
    vec3 p = (mRot * q).xyz + in_Normal;
    eng_position(matWorldViewProj * vec4(p, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

// Glowing: added to the frame, scaled by alpha; the stage's alpha stays as the frame set it.
@technique ParticaleBlend
@pass p0
vertex = vs_particle
fragment = fixed
CullMode = None
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = One
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
ColorOp[1] = Disable

// Ordinary transparency: texture alpha times vertex alpha over what is behind.
@technique ParticaleAlpha
@pass p0
vertex = vs_particle
fragment = fixed
CullMode = None
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
ColorOp[1] = Disable
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
