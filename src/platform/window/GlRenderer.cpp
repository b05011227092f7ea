/*
 * Draws the scene's cameras with OpenGL 3.3. DrawFrame orders the cameras and DrawCamera handles
 * one: it clears, BuildDrawList turns the visible renderers, lines, particles, texts and flares
 * into sorted batches, Submit draws them, and ApplyGrading recolours the result. A camera with a
 * target texture is then read back into that texture. GL copies of meshes, images, targets and
 * depth are kept in maps by instance id. A GL context must be current from construction to
 * destruction, and the per-camera members hold the values of the camera drawn last.
 */
#include "platform/window/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/io/QualitySettings.h"
#include "platform/io/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector4.h"
#include "platform/render/Camera.h"
#include "platform/render/ColorGradingEffect.h"
#include "platform/render/ComputeBuffer.h"
#include "platform/render/CullingPass.h"
#include "platform/render/GL.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystemRenderer.h"
#include "platform/render/Particles.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Skybox.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Font.h"
#include "platform/window/SdlWindow.h"

namespace engine {

namespace {

// The renderer that Camera::renderHook draws with. The hook's lambda captures nothing, so it finds
// the object here; the constructor sets it last and the destructor clears it only when it still
// names the dying object, which lets a newer renderer keep its hook.
GlRenderer* s_current = nullptr;

// Fog of every built-in shader, put before each fragment shader's body: by the fragment's world
// distance from the eye; a density of 0 (fog off, or a screen-space overlay) leaves the colour.
constexpr const char* kFogFunctions = R"(
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uFogMode;
in vec3 vWorld;
vec3 ApplyFog(vec3 color) {
    if (uFogDensity <= 0.0) return color;
    float d = length(vWorld - uEye) * uFogDensity;
    float f = uFogMode == 1 ? exp(-d) : exp(-d * d);
    return mix(uFogColor, color, clamp(f, 0.0, 1.0));
}
)";

// Meshes: the object's matrix is a per-instance attribute (locations 3 to 6), so that a run of
// the same mesh and material is one instanced draw.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProjection;
uniform vec4 uTexST;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vUv = aUv * uTexST.xy + uTexST.zw;
}
)";

// This and the other mesh and sprite fragment bodies carry no #version line and use ApplyFog,
// vWorld and uEye without declaring them: the constructor puts the version and the fog functions
// in front. The sky and grading shaders are linked as they stand and bring their own version line.
constexpr const char* kUnlitFragment = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uMainTex, vUv);
    fragColor = vec4(ApplyFog(base.rgb), base.a);
}
)";

// The ambient is three colours blended by the normal's height: the sky's facing up, the
// equator's sideways, the ground's facing down; then the sun and the point lights.
constexpr const char* kLightingFunctions = R"(
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;
uniform int uPointCount;
uniform vec3 uPointPosition[4];
uniform vec3 uPointColor[4];
uniform float uPointRange[4];
uniform vec3 uPointDirection[4];
uniform vec2 uPointCone[4];
in vec3 vNormal;
vec3 Lighting() {
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    float facing = max(dot(n, -uSunDirection), 0.0);
    vec3 ambient = n.y >= 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y) : mix(uAmbientEquator, uAmbientGround, -n.y);
    vec3 light = ambient + uSunColor * facing;
    // Point lights fade with (1 - distance / range) squared, to nothing at their range.
    for (int i = 0; i < uPointCount; ++i) {
        vec3 toLight = uPointPosition[i] - vWorld;
        float d = length(toLight);
        if (d <= 0.0 || d >= uPointRange[i]) continue;
        float fade = 1.0 - d / uPointRange[i];
        // A spot light (a direction given) lights its cone only, its rim softened inwards.
        float cone = 1.0;
        if (dot(uPointDirection[i], uPointDirection[i]) > 0.0)
            cone = smoothstep(uPointCone[i].x, uPointCone[i].y, dot(-toLight / d, uPointDirection[i]));
        light += uPointColor[i] * max(dot(n, toLight / d), 0.0) * fade * fade * cone;
    }
    return light;
}
)";

// Lit surfaces may be glossy and wet. Wetness darkens the colour (times the wet tint) by up to
// uWetDarkening and raises the gloss towards uWetGloss. Gloss shows what the reflection probe
// holds, at its intensity: the sky's gradient seen along the reflected view (more of it at
// grazing angles) and the sun's highlight, stronger and sharper the glossier the surface.
constexpr const char* kLitFragment = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform float uGloss;
uniform float uWetness;
uniform vec3 uWetTint;
uniform float uWetDarkening;
uniform float uWetGloss;
uniform float uProbe;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uMainTex, vUv);
    float wet = clamp(uWetness, 0.0, 1.0);
    vec3 albedo = base.rgb * mix(vec3(1.0), uWetTint, wet) * (1.0 - uWetDarkening * wet);
    vec3 color = albedo * Lighting();
    float gloss = mix(clamp(uGloss, 0.0, 1.0), uWetGloss, wet);
    if (uProbe > 0.0 && gloss > 0.0 && length(vNormal) > 0.0) {
        vec3 n = normalize(vNormal);
        vec3 v = normalize(uEye - vWorld);
        vec3 r = reflect(-v, n);
        float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
        vec3 sky = mix(uSkyBottom, uSkyTop, clamp(r.y, 0.0, 1.0));
        float highlight = pow(max(dot(r, -uSunDirection), 0.0), mix(16.0, 512.0, gloss)) * gloss;
        color += uProbe * gloss * (sky * fresnel + uSunColor * highlight);
    }
    fragColor = vec4(ApplyFog(color), base.a);
}
)";

// Zone layout: each zone an ellipse with a Gaussian falloff over the world's x and z (its right
// and forward directions, centre and extents from the zone buffer), shown in the point colour
// of its index; where zones meet their colours mix by weight, and it fades out where none reaches.
constexpr const char* kZoneFragment = R"(
uniform vec4 uColor;
uniform int uZoneCount;
uniform vec4 uZones[64];      // per zone: (forward x, z, right x, z), (centre x, z, extent x, z)
uniform vec4 uZoneColors[32];
uniform float uZoneOpacity;
out vec4 fragColor;
void main() {
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < uZoneCount; ++i) {
        vec4 axes = uZones[i * 2], place = uZones[i * 2 + 1];
        vec2 d = vWorld.xz - place.xy;
        float u = dot(d, axes.zw) / max(place.z, 1e-4), v = dot(d, axes.xy) / max(place.w, 1e-4);
        float w = exp(-0.5 * (u * u + v * v));
        if (w <= 0.001) continue;
        sum += uZoneColors[i].rgb * w;
        total += w;
    }
    if (total <= 1e-4) discard;
    fragColor = vec4(ApplyFog(uColor.rgb * sum / total), uColor.a * clamp(total, 0.0, 1.0) * clamp(uZoneOpacity, 0.0, 1.0));
}
)";

// Lamp glass: lit like any surface, plus its emission colour at the lamp's level (worked out
// from the material and the light-state vector).
constexpr const char* kLampFragment = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec3 uEmission;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uMainTex, vUv);
    fragColor = vec4(ApplyFog(base.rgb * Lighting() + uEmission), base.a);
}
)";

// Water: the reflection and refraction textures are views of the same screen, sampled where the
// fragment is on it, moved by the waves. Mode 0 is the plain colour, 1 the reflection, 2 the
// refraction and the reflection in equal shares; both tinted by the colour. With edge blending
// the water fades out where the scene's depth comes close behind it.
// The waves are two layers of ripples over the world's x and z, each repeating once per unit of
// its coordinates (x, z) x scales + offsets (the first layer in xy, the second in zw); the
// ripples' slopes, averaged, move the point read by up to uWaveDistortion of the screen each way.
constexpr const char* kWaterFragment = R"(
uniform vec4 uColor;
uniform sampler2D uReflection;
uniform sampler2D uRefraction;
uniform sampler2D uDepth;
uniform int uWaterMode;
uniform vec4 uViewport;
uniform int uEdgeBlend;
uniform vec2 uDepthParams;
uniform float uReflectionShare;
uniform float uTint;
uniform float uEdgeFade;
uniform vec4 uWaveScale4;
uniform vec4 uWaveOffset;
uniform float uWaveDistortion;
out vec4 fragColor;
float ViewDistance(float depth) { return uDepthParams.y / (depth * 2.0 - 1.0 + uDepthParams.x); }
// The slope of sin(2 pi u) sin(2 pi v) over 2 pi: each component within -1..1.
vec2 RippleSlope(vec2 uv) {
    vec2 a = 6.28318531 * uv;
    return vec2(cos(a.x) * sin(a.y), sin(a.x) * cos(a.y));
}
void main() {
    vec2 screen = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    vec3 color = uColor.rgb;
    float alpha = uColor.a;
    if (uWaterMode != 0) {
        vec2 slope = 0.5 * (RippleSlope(vWorld.xz * uWaveScale4.xy + uWaveOffset.xy) +
                            RippleSlope(vWorld.xz * uWaveScale4.zw + uWaveOffset.zw));
        vec2 at = clamp(screen + uWaveDistortion * slope, 0.0, 1.0);
        vec3 seen = texture(uReflection, at).rgb;
        if (uWaterMode == 2) seen = mix(texture(uRefraction, at).rgb, seen, uReflectionShare);
        color = mix(seen, uColor.rgb, uTint);
        alpha = 1.0;
    }
    if (uEdgeBlend != 0) {
        float behind = ViewDistance(texture(uDepth, screen).r) - ViewDistance(gl_FragCoord.z);
        alpha *= clamp(behind * uEdgeFade, 0.0, 1.0);
    }
    fragColor = vec4(ApplyFog(color), alpha);
}
)";

// Clouds: value noise in two octaves over the world's x and z, at the material's size and
// scrolled by its offsets; what lies above the cutout shows, stretched by the contrast, at the
// density's opacity, in the colour lit by the sky and the sun.
constexpr const char* kCloudFragment = R"(
uniform vec4 uColor;
uniform vec4 uCloud;  // density, contrast, cutout, size
uniform vec2 uCloudOffset;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform float uCloudScale;
out vec4 fragColor;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), u.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    vec2 p = vWorld.xz / (uCloudScale * max(uCloud.w, 1e-3)) + uCloudOffset;
    float n = Noise(p) * 0.65 + Noise(p * 2.03 + 17.0) * 0.35;
    float cover = clamp((n - uCloud.z) * (1.0 + uCloud.y * 4.0), 0.0, 1.0);
    float alpha = clamp(uCloud.x, 0.0, 1.0) * cover * uColor.a;
    fragColor = vec4(ApplyFog(uColor.rgb * min(uAmbientSky + uSunColor, vec3(1.0))), alpha);
}
)";

// Lines, particles and flares: world-space (or, for flares, clip-space) vertices with a colour.
constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
uniform vec4 uTexST;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vWorld = aPosition;
    vColor = aColor;
    vUv = aUv * uTexST.xy + uTexST.zw;
}
)";

// Glyphs (uCoverage 1) take their coverage from the atlas's red channel.
constexpr const char* kSpriteFragment = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uCoverage;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 texel = texture(uMainTex, vUv);
    vec4 base = uColor * vColor * (uCoverage == 1 ? vec4(1.0, 1.0, 1.0, texel.r) : texel);
    fragColor = vec4(ApplyFog(base.rgb), base.a);
}
)";

