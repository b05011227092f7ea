#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/render/Skybox.h"
#include "platform/ui/Font.h"
#include "platform/window/BackEnds.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class MeshRenderer;
class RenderTexture;
class Renderer;
class SdlWindow;
class Text;
class Texture;
struct UIDrawRecord;

// Draws the render records with OpenGL 3.3 core: every enabled camera in depth order, cleared by
// its clear flags, into the window or into its target texture (a framebuffer object, read back
// into the texture's pixels), with what the frame's culling pass left it. Materials pick one of
// the built-in shaders by their shader's name: "Unlit..." unlit, anything else lit by the sun (the
// first enabled directional light, else the render settings' fixed sun) and the three-colour
// ambient, both with the main colour and main texture, and fogged when the render settings' fog
// is on (exponential squared, or exponential); a shader name holding
// "Transparent" (or a material in the transparent queue) blends and is drawn back to front after
// the opaque objects. Line renderers are camera-facing ribbons, particles camera-facing quads,
// lens flares additive sprites at their light's screen position, hidden when nearer geometry covers
// the light, text meshes camera-facing glyphs. Water, clouds and lamp glass have shaders of their
// own (see the names below). Meshes show their front faces only: clockwise on the screen, the
// other way while GL::invertCulling() is set or for an object whose matrix mirrors; clouds show
// both. Needs the window's context current.
//
// Each camera's view is first turned into a draw list without any GL call but the upload of
// glyphs new to the atlas (BuildDrawList: the
// records culled, sorted, batched, the per-object matrices and sprite vertices packed), then
// submitted (Submit). Opaque meshes are sorted by program, material and mesh, and each run of
// the same mesh with the same material is one instanced draw call.
class GlRenderer final : public RenderBackEnd {
public:
    // Without a window the renderer draws into the context current at the time (tests).
    explicit GlRenderer(SdlWindow* window);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void DrawFrame() override;
    void Present() override;
    bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // Draws one camera now, culling its view first (Camera::Render goes through here while the
    // renderer exists). DrawFrame draws what the frame's culling pass left for each camera.
    void RenderCamera(Camera& camera);
    // Draw calls of the last DrawFrame.
    int drawCalls() const { return drawCalls_; }
    // For measuring: the CPU seconds spent turning records into draw lists in the last DrawFrame
    // (the scene cameras' and the interface's) and in the on-demand renders since the DrawFrame
    // before it, and the triangles submitted in both.
    struct FrameStats {
        double sceneSeconds = 0.0;
        double interfaceSeconds = 0.0;
        double onDemandSeconds = 0.0;
        int onDemandRenders = 0;
        long long triangles = 0;
    };
    const FrameStats& frameStats() const { return lastStats_; }

    // The two halves of drawing a camera's view, for measuring them apart: the draw list of the
    // camera's records at this aspect (no GL call), and its submission to the bound framebuffer.
    void BuildDrawList(const Camera& camera, float aspect);
    void BuildDrawList(const Camera& camera, float aspect, const std::vector<Renderer*>& visible);
    void Submit();
    // Batches of the last built draw list.
    int batchCount() const { return int(batches_.size()); }
    // The framebuffer object a render texture draws into (0 before its first render), and how
    // many render textures hold one.
    uint32_t FramebufferOf(const RenderTexture& texture) const;
    int targetCount() const { return int(targets_.size()); }

    // The sky material's properties (see Skybox), and the colours taken where it lacks one. The
    // sun's disc has a soft edge of this share of its radius outside it.
    static constexpr const char* kSkyTopColor = Skybox::kTopColor;
    static constexpr const char* kSkyBottomColor = Skybox::kBottomColor;
    static constexpr const char* kSkyFogLower = Skybox::kFogBlendLower;
    static constexpr const char* kSkyFogUpper = Skybox::kFogBlendUpper;
    static constexpr const char* kSkySunSize = Skybox::kSunSize;
    static constexpr float kSunDiscSoftEdge = 0.25f;
    static constexpr Color kDefaultSkyTop{0.32f, 0.52f, 0.82f, 1.0f};
    static constexpr Color kDefaultSkyBottom{0.78f, 0.86f, 0.94f, 1.0f};
    // Point lights per lit object: at most four, and no more than the quality level's pixel
    // light count.
    static constexpr int kMaxPointLights = 4;

