// The GL renderer's shader sources, written in the subset common to GLSL ES 3.00 and GLSL 3.30, so
// one text serves both context kinds; the renderer puts the right #version line in front.
#pragma once

namespace eng::detail::shaders {

// Meshes, instanced. Per instance: the model matrix as three rows, the colour, and params
// (x outline width, which times the part's x-scale is a width in world units; y shine "_SaoGuang",
// z rim strength, w 1 for unlit).
// OUTLINE grows the hull for the outline pass.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_row0;
layout(location = 4) in vec4 i_row1;
layout(location = 5) in vec4 i_row2;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_params;
uniform mat4 u_viewProj;
uniform vec3 u_viewDir;
uniform vec3 u_eye;
uniform float u_ortho;
out vec3 v_normal;
out vec3 v_world;
flat out vec4 v_color;  // Per instance: flat, so llvmpipe does not interpolate them per pixel.
flat out vec4 v_params;
out vec2 v_uv;
void main() {
    mat4 model = transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    mat3 m3 = mat3(model);
    // Normal matrix of a rotation-and-scale: M * S^-2, without an inverse per vertex.
    vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
    vec3 n = normalize(m3 * (a_normal / s2));
    vec4 world = model * vec4(a_position, 1.0);
#if OUTLINE
    // The rim is a width in world units, _Outline times the part's x-scale, whatever the part's
    // other scales are: a post scaled 0.1 across and 1.5 along keeps the same thin rim as a ball.
    // The hull grows across the view, so every part of the silhouette gets the full width: along
    // the world normal where the normal lies across the view, else (faces seen flat or edge-on,
    // as a box's bottom from the battle camera above) along the vertex's direction from the part's
    // centre, turned but not stretched, so the split normals of a corner do not open gaps.
    float width = i_params.x * sqrt(s2.x);
    vec3 toEye = mix(normalize(u_eye - world.xyz), -u_viewDir, u_ortho);
    float len = length(a_position);
    vec3 centreDir = m3 * ((len > 1e-4 ? a_position / len : a_normal) * inversesqrt(s2));
    vec3 acrossNormal = n - toEye * dot(n, toEye);
    vec3 acrossCentre = centreDir - toEye * dot(centreDir, toEye);
    vec3 grow = dot(acrossNormal, acrossNormal) > 0.09 ? acrossNormal : acrossCentre;
    float g = length(grow);
    world.xyz += (g > 1e-4 ? grow / g : vec3(0.0)) * width;
    // The grown hull also moves towards the eye by twice its width: a toy resting on the table
    // would otherwise sink its rim into the table's depth and show none from above.
    world.xyz += toEye * (2.0 * width);
#endif
    v_normal = n;
    v_world = world.xyz;
    v_color = i_color;
    v_params = i_params;
    v_uv = a_uv;
    gl_Position = u_viewProj * world;
}
)";

// llvmpipe runs both sides of every branch under a lane mask, so a branch saves no work there:
// each feature is a compile-time variant instead (RIM: banded light, fresnel rim and the shine
// band; UNLIT; TEXTURED; OUTLINE: the solid rim colour only).
inline constexpr const char* kMeshFragment = R"(
precision highp float;
in vec3 v_normal;
in vec3 v_world;
flat in vec4 v_color;
flat in vec4 v_params;
in vec2 v_uv;
uniform vec3 u_lightDir;     // Where the light travels, unit.
uniform vec3 u_lightColor;   // Colour times intensity.
uniform vec3 u_ambient;
uniform vec3 u_viewDir;      // Orthographic: the camera's forward.
uniform vec3 u_eye;
uniform float u_ortho;
uniform float u_time;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec4 base = v_color;
#if TEXTURED
    base *= texture(u_texture, v_uv);
#endif
#if OUTLINE
    o_color = vec4(base.rgb * 0.25, base.a);
#elif UNLIT
    o_color = base;
#else
    vec3 n = normalize(v_normal);
    float ndl = max(dot(n, -u_lightDir), 0.0);
#if RIM
    // Two soft bands of light, as toy-like cel shading.
    ndl = 0.55 + 0.45 * smoothstep(0.15, 0.35, ndl);
#endif
    vec3 color = base.rgb * (u_ambient + u_lightColor * ndl);
#if RIM
    vec3 toEye = mix(normalize(u_eye - v_world), -u_viewDir, u_ortho);
    float f = 1.0 - max(dot(n, toEye), 0.0);
    color += vec3(f * f * f * 0.45 * v_params.z);
    // Shine ("_SaoGuang"): a bright band sweeping across the toy.
    float band = smoothstep(0.8, 1.0, sin((v_world.x + v_world.z) * 1.5 - u_time * 3.0) * 0.5 + 0.5);
    color += vec3(v_params.y * (0.5 + 1.5 * band));
#endif
    o_color = vec4(color, base.a);
#endif
}
)";

// Lines and particles: world-space vertices with a colour. u_mode 0: a soft round dot over the
// quad's uv, 1: solid, 2: textured.
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_color;
uniform float u_mode;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (u_mode < 0.5) {
        float d = length(v_uv - vec2(0.5)) * 2.0;
        c.a *= 1.0 - smoothstep(0.5, 1.0, d);
    } else if (u_mode > 1.5) {
        c *= texture(u_texture, v_uv);
    }
    if (c.a <= 0.0) {
        discard;
    }
    o_color = c;
}
)";