// The sky: a full-screen triangle shaded by the direction each pixel looks in, through the
// inverse of the camera's view and projection: the bottom colour at the horizon and below it,
// rising to the top colour at the zenith (by the direction's height, as glossy surfaces see it).
// Fog, when on, covers the sky up to its lower limit and gives way to the gradient by its upper
// one, so the fogged far ground meets the horizon in one colour. The sun's disc sits where the
// sun is seen from the eye, added in its light's colour over the gradient and the fog, and only
// above the horizon.
constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vCorner;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vCorner = corner;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// The direction of a pixel is the line between its unprojected points on the near and the far
// plane, which works for perspective and orthographic views alike. With fog limits 0.1 and 0.3, a
// direction of height 0.2 gives clear = 0.5, so fog and gradient mix in equal parts; equal limits
// make a hard step instead. A rim cosine of 1 or more in uSunDisc.x means there is no disc.
constexpr const char* kSkyFragment = R"(#version 330 core
uniform vec3 uTopColor;
uniform vec3 uBottomColor;
uniform mat4 uInverseViewProjection;
uniform vec3 uFogColor;
uniform vec3 uFogBand;      // lower limit, upper limit, 1 with fog
uniform vec3 uSunToward;    // towards the sun
uniform vec3 uSunDiscColor;
uniform vec2 uSunDisc;      // cosines of the disc's rim and of its soft edge's outer end
in vec2 vCorner;
out vec4 fragColor;
void main() {
    vec4 nearPoint = uInverseViewProjection * vec4(vCorner, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(vCorner, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    float height = clamp(dir.y, 0.0, 1.0);
    vec3 color = mix(uBottomColor, uTopColor, height);
    if (uFogBand.z > 0.5) {
        float clear = uFogBand.y > uFogBand.x ? clamp((height - uFogBand.x) / (uFogBand.y - uFogBand.x), 0.0, 1.0)
                                              : step(uFogBand.x, height);
        color = mix(uFogColor, color, smoothstep(0.0, 1.0, clear));
    }
    if (dir.y > 0.0 && uSunDisc.x < 1.0) {
        float disc = clamp((dot(dir, uSunToward) - uSunDisc.y) / max(uSunDisc.x - uSunDisc.y, 1e-6), 0.0, 1.0);
        color = min(color + uSunDiscColor * disc, vec3(1.0));
    }
    fragColor = vec4(color, 1.0);
}
)";

// Colour grading: the camera's picture looked up in a lookup texture of n slices of n x n side by
// side (red across a slice, blue from slice to slice, green down the rows from the top), and in a
// second one, blended by the amount. Without a first texture the picture is its own look.
constexpr const char* kGradeVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// With 16 slices, blue 0.5 gives b = 7.5, so slices 7 and 8 are read and mixed half and half. Red
// 0.5 gives x = 8, which in slice 7 is u = (7 * 16 + 8) / 256. The added 0.5 keeps x between the
// centres of a slice's first and last texel; without it linear filtering would bleed colours in
// from the neighbouring slice.
constexpr const char* kGradeFragment = R"(#version 330 core
uniform sampler2D uSource;
uniform sampler2D uLut;
uniform sampler2D uBlendLut;
uniform int uHasLut;
uniform int uHasBlendLut;
uniform float uBlend;
uniform vec2 uLutSizes;  // slices of the first and of the second
in vec2 vUv;
out vec4 fragColor;
vec3 Look(sampler2D lut, float n, vec3 c) {
    c = clamp(c, 0.0, 1.0);
    float b = c.b * (n - 1.0);
    float s0 = floor(b), s1 = min(s0 + 1.0, n - 1.0);
    float x = c.r * (n - 1.0) + 0.5, y = c.g * (n - 1.0) + 0.5;
    vec3 a = texture(lut, vec2((s0 * n + x) / (n * n), 1.0 - y / n)).rgb;
    vec3 d = texture(lut, vec2((s1 * n + x) / (n * n), 1.0 - y / n)).rgb;
    return mix(a, d, b - s0);
}
void main() {
    vec3 c = texture(uSource, vUv).rgb;
    vec3 base = uHasLut == 1 ? Look(uLut, uLutSizes.x, c) : c;
    vec3 graded = uHasBlendLut == 1 ? Look(uBlendLut, uLutSizes.y, c) : base;
    fragColor = vec4(mix(base, graded, clamp(uBlend, 0.0, 1.0)), 1.0);
}
)";

// Must equal the sum of the component counts given to MakeVertexArray for the sprite buffer and
// the number of floats AddSpriteQuad writes per vertex. The size of sprites_ divided by it is the
// index of the next vertex.
constexpr int kSpriteFloats = 9;  // x y z, r g b a, u v
// A material in this queue or later is transparent, as a shader named "...Transparent..." is.
constexpr int kTransparentQueue = 2500;
// A flare of brightness 1 spans this share of the view's height.
constexpr float kFlareSize = 0.25f;

