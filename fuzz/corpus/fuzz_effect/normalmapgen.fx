@effect 1
// Normals from the height texture of the water's bump generator (stage 0, 128 x 128, each
// height a 16-bit value as red = high byte, green = low byte). Each pixel of the 256 x 256
// target takes the slopes between the neighbouring texels (wrapping, the heights tile) and
// writes the normal as rgb = normal * 0.5 + 0.5 with z away from the surface: flat water gives
// (0.5, 0.5, 1).
@vertex vs_quad
void main() {
    eng_position_xyzrhw(in_PositionRHW);
    eng_Diffuse = vec4(1.0);
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

@fragment fs_normals
uniform sampler2D Stage0;
// How steep a height step of the whole 16-bit range looks.
const float kSlope = 8.0;

float height_at(ivec2 p) {
    ivec2 size = textureSize(Stage0, 0);
    vec4 t = texelFetch(Stage0, ivec2((p.x % size.x + size.x) % size.x, (p.y % size.y + size.y) % size.y), 0);
    return (floor(t.r * 255.0 + 0.5) * 256.0 + floor(t.g * 255.0 + 0.5)) / 65535.0;
}

void main() {
    ivec2 size = textureSize(Stage0, 0);
    ivec2 p = ivec2(floor(eng_Tex0.xy * vec2(size)));
    float dx = height_at(p + ivec2(1, 0)) - height_at(p - ivec2(1, 0));
    float dy = height_at(p + ivec2(0, 1)) - height_at(p - ivec2(0, 1));
    vec3 n = normalize(vec3(-dx * kSlope, -dy * kSlope, 1.0));
    eng_finish(vec4(n * 0.5 + 0.5, 1.0));
}

@technique NormalMap
@pass p0
vertex = vs_quad
fragment = fs_normals
ZEnable = false
ZWriteEnable = false
AlphaBlendEnable = false
AlphaTestEnable = false
CullMode = None
