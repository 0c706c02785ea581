@effect 1
// The glow of the post-processing chain: the frame reduced to 512 x 512 is on stage 0; only its
// bright parts come through the curve below, and they are added to the frame. The enlargement
// back to the screen with linear filtering softens them.
@common
uniform float fLuminance;
uniform float fWhiteCutoff;
uniform float fPower;

@vertex vs_quad
void main() {
    eng_position_xyzrhw(in_PositionRHW);
    eng_Diffuse = in_Diffuse;
    eng_Specular = vec4(0.0);
    eng_Tex0 = in_Tex0;
    eng_Tex1 = in_Tex0;
}

@fragment fs_glow
uniform sampler2D Stage0;
void main() {
    // A cutoff of 0 or a negative luminance would divide by zero (or by less) and fill the
    // frame with inf and NaN: both are kept where the curve stays finite.
    float luminance = max(fLuminance, 0.0);
    float cutoff = max(fWhiteCutoff, 0.01);
    vec3 c = texture(Stage0, eng_Tex0.xy).rgb;
    c = c * 0.38 / (luminance + 0.001);
    c = c * (1.0 + c / (cutoff * cutoff));
    c = max(c - 10.0, 0.0);
    c = c / (10.0 + c);
    c = c * fPower;
    eng_finish(vec4(c, 1.0));
}

@technique Glow
@pass p0
vertex = vs_quad
fragment = fs_glow
ZEnable = false
ZWriteEnable = false
AlphaTestEnable = false
AlphaBlendEnable = true
SrcBlend = One
DestBlend = One
MinFilter[0] = Linear
MagFilter[0] = Linear
MipFilter[0] = None
AddressU[0] = Clamp
AddressV[0] = Clamp