// The driver's log of a shader or program.
std::string InfoLog(GLuint object, bool program) {
    // The length GL reports counts the terminating zero. At least one byte is allocated, so data()
    // has room even for an empty log, and the trailing zeros and newlines are trimmed afterwards.
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// A linked program, or 0 after one error line with the driver's log.
GLuint Link(const char* name, const char* vertexSource, const char* fragmentSource) {
    auto compile = [name](GLenum kind, const char* source) -> GLuint {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            Debug::LogError(std::string("The shader ") + name + " did not compile: " + InfoLog(shader, false));
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    // Both stages are compiled before either result is looked at, so errors in both get reported
    // in one run.
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            Debug::LogError(std::string("The shader ") + name + " did not link: " + InfoLog(program, true));
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader that is deleted while attached is only marked, and goes when its program does.
    // Deleting both here therefore leaves the linked program usable and frees them at once when no
    // program came out.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

// Column-major, as OpenGL reads it.
void Columns(const Matrix4x4& m, float out[16]) {
    // Matrix fields are named row first, then column, so the translation m03, m13, m23 lands in
    // elements 12 to 14. The uniforms are set with transpose off and rely on this order.
    const float values[16] = {m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31,
                              m.m02, m.m12, m.m22, m.m32, m.m03, m.m13, m.m23, m.m33};
    std::copy(values, values + 16, out);
}

// From the camera's own space (x right, y up, z forward) to clip space; depth runs -1 at the
// near plane to 1 at the far plane.
Matrix4x4 Projection(const Camera& camera, float aspect) {
    const float n = camera.nearClipPlane, f = camera.farClipPlane;
    Matrix4x4 p = Matrix4x4::zero;
    if (camera.orthographic) {
        // The floor keeps a size of zero from dividing by zero. With size 5 and aspect 2, y = 5
        // and x = 10 reach the edge of clip space.
        const float h = std::max(camera.orthographicSize, 1e-6f);
        p.m00 = 1.0f / (h * aspect);
        p.m11 = 1.0f / h;
        // With near 1 and far 11 this is 0.2 and the offset below is -1.2, so z = 1 maps to -1 and
        // z = 11 to 1.
        p.m22 = 2.0f / (f - n);
        p.m23 = -(f + n) / (f - n);
        p.m33 = 1.0f;
    } else {
        // The field of view is the full vertical angle: 90 degrees gives a focal factor of 1, so a
        // point as high as it is far sits on the upper edge.
        const float focal = 1.0f / std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
        p.m00 = focal / aspect;
        p.m11 = focal;
        // With near 1 and far 3 the two terms are 2 and -3. Since w is z, z = 1 gives (2 - 3) / 1
        // = -1 and z = 3 gives (6 - 3) / 3 = 1.
        p.m22 = (f + n) / (f - n);
        p.m23 = -2.0f * f * n / (f - n);
        // Copies z into w for the perspective divide. BuildDrawList tells a perspective view from
        // an orthographic one by this element being non-zero, whichever source the matrix came
        // from.
        p.m32 = 1.0f;
    }
    return p;
}

// The projection a camera's view is drawn with (GL's camera space looks down -z): the game's own
// where it set one, else the viewport's.
Matrix4x4 ProjectionOf(const Camera& camera, float aspect) {
    return camera.hasCustomProjection() ? camera.projectionMatrix()
                                        : Projection(camera, aspect) * Matrix4x4::Scale({1.0f, 1.0f, -1.0f});
}

// DrawSky inverts this product, while BuildDrawList forms the same one from its parts because it
// needs them separately. The two have to agree, or the sky would shift against the scene.
Matrix4x4 ViewProjection(const Camera& camera, float aspect) { return ProjectionOf(camera, aspect) * camera.worldToCameraMatrix(); }

// The answer picks the draw list and the blending in BuildDrawList and AddLines. The name test is
// case-sensitive and applies whatever the queue says; a null material counts as opaque.
bool Transparent(const Material* material) {
    if (!material) return false;
    return material->renderQueue() >= kTransparentQueue ||
           (material->shader && material->shader->name().find("Transparent") != std::string::npos);
}

// Orders the draw list's opaque part: program, then material, then mesh and submesh.
uint64_t OpaqueKey(int program, int material, int mesh, int submesh) {
    // Bits 60 to 63 hold the program, 40 to 59 the material, 16 to 39 the mesh and 0 to 15 the
    // submesh. The ids are cut to their fields, so two objects can share a key; that only affects
    // the order, because the batching compares the pointers themselves.
    return (uint64_t(program) << 60) | ((uint64_t(uint32_t(material)) & 0xFFFFFu) << 40) |
           ((uint64_t(uint32_t(mesh)) & 0xFFFFFFu) << 16) | (uint64_t(uint32_t(submesh)) & 0xFFFFu);
}

// Of the matrix's upper 3 x 3: negative where it mirrors.
float Determinant3(const Matrix4x4& m) {
    // A scale of (-1, 1, 1) gives -1. Such a model turns the winding of its triangles round, so
    // Submit has to swap which side it culls.
    return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
           m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

// Appends exactly 16 floats, so an instance's number is the vector's size divided by 16 before the
// call.
void PutColumns(const Matrix4x4& m, std::vector<float>& out) {
    float columns[16];
    Columns(m, columns);
    out.insert(out.end(), columns, columns + 16);
}

// Fully saturated magenta: what a material whose program is missing shows.
constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace


// Builds the GPU objects that do not depend on the scene. A program that fails to link keeps id 0
// and construction goes on; its materials are then drawn magenta. The window is only stored and
// may be null, which Present checks.
GlRenderer::GlRenderer(SdlWindow* window) : window_(window) {
    struct Source {
        const char *name, *vertex, *fragment;
    };
    // The rows must stand in the order of the ProgramKind values: programs_ is filled by row here
    // and indexed by kind when drawing. A row out of place would draw materials with another
    // kind's shader.
    const Source sources[kProgramCount] = {{"Unlit", kMeshVertex, kUnlitFragment},
                                           {"Lit", kMeshVertex, kLitFragment},
                                           {"Sprite", kSpriteVertex, kSpriteFragment},
                                           {"Water", kMeshVertex, kWaterFragment},
                                           {"Clouds", kMeshVertex, kCloudFragment},
                                           {"Lamp", kMeshVertex, kLampFragment},
                                           {"Zones", kMeshVertex, kZoneFragment}};
    for (int i = 0; i < kProgramCount; ++i) {
        Program& program = programs_[i];
        const bool lit = i == kLit || i == kLamp;
        // The version line has to come first in GLSL. The fog block follows because it declares
        // vWorld, which the lighting block and the bodies read. Only the lit and lamp programs get
        // the lighting block, as only their bodies call Lighting.
        const std::string fragment =
            std::string("#version 330 core\n") + kFogFunctions + (lit ? kLightingFunctions : "") + sources[i].fragment;
        program.id = Link(sources[i].name, sources[i].vertex, fragment.c_str());
        if (!program.id) continue;
        // A uniform that the program does not have, or that the linker dropped as unused, gives
        // -1. That is how later code learns what a program can take: most of the setters in Submit
        // test for it first.
        program.viewProjection = glGetUniformLocation(program.id, "uViewProjection");
        program.color = glGetUniformLocation(program.id, "uColor");
        program.sunDirection = glGetUniformLocation(program.id, "uSunDirection");
        program.sunColor = glGetUniformLocation(program.id, "uSunColor");
        program.ambientSky = glGetUniformLocation(program.id, "uAmbientSky");
        program.ambientEquator = glGetUniformLocation(program.id, "uAmbientEquator");
        program.ambientGround = glGetUniformLocation(program.id, "uAmbientGround");
        program.eye = glGetUniformLocation(program.id, "uEye");
        program.fogColor = glGetUniformLocation(program.id, "uFogColor");
        program.fogDensity = glGetUniformLocation(program.id, "uFogDensity");
        program.fogMode = glGetUniformLocation(program.id, "uFogMode");
        program.pointCount = glGetUniformLocation(program.id, "uPointCount");
        program.pointPosition = glGetUniformLocation(program.id, "uPointPosition");
        program.pointColor = glGetUniformLocation(program.id, "uPointColor");
        program.pointRange = glGetUniformLocation(program.id, "uPointRange");
        program.texST = glGetUniformLocation(program.id, "uTexST");
        program.mainTex = glGetUniformLocation(program.id, "uMainTex");
        program.reflection = glGetUniformLocation(program.id, "uReflection");
        program.refraction = glGetUniformLocation(program.id, "uRefraction");
        program.depth = glGetUniformLocation(program.id, "uDepth");
        program.waterMode = glGetUniformLocation(program.id, "uWaterMode");
        program.waveScales = glGetUniformLocation(program.id, "uWaveScale4");
        program.waveOffsets = glGetUniformLocation(program.id, "uWaveOffset");
        program.waveDistortion = glGetUniformLocation(program.id, "uWaveDistortion");
        program.viewport = glGetUniformLocation(program.id, "uViewport");
        program.edgeBlend = glGetUniformLocation(program.id, "uEdgeBlend");
        program.depthParams = glGetUniformLocation(program.id, "uDepthParams");
        program.cloud = glGetUniformLocation(program.id, "uCloud");
        program.cloudOffset = glGetUniformLocation(program.id, "uCloudOffset");
        program.emission = glGetUniformLocation(program.id, "uEmission");
        program.coverage = glGetUniformLocation(program.id, "uCoverage");
        program.pointDirection = glGetUniformLocation(program.id, "uPointDirection");
        program.pointCone = glGetUniformLocation(program.id, "uPointCone");
        program.gloss = glGetUniformLocation(program.id, "uGloss");
        program.wetness = glGetUniformLocation(program.id, "uWetness");
        program.wetTint = glGetUniformLocation(program.id, "uWetTint");
        program.probe = glGetUniformLocation(program.id, "uProbe");
        program.skyTop = glGetUniformLocation(program.id, "uSkyTop");
        program.skyBottom = glGetUniformLocation(program.id, "uSkyBottom");
        program.zoneCount = glGetUniformLocation(program.id, "uZoneCount");
        program.zones = glGetUniformLocation(program.id, "uZones");
        program.zoneColors = glGetUniformLocation(program.id, "uZoneColors");
        program.zoneOpacity = glGetUniformLocation(program.id, "uZoneOpacity");
        // Constants of the built-in shaders, set once.
        glUseProgram(program.id);
        if (const int at = glGetUniformLocation(program.id, "uReflectionShare"); at >= 0) glUniform1f(at, kWaterReflectionShare);
        if (const int at = glGetUniformLocation(program.id, "uTint"); at >= 0) glUniform1f(at, kWaterTint);
        if (const int at = glGetUniformLocation(program.id, "uEdgeFade"); at >= 0) glUniform1f(at, kWaterEdgeFade);
        if (const int at = glGetUniformLocation(program.id, "uCloudScale"); at >= 0) glUniform1f(at, kCloudScale);
        if (const int at = glGetUniformLocation(program.id, "uWetDarkening"); at >= 0) glUniform1f(at, kWetDarkening);
        if (const int at = glGetUniformLocation(program.id, "uWetGloss"); at >= 0) glUniform1f(at, kWetGloss);
        // These texture units must match the ones SetMaterialValues binds for water. Unit 0 stays
        // with the main texture, and sampler values are kept by the program, so setting them once
        // is enough.
        if (program.reflection >= 0) glUniform1i(program.reflection, 1);
        if (program.refraction >= 0) glUniform1i(program.refraction, 2);
        if (program.depth >= 0) glUniform1i(program.depth, 3);
        glUseProgram(0);
    }
    skyProgram_ = Link("Sky", kSkyVertex, kSkyFragment);
    if (skyProgram_) {
        skyTop_ = glGetUniformLocation(skyProgram_, "uTopColor");
        skyBottom_ = glGetUniformLocation(skyProgram_, "uBottomColor");
        skyInverse_ = glGetUniformLocation(skyProgram_, "uInverseViewProjection");
        skyFogColor_ = glGetUniformLocation(skyProgram_, "uFogColor");
        skyFogBand_ = glGetUniformLocation(skyProgram_, "uFogBand");
        skySunToward_ = glGetUniformLocation(skyProgram_, "uSunToward");
        skySunColor_ = glGetUniformLocation(skyProgram_, "uSunDiscColor");
        skySunDisc_ = glGetUniformLocation(skyProgram_, "uSunDisc");
    }
    // Stays without attributes: the sky and grading vertex shaders make their corners from
    // gl_VertexID. A core profile still refuses to draw without a bound vertex array, hence this
    // empty one.
    glGenVertexArrays(1, &skyVao_);
    gradeProgram_ = Link("Grading", kGradeVertex, kGradeFragment);
    if (gradeProgram_) {
        glUseProgram(gradeProgram_);
        // Unit 0 is the copied picture, 1 and 2 the lookup textures; ApplyGrading binds them in
        // these places.
        glUniform1i(glGetUniformLocation(gradeProgram_, "uSource"), 0);
        glUniform1i(glGetUniformLocation(gradeProgram_, "uLut"), 1);
        glUniform1i(glGetUniformLocation(gradeProgram_, "uBlendLut"), 2);
        gradeHasLut_ = glGetUniformLocation(gradeProgram_, "uHasLut");
        gradeHasBlendLut_ = glGetUniformLocation(gradeProgram_, "uHasBlendLut");
        gradeBlend_ = glGetUniformLocation(gradeProgram_, "uBlend");
        gradeLutSizes_ = glGetUniformLocation(gradeProgram_, "uLutSizes");
        glUseProgram(0);
    }
    // The texture of untextured materials, and the flares' round glow.
    auto makeTexture = [](int size, const std::vector<uint8_t>& rgba) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL's default minifying filter expects mipmaps. None are made here, so without this
        // setting the texture would be incomplete and would not sample as intended.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    };
    // A single white texel multiplies to nothing, so an untextured material shows its plain colour
    // through the same shader as a textured one.
    white_ = makeTexture(1, {255, 255, 255, 255});
    constexpr int kGlow = 64;
    std::vector<uint8_t> glow(size_t(kGlow) * kGlow * 4);
    for (int y = 0; y < kGlow; ++y) {
        for (int x = 0; x < kGlow; ++x) {
            // Texel centres are mapped to -1..1: column 0 gives about -0.984 and column 63 about
            // 0.984, which keeps the spot symmetric.
            const float dx = (float(x) + 0.5f) / kGlow * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kGlow * 2.0f - 1.0f;
            // Falls in a straight line from the centre to zero at radius 1 and is squared for the
            // alpha: halfway out 0.5 becomes 0.25, stored as 64. The corners lie beyond radius 1
            // and are clamped to zero, so the quad's outline does not show.
            const float falloff = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            uint8_t* p = glow.data() + (size_t(y) * kGlow + size_t(x)) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(falloff * falloff * 255.0f));
        }
    }
    flareTexture_ = makeTexture(kGlow, glow);
    // Particles without a texture of their own: a round spot, solid in the middle, its rim soft.
    for (int y = 0; y < kGlow; ++y) {
        for (int x = 0; x < kGlow; ++x) {
            const float dx = (float(x) + 0.5f) / kGlow * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kGlow * 2.0f - 1.0f;
            // Capping the squared radius at 1 makes the corners fully transparent; uncapped, the
            // square below would rise again there. Halfway out r2 is 0.25 and the alpha (0.75
            // squared) is 143, against 64 for the flare.
            const float r2 = std::min(dx * dx + dy * dy, 1.0f);
            // Only the alpha is overwritten; the white colour comes from the first loop. The flare
            // texture has to be uploaded before this loop, since both share the one array.
            glow[(size_t(y) * kGlow + size_t(x)) * 4 + 3] = uint8_t(std::lround((1.0f - r2) * (1.0f - r2) * 255.0f));
        }
    }
    particleTexture_ = makeTexture(kGlow, glow);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Made before any mesh is uploaded, because Upload points each mesh's matrix attributes at
    // this buffer.
    glGenBuffers(1, &instanceBuffer_);
    MakeVertexArray(spriteVao_, spriteBuffer_, {3, 4, 2});  // position, colour, uv
    CreateInterfacePass();
    // The hook goes in last, so a camera rendered through it finds programs, textures and buffers
    // ready.
    s_current = this;
    Camera::renderHook = [](Camera& camera) {
        if (s_current) s_current->RenderCamera(camera);
    };
}

// Deletes the GL objects through the context, which must still be current. The hook is taken out
// first, and only if no newer renderer has replaced this one.
GlRenderer::~GlRenderer() {
    if (s_current == this) {
        s_current = nullptr;
        Camera::renderHook = nullptr;
    }
    DestroyInterfacePass();
    for (auto& [id, buffers] : meshes_) {
        glDeleteVertexArrays(1, &buffers.vao);
        glDeleteBuffers(1, &buffers.vbo);
        glDeleteBuffers(1, &buffers.ebo);
    }
    for (auto& [id, target] : targets_) DeleteTarget(target);
    for (auto& [id, texture] : textures_) glDeleteTextures(1, &texture.id);
    for (auto& [id, depth] : depthTextures_) glDeleteTextures(1, &depth.id);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &flareTexture_);
    glDeleteTextures(1, &particleTexture_);
    if (gradeTexture_) glDeleteTextures(1, &gradeTexture_);
    if (gradeProgram_) glDeleteProgram(gradeProgram_);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteBuffers(1, &spriteBuffer_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteVertexArrays(1, &skyVao_);
    if (skyProgram_) glDeleteProgram(skyProgram_);
    for (Program& program : programs_)
        if (program.id) glDeleteProgram(program.id);
}

void GlRenderer::DrawFrame() {
    drawCalls_ = 0;
    // Render textures destroyed since the last frame leave no framebuffer behind.
    ReleaseStaleTargets();
    std::vector<Ref<Camera>> cameras = Object::FindObjectsOfType<Camera>();
    std::erase_if(cameras, [](const Ref<Camera>& camera) { return !camera->enabled(); });
    // Lower depths draw first, so that higher ones land on top. Both steps are stable and keep the
    // depth order within each group: window 0, texture 5, window -1, texture 2 becomes texture 2,
    // texture 5, window -1, window 0.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Ref<Camera>& a, const Ref<Camera>& b) { return a->depth < b->depth; });
    // Cameras drawing into textures first, so that the window's cameras see this frame's pixels.
    std::stable_partition(cameras.begin(), cameras.end(), [](const Ref<Camera>& camera) { return bool(camera->targetTexture); });
    // Gathered once for all cameras of the frame. Renders requested through the hook between
    // frames reuse this list, so BuildDrawList checks every entry again before using it.
    GatherCloudLayers();
    for (const Ref<Camera>& camera : cameras) DrawCamera(*camera, CullingPass::Visible(*camera));
    // The interface over the scene.
    DrawInterface();
    // On-demand renders from now on count toward the next frame.
    lastStats_ = stats_;
    stats_ = FrameStats{};
}

// Sets up one interleaved float buffer, attribute i taking the i-th count. For {3, 4, 2} the
// stride is 9 floats, or 36 bytes, and the attributes start at bytes 0, 12 and 28. The buffer has
// no storage yet; the vertex array remembers it, so filling it later needs no new setup.
void GlRenderer::MakeVertexArray(uint32_t& vao, uint32_t& buffer, std::initializer_list<int> components) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    int stride = 0;
    for (int n : components) stride += n;
    GLuint index = 0;
    size_t offset = 0;
    for (int n : components) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, GLsizei(stride * sizeof(float)),
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        ++index;
        offset += size_t(n);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Gives members the same linking as the built-in programs: a result of 0 means failure, with the
// error already logged.
uint32_t GlRenderer::LinkProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
    return Link(name, vertexSource, fragmentSource);
}

void GlRenderer::Present() {
    if (window_) window_->Swap();
}

// Renders one camera at once, on request. It does its own culling instead of using the frame's,
// and books the time as on-demand. The previous flag is put back rather than cleared, so a render
// started from within another leaves the outer one's bookkeeping right.
void GlRenderer::RenderCamera(Camera& camera) {
    const bool wasOnDemand = onDemand_;
    onDemand_ = true;
    const auto start = std::chrono::steady_clock::now();
    CullingPass::Cull(camera, culled_);
    stats_.onDemandSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++stats_.onDemandRenders;
    DrawCamera(camera, culled_);
    onDemand_ = wasOnDemand;
}

void GlRenderer::DrawCamera(Camera& camera, const std::vector<Renderer*>& visible) {
    RenderTexture* texture = camera.targetTexture.get();
    const int fullWidth = texture ? texture->width() : Screen::width();
    const int fullHeight = texture ? texture->height() : Screen::height();
    glBindFramebuffer(GL_FRAMEBUFFER, texture ? TargetFor(*texture).framebuffer : 0);
    const int x = int(std::lround(camera.rect.x * float(fullWidth)));
    const int y = int(std::lround(camera.rect.y * float(fullHeight)));
    const int width = camera.pixelWidth(), height = camera.pixelHeight();
    // A view without pixels draws nothing and does not clear either. Leaving here also keeps the
    // aspect ratio below from dividing by zero.
    if (width <= 0 || height <= 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glViewport(x, y, width, height);
    viewport_[0] = x, viewport_[1] = y, viewport_[2] = width, viewport_[3] = height;
    // glClear ignores the viewport but honours the scissor box. Without it a camera covering part
    // of the screen would wipe the other cameras' pictures.
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    // Clears obey the write masks too, so they are opened first; a mask left closed would make a
    // clear do nothing.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
            // DrawSky clears the depth itself and paints every pixel of the view, so nothing more
            // is needed when it succeeds. When it returns false it has touched nothing.
            if (DrawSky(camera)) break;
            [[fallthrough]];  // without a sky material or its program the background colour stands in
        case CameraClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Keeps the colours already there, which lets this camera draw over the picture of an
        // earlier one.
        case CameraClearFlags::Depth:
            glClearDepth(1.0);
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing: break;
    }
    const auto start = std::chrono::steady_clock::now();
    BuildDrawList(camera, float(width) / float(height), visible);
    // Has to follow BuildDrawList, which sets depthCamera_ from the camera's depth mode. Leaving
    // it set would make Submit copy from a depth buffer that does not exist.
    if (texture && texture->depth() == 0) depthCamera_ = nullptr;  // no depth buffer to copy
    (onDemand_ ? stats_.onDemandSeconds : stats_.sceneSeconds) +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Submit();
    // Runs before the read-back so that a target texture receives the graded picture, and while
    // the viewport is still this camera's.
    ApplyGrading(camera);
    glDisable(GL_SCISSOR_TEST);
    if (texture) {
        const int w = texture->width(), h = texture->height();
        // The whole texture is read, not just the camera's rectangle, and handed to the
        // RenderTexture as bytes. Reading into client memory waits for the drawing to finish, a
        // cost each camera with a target texture pays.
        readBack_.resize(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
        texture->StorePixels(readBack_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// Refills the list whose positions ChoosePointLights stores as light indices, so it must run
// before any item is given lights. Directional lights are left out; the shaders receive that light
// separately as the sun.
void GlRenderer::CollectPointLights() {
    pointLights_.clear();
    for (const Ref<Light>& light : Object::FindObjectsOfType<Light>()) {
        if (light->type == LightType::Directional || !light->isActiveAndEnabled()) continue;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(light->intensity > 0.0f) || !(light->range > 0.0f)) continue;
        PointLight point{light->transform()->position(), light->color * light->intensity, light->range,
                         light->intensity};
        if (light->type == LightType::Spot) {
            // Half the full cone angle, held between 0.5 and 89.5 degrees so its cosine stays
            // between 0 and 1. A spot angle of 60 gives 30 degrees and an outer cosine of about
            // 0.866; the shader fades from there to the inner cosine.
            const float half = std::clamp(light->spotAngle * 0.5f, 0.5f, 89.5f) * Mathf::Deg2Rad;
            point.direction = light->transform()->forward().normalized();
            point.coneOuter = std::cos(half);
            point.coneInner = std::cos(half * kSpotInnerShare);
        }
        pointLights_.push_back(point);
    }
    probeIntensity_ = ReflectionStrength();
}

// Takes the strongest active probe of the scene, wherever it stands, so one value serves every
// surface. Without a probe it is 0, which switches the shader's reflection off; an infinite or NaN
// intensity is passed over.
float GlRenderer::ReflectionStrength() {
    float strongest = 0.0f;
    for (const Ref<ReflectionProbe>& probe : Object::FindObjectsOfType<ReflectionProbe>()) {
        if (probe->isActiveAndEnabled() && std::isfinite(probe->intensity)) strongest = std::max(strongest, probe->intensity);
    }
    return strongest;
}

void GlRenderer::ChoosePointLights(const Vector3& centre, PointLightSet& chosen) const {
    // The strongest at the object's centre, by intensity over squared distance, strongest first.
    chosen.fill(-1);
    float scores[kMaxPointLights] = {};
    const int most = std::clamp(QualitySettings::pixelLightCount(), 0, kMaxPointLights);
    int taken = 0;
    // The chosen indices are stored as int8_t, which is why lights from index 127 on are not
    // considered.
    for (int i = 0; i < int(pointLights_.size()) && i < 127; ++i) {
        // The floor on the squared distance avoids a division by zero when a light sits exactly at
        // the object's centre.
        const float d2 = std::max((pointLights_[size_t(i)].position - centre).sqrMagnitude(), 1e-4f);
        const float score = pointLights_[size_t(i)].intensity / d2;
        // An insertion sort over a short list. Until it is full a light starts in the next free
        // slot, afterwards one past the last, where it is dropped unless it beats someone. With
        // room for two, scores 1, 3, 2 give [1], then [3, 1], then [3, 2]. With a limit of 0
        // nothing is stored and the indices stay -1.
        int slot = taken < most ? taken++ : most;
        while (slot > 0 && scores[slot - 1] < score) {
            if (slot < most) scores[slot] = scores[slot - 1], chosen[size_t(slot)] = chosen[size_t(slot - 1)];
            --slot;
        }
        if (slot < most) scores[slot] = score, chosen[size_t(slot)] = int8_t(i);
    }
}

// Packs the chosen lights into arrays and sends them to the program in use. With none chosen only
// the count is sent: the shader's loop then reads no entry, so old values in the arrays do no
// harm.
void GlRenderer::SetPointLights(const Program& program, const PointLightSet& lights) const {
    float positions[kMaxPointLights * 3] = {}, colors[kMaxPointLights * 3] = {}, ranges[kMaxPointLights] = {};
    float directions[kMaxPointLights * 3] = {}, cones[kMaxPointLights * 2] = {};
    int count = 0;
    for (int8_t index : lights) {
        // Chosen lights fill the set from the front, so the first negative index ends it.
        if (index < 0 || size_t(index) >= pointLights_.size()) break;
        const PointLight& light = pointLights_[size_t(index)];
        positions[count * 3] = light.position.x, positions[count * 3 + 1] = light.position.y,
        positions[count * 3 + 2] = light.position.z;
        colors[count * 3] = light.color.r, colors[count * 3 + 1] = light.color.g, colors[count * 3 + 2] = light.color.b;
        ranges[count] = light.range;
        directions[count * 3] = light.direction.x, directions[count * 3 + 1] = light.direction.y,
        directions[count * 3 + 2] = light.direction.z;
        cones[count * 2] = light.coneOuter, cones[count * 2 + 1] = light.coneInner;
        ++count;
    }
    glUniform1i(program.pointCount, count);
    if (count == 0) return;
    glUniform3fv(program.pointPosition, count, positions);
    glUniform3fv(program.pointColor, count, colors);
    glUniform1fv(program.pointRange, count, ranges);
    if (program.pointDirection >= 0) glUniform3fv(program.pointDirection, count, directions);
    if (program.pointCone >= 0) glUniform2fv(program.pointCone, count, cones);
}

// Takes a point in normalised device coordinates and needs the scene drawn already, which holds
// because flares sort behind everything else. In a view 800 pixels wide x = 0.5 reads column 600,
// and x = 1 is clamped to 799. The small bias keeps a surface at the point's own depth from hiding
// it.
bool GlRenderer::Occluded(const Vector3& point) const {
    // The depth drawn at the point's pixel against the point's own (both in 0..1).
    const int px = viewport_[0] + std::clamp(int((point.x * 0.5f + 0.5f) * float(viewport_[2])), 0, viewport_[2] - 1);
    const int py = viewport_[1] + std::clamp(int((point.y * 0.5f + 0.5f) * float(viewport_[3])), 0, viewport_[3] - 1);
    // Starts at the far plane, so if the read cannot deliver a depth the point counts as visible.
    float depth = 1.0f;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth < point.z * 0.5f + 0.5f - 1e-5f;
}

bool GlRenderer::DrawSky(const Camera& camera) {
    // The camera's own sky first, else the scene's.
    const Ref<Skybox> own = camera.gameObject()->GetComponent<Skybox>();
    // The camera's component counts only while it is enabled and has a material; otherwise the
    // scene's sky is used.
    const Material* sky = own && own->enabled() && own->material ? own->material.get() : RenderSettings::skybox.get();
    if (!sky || !skyProgram_) return false;
    const Color top = sky->HasProperty(kSkyTopColor) ? sky->GetColor(kSkyTopColor) : kDefaultSkyTop;
    const Color bottom = sky->HasProperty(kSkyBottomColor) ? sky->GetColor(kSkyBottomColor) : kDefaultSkyBottom;
    // The directions the pixels look in come back through the inverse of the view the scene is
    // drawn with; a view that cannot be inverted looks straight ahead everywhere.
    const float aspect = float(std::max(camera.pixelWidth(), 1)) / float(std::max(camera.pixelHeight(), 1));
    Matrix4x4 inverse = ViewProjection(camera, aspect).inverse();
    if (inverse == Matrix4x4::zero) inverse = Matrix4x4::identity;
    float inverseColumns[16];
    Columns(inverse, inverseColumns);
    // Fog covers the sky up to the material's lower fog limit and clears by its upper one; a sky
    // without limits has no fog band, nor has a fog too thin to fog anything else.
    const bool fogBand = RenderSettings::fog && RenderSettings::fogDensity > 0.0f &&
                         (sky->HasProperty(kSkyFogLower) || sky->HasProperty(kSkyFogUpper));
    // Reads one fog limit, with a non-finite value taken as 0. The upper limit falls back to the
    // lower one: a sky that gives only a lower limit of 0.2 has both at 0.2, and the shader then
    // switches sharply from fog to gradient at that height.
    auto limit = [sky](const char* name, float otherwise) {
        const float value = sky->HasProperty(name) ? sky->GetFloat(name) : otherwise;
        return std::isfinite(value) ? value : 0.0f;
    };
    const float fogLower = limit(kSkyFogLower, 0.0f);
    const float fogUpper = limit(kSkyFogUpper, fogLower);
    const Color& fogColor = RenderSettings::fogColor;
    // The sun's disc: the angular radius the material asks for, in the sun's light (its colour
    // times its intensity), where the sun is seen from the eye.
    const float radius = sky->HasProperty(kSkySunSize) ? sky->GetFloat(kSkySunSize) : 0.0f;
    const bool disc = std::isfinite(radius) && radius > 0.0f;
    const float rim = disc ? std::clamp(radius, 0.01f, 45.0f) * Mathf::Deg2Rad : 0.0f;
    // The soft edge lies outside the rim, so the angle is larger and its cosine smaller. The
    // shader ramps from the outer cosine up to the rim's.
    const float edge = rim * (1.0f + kSunDiscSoftEdge);
    Vector3 toward = -RenderSettings::SunDirection();
    // The sun's direction is the way its light travels, so it is negated to point at the sun. A
    // zero vector cannot be normalised, and the zenith stands in for it.
    toward = toward.sqrMagnitude() > 1e-12f ? toward.normalized() : Vector3::up;
    const float strength = std::max(RenderSettings::SunIntensity(), 0.0f);
    const Color sunColor = RenderSettings::SunColor();
    auto channel = [strength](float c) { return std::isfinite(c * strength) ? std::clamp(c * strength, 0.0f, 1.0f) : 0.0f; };
    // Clearing the depth alone is enough, because the full-screen triangle replaces every colour
    // in the view.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    // With the depth test off GL writes no depth either, so the sky leaves the cleared far value
    // and whatever is drawn later passes in front of it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    glUniform3f(skyTop_, top.r, top.g, top.b);
    glUniform3f(skyBottom_, bottom.r, bottom.g, bottom.b);
    glUniformMatrix4fv(skyInverse_, 1, GL_FALSE, inverseColumns);
    glUniform3f(skyFogColor_, fogColor.r, fogColor.g, fogColor.b);
    glUniform3f(skyFogBand_, fogLower, fogUpper, fogBand ? 1.0f : 0.0f);
    glUniform3f(skySunToward_, toward.x, toward.y, toward.z);
    glUniform3f(skySunColor_, channel(sunColor.r), channel(sunColor.g), channel(sunColor.b));
    // No cosine reaches 2, so this value tells the shader that there is no disc.
    glUniform2f(skySunDisc_, disc ? std::cos(rim) : 2.0f, disc ? std::cos(edge) : 2.0f);
    glBindVertexArray(skyVao_);
    // The three vertex ids give the corners (-1, -1), (3, -1) and (-1, 3): one triangle that
    // covers the view without the inner diagonal of a two-triangle quad.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    return true;
}

namespace {

// The range check comes before the shift, which would be undefined for a negative layer or one
// above 31. Layer 3 is seen when bit 3, value 8, is set in the culling mask.
bool Sees(const Camera& camera, const GameObject& object) {
    const int layer = object.layer();
    return layer >= 0 && layer <= 31 && (unsigned(camera.cullingMask) & (1u << unsigned(layer)));
}

}  // namespace

// For a caller without a culled list: takes the camera's own visible set and does the same work.
void GlRenderer::BuildDrawList(const Camera& camera, float aspect) {
    BuildDrawList(camera, aspect, CullingPass::Visible(camera));
}

void GlRenderer::GatherCloudLayers() {
    cloudLayers_.clear();
    for (const Ref<MeshRenderer>& renderer : Object::FindObjectsOfType<MeshRenderer>()) {
        if (!renderer->isActiveAndEnabled()) continue;
        for (const Ref<Material>& material : renderer->sharedMaterials()) {
            bool magenta = false;
            // A cloud material whose program failed comes back as magenta. It is not gathered and
            // so stays subject to ordinary culling.
            if (material && ProgramFor(material.get(), magenta) == kClouds && !magenta) {
                cloudLayers_.push_back(renderer);
                // One cloud material is enough to list the renderer; going on could enter it twice
                // and draw it twice.
                break;
            }
        }
    }
}

// Turns the scene into batches for one camera: it collects items, sorts them, then merges
// neighbours. The lists are members that are cleared rather than rebuilt, so their memory is
// reused from camera to camera. Batches point straight at meshes and materials, so Submit must run
// before any of those is destroyed.
void GlRenderer::BuildDrawList(const Camera& camera, float aspect, const std::vector<Renderer*>& culled) {
    // A cloud layer is part of the sky: drawn whatever the frustum's far plane left out.
    const std::vector<Renderer*>* list = &culled;
    if (!cloudLayers_.empty()) {
        // The culled list belongs to the caller and is const, so the layers are added to a copy. A
        // layer that culling already let through is not added again; drawn twice, its blending
        // would double.
        withSky_.assign(culled.begin(), culled.end());
        for (const Ref<MeshRenderer>& layer : cloudLayers_) {
            if (!layer || !layer->isActiveAndEnabled() || !Sees(camera, *layer->gameObject())) continue;
            if (std::find(culled.begin(), culled.end(), layer.get()) == culled.end()) withSky_.push_back(layer.get());
        }
        list = &withSky_;
    }
    const std::vector<Renderer*>& visible = *list;
    opaque_.clear();
    transparent_.clear();
    batches_.clear();
    instances_.clear();
    sprites_.clear();
    // GL's camera space looks down -z: the game's matrices where it set them (a mirrored view, an
    // oblique near plane), else the transform's view and the viewport's projection. Billboards face
    // the eye of that view.
    const Matrix4x4 worldToCamera = camera.worldToCameraMatrix();
    const Matrix4x4 projection = ProjectionOf(camera, aspect);
    viewProjection_ = projection * worldToCamera;
    const bool perspective = projection.m32 != 0.0f;
    // The two terms turn a stored depth back into a view distance in the water shader. With near 1
    // and far 3 they are -2 and -3, as the z axis was flipped: depth -1 gives -3 / (-1 - 2) = 1
    // and depth 1 gives -3 / (1 - 2) = 3. An orthographic view leaves both at zero, which turns
    // edge blending off.
    depthParams_[0] = perspective ? projection.m22 : 0.0f;
    depthParams_[1] = perspective ? projection.m23 : 0.0f;
    depthCamera_ = (camera.depthTextureMode & DepthTextureMode::Depth) != DepthTextureMode::None
                       ? const_cast<Camera*>(&camera)
                       : nullptr;
    const Matrix4x4 cameraToWorld = worldToCamera.inverse();
    eye_ = cameraToWorld.MultiplyPoint(Vector3::zero);
    right_ = cameraToWorld.MultiplyVector(Vector3::right).normalized();
    up_ = cameraToWorld.MultiplyVector(Vector3::up).normalized();
    // Camera space looks down -z, so the view's forward is the back vector carried into the world.
    forward_ = cameraToWorld.MultiplyVector(Vector3::back).normalized();
    orthographic_ = camera.orthographic;
    aspect_ = aspect;
    // Comes before the renderers, since the items store indices into the list this fills.
    CollectPointLights();

    // The culling pass chose the renderers: mask, frustum, cull distances and levels of detail.
    for (Renderer* visibleRenderer : visible) {
        auto* renderer = dynamic_cast<MeshRenderer*>(visibleRenderer);
        if (!renderer) continue;
        const Ref<GameObject>& object = renderer->gameObject();
        const Ref<MeshFilter> filter = object->GetComponent<MeshFilter>();
        const Mesh* mesh = filter ? filter->sharedMesh().get() : nullptr;
        if (!mesh || mesh->vertices().empty()) continue;
        // One matrix is stored per renderer, and all its submeshes refer to it by this number.
        const int instance = int(instances_.size() / 16);
        const Matrix4x4 model = renderer->transform()->localToWorldMatrix();
        PutColumns(model, instances_);
        const bool mirrored = Determinant3(model) < 0.0f;
        const auto& materials = renderer->sharedMaterials();
        float distance = NAN;  // along the view, for the transparent order; found when needed
        // The -2 means "not chosen yet" and differs from -1, "no light". ChoosePointLights
        // overwrites it even if it finds nothing, so the search runs at most once per renderer.
        PointLightSet lights{-2, -1, -1, -1};  // chosen when a lit submesh needs them
        const int submeshes = mesh->subMeshCount();
        // A submesh without a material slot is not drawn, and slots beyond the last submesh are
        // ignored.
        for (int i = 0; i < submeshes && size_t(i) < materials.size(); ++i) {
            const Material* material = materials[size_t(i)].get();
            if (!material) continue;
            Item item;
            item.mesh = mesh;
            item.material = material;
            item.submesh = i;
            item.instance = instance;
            item.mirrored = mirrored;
            item.program = ProgramFor(material, item.magenta);
            // Only these two programs read point lights. Other items keep the default set, so
            // copies of one mesh still share a batch wherever they stand.
            if ((item.program == kLit || item.program == kLamp) && !pointLights_.empty()) {
                if (lights[0] == -2) ChoosePointLights(renderer->bounds().center(), lights);
                item.lights = lights;
            }
            // Water and clouds blend over the opaque scene (and water reads its depth).
            if (Transparent(material) || item.program == kWater || item.program == kClouds || item.program == kZones) {
                // Measured along the view direction, not as a straight line to the eye. All
                // submeshes of a renderer share the value, and the stable sort then keeps them in
                // submesh order.
                if (std::isnan(distance)) distance = Vector3::Dot(renderer->bounds().center() - eye_, forward_);
                item.distance = distance;
                item.blend = Blend::Alpha;
                transparent_.push_back(item);
            } else {
                item.key = OpaqueKey(item.program, material->GetInstanceID(), mesh->GetInstanceID(), i);
                opaque_.push_back(item);
            }
        }
    }
    // These four append their vertices to sprites_ and note the range in each item. They use the
    // eye, the axes and the view-projection set above, so they cannot move before those lines.
    AddLines(camera);
    AddParticles(camera);
    AddTextMeshes(camera);
    AddFlares(camera);

    // The order only saves program and texture changes and brings equal meshes together; for
    // opaque items the depth test settles what is in front.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    // Farthest first; flares last of all.
    std::stable_sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) {
        // Puts an overlay item behind any other: distances 5 and 9 and a flare come out as 9, 5,
        // flare. Drawing far to near is what makes blended surfaces mix correctly, as they write
        // no depth.
        if (a.overlay != b.overlay) return b.overlay;
        return a.distance > b.distance;
    });
    // Runs of the same mesh, submesh and material become one batch; the matrices are packed in
    // batch order.
    sortedInstances_.clear();
    // Adds one item to the last batch, or opens a new one. Looking only at the last batch keeps
    // the sorted order intact, which the transparent part depends on. The comparison covers
    // whatever Submit sets per batch, so a new per-batch property has to be added there too.
    auto append = [this](const Item& item) {
        const bool sprite = item.program == kSprite;
        if (!batches_.empty()) {
            Batch& last = batches_.back();
            const bool same = last.program == item.program && last.material == item.material &&
                              last.blend == item.blend && last.magenta == item.magenta && last.overlay == item.overlay &&
                              last.mirrored == item.mirrored && last.text == item.text && last.soft == item.soft;
            // The light set has to match as well, because the lights are uniforms of the whole
            // draw. Items A, A, B become a batch with first instance 0 and count 2, and one with
            // first instance 2 and count 1.
            if (same && !sprite && last.mesh == item.mesh && last.submesh == item.submesh && last.lights == item.lights) {
                ++last.instanceCount;
                sortedInstances_.insert(sortedInstances_.end(), instances_.begin() + item.instance * 16,
                                        instances_.begin() + item.instance * 16 + 16);
                return;
            }
            // Flares stay apart: each is drawn or hidden by its own depth test.
            if (same && sprite && !item.overlay && last.firstVertex + last.vertexCount == item.firstVertex) {
                last.vertexCount += item.vertexCount;
                return;
            }
        }
        Batch batch;
        batch.mesh = item.mesh;
        batch.material = item.material;
        batch.submesh = item.submesh;
        batch.program = item.program;
        batch.blend = item.blend;
        batch.magenta = item.magenta;
        batch.overlay = item.overlay;
        batch.mirrored = item.mirrored;
        batch.text = item.text;
        batch.soft = item.soft;
        batch.probe = item.probe;
        batch.lights = item.lights;
        if (sprite) {
            batch.firstVertex = item.firstVertex;
            batch.vertexCount = item.vertexCount;
        } else {
            batch.firstInstance = int(sortedInstances_.size() / 16);
            batch.instanceCount = 1;
            sortedInstances_.insert(sortedInstances_.end(), instances_.begin() + item.instance * 16,
                                    instances_.begin() + item.instance * 16 + 16);
        }
        batches_.push_back(batch);
    };
    for (const Item& item : opaque_) append(item);
    // Blending is part of the comparison, so the first transparent item opens a batch of its own.
    // This count is therefore the exact border at which Submit copies the depth.
    opaqueBatches_ = int(batches_.size());
    for (const Item& item : transparent_) append(item);
}

// Expects the corners as lower left, lower right, upper left, upper right. It writes six vertices
// whose triangles share the edge between corners 1 and 2; without a rectangle the whole texture is
// spread over the quad.
void GlRenderer::AddSpriteQuad(const float corners[4][3], const float color[4], const Rect* uv) {
    // Two triangles.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    const float u0 = uv ? uv->x : 0.0f, v0 = uv ? uv->y : 0.0f, u1 = uv ? uv->xMax() : 1.0f, v1 = uv ? uv->yMax() : 1.0f;
    const float uvs[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    for (int corner : kOrder) {
        sprites_.insert(sprites_.end(), {corners[corner][0], corners[corner][1], corners[corner][2], color[0], color[1],
                                         color[2], color[3], uvs[corner][0], uvs[corner][1]});
    }
}

// Lays text out twice: once to measure the widest line, which the anchor and the alignment need,
// and once to place the glyphs. Both passes use the scratch list placed_, which holds one line at
// a time.
void GlRenderer::AddTextMeshes(const Camera& camera) {
    for (const Ref<TextMesh>& mesh : Object::FindObjectsOfType<TextMesh>()) {
        const GameObject& object = *mesh->gameObject();
        if (!object.activeInHierarchy() || !Sees(camera, object) || mesh->text.empty()) continue;
        const std::shared_ptr<Font> font = Font::Load("");
        if (!font) return;  // the load reported it
        const int pixelSize = mesh->fontSize > 0 ? mesh->fontSize : kTextMeshFontSize;
        const std::u32string shown = DecodeUtf8(mesh->text);
        std::vector<std::u32string_view> lines;
        float blockWidth = 0.0f;
        // Splits at newlines and keeps empty lines, so "a", newline, "b" gives two lines and a
        // trailing newline adds an empty one that still counts in the height. The views point into
        // shown, which must stay unchanged while they are used.
        for (size_t start = 0;;) {
            const size_t end = shown.find(U'\n', start);
            lines.push_back(std::u32string_view(shown).substr(start, end == std::u32string::npos ? end : end - start));
            blockWidth = std::max(blockWidth, font->Layout(lines.back(), pixelSize, placed_));
            if (end == std::u32string::npos) break;
            start = end + 1;
        }
        // In glyph pixels from the object's point (x right, y up), placed by the anchor; lines
        // line up by the alignment.
        const float lineHeight = font->LineHeight(pixelSize), ascent = font->Ascent(pixelSize);
        const float blockHeight = lineHeight * float(lines.size());
        // The anchor counts across and then down from the upper left. Value 4 is column 1, row 1:
        // left is minus half the width and top plus half the height, which centres the block on
        // the object. In row 0 top is 0 and the text hangs below the point.
        const int column = int(mesh->anchor) % 3, row = int(mesh->anchor) / 3;
        const float left = -blockWidth * 0.5f * float(column), top = blockHeight * 0.5f * float(row);
        const Vector3 origin = mesh->transform()->position(), scale = mesh->transform()->lossyScale();
        const float unit = kTextMeshPixelScale * mesh->characterSize;
        // Built from the camera's axes, so the text faces the viewer; of the object's transform
        // only the position and the scale count.
        const Vector3 across = right_ * (unit * scale.x), upward = up_ * (unit * scale.y);
        const float color[4] = {mesh->color.r, mesh->color.g, mesh->color.b, mesh->color.a};
        Item item;
        item.program = kSprite;
        item.blend = Blend::Alpha;
        item.text = true;
        item.firstVertex = int(sprites_.size() / kSpriteFloats);
        for (size_t i = 0; i < lines.size(); ++i) {
            const float width = font->Layout(lines[i], pixelSize, placed_);
            const int alignment = int(mesh->alignment);
            // Alignment 0, 1, 2 gives the line none, half or all of the free width. A line of 60
            // in a block of 100 starts 0, 20 or 40 further right.
            const float lineLeft = left + (blockWidth - width) * 0.5f * float(alignment);
            // The first baseline lies one ascent below the block's top, and the following ones a
            // line height lower each.
            const float baseline = top - ascent - lineHeight * float(i);
            for (const Font::PlacedGlyph& g : placed_) {
                if (g.index == 0 && reportedGlyphs_.insert(g.code).second) {
                    char code[16];
                    std::snprintf(code, sizeof code, "U+%04X", unsigned(g.code));
                    Debug::LogWarning(std::string("The text mesh font has no glyph for ") + code +
                                      "; its replacement glyph is drawn");
                }
                const AtlasGlyph& glyph = GlyphFor(*font, pixelSize, g.index);
                // Glyphs without a picture, such as a space, need no quad; the next glyph's place
                // comes from the layout, so nothing shifts.
                if (glyph.width <= 0 || glyph.uv.width <= 0.0f) continue;
                const float x0 = lineLeft + g.x + float(glyph.left), x1 = x0 + float(glyph.width);
                const float y1 = baseline + float(glyph.top), y0 = y1 - float(glyph.height);
                const Vector3 c[4] = {origin + across * x0 + upward * y0, origin + across * x1 + upward * y0,
                                      origin + across * x0 + upward * y1, origin + across * x1 + upward * y1};
                const float corners[4][3] = {{c[0].x, c[0].y, c[0].z}, {c[1].x, c[1].y, c[1].z},
                                             {c[2].x, c[2].y, c[2].z}, {c[3].x, c[3].y, c[3].z}};
                AddSpriteQuad(corners, color, &glyph.uv);
            }
        }
        item.vertexCount = int(sprites_.size() / kSpriteFloats) - item.firstVertex;
        if (item.vertexCount == 0) continue;
        // The whole text sorts as one item, by the distance of the object's point.
        item.distance = Vector3::Dot(origin - eye_, forward_);
        transparent_.push_back(item);
    }
}

// Builds each line as a flat ribbon turned towards the eye, one quad per segment. Neighbouring
// quads share their edge points, so the ribbon has no gaps at bends.
void GlRenderer::AddLines(const Camera& camera) {
    static constexpr float kWhite[4] = {1, 1, 1, 1};
    for (const Ref<LineRenderer>& line : Object::FindObjectsOfType<LineRenderer>()) {
        if (!line->enabled() || !Sees(camera, *line->gameObject())) continue;
        const Material* material = line->sharedMaterial().get();
        const auto& points = line->GetPositions();
        if (!material || points.size() < 2) continue;
        const Matrix4x4 toWorld = line->useWorldSpace ? Matrix4x4::identity : line->transform()->localToWorldMatrix();
        const int firstVertex = int(sprites_.size() / kSpriteFloats);
        const size_t n = points.size();
        auto world = [&](size_t i) { return line->useWorldSpace ? points[i] : toWorld.MultiplyPoint(points[i]); };
        // Each point's two ribbon edges, across the line and across the view.
        Vector3 previousLeft, previousRight;
        for (size_t i = 0; i < n; ++i) {
            const Vector3 p = world(i);
            // An inner point takes its direction from the point before to the point after, which
            // averages the two segments; the end points use their one segment.
            const Vector3 along = world(std::min(i + 1, n - 1)) - world(i > 0 ? i - 1 : 0);
            // Under an orthographic view the direction to the eye is the same everywhere, so the
            // position of the eye plays no part.
            const Vector3 toEye = orthographic_ ? -forward_ : eye_ - p;
            Vector3 side = Vector3::Cross(along, toEye);
            // The cross product vanishes when the line runs straight at the eye or two points
            // coincide. The view's right then stands in, as a zero vector cannot be normalised.
            side = side.sqrMagnitude() > 1e-12f ? side.normalized() : right_;
            const float t = float(i) / float(n - 1);
            // Runs evenly over the point index, not over the length: from 0.2 to 0.1 with three
            // points, the middle one gets 0.15, however the points are spaced.
            const float width = (line->startWidth + (line->endWidth - line->startWidth) * t) * line->widthMultiplier;
            const Vector3 left = p - side * (width * 0.5f), right = p + side * (width * 0.5f);
            if (i > 0) {
                const float corners[4][3] = {{previousLeft.x, previousLeft.y, previousLeft.z},
                                             {previousRight.x, previousRight.y, previousRight.z},
                                             {left.x, left.y, left.z},
                                             {right.x, right.y, right.z}};
                // Without a uv rectangle each segment shows the full texture, so it repeats per
                // segment.
                AddSpriteQuad(corners, kWhite);
            }
            previousLeft = left;
            previousRight = right;
        }
        Item item;
        item.material = material;
        item.program = kSprite;
        item.firstVertex = firstVertex;
        item.vertexCount = int(sprites_.size() / kSpriteFloats) - firstVertex;
        if (Transparent(material)) {
            item.blend = Blend::Alpha;
            item.distance = Vector3::Dot(line->bounds().center() - eye_, forward_);
            transparent_.push_back(item);
        } else {
            // The mesh and submesh parts stay zero, so lines of one material sort next to each
            // other and can merge where their vertices adjoin.
            item.key = OpaqueKey(kSprite, material->GetInstanceID(), 0, 0);
            opaque_.push_back(item);
        }
    }
}

void GlRenderer::AddParticles(const Camera& camera) {
    for (const Ref<ParticleSource>& source : Object::FindObjectsOfType<ParticleSource>()) {
        if (!Sees(camera, *source->gameObject()) || source->particleCount() == 0) continue;
        const Ref<ParticleSystemRenderer> look = source->gameObject()->GetComponent<ParticleSystemRenderer>();
        // A source without the component is still drawn, with the built-in round spot and as plain
        // billboards.
        if (look && !look->enabled()) continue;  // a renderer switched off draws nothing
        const Material* material = look ? look->material.get() : nullptr;
        const bool stretched = look && look->renderMode == ParticleRenderMode::Stretch;
        const int firstVertex = int(sprites_.size() / kSpriteFloats);
        Vector3 sum = Vector3::zero;
        for (const Particle& particle : source->particles()) {
            // Added before the invisible particles are skipped, because the sum is later divided
            // by the count of all of them.
            sum += particle.position;
            const float size = source->CurrentSize(particle);
            const Color k = source->CurrentColor(particle);
            // Also drops a particle whose size or alpha is NaN.
            if (!(size > 0.0f) || !(k.a > 0.0f)) continue;
            const Vector3 p = particle.position;
            // Billboards span the view's right and up; stretched particles lie along their
            // velocity, as wide as their size across it and the view.
            Vector3 r = right_ * (size * 0.5f), u = up_ * (size * 0.5f);
            if (particle.rotation != 0.0f && std::isfinite(particle.rotation)) {
                // Turned clockwise on the screen by its rotation.
                const float turn = particle.rotation * Mathf::Deg2Rad, c = std::cos(turn), s = std::sin(turn);
                // At 90 degrees the right edge turns to down and the upper edge to the right, a
                // clockwise quarter turn as seen on the screen.
                const Vector3 turnedRight = r * c - u * s, turnedUp = r * s + u * c;
                r = turnedRight;
                u = turnedUp;
            }
            const float speed = particle.velocity.magnitude();
            // A particle that hardly moves has no usable direction and stays a billboard. A
            // stretched one gets both axes anew, so its rotation has no effect.
            if (stretched && speed > 1e-4f) {
                const Vector3 along = particle.velocity / speed;
                const Vector3 toEye = orthographic_ ? -forward_ : eye_ - p;
                Vector3 side = Vector3::Cross(along, toEye);
                side = side.sqrMagnitude() > 1e-12f ? side.normalized() : right_;
                // The length grows with speed but does not drop below the size. Size 1, length
                // scale 2, speed 3 and velocity scale 0.5 give 1 * 2 + 3 * 0.5 = 3.5.
                const float length = std::max(size * look->lengthScale + speed * look->velocityScale, size);
                r = side * (size * 0.5f);
                u = along * (length * 0.5f);
            }
            const Vector3 c[4] = {p - r - u, p + r - u, p - r + u, p + r + u};
            const float corners[4][3] = {{c[0].x, c[0].y, c[0].z}, {c[1].x, c[1].y, c[1].z},
                                         {c[2].x, c[2].y, c[2].z}, {c[3].x, c[3].y, c[3].z}};
            // Only the alpha is capped here; the colour channels pass through as they come.
            const float color[4] = {k.r, k.g, k.b, std::min(k.a, 1.0f)};
            AddSpriteQuad(corners, color);
        }
        Item item;
        item.material = material;
        item.program = kSprite;
        item.blend = Blend::Alpha;
        // Selects the round spot in Submit when the material brings no texture.
        item.soft = true;
        item.firstVertex = firstVertex;
        item.vertexCount = int(sprites_.size() / kSpriteFloats) - firstVertex;
        if (item.vertexCount == 0) continue;
        // Sorted among the transparent objects where its particles are, wherever the source stands.
        const Vector3 centre = sum / float(source->particleCount());
        item.distance = Vector3::Dot(centre - eye_, forward_);
        transparent_.push_back(item);
    }
}

// Places flares straight in clip space, so they keep their size on screen at any distance. Whether
// something stands in front is not known yet: the item carries its point along, and Submit tests
// it once the scene's depth is there.
void GlRenderer::AddFlares(const Camera& camera) {
    for (const Ref<LensFlare>& flare : Object::FindObjectsOfType<LensFlare>()) {
        if (!flare->enabled() || !Sees(camera, *flare->gameObject()) || !(flare->brightness > 0.0f)) continue;
        const Vector3 at = flare->transform()->position();
        const Vector4 clip = viewProjection_ * Vector4(at.x, at.y, at.z, 1.0f);
        // Tested before the division below, which a w of zero would break and a negative w would
        // mirror.
        if (!(clip.w > 0.0f)) continue;  // behind the camera
        const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
        if (std::abs(x) > 1.0f || std::abs(y) > 1.0f || std::abs(z) > 1.0f) continue;
        // Half sizes in normalised device coordinates: round on screen whatever the aspect.
        const float hy = kFlareSize * flare->brightness, hx = hy / aspect_;
        const float corners[4][3] = {{x - hx, y - hy, 0}, {x + hx, y - hy, 0}, {x - hx, y + hy, 0}, {x + hx, y + hy, 0}};
        const Color& k = flare->color;
        const float color[4] = {k.r, k.g, k.b, k.a};
        Item item;
        item.program = kSprite;
        item.blend = Blend::Additive;
        item.overlay = true;
        item.probe = Vector3(x, y, z);
        item.firstVertex = int(sprites_.size() / kSpriteFloats);
        AddSpriteQuad(corners, color);
        item.vertexCount = 6;
        transparent_.push_back(item);
    }
}

// Uploads the matrices and sprite vertices once, then walks the batches and changes GL state only
// where a batch differs from the one before. Several locals mirror GL state; a line added here
// that changes such state behind their back would make later batches draw wrongly.
void GlRenderer::Submit() {
    if (!sortedInstances_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sortedInstances_.size() * sizeof(float)), sortedInstances_.data(),
                     GL_STREAM_DRAW);
    }
    if (!sprites_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sprites_.size() * sizeof(float)), sprites_.data(), GL_STREAM_DRAW);
    }
    float viewProjection[16];
    Columns(viewProjection_, viewProjection);
    float identity[16];
    Columns(Matrix4x4::identity, identity);
    // The first enabled directional light is the sun; the fixed sun is the fallback without one.
    const Vector3 sun = RenderSettings::SunDirection().normalized();
    const Color sunColor = RenderSettings::SunColor() * RenderSettings::SunIntensity();
    const Color& sky = RenderSettings::ambientSkyColor;
    const Color& equator = RenderSettings::ambientEquatorColor;
    const Color& ground = RenderSettings::ambientGroundColor;
    // Exponential squared fog; the linear mode has no distances here and draws as that too.
    const Color& fogColor = RenderSettings::fogColor;
    const float fogDensity = RenderSettings::fog ? std::max(RenderSettings::fogDensity, 0.0f) : 0.0f;
    const int fogMode = RenderSettings::fogMode == FogMode::Exponential ? 1 : 0;
    // What glossy surfaces reflect: the scene's sky gradient.
    const Material* skyMaterial = RenderSettings::skybox.get();
    const Color skyTop = skyMaterial && skyMaterial->HasProperty(kSkyTopColor) ? skyMaterial->GetColor(kSkyTopColor) : kDefaultSkyTop;
    const Color skyBottom =
        skyMaterial && skyMaterial->HasProperty(kSkyBottomColor) ? skyMaterial->GetColor(kSkyBottomColor) : kDefaultSkyBottom;
    // Meshes show their front faces only: those wound clockwise on the screen, or anticlockwise
    // while the culling is inverted (a mirrored view) or for a mirrored object. Sprites face the
    // eye and are drawn both ways.
    const bool inverted = GL::invertCulling();
    // Starts as unset because the state left by earlier drawing is not known here, so the first
    // request goes through to GL. After that equal requests cost nothing.
    enum Culling { kUnset, kNone, kClockwise, kAnticlockwise } culling = kUnset;
    auto cull = [&culling](Culling wanted) {
        if (wanted == culling) return;
        if (wanted == kNone) {
            glDisable(GL_CULL_FACE);
        } else {
            if (culling == kUnset || culling == kNone) glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(wanted == kClockwise ? GL_CW : GL_CCW);
        }
        culling = wanted;
    };
    glActiveTexture(GL_TEXTURE0);
    // No kind has the value -1, so the first batch loads its program and uniforms.
    int current = -1;
    Blend blend = Blend::Opaque;
    bool overlay = false;
    // These calls bring GL to what blend and overlay claim at the start; the comparisons in the
    // loop depend on the two agreeing.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (size_t index = 0; index < batches_.size(); ++index) {
        const Batch& batch = batches_[index];
        // The depth texture holds the opaque objects only.
        if (depthCamera_ && int(index) == opaqueBatches_) CopyDepth();
        // A mesh whose program is missing is drawn unlit (in magenta).
        const ProgramKind kind = batch.magenta && batch.program != kSprite ? kUnlit : batch.program;
        const Program& program = programs_[kind];
        // Reached when the unlit fallback failed to link as well; there is nothing left to draw
        // the batch with.
        if (!program.id) continue;
        if (int(kind) != current) {
            current = kind;
            glUseProgram(program.id);
            // Uniforms belong to a program, so the values that hold for the whole view are sent
            // again whenever the program changes, but not for every batch.
            glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, overlay ? identity : viewProjection);
            if (program.sunDirection >= 0) glUniform3f(program.sunDirection, sun.x, sun.y, sun.z);
            if (program.sunColor >= 0) glUniform3f(program.sunColor, sunColor.r, sunColor.g, sunColor.b);
            if (program.ambientSky >= 0) glUniform3f(program.ambientSky, sky.r, sky.g, sky.b);
            if (program.ambientEquator >= 0) glUniform3f(program.ambientEquator, equator.r, equator.g, equator.b);
            if (program.ambientGround >= 0) glUniform3f(program.ambientGround, ground.r, ground.g, ground.b);
            if (program.eye >= 0) glUniform3f(program.eye, eye_.x, eye_.y, eye_.z);
            if (program.fogColor >= 0) glUniform3f(program.fogColor, fogColor.r, fogColor.g, fogColor.b);
            // The cloud layer belongs to the sky: the scene's fog does not cover it.
            if (program.fogDensity >= 0) glUniform1f(program.fogDensity, overlay || kind == kClouds ? 0.0f : fogDensity);
            if (program.fogMode >= 0) glUniform1i(program.fogMode, fogMode);
            if (program.probe >= 0) glUniform1f(program.probe, probeIntensity_);
            if (program.skyTop >= 0) glUniform3f(program.skyTop, skyTop.r, skyTop.g, skyTop.b);
            if (program.skyBottom >= 0) glUniform3f(program.skyBottom, skyBottom.r, skyBottom.g, skyBottom.b);
            if (program.mainTex >= 0) glUniform1i(program.mainTex, 0);
            if (program.viewport >= 0)
                glUniform4f(program.viewport, float(viewport_[0]), float(viewport_[1]), float(viewport_[2]),
                            float(viewport_[3]));
        }
        if (batch.blend != blend) {
            blend = batch.blend;
            if (blend == Blend::Opaque) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            } else {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, blend == Blend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
                // Blended surfaces test against the depth but do not write it; otherwise one drawn
                // earlier could cut out another that should still show through.
                glDepthMask(GL_FALSE);
            }
        }
        if (batch.overlay != overlay) {
            overlay = batch.overlay;
            overlay ? glDisable(GL_DEPTH_TEST) : glEnable(GL_DEPTH_TEST);
            // An overlay batch can follow one of the same program, in which case the block above
            // did not run and the matrix has to be exchanged here.
            glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, overlay ? identity : viewProjection);
            // Screen-space overlays (the flares) are not fogged.
            if (program.fogDensity >= 0) glUniform1f(program.fogDensity, overlay ? 0.0f : fogDensity);
        }
        // The test reads the depth of the pixels drawn so far, so it is made per flare at this
        // point and not while the list is built. A probe below -1 in z would mean that there is
        // nothing to test.
        if (batch.overlay && batch.probe.z >= -1.0f && Occluded(batch.probe)) continue;
        if (program.pointCount >= 0) SetPointLights(program, batch.lights);
        // The material's colour and main texture (flares take the glow, the rest white).
        const Material* material = batch.material;
        const Color c = material ? BaseColor(*material) : Color::white;
        const float color[4] = {c.r, c.g, c.b, c.a};
        glUniform4fv(program.color, 1, batch.magenta ? kMagenta : color);
        uint32_t texture = batch.text ? atlasTexture_ : batch.overlay ? flareTexture_ : batch.soft ? particleTexture_ : white_;
        if (program.coverage >= 0) glUniform1i(program.coverage, batch.text ? 1 : 0);
        Vector2 scale = Vector2::one, offset = Vector2::zero;
        if (material && !batch.magenta) {
            if (const Ref<Texture> main = material->mainTexture()) {
                if (const uint32_t id = TextureFor(main.get())) {
                    texture = id;
                    scale = material->mainTextureScale();
                    offset = material->mainTextureOffset();
                }
            }
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        if (program.texST >= 0) glUniform4f(program.texST, scale.x, scale.y, offset.x, offset.y);
        if (batch.program == kSprite) {
            cull(kNone);
            glBindVertexArray(spriteVao_);
            glDrawArrays(GL_TRIANGLES, batch.firstVertex, batch.vertexCount);
            ++drawCalls_;
            stats_.triangles += batch.vertexCount / 3;
            continue;
        }
        // Uploads the mesh on its first use or after a change. This binds vertex arrays and
        // buffers of its own, which is why the bindings for the draw come after it.
        const MeshBuffers* buffers = Upload(*batch.mesh);
        if (!buffers || size_t(batch.submesh) >= buffers->submeshes.size()) continue;
        const auto [first, count] = buffers->submeshes[size_t(batch.submesh)];
        if (count == 0) continue;
        // A magenta batch runs the unlit program, which has none of these inputs.
        if (!batch.magenta) SetMaterialValues(program, kind, material);
        // Clouds are seen from below as from above, and however far they reach: beyond the far
        // plane they are drawn at its depth, behind everything else.
        cull(kind == kClouds ? kNone : inverted != batch.mirrored ? kAnticlockwise : kClockwise);
        kind == kClouds ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
        glBindVertexArray(buffers->vao);
        // The matrix attributes take whatever buffer is bound to GL_ARRAY_BUFFER at the moment of
        // the pointer call, so the instance buffer has to be bound first.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        for (int column = 0; column < 4; ++column) {
            // Moves the four matrix columns to the batch's first instance, as a plain instanced
            // draw begins at instance 0. For first instance 2, column 1 starts at (2 * 16 + 1 * 4)
            // * 4 = 144 bytes.
            const size_t offsetBytes = (size_t(batch.firstInstance) * 16 + size_t(column) * 4) * sizeof(float);
            glVertexAttribPointer(GLuint(3 + column), 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<const void*>(offsetBytes));
        }
        // The submesh's start is counted in indices, and the call wants bytes: four per 32-bit
        // index.
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(uintptr_t(first) * 4),
                                batch.instanceCount);
        ++drawCalls_;
        stats_.triangles += (long long)(count / 3) * batch.instanceCount;
    }
    // Without transparent batches the loop does not come to the border index, so the depth is
    // copied after it.
    if (depthCamera_ && opaqueBatches_ == int(batches_.size())) CopyDepth();
    // Returns the state touched above to fixed values, so that the next camera's sky and the
    // grading pass do not inherit clamping, culling or blending.
    glDisable(GL_DEPTH_CLAMP);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

