@effect 1
// The sky box: six textured sides drawn around the camera before anything else. The vertex
// colours of the box are not used; "Color" (1, 1, 1, power) colours every side, and stage 0
// multiplies it with the side's texture as the frame has set the stage up.
@common
uniform mat4 mWorldViewProj;
uniform vec4 Color;

@vertex vs_sky
void main() {
    eng_position(mWorldViewProj * vec4(in_Position, 1.0));
    eng_Diffuse = Color;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

// Full power: the box covers the cleared frame.
@technique SkyBox
@pass p0
vertex = vs_sky
fragment = fixed
ZEnable = false
ZWriteEnable = false

// Part power: the box is laid over the cleared frame with opacity "power".
@technique SkyBoxBlend
@pass p0
vertex = vs_sky
fragment = fixed
ZEnable = false
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
