@effect 1
// The wave ocean. "Ocean" shades the FFT tile: the moving bump map (stage 0) bends both the
// cube-map ray (stage 1) and the lookup into the planar reflection (stage 2, alpha 0 where no
// reflected geometry was drawn); the foam list (stage 3) shows towards grazing angles.
// "OceanProj" and "OceanProj2Layer" lay one or two textures onto the waves in a square of side
// proj_size around (proj_x, proj_z), rotated by proj_angle.
@common
uniform mat4 view_proj_matrix;
uniform mat4 loc_matrix;
uniform vec4 view_position;
uniform vec3 waterColor;
uniform vec3 waterColor2;
uniform float refPow;
uniform float penaPow;
uniform float proj_x;
uniform float proj_z;
uniform float proj_size;
uniform float proj_angle;
uniform float proj_tile;

@vertex vs_ocean
out vec3 v_world;
out vec3 v_screen;  // x, y, w of the undisplaced point on the tile's plane
out vec3 v_normal;
void main() {
    eng_position(view_proj_matrix * vec4(in_Position, 1.0));
    v_world = (loc_matrix * vec4(in_Position, 1.0)).xyz;
    vec4 s = view_proj_matrix * vec4(in_Position.x, 0.0, in_Position.z, 1.0);
    v_screen = vec3(s.x, s.y, s.w);
    v_normal = in_Normal;
    eng_Diffuse = vec4(1.0);
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

@fragment fs_ocean
uniform sampler2D Stage0;
uniform samplerCube Stage1;
uniform sampler2D Stage2;
uniform sampler2D Stage3;
in vec3 v_world;
in vec3 v_screen;
in vec3 v_normal;
void main() {
    vec2 t = eng_Tex0.xy;
    vec3 e = normalize(view_position.xyz - v_world);
    vec3 N = 2.0 * texture(Stage0, t).xyz - 1.0;
    vec3 R = -normalize(e - 2.0 * dot(N, e) * N);
    vec2 at = vec2(0.5 + 0.5 * v_screen.x / v_screen.z + 0.5 * N.x, 0.5 - 0.5 * v_screen.y / v_screen.z);
    vec4 refl = texture(Stage2, at);
    float k = clamp(dot(normalize(v_normal), e), 0.0, 1.0);
    float k2 = clamp(clamp(7.5 * refl.a, 0.0, 1.0) - 1.0 + refPow, 0.0, 1.0);
    vec4 foam = texture(Stage3, 4.0 * t);
    vec3 env = texture(Stage1, R).rgb * waterColor2;
    vec3 c = refl.rgb * waterColor2 * k2 + mix(env, waterColor, k) * (1.0 - k2) + foam.rgb * (1.0 - k) * penaPow * foam.a;
    eng_finish(vec4(c, 1.0));
}

@vertex vs_proj
void main() {
    eng_position(view_proj_matrix * vec4(in_Position, 1.0));
    vec3 w = (loc_matrix * vec4(in_Position, 1.0)).xyz;
    float a = (w.x - proj_x) / proj_size;
    float b = (w.z - proj_z) / proj_size;
    float c = cos(proj_angle), s = sin(proj_angle);
    vec2 uv = vec2(c * a + s * b + 0.5, c * b - s * a + 0.5);
    eng_Diffuse = vec4(1.0);
    eng_Specular = vec4(0.0);
    eng_Tex0 = vec4(uv, 0.0, 1.0);
    eng_Tex1 = vec4(uv * proj_tile, 0.0, 1.0);
}

@technique Ocean
@pass p0
vertex = vs_ocean
fragment = fs_ocean
AlphaBlendEnable = false

@technique OceanProj
@pass p0
vertex = vs_proj
fragment = fixed
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
ColorOp[1] = Disable
AlphaOp[1] = Disable

@technique OceanProj2Layer
@pass p0
vertex = vs_proj
fragment = fixed
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
ColorOp[0] = Modulate
ColorArg1[0] = Texture
ColorArg2[0] = Diffuse
AlphaOp[0] = Modulate
AlphaArg1[0] = Texture
AlphaArg2[0] = Diffuse
ColorOp[1] = Modulate
ColorArg1[1] = Texture
ColorArg2[1] = Current
AlphaOp[1] = Modulate
AlphaArg1[1] = Texture
AlphaArg2[1] = Current
