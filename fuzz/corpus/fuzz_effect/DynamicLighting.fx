@effect 1
// Per-vertex lighting of a model by the scene's light nodes: up to four directional lights
// ("Dir", "DirColor"; a light lights the faces whose normals point along its "Dir") plus "Ambient",
// times "Color"; stage 0 is the texture times that colour. Blended by alpha, alpha-tested with the
// frame's reference.
@common
uniform mat4 matWorldViewProj;
uniform mat4 mRot;
uniform mat4 mWorldView;
uniform vec4 Color;
uniform vec4 Ambient;
uniform vec4 Dir[4];
uniform vec4 DirColor[4];

vec4 lighting(vec3 normal) {
    vec3 n = mat3(mRot) * normal;
    vec3 light = Ambient.rgb;
    for (int i = 0; i < 4; i++) light += clamp(dot(Dir[i].xyz, n), 0.0, 1.0) * DirColor[i].rgb;
    return vec4(light, Ambient.a) * Color;
}

@vertex vs_static
void main() {
    eng_position(matWorldViewProj * vec4(in_Position, 1.0));
    eng_Diffuse = lighting(in_Normal);
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex1;
}

@vertex vs_skinned
// Up to four bones move each vertex; a later weight counts only while the earlier ones are
// positive. The indices arrive as 0..255 and are kept inside the palette.
uniform mat4 Bones[55];
void main() {
    vec4 p = vec4(in_Position, 1.0);
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    for (int k = 0; k < 4; k++) {
        if (k > 0 && in_BlendWeight[k - 1] <= 0.0) break;
        int bone = clamp(int(in_BlendIndices[k] + 0.5), 0, 54);
        float w = in_BlendWeight[k];
        position += w * (Bones[bone] * p).xyz;
        normal += w * (mat3(Bones[bone]) * in_Normal);
    }
    eng_position(matWorldViewProj * vec4(position, 1.0));
    eng_Diffuse = lighting(normal);
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex1;
}

@technique RenderEMD
@pass p0
vertex = vs_static
fragment = fixed
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable
AlphaOp[1] = Disable
AlphaTestEnable = true
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha

@technique RenderEMD_Anim
@pass p0
vertex = vs_skinned
fragment = fixed
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable
AlphaOp[1] = Disable
AlphaTestEnable = true
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