    // What the built-in water, cloud and lamp-glass shaders read. Water ("...Water..."): its
    // colour, the two screen-space textures, the mode keywords (global or the material's) and
    // the edge-blend keyword, which fades it out over kWaterEdgeFade⁻¹ metres in front of the
    // camera's depth texture. The reflection makes up (1 - kWaterTint) of the colour, the rest
    // is the water's own; refraction and reflection share it by kWaterReflectionShare.
    static constexpr const char* kWaterReflectionTexture = "_ReflectionTex";
    static constexpr const char* kWaterRefractionTexture = "_RefractionTex";
    static constexpr const char* kWaterReflectiveKeywords[2] = {"WATER_REFLECTIVE", "WATER_TILES_REFLECTIVE"};
    static constexpr const char* kWaterRefractiveKeyword = "WATER_REFRACTIVE";
    static constexpr const char* kWaterEdgeBlendKeyword = "WATER_EDGEBLEND_ON";
    static constexpr float kWaterReflectionShare = 0.5f;
    static constexpr float kWaterTint = 0.3f;
    static constexpr float kWaterEdgeFade = 2.0f;
    // The water's waves: two layers of ripples at the four scales (x and z of the first layer,
    // then of the second), scrolled by the four offsets, move where both textures are read by
    // up to the distortion (a share of the screen; this default where the material sets none,
    // never above the maximum) each way. A material without wave scales is still water.
    static constexpr const char* kWaterWaveScales = "_WaveScale4";
    static constexpr const char* kWaterWaveOffset = "_WaveOffset";
    static constexpr const char* kWaterWaveDistortion = "_WaveDistortion";
    static constexpr float kDefaultWaveDistortion = 0.02f;
    static constexpr float kMaxWaveDistortion = 0.25f;
    // Clouds ("...Cloud..."): the noise cell is kCloudScale metres at a size of 1.
    static constexpr const char* kCloudDensity = "_CloudDensity";
    static constexpr const char* kCloudContrast = "_CloudContrast";
    static constexpr const char* kCloudCutout = "_CloudCutout";
    static constexpr const char* kCloudSize = "_CloudSize";
    static constexpr const char* kCloudOffsetX = "_CloudOffsetX";
    static constexpr const char* kCloudOffsetZ = "_CloudOffsetZ";
    static constexpr float kCloudScale = 100.0f;
    // Paint ("...Paint..."): drawn in its first paint colour where it has one; trim paint
    // ("...PaintTrim...") in its second.
    static constexpr const char* kPaintColor = "_PaintColorA";
    static constexpr const char* kTrimPaintColor = "_PaintColorB";
    // Lamp glass ("...Lamp..."): emission colour x (strength + the light-state vector's component
    // the channel names, none below 0), times kDarkGlow while the global dark shading is 1.
    static constexpr const char* kLampEmissionColor = "_EmissionColor";
    static constexpr const char* kLampEmissionStrength = "_EmissionStrength";
    static constexpr const char* kLampChannel = "_LightStateChannel";
    static constexpr const char* kLightStateVector = "_TruckLightState";
    static constexpr const char* kDarkShading = "_GlobalDarkShading";
    static constexpr float kDarkGlow = 1.5f;

    // Lit materials: their glossiness, and how wet they are: the material's own wetness where it
    // has one, else kGlobalWetShare of the global wetness. A wet surface is darker by up to
    // kWetDarkening (and tinted by its wet tint, where set), and its gloss rises towards
    // kWetGloss. Gloss reflects the sky's gradient and the sun at the strength of the strongest
    // enabled reflection probe; with none, nothing.
    static constexpr const char* kGlossiness = "_Glossiness";
    static constexpr const char* kWetness = "_Wetness";
    static constexpr const char* kWetTint = "_WetTint";
    static constexpr const char* kGlobalWetness = "_GlobalWetness";
    static constexpr float kGlobalWetShare = 0.5f;
    static constexpr float kWetDarkening = 0.45f;
    static constexpr float kWetGloss = 0.85f;
    // A spot light is at full strength within this share of its cone's half angle, fading to
    // nothing at its rim.
    static constexpr float kSpotInnerShare = 0.75f;
    // The zone layout ("...Zone..."): the zone buffer (records of 36 bytes: forward x, z, right
    // x, z, centre x, z, extents x, z as floats, then the index as an int) and its count, each
    // zone in the colour of the point buffer's entry at its index (16-byte colours; magenta past
    // them), at the parameter's opacity. At most kMaxZones zones, and indices below kMaxZones.
    static constexpr const char* kZoneBuffer = "_FeedZones";
    static constexpr const char* kZoneCount = "_FeedZoneCount";
    static constexpr const char* kZonePoints = "_FeedPoints";
    static constexpr const char* kZoneParameter = "_FeedParameter";
    static constexpr int kMaxZones = 32;

