@effect 1
// Phong with the light map on stage 1 (second texture set) and the normal map on stage 2
// (first set) over stage 0 (first set).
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
uniform sampler2D Stage1;
uniform sampler2D Stage2;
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
// The normal map ("rgb = normal * 0.5 + 0.5", z away from the surface) in a tangent frame
// built per pixel from the change of world position and texture coordinates.
vec3 mapped_normal(sampler2D map) {
    vec3 n = normalize(v_Normal);
    vec3 dp1 = dFdx(v_World), dp2 = dFdy(v_World);
    vec2 duv1 = dFdx(eng_Tex0.xy), duv2 = dFdy(eng_Tex0.xy);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float scale = max(dot(t, t), dot(b, b));
    vec3 m = texture(map, eng_Tex0.xy).rgb * 2.0 - 1.0;
    if (scale <= 0.0) return n;
    scale = inversesqrt(scale);
    return normalize(mat3(t * scale, b * scale, n) * m);
}
void main() {
    vec4 base = texture(Stage0, eng_Tex0.xy) * eng_Diffuse * Color;
    vec3 light = texture(Stage1, eng_Tex1.xy).rgb;
    eng_finish(vec4(phong(base.rgb, mapped_normal(Stage2)) * light, base.a));
}

@technique RenderEMD
@pass p0
vertex = vs_static
fragment = fs

@technique RenderEMD_Anim
@pass p0
vertex = vs_skinned
fragment = fs
