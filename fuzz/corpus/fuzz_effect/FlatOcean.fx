@effect 1
// The flat ocean: a plane whose moving bump map (stage 0) bends the cube-map ray (stage 1) and
// the lookup into the planar reflection (stage 2, its alpha telling reflected geometry from the
// cleared water colour). "FlatOceanBlend" lets the water show what lies under it where the view
// meets the surface head-on, opaque towards grazing angles, scaled by "power".
@common
uniform mat4 view_proj_matrix;
uniform mat4 loc_matrix;
uniform vec4 view_position;
uniform vec4 waterColor;
uniform float power;
uniform float freshnelK;
uniform float bump_scale;

@vertex vs_flat
out vec3 v_view;
out vec3 v_screen;
void main() {
    vec4 c = view_proj_matrix * vec4(in_Position, 1.0);
    eng_position(c);
    vec3 w = (loc_matrix * vec4(in_Position, 1.0)).xyz;
    v_view = view_position.xyz - w;
    v_screen = vec3(c.x, c.y, c.w);
    eng_Diffuse = vec4(1.0);
    eng_Specular = vec4(0.0);
    eng_Tex0 = vec4(in_Tex0.xy * bump_scale, 0.0, 1.0);
    eng_Tex1 = in_Tex0;
}

@fragment fs_flat
uniform sampler2D Stage0;
uniform samplerCube Stage1;
uniform sampler2D Stage2;
in vec3 v_view;
in vec3 v_screen;
void main() {
    vec3 e = normalize(v_view);
    vec3 N = 2.0 * texture(Stage0, eng_Tex0.xy).xyz - 1.0;
    vec3 R = -normalize(e - 2.0 * dot(N, e) * N);
    vec2 at = vec2(0.5 + 0.5 * v_screen.x / v_screen.z + 0.5 * N.x, 0.5 - 0.5 * v_screen.y / v_screen.z + 0.25 * N.z);
    vec4 refl = texture(Stage2, at);
    float k = pow(clamp(dot(N, e), 0.0, 1.0), freshnelK);
    float alpha = (1.0 - k) * power;
    float reflK = clamp(7.5 * refl.a, 0.0, 1.0);
    vec3 c = refl.rgb * reflK + mix(texture(Stage1, R).rgb, waterColor.rgb, 0.8 * k + 0.2) * (1.0 - reflK);
    eng_finish(vec4(c, alpha));
}

@technique FlatOcean
@pass p0
vertex = vs_flat
fragment = fs_flat
AlphaBlendEnable = false

@technique FlatOceanBlend
@pass p0
vertex = vs_flat
fragment = fs_flat
AlphaBlendEnable = true
SrcBlend = SrcAlpha
DestBlend = InvSrcAlpha