    // Text meshes face the camera, in glyphs of the interface's face at their font size (this one
    // for 0), kTextMeshPixelScale x characterSize metres to a glyph pixel (times the object's scale).
    static constexpr int kTextMeshFontSize = 13;
    static constexpr float kTextMeshPixelScale = 0.1f;

    // The depth texture of a camera whose depthTextureMode asks for depth (0 before its first
    // render): the depth of its opaque objects, copied before the transparent ones are drawn.
    uint32_t DepthTextureOf(const Camera& camera) const;

private:
    // A vertex array over a new buffer of interleaved float attributes, one per entry (its
    // component count), at locations 0, 1, 2, ...
    static void MakeVertexArray(uint32_t& vao, uint32_t& buffer, std::initializer_list<int> components);
    // A linked program of the built-in shaders, or 0 after one error line.
    static uint32_t LinkProgram(const char* name, const char* vertexSource, const char* fragmentSource);

    // The interface pass (GlRendererUi.cpp): the frame's interface draw list over the scene.
    struct AtlasGlyph {
        int width = 0, height = 0, left = 0, top = 0;
        Rect uv{0, 0, 0, 0};  // in the atlas; empty for a glyph with no pixels
    };
    struct GlyphKey {
        const Font* font;
        int size;
        uint32_t index;
        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash {
        size_t operator()(const GlyphKey& k) const {
            return std::hash<const void*>()(k.font) ^ (size_t(k.size) << 24) ^ (size_t(k.index) * 0x9E3779B1u);
        }
    };
    struct InterfaceBatch {
        uint32_t texture = 0;
        bool coverage = false;  // a glyph atlas run: the texture is coverage in red
        bool clipped = false;
        Rect clip;
        int firstVertex = 0, vertexCount = 0;
    };
    void CreateInterfacePass();
    void DestroyInterfacePass();
    void DrawInterface();
    void AddInterfaceText(const UIDrawRecord& record, const Text& text);
    void AddInterfaceQuad(const Rect& rect, const Rect& uv, const Color& color, uint32_t texture, bool coverage,
                          const UIDrawRecord& record);
    void BeginInterfaceBatch(uint32_t texture, bool coverage, const UIDrawRecord& record);
    void AddInterfaceLine(const UIDrawRecord& record, uint32_t texture);
    void AddInterfaceMesh(const UIDrawRecord& record, uint32_t texture);
    const AtlasGlyph& GlyphFor(const Font& font, int pixelSize, uint32_t index);

