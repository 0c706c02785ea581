@effect 1
// Per-pixel lighting from the scene's lights (or the camera) on stage 0 (first texture set), times "Color".
@common
uniform vec4 Color;
uniform mat4 matWorldViewProj;
uniform mat4 mWorld;
uniform mat4 mRot;
uniform vec4 view_position;
uniform float SceneLights;
uniform vec4 Ambient;
uniform vec4 Dir[4];
uniform vec4 DirColor[4];

@vertex vs_static
out vec3 v_World;
out vec3 v_Normal;
void main() {
    vec3 position = in_Position;
    vec3 normal = in_Normal;
    eng_position(matWorldViewProj * vec4(position, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex1;
    v_World = (mWorld * vec4(position, 1.0)).xyz;
    v_Normal = mat3(mRot) * normal;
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
out vec3 v_World;
out vec3 v_Normal;
void main() {
    vec3 position, normal;
    skin(position, normal);
    eng_position(matWorldViewProj * vec4(position, 1.0));
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex1;
    v_World = (mWorld * vec4(position, 1.0)).xyz;
    v_Normal = mat3(mRot) * normal;
}

@fragment fs
uniform sampler2D Stage0;
in vec3 v_World;
in vec3 v_Normal;
// Lit per pixel by the scene's light nodes when it has any ("SceneLights" 1): "Ambient" plus up
// to four directional lights, each lighting the faces whose normals point along its "Dir", with a
// highlight in its colour. A scene without lights keeps the light at the camera ("view_position"):
// a quarter of ambient, the rest diffuse, and a white highlight.
vec3 phong(vec3 base, vec3 normal) {
    vec3 toEye = normalize(view_position.xyz - v_World);
    if (SceneLights < 0.5) {
        float diffuse = max(dot(normal, toEye), 0.0);
        float highlight = pow(max(dot(reflect(-toEye, normal), toEye), 0.0), 16.0);
        return base * (0.25 + 0.75 * diffuse) + vec3(0.35 * highlight);
    }
    vec3 lit = Ambient.rgb;
    vec3 shine = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        vec3 l = Dir[i].xyz;
        float diffuse = max(dot(normal, l), 0.0);
        lit += diffuse * DirColor[i].rgb;
        if (diffuse > 0.0) shine += DirColor[i].rgb * pow(max(dot(reflect(-l, normal), toEye), 0.0), 16.0);
    }
    return base * lit + 0.35 * shine;
}
void main() {
    vec4 base = texture(Stage0, eng_Tex0.xy) * eng_Diffuse * Color;
    eng_finish(vec4(phong(base.rgb, normalize(v_Normal)), base.a));
}

@technique RenderEMD
@pass p0
vertex = vs_static
fragment = fs

@technique RenderEMD_Anim
@pass p0
vertex = vs_skinned
fragment = fs
