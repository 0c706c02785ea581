@effect 1
// The plain material: texture stage 0 (first texture set) times the vertex colour and "Color".
// Blending and the alpha test are the mesh's (a model fading out turns them on).
@common
uniform vec4 Color;
uniform mat4 matWorldViewProj;

@vertex vs_static
void main() {
    vec3 position = in_Position;
    vec3 normal = in_Normal;
    eng_position(matWorldViewProj * vec4(position, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex1;
}

@vertex vs_skinned
// Up to four bones move each vertex; a later weight counts only while the earlier ones are
// positive. The indices arrive as 0..255 and are kept inside the palette.
uniform mat4 Bones[55];
void skin(out vec3 position, out vec3 normal) {
    vec4 p = vec4(in_Position, 1.0);
    position = vec3(0.0);
    normal = vec3(0.0);
    for (int k = 0; k < 4; k++) {
        if (k > 0 && in_BlendWeight[k - 1] <= 0.0) break;
        int bone = clamp(int(in_BlendIndices[k] + 0.5), 0, 54);
        float w = in_BlendWeight[k];
        position += w * (Bones[bone] * p).xyz;
        normal += w * (mat3(Bones[bone]) * in_Normal);
    }
}
void main() {
    vec3 position, normal;
    skin(position, normal);
    eng_position(matWorldViewProj * vec4(position, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex1;
}

@fragment fs
uniform sampler2D Stage0;
void main() {
    eng_finish(texture(Stage0, eng_Tex0.xy) * eng_Diffuse * Color);
}

@technique RenderEMD
@pass p0
vertex = vs_static
fragment = fs

@technique RenderEMD_Anim
@pass p0
vertex = vs_skinned
fragment = fs