// Positions come in already transformed by UiDrawList::Quad, so all that is left is mapping
// 0..u_screen to -1..1. On a 1920 by 1080 screen (960, 270) becomes (0, -0.5); y needs no flip, as
// both spaces start at the bottom. The attributes follow the field order of UiVertex, and the two
// packed colours must be bound as normalised bytes to arrive in 0..1. v_local and v_color have to
// stay interpolated: the first gives each pixel its place in the shape, the second makes the
// vertical gradient. A value that differs between corners must not be made flat.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec2 a_half;
layout(location = 5) in vec4 a_shape;    // radius, outline, softness, mode
layout(location = 6) in vec4 a_outlineColor;
layout(location = 7) in vec3 a_fill;     // amount, start angle, direction
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
// The same on all four corners of a quad: flat, so llvmpipe does not interpolate them per pixel.
flat out vec2 v_half;
flat out vec4 v_shape;
flat out vec4 v_outlineColor;
flat out vec3 v_fill;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_half = a_half;
    v_shape = a_shape;
    v_outlineColor = a_outlineColor;
    v_fill = a_fill;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// RoundBox returns pixels to the edge, negative inside. With half size (50, 20) and radius 10, the
// centre gives -20 and (60, 0) gives 10. An outline of width 2 shows its own colour at d = -1 and
// the fill again at d = -3. For a radial fill, mod brings the angle into 0..2 pi in either
// direction, so amount 0.25 from the top keeps the upper right quarter clockwise and the upper
// left one otherwise. A hole of radius 100 and softness 20 is clear up to 80 and half covered at
// 90; the added 0.001 keeps the smoothstep edges apart when softness is 0.
inline constexpr const char* kUiFragment = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
flat in vec2 v_half;
flat in vec4 v_shape;
flat in vec4 v_outlineColor;
flat in vec3 v_fill;
uniform sampler2D u_texture;
uniform sampler2D u_glyphs;
#if MASK
uniform vec2 u_point;  // The hole's centre, screen pixels (gl_FragCoord's space).
uniform vec2 u_hole;   // Its radius and the width of its soft edge, pixels.
#endif
out vec4 o_color;
float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
// A draw leaves out what none of its quads need: llvmpipe runs both sides of every branch, so a
// glyph fetch or a rounded-box distance costs every pixel of the draw whether it is used or not.
// GLYPHS: some quads are text; TEXTURED: some sample u_texture; SHAPE: some need the distance
// (corners, outlines, soft or fractional edges; without it every pixel is fully covered).
void main() {
    float mode = v_shape.w;
#if GLYPHS
    if (mode > 1.5) {
        o_color = vec4(v_color.rgb, v_color.a * texture(u_glyphs, v_uv).r);
        return;
    }
#endif
    vec4 base = v_color;
#if TEXTURED
    if (mode > 0.5) {
        base *= texture(u_texture, v_uv);
    }
#endif
#if SHAPE
    float d = RoundBox(v_local, v_half, v_shape.x);
    float softness = v_shape.z;
    float coverage = softness > 0.5 ? 1.0 - smoothstep(-softness * 0.5, softness * 0.5, d) : clamp(0.5 - d, 0.0, 1.0);
    if (v_shape.y > 0.0) {
        float inner = clamp(0.5 - (d + v_shape.y), 0.0, 1.0);
        base = mix(v_outlineColor, base, inner);
    }
#else
    float coverage = 1.0;
#endif
#if RADIAL
    // Only batches holding a radial fill pay for the angle (llvmpipe would run it for every pixel).
    if (v_fill.x < 1.0) {
        float a = atan(v_local.x, v_local.y);  // Clockwise from straight up.
        float rel = mod(v_fill.z * (a - v_fill.y), 6.2831853);
        if (rel > v_fill.x * 6.2831853) {
            discard;
        }
    }
#endif
#if MASK
    // The mask's hole: clear inside radius - softness, full cover from the radius out.
    float inner = max(u_hole.x - u_hole.y, 0.0);
    coverage *= smoothstep(inner, max(u_hole.x, inner + 0.001), length(gl_FragCoord.xy - u_point));
#endif
    o_color = vec4(base.rgb, base.a * coverage);
    if (o_color.a <= 0.0) {
        discard;
    }
}
)";

// The kept layer copied back into rectangles of the screen (screen pixels), texel for texel.
inline constexpr const char* kLayerVertex = R"(
layout(location = 0) in vec2 a_position;
uniform vec2 u_screen;
void main() {
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kLayerFragment = R"(
precision highp float;
uniform sampler2D u_layer;
out vec4 o_color;
void main() {
    o_color = texelFetch(u_layer, ivec2(gl_FragCoord.xy), 0);
}
)";

// Full-screen passes: a triangle from gl_VertexID. u_direction (texels) picks the blur axis; zero
// copies.
inline constexpr const char* kBlitVertex = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each outer sample falls between two texels, so the sampler's linear filter does the weighting of
// both; with nearest filtering the blur would be wrong. At offset 1.3846 the weight 0.3162 splits
// into about 0.1946 for the first neighbour and 0.1216 for the second. The weights add up to 1, so
// brightness is kept, and a zero direction reads the same point five times, which gives the plain
// copy. The direction is added to uv, so one texel across a source 512 wide is (1/512, 0). A full
// blur takes one pass per axis, each reading a texture other than the one it writes.
inline constexpr const char* kBlurFragment = R"(
precision highp float;
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_direction;
out vec4 o_color;
void main() {
    // Nine-tap Gaussian folded into five linear-filtered samples.
    vec4 c = texture(u_source, v_uv) * 0.2270270270;
    c += texture(u_source, v_uv + u_direction * 1.3846153846) * 0.3162162162;
    c += texture(u_source, v_uv - u_direction * 1.3846153846) * 0.3162162162;
    c += texture(u_source, v_uv + u_direction * 3.2307692308) * 0.0702702703;
    c += texture(u_source, v_uv - u_direction * 3.2307692308) * 0.0702702703;
    o_color = c;
}
)";

}  // namespace eng::detail::shaders