namespace {

// A keyword counts when it is set on the material or globally for all shaders.
bool KeywordOn(const Material& material, std::string_view keyword) {
    return material.IsKeywordEnabled(keyword) || Shader::IsKeywordEnabled(keyword);
}

}  // namespace

// Sends the inputs that only one kind of program has. It writes into the program in use, so the
// matching glUseProgram must have run. Values that are not finite become 0 for gloss, wetness, its
// tint and the wave distortion.
void GlRenderer::SetMaterialValues(const Program& program, ProgramKind kind, const Material* material) {
    if (!material) return;
    auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    if (kind == kLit) {
        // A surface with its own wetness keeps it; without one it follows a share of the global
        // wetness, so one global value can wet the whole scene.
        const float gloss = material->HasProperty(kGlossiness) ? material->GetFloat(kGlossiness) : 0.0f;
        const float wetness = material->HasProperty(kWetness) ? material->GetFloat(kWetness)
                                                              : kGlobalWetShare * Shader::GetGlobalFloat(kGlobalWetness);
        const Vector4 tint = material->HasProperty(kWetTint) ? material->GetVector(kWetTint) : Vector4(1, 1, 1, 1);
        glUniform1f(program.gloss, finite(gloss));
        glUniform1f(program.wetness, finite(wetness));
        glUniform3f(program.wetTint, finite(tint.x), finite(tint.y), finite(tint.z));
    } else if (kind == kZones) {
        SetZoneValues(program, *material);
    } else if (kind == kWater) {
        // The mode the keywords ask for, as far as its textures have been drawn.
        const uint32_t reflection = TextureFor(material->GetTexture(kWaterReflectionTexture).get());
        const uint32_t refraction = TextureFor(material->GetTexture(kWaterRefractionTexture).get());
        const bool reflective = KeywordOn(*material, kWaterReflectiveKeywords[0]) ||
                                KeywordOn(*material, kWaterReflectiveKeywords[1]);
        const bool refractive = KeywordOn(*material, kWaterRefractiveKeyword);
        // Refraction needs both pictures and falls back to the reflection alone while the
        // refraction is not there. Without a reflection picture the water shows its plain colour,
        // whatever the keywords ask.
        const int mode = refractive && reflection && refraction ? 2 : (reflective || refractive) && reflection ? 1 : 0;
        glUniform1i(program.waterMode, mode);
        glActiveTexture(GL_TEXTURE1);
        // White is bound when the picture is missing, so the sampler does not read what an earlier
        // material left on the unit.
        glBindTexture(GL_TEXTURE_2D, reflection ? reflection : white_);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, refraction ? refraction : white_);
        uint32_t depth = 0;
        // Edge blending needs a perspective view, whose second depth term is not zero, since the
        // shader's conversion to a distance only holds there.
        if (depthCamera_ && depthParams_[1] != 0.0f && KeywordOn(*material, kWaterEdgeBlendKeyword))
            depth = DepthTextureOf(*depthCamera_);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, depth ? depth : white_);
        // Back to unit 0, where Submit binds the main texture without choosing a unit itself.
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(program.edgeBlend, depth ? 1 : 0);
        glUniform2f(program.depthParams, depthParams_[0], depthParams_[1]);
        // Waves only where the water's scales are written; still water is not distorted.
        const bool waves = material->HasProperty(kWaterWaveScales);
        const Vector4 scales = waves ? material->GetVector(kWaterWaveScales) : Vector4();
        const Vector4 offsets =
            waves && material->HasProperty(kWaterWaveOffset) ? material->GetVector(kWaterWaveOffset) : Vector4();
        float distortion = 0.0f;
        if (waves) {
            distortion = material->HasProperty(kWaterWaveDistortion) ? material->GetFloat(kWaterWaveDistortion)
                                                                      : kDefaultWaveDistortion;
        }
        if (!std::isfinite(distortion)) distortion = 0.0f;
        glUniform4f(program.waveScales, scales.x, scales.y, scales.z, scales.w);
        glUniform4f(program.waveOffsets, offsets.x, offsets.y, offsets.z, offsets.w);
        // Clamped because the shader moves the lookup by this share of the screen; a negative
        // value is taken as none.
        glUniform1f(program.waveDistortion, std::clamp(distortion, 0.0f, kMaxWaveDistortion));
    } else if (kind == kClouds) {
        auto value = [material](const char* name, float otherwise) {
            return material->HasProperty(name) ? material->GetFloat(name) : otherwise;
        };
        glUniform4f(program.cloud, value(kCloudDensity, 0.3f), value(kCloudContrast, 0.5f), value(kCloudCutout, 0.6f),
                    value(kCloudSize, 1.0f));
        glUniform2f(program.cloudOffset, value(kCloudOffsetX, 0.0f), value(kCloudOffsetZ, 0.0f));
    } else if (kind == kLamp) {
        const Color emission = material->HasProperty(kLampEmissionColor) ? material->GetColor(kLampEmissionColor) : Color::black;
        float level = material->HasProperty(kLampEmissionStrength) ? material->GetFloat(kLampEmissionStrength) : 0.0f;
        // The channel is stored as a float and rounded. Without the property it is -1, and the
        // lamp then follows its own strength alone.
        const int channel = material->HasProperty(kLampChannel) ? int(std::lround(material->GetFloat(kLampChannel))) : -1;
        if (channel >= 0 && channel < 4) level += Shader::GetGlobalVector(kLightStateVector)[channel];
        // The glow factor runs from 1 with no dark shading to kDarkGlow at full: at half it is
        // midway between the two. A negative level is raised to 0 first, so a lamp cannot take
        // light away.
        level = std::max(level, 0.0f) * (1.0f + (kDarkGlow - 1.0f) * std::clamp(Shader::GetGlobalFloat(kDarkShading), 0.0f, 1.0f));
        glUniform3f(program.emission, emission.r * level, emission.g * level, emission.b * level);
    }
}