    // Clears to the camera's sky material (its Skybox, else the render settings'); false
    // (nothing drawn) without one.
    bool DrawSky(const Camera& camera);
    // Whether nearer geometry already drawn covers this point (device coordinates).
    bool Occluded(const Vector3& point) const;
    void DrawCamera(Camera& camera, const std::vector<Renderer*>& visible);
    struct MeshBuffers {
        uint32_t vao = 0, vbo = 0, ebo = 0;
        uint64_t version = 0;
        bool empty = true;
        std::vector<std::pair<int, int>> submeshes;  // first index, index count
    };
    struct Target {
        Ref<RenderTexture> texture;  // turns null when the texture is destroyed
        uint32_t framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0, depthBits = 0;
    };
    struct DepthTexture {
        Ref<Camera> camera;  // turns null when the camera is destroyed
        uint32_t id = 0;
        int width = 0, height = 0;
    };
    // Copies the bound framebuffer's depth in the camera's viewport into its depth texture.
    void CopyDepth();
    struct TextureObject {
        uint32_t id = 0;
        uint64_t version = ~uint64_t(0);
    };
    struct Program {
        uint32_t id = 0;
        int viewProjection = -1, color = -1, sunDirection = -1, sunColor = -1, ambientSky = -1, ambientEquator = -1,
            ambientGround = -1, texST = -1, mainTex = -1, eye = -1, fogColor = -1, fogDensity = -1, fogMode = -1,
            pointCount = -1, pointPosition = -1, pointColor = -1, pointRange = -1, reflection = -1, refraction = -1,
            depth = -1, waterMode = -1, viewport = -1, edgeBlend = -1, depthParams = -1, cloud = -1, cloudOffset = -1,
            emission = -1, coverage = -1, waveScales = -1, waveOffsets = -1, waveDistortion = -1, pointDirection = -1,
            pointCone = -1, gloss = -1, wetness = -1, wetTint = -1, probe = -1, skyTop = -1, skyBottom = -1,
            zoneCount = -1, zones = -1, zoneColors = -1, zoneOpacity = -1;
    };
    enum ProgramKind : uint8_t { kUnlit, kLit, kSprite, kWater, kClouds, kLamp, kZones, kProgramCount };
    // The point lights a lit object takes: indices into the frame's list, strongest first, -1
    // for none.
    using PointLightSet = std::array<int8_t, 4>;
    struct PointLight {
        Vector3 position;
        Color color;  // times the intensity
        float range = 0.0f;
        float intensity = 0.0f;
        Vector3 direction;                    // a spot light's; zero for a point light
        float coneOuter = -1.0f, coneInner = -1.0f;  // cosines of the cone's rim and of its full-light part
    };
    enum class Blend : uint8_t { Opaque, Alpha, Additive };
    // One object's share of the list: a submesh with its material, or a run of sprite vertices.
    struct Item {
        uint64_t key = 0;         // opaque order: program, material, mesh, submesh
        float distance = 0.0f;    // transparent order: farthest first
        const Mesh* mesh = nullptr;
        const Material* material = nullptr;
        int submesh = 0;
        int instance = 0;          // index of the object's matrix
        int firstVertex = 0, vertexCount = 0;  // sprites
        ProgramKind program = kUnlit;
        Blend blend = Blend::Opaque;
        bool magenta = false;     // the material's program is missing
        bool overlay = false;     // drawn over everything (flares)
        bool mirrored = false;    // the object's matrix turns its faces inside out (a negative scale)
        bool text = false;        // glyphs: the atlas's coverage
        bool soft = false;        // particles: the soft spot unless their material has a texture
        Vector3 probe{0, 0, -2};  // a flare's light in device coordinates, tested against the depth
        PointLightSet lights{-1, -1, -1, -1};
    };
    struct Batch {
        const Mesh* mesh = nullptr;
        const Material* material = nullptr;
        int submesh = 0;
        int firstInstance = 0, instanceCount = 0;
        int firstVertex = 0, vertexCount = 0;
        ProgramKind program = kUnlit;
        Blend blend = Blend::Opaque;
        bool magenta = false, overlay = false, mirrored = false, text = false, soft = false;
        Vector3 probe{0, 0, -2};  // a flare's light (device coordinates); z -2: no test
        PointLightSet lights{-1, -1, -1, -1};
    };

    // The frame's cloud layers: renderers drawing with the cloud shader, whatever the cameras cull.
    void GatherCloudLayers();
    void CollectPointLights();
    // The strongest enabled reflection probe's intensity, 0 without one.
    static float ReflectionStrength();
    // Grades the camera's picture in the bound framebuffer by its colour-grading effect, if any.
    void ApplyGrading(const Camera& camera);
    void ChoosePointLights(const Vector3& centre, PointLightSet& chosen) const;
    void SetPointLights(const Program& program, const PointLightSet& lights) const;
    // The built-in water, cloud and lamp-glass shaders' values of a material.
    void SetMaterialValues(const Program& program, ProgramKind kind, const Material* material);
    void SetZoneValues(const Program& program, const Material& material);
    const MeshBuffers* Upload(const Mesh& mesh);
    Target& TargetFor(const RenderTexture& texture);
    static void DeleteTarget(Target& target);
    void ReleaseStaleTargets();
    uint32_t TextureFor(const Texture* texture);
    ProgramKind ProgramFor(const Material* material, bool& magenta) const;
    // The colour a material is drawn in: its paint colour (kPaintColor), else its colour.
    static Color BaseColor(const Material& material);
    void AddLines(const Camera& camera);
    void AddParticles(const Camera& camera);
    void AddFlares(const Camera& camera);
    void AddTextMeshes(const Camera& camera);
    // Corners bottom-left, bottom-right, top-left, top-right; the texture's whole unless a rectangle is given.
    void AddSpriteQuad(const float corners[4][3], const float color[4], const Rect* uv = nullptr);

