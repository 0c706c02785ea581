@effect 1
// The terrain. Every material's triangles come in two sections: the full one, drawn opaque
// ("Terra"), and the blend one, added over the black base ("TerraBlend") with the material's
// weight in the vertex alpha, so the weights at a vertex sum to one and materials fade into
// each other. "TerraBlendAlpha" lays decals over the ground. "TerraLight" and "TerraFog" are
// the lighting and fog passes the node feeds every frame but does not draw yet.
@common
uniform mat4 matWorldViewProj;
uniform mat4 mRot;
uniform mat4 mWorldView;
uniform vec4 Ambient;
uniform vec4 FogColor;
uniform float fgDistance;
uniform vec4 Dir[4];
uniform vec4 DirColor[4];

@vertex vs_terra
void main() {
    eng_position(matWorldViewProj * vec4(in_Position, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

@vertex vs_terra_light
void main() {
    eng_position(matWorldViewProj * vec4(in_Position, 1.0));
    vec3 n = normalize((mRot * vec4(in_Normal, 0.0)).xyz);
    vec3 c = Ambient.rgb;
    for (int i = 0; i < 4; ++i) c += clamp(dot(Dir[i].xyz, n), 0.0, 1.0) * DirColor[i].rgb;
    eng_Diffuse = vec4(c, 1.0);
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

@vertex vs_terra_fog
void main() {
    eng_position(matWorldViewProj * vec4(in_Position, 1.0));
    float depth = (mWorldView * vec4(in_Position, 1.0)).z;
    eng_Diffuse = vec4(FogColor.rgb, clamp(depth / max(fgDistance, 0.0001), 0.0, 1.0));
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

@technique Terra
@pass p0
vertex = vs_terra
fragment = fixed
AlphaBlendEnable = false
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = SelectArg2
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable

@technique TerraBlend
@pass p0
vertex = vs_terra
fragment = fixed
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = One
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = SelectArg2
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable

@technique TerraBlendAlpha
@pass p0
vertex = vs_terra
fragment = fixed
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
AlphaTestEnable = true
AlphaRef = 0
AlphaFunc = Greater
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable

@technique TerraLight
@pass p0
vertex = vs_terra_light
fragment = fixed
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = Zero
DestBlend = SrcColor
ColorOp[0] = SelectArg1
ColorArg1[0] = Diffuse
ColorOp[1] = Disable

@technique TerraFog
@pass p0
vertex = vs_terra_fog
fragment = fixed
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
ColorOp[0] = SelectArg1
ColorArg1[0] = Diffuse
AlphaOp[0] = SelectArg1
AlphaArg1[0] = Diffuse
ColorOp[1] = Disable

// The terrain-wide shadow texture laid over the ground. It multiplies the frame, so a white
// texel (where nothing has cast a shadow, and the whole texture until something draws into it)
// leaves the ground as it is.
@technique TerraShadow
@pass p0
vertex = vs_terra
fragment = fixed
ZWriteEnable = false
AlphaBlendEnable = true
SrcBlend = Zero
DestBlend = SrcColor
ColorOp[0] = SelectArg1
ColorArg1[0] = Texture
AlphaOp[0] = SelectArg1
AlphaArg1[0] = Texture
ColorOp[1] = Disable
AddressU[0] = Clamp
AddressV[0] = Clamp