void GlRenderer::SetZoneValues(const Program& program, const Material& material) {
    // The records as the zone buffer holds them; a buffer of another stride draws nothing.
    struct Record {
        float forwardX, forwardZ, rightX, rightZ, centreX, centreZ, extentX, extentZ;
        int32_t index;
    };
    // The size is compared with the buffer's stride and elements are read directly into this
    // struct, so padding or an added field would break the match: 8 floats and one int make 36
    // bytes.
    static_assert(sizeof(Record) == 36);
    const Ref<ComputeBuffer> zones = material.GetBuffer(kZoneBuffer);
    const Ref<ComputeBuffer> points = material.GetBuffer(kZonePoints);
    int count = zones && zones->IsValid() && zones->stride() == int(sizeof(Record)) ? zones->count() : 0;
    // The property can lower the number of zones but not raise it above what the buffer holds.
    if (material.HasProperty(kZoneCount)) count = std::min(count, material.GetInt(kZoneCount));
    count = std::clamp(count, 0, kMaxZones);
    // Each zone takes eight floats, which the shader reads as two vec4, and one colour. Its arrays
    // are declared for 32 zones, so kMaxZones and those sizes have to change together.
    float values[kMaxZones * 8] = {}, colors[kMaxZones * 4] = {};
    const bool hasPoints = points && points->IsValid() && points->stride() == int(sizeof(Color));
    for (int i = 0; i < count; ++i) {
        const Record r = zones->GetElement<Record>(i);
        const float record[8] = {r.forwardX, r.forwardZ, r.rightX, r.rightZ, r.centreX, r.centreZ, r.extentX, r.extentZ};
        // Bad numbers become 0. An extent of 0 is harmless, as the shader divides by at least
        // 1e-4.
        for (int k = 0; k < 8; ++k) values[i * 8 + k] = std::isfinite(record[k]) ? record[k] : 0.0f;
        Color c(1.0f, 0.0f, 1.0f, 1.0f);  // an index the points do not cover
        if (hasPoints && r.index >= 0 && r.index < points->count()) c = points->GetElement<Color>(r.index);
        colors[i * 4] = c.r, colors[i * 4 + 1] = c.g, colors[i * 4 + 2] = c.b, colors[i * 4 + 3] = c.a;
    }
    glUniform1i(program.zoneCount, count);
    if (count > 0) {
        glUniform4fv(program.zones, count * 2, values);
        glUniform4fv(program.zoneColors, count, colors);
    }
    const float opacity = material.HasProperty(kZoneParameter) ? material.GetFloat(kZoneParameter) : 1.0f;
    glUniform1f(program.zoneOpacity, std::isfinite(opacity) ? opacity : 0.0f);
}