    SdlWindow* window_;
    Program programs_[kProgramCount];
    std::unordered_map<int, MeshBuffers> meshes_;   // by the mesh's instance id
    std::unordered_map<int, Target> targets_;       // by the texture's instance id
    std::unordered_map<int, TextureObject> textures_;  // by the texture's instance id
    std::unordered_map<int, DepthTexture> depthTextures_;  // by the camera's instance id
    Camera* depthCamera_ = nullptr;  // the camera of the draw list, when it asks for depth
    int opaqueBatches_ = 0;          // the draw list's batches before the transparent ones
    float depthParams_[2] = {0, 0};  // the projection's m22 and m23 (perspective), else zeros
    uint32_t white_ = 0, flareTexture_ = 0, particleTexture_ = 0;
    // The colour-grading pass: a copy of the camera's picture, read through the lookup textures.
    uint32_t gradeProgram_ = 0, gradeTexture_ = 0;
    int gradeWidth_ = 0, gradeHeight_ = 0;
    int gradeHasLut_ = -1, gradeHasBlendLut_ = -1, gradeBlend_ = -1, gradeLutSizes_ = -1;
    float probeIntensity_ = 0.0f;  // this camera's frame: the reflections' strength
    uint32_t instanceBuffer_ = 0, spriteVao_ = 0, spriteBuffer_ = 0;
    std::vector<PointLight> pointLights_;  // this camera's frame
    int viewport_[4] = {0, 0, 0, 0};  // the camera's rectangle in the bound framebuffer
    uint32_t uiProgram_ = 0, uiVao_ = 0, uiBuffer_ = 0, atlasTexture_ = 0;
    int uiScreen_ = -1, uiCoverage_ = -1;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::unordered_map<GlyphKey, AtlasGlyph, GlyphKeyHash> glyphs_;
    std::vector<float> uiVertices_;
    std::vector<InterfaceBatch> uiBatches_;
    std::vector<Font::PlacedGlyph> placed_;
    std::set<char32_t> reportedGlyphs_;  // characters the font lacks, reported once each
    std::set<int> reportedGraphics_;     // graphics whose texture could not be drawn
    uint32_t skyProgram_ = 0, skyVao_ = 0;
    int skyTop_ = -1, skyBottom_ = -1, skyInverse_ = -1, skyFogColor_ = -1, skyFogBand_ = -1, skySunToward_ = -1,
        skySunColor_ = -1, skySunDisc_ = -1;
    std::vector<Renderer*> culled_;  // an on-demand render's view
    std::vector<Ref<MeshRenderer>> cloudLayers_;
    std::vector<Renderer*> withSky_;  // a camera's view with the cloud layers it lacked
    std::vector<uint8_t> readBack_;
    std::vector<uint8_t> upload_;
    // The draw list, kept between frames so that a steady scene allocates nothing new.
    std::vector<Item> opaque_, transparent_;
    std::vector<Batch> batches_;
    std::vector<float> instances_, sortedInstances_;  // 16 floats per object, column-major
    std::vector<float> sprites_;     // x y z, r g b a, u v per vertex
    Matrix4x4 viewProjection_;
    Vector3 eye_, right_, up_, forward_;
    bool orthographic_ = false;
    float aspect_ = 1.0f;
    int drawCalls_ = 0;
    FrameStats stats_, lastStats_;
    bool onDemand_ = false;  // inside RenderCamera
};

}  // namespace engine