// Copies the camera's finished picture into a texture and draws it back over itself through the
// lookup. The copy is needed because a framebuffer cannot be sampled while it is being drawn into.
void GlRenderer::ApplyGrading(const Camera& camera) {
    const Ref<ColorGradingEffect> effect = camera.gameObject()->GetComponent<ColorGradingEffect>();
    if (!effect || !effect->enabled() || !gradeProgram_) return;
    // A lookup texture is n slices of n x n side by side; any other shape is not read.
    auto lut = [this](const Ref<Texture>& texture, float& slices) -> uint32_t {
        const auto* image = dynamic_cast<const Texture2D*>(texture.get());
        // With n as the height the width must be n squared, for example 256 x 16. The height is
        // then the number of slices the shader works with.
        if (!image || image->height() < 2 || image->width() != image->height() * image->height()) return 0;
        slices = float(image->height());
        return TextureFor(image);
    };
    float sizes[2] = {2.0f, 2.0f};
    const uint32_t first = lut(effect->lookupTexture, sizes[0]);
    const uint32_t second = lut(effect->blendLookupTexture, sizes[1]);
    const float blend = std::isfinite(effect->blendAmount) ? std::clamp(effect->blendAmount, 0.0f, 1.0f) : 0.0f;
    // A second texture with a blend above 0 is enough by itself: the shader then mixes from the
    // untouched picture towards its look.
    if (!first && (!second || blend <= 0.0f)) return;  // the picture as it is
    const int width = viewport_[2], height = viewport_[3];
    if (!gradeTexture_) glGenTextures(1, &gradeTexture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gradeTexture_);
    // Storage is made anew only when the view's size changes, so cameras of equal size share it
    // without reallocation.
    if (gradeWidth_ != width || gradeHeight_ != height) {
        gradeWidth_ = width;
        gradeHeight_ = height;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport_[0], viewport_[1], width, height);
    // The shader places its reads between texel centres and counts on linear filtering to fill in
    // red and green; clamping keeps the outermost reads from wrapping round to the other side.
    auto clampedLinear = [](uint32_t id) {
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    glActiveTexture(GL_TEXTURE1);
    first ? clampedLinear(first) : glBindTexture(GL_TEXTURE_2D, white_);
    glActiveTexture(GL_TEXTURE2);
    second ? clampedLinear(second) : glBindTexture(GL_TEXTURE_2D, white_);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(gradeProgram_);
    glUniform1i(gradeHasLut_, first ? 1 : 0);
    glUniform1i(gradeHasBlendLut_, second ? 1 : 0);
    // Without a second texture the amount is forced to 0, so the first look is shown unmixed.
    glUniform1f(gradeBlend_, second ? blend : 0.0f);
    glUniform2f(gradeLutSizes_, sizes[0], sizes[1]);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The empty vertex array of the sky serves here too, since these corners also come from
    // gl_VertexID. The viewport and scissor box are still the camera's and confine the triangle to
    // its rectangle.
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
}

// Saves the depth of the opaque scene for shaders that read it, one texture per camera. It copies
// from the bound framebuffer, so it has to run while that camera is being drawn. Submit binds its
// texture again for each batch, so unbinding here does not disturb it.
void GlRenderer::CopyDepth() {
    DepthTexture& depth = depthTextures_[depthCamera_->GetInstanceID()];
    // The reference lets ReleaseStaleTargets notice that the camera is gone and free the texture.
    if (!depth.camera) depth.camera = MakeRef(depthCamera_);
    const int width = viewport_[2], height = viewport_[3];
    if (!depth.id) glGenTextures(1, &depth.id);
    glBindTexture(GL_TEXTURE_2D, depth.id);
    if (depth.width != width || depth.height != height) {
        depth.width = width;
        depth.height = height;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The view's corner becomes the texture's origin, so a texture coordinate is the position
    // within the camera's rectangle. The water shader computes its screen position the same way.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport_[0], viewport_[1], width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Gives 0 until CopyDepth has run for the camera, which callers read as "no depth to use".
uint32_t GlRenderer::DepthTextureOf(const Camera& camera) const {
    const auto found = depthTextures_.find(camera.GetInstanceID());
    return found == depthTextures_.end() ? 0 : found->second.id;
}

// Shaders with "Paint" in their name take the colour from a paint property, and those with
// "PaintTrim" from the trim's. If the material lacks that property, its ordinary colour is used,
// as for other shaders or none.
Color GlRenderer::BaseColor(const Material& material) {
    const std::string_view shader = material.shader ? std::string_view(material.shader->name()) : std::string_view();
    if (shader.find("Paint") == std::string_view::npos) return material.color();
    const char* property = shader.find("PaintTrim") != std::string_view::npos ? kTrimPaintColor : kPaintColor;
    return material.HasProperty(property) ? material.GetColor(property) : material.color();
}

// Chooses by parts of the shader's name, and the first match wins: a name starting with "Unlit"
// that also contains "Water" is water. A missing material or shader has an empty name and comes
// out as lit. The sprite program is not among the answers; sprite items set it themselves.
GlRenderer::ProgramKind GlRenderer::ProgramFor(const Material* material, bool& magenta) const {
    const std::string_view name = material && material->shader ? std::string_view(material->shader->name()) : "";
    const ProgramKind kind = name.find("Water") != std::string_view::npos   ? kWater
                             : name.find("Cloud") != std::string_view::npos ? kClouds
                             : name.find("Lamp") != std::string_view::npos  ? kLamp
                             : name.find("Zone") != std::string_view::npos  ? kZones
                             : name.starts_with("Unlit")                    ? kUnlit
                                                                            : kLit;
    // A program that failed to build falls back to unlit, drawn magenta.
    magenta = !programs_[kind].id;
    return magenta ? kUnlit : kind;
}

// Gives the GL texture for an engine texture, or 0 if there is nothing to show, including for a
// null pointer, which fails both casts. It leaves the image bound on the active unit after an
// upload but not on a cache hit, so callers bind the result themselves.
uint32_t GlRenderer::TextureFor(const Texture* texture) {
    if (const auto* target = dynamic_cast<const RenderTexture*>(texture)) {
        // A render texture is not uploaded: its colour attachment is used directly, and that
        // exists once a camera has drawn into it.
        const auto found = targets_.find(target->GetInstanceID());
        return found == targets_.end() ? 0 : found->second.color;
    }
    const auto* image = dynamic_cast<const Texture2D*>(texture);
    if (!image) return 0;
    TextureObject& object = textures_[image->GetInstanceID()];
    // The pixel version tells whether the image changed since the last upload, so unchanged images
    // cost one lookup.
    if (object.id && object.version == image->pixelVersion()) return object.id;
    const auto pixels = image->pixelData();
    const int w = image->width(), h = image->height();
    // GL reads width times height pixels from the pointer, so a shorter array must not get past
    // this line.
    if (w <= 0 || h <= 0 || pixels.size() != size_t(w) * size_t(h)) return 0;
    static_assert(sizeof(Color32) == 4);
    if (!object.id) glGenTextures(1, &object.id);
    object.version = image->pixelVersion();
    glBindTexture(GL_TEXTURE_2D, object.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows from the bottom, as the texture keeps them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // No mipmaps are uploaded, so both filters have to be ones that do without them.
    const GLint filter = image->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = image->wrapMode == TextureWrapMode::Clamp    ? GL_CLAMP_TO_EDGE
                       : image->wrapMode == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                                    : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return object.id;
}
// Keeps one set of buffers per mesh and refills it when the mesh's version changes. Null means
// that there are no vertices to draw. The vertex array keeps its name over a refill.
const GlRenderer::MeshBuffers* GlRenderer::Upload(const Mesh& mesh) {
    auto found = meshes_.find(mesh.GetInstanceID());
    if (found != meshes_.end() && found->second.version == mesh.version()) return &found->second;
    const auto& vertices = mesh.vertices();
    if (vertices.empty()) return nullptr;
    MeshBuffers& buffers = meshes_[mesh.GetInstanceID()];
    if (!buffers.vao) {
        glGenVertexArrays(1, &buffers.vao);
        glGenBuffers(1, &buffers.vbo);
        glGenBuffers(1, &buffers.ebo);
    }
    buffers.version = mesh.version();
    const auto& normals = mesh.normals();
    const auto& uv = mesh.uv();
    std::vector<float> interleaved;
    interleaved.reserve(vertices.size() * 8);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Missing normals become zero vectors, which the lit shader recognises: it then uses the
        // equator's ambient colour without sun, lamps or gloss. Missing texture coordinates read
        // the corner texel.
        const Vector3 n = i < normals.size() ? normals[i] : Vector3::zero;
        const Vector2 t = i < uv.size() ? uv[i] : Vector2::zero;
        interleaved.insert(interleaved.end(), {vertices[i].x, vertices[i].y, vertices[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    std::vector<uint32_t> indices;
    buffers.submeshes.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<int> triangles = mesh.GetTriangles(s);
        // All submeshes share one index buffer, and each is remembered as its start and length.
        // Submeshes of 6 and 3 indices give (0, 6) and (6, 3).
        buffers.submeshes.emplace_back(int(indices.size()), int(triangles.size()));
        indices.insert(indices.end(), triangles.begin(), triangles.end());
    }
    glBindVertexArray(buffers.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    // The index buffer's binding is stored in the vertex array, so it has to be made while that
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    // Three floats of position, three of normal and two of uv: 32 bytes per vertex, with the parts
    // at bytes 0, 12 and 24. The locations are those the mesh vertex shader declares.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    // The object's matrix, one column per location, from the instance buffer (pointed at each
    // batch's first matrix when it is drawn).
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(3 + column);
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<const void*>(size_t(column) * 4 * sizeof(float)));
        // A divisor of 1 moves on by one matrix per instance; without it every vertex would fetch
        // a different one.
        glVertexAttribDivisor(3 + column, 1);
    }
    glBindVertexArray(0);
    return &buffers;
}

// Finds or builds the framebuffer that draws into a render texture. After building, the new
// framebuffer is left bound; on a cache hit the binding is untouched, so the caller binds the
// returned one either way.
GlRenderer::Target& GlRenderer::TargetFor(const RenderTexture& texture) {
    Target& target = targets_[texture.GetInstanceID()];
    if (target.framebuffer && target.width == texture.width() && target.height == texture.height() &&
        target.depthBits == texture.depth())
        return target;
    // Storage of another size or depth gets objects of its own; the old ones go.
    DeleteTarget(target);
    // Lets ReleaseStaleTargets see when the render texture is destroyed.
    target.texture = MakeRef(const_cast<RenderTexture*>(&texture));
    target.width = texture.width();
    target.height = texture.height();
    target.depthBits = texture.depth();
    glGenFramebuffers(1, &target.framebuffer);
    glGenTextures(1, &target.color);
    glBindTexture(GL_TEXTURE_2D, target.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
    // The depth buffer the texture asks for; none for a depth of 0.
    if (target.depthBits > 0) {
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        // Depths of 16 and 24 bits get their exact format, and any other positive number the
        // 32-bit float one.
        const GLenum format = target.depthBits == 16 ? GL_DEPTH_COMPONENT16
                              : target.depthBits == 24 ? GL_DEPTH_COMPONENT24
                                                       : GL_DEPTH_COMPONENT32F;
        glRenderbufferStorage(GL_RENDERBUFFER, format, target.width, target.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Debug::LogError("The render texture " + texture.name() + " could not be made a framebuffer");
    return target;
}

// Skips names that are 0 and resets the entry, so it can be called for a target that was not built
// yet or was already deleted.
void GlRenderer::DeleteTarget(Target& target) {
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.color) glDeleteTextures(1, &target.color);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    target = Target{};
}

// Drops GL objects whose camera or render texture no longer exists; the references in the entries
// turn empty by then. The loops advance by hand because erase returns the next valid position.
void GlRenderer::ReleaseStaleTargets() {
    for (auto it = depthTextures_.begin(); it != depthTextures_.end();) {
        if (it->second.camera) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.id);
        it = depthTextures_.erase(it);
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (it->second.texture) {
            ++it;
            continue;
        }
        DeleteTarget(it->second);
        it = targets_.erase(it);
    }
}

// Returns 0 for a texture no camera has drawn into. In GL 0 is also the name of the window's own
// framebuffer, so the caller has to tell the two apart before binding it.
uint32_t GlRenderer::FramebufferOf(const RenderTexture& texture) const {
    const auto found = targets_.find(texture.GetInstanceID());
    return found == targets_.end() ? 0 : found->second.framebuffer;
}

// Has to run after DrawFrame and before Present: the back buffer's content is undefined once the
// buffers are swapped. The sizes are written even when it returns false for an empty window.
bool GlRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    width = Screen::width();
    height = Screen::height();
    if (width <= 0 || height <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t row = size_t(width) * 4;
    // A buffer apart from the result is needed for the flip below: with a height of 3, output row
    // 0 comes from row 2 of what GL returned.
    readBack_.resize(row * size_t(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
    rgba.resize(readBack_.size());
    // OpenGL's rows run from the bottom; images from the top.
    for (int y = 0; y < height; ++y)
        std::copy_n(readBack_.data() + size_t(height - 1 - y) * row, row, rgba.data() + size_t(y) * row);
    return true;
}

}  // namespace engine
