#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// Textures a camera makes for the shaders besides its image (bits).
enum class DepthTextureMode : unsigned { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return DepthTextureMode(unsigned(a) | unsigned(b));
}
constexpr DepthTextureMode operator&(DepthTextureMode a, DepthTextureMode b) {
    return DepthTextureMode(unsigned(a) & unsigned(b));
}
constexpr DepthTextureMode& operator|=(DepthTextureMode& a, DepthTextureMode b) { return a = a | b; }

class Camera;

// One Camera::Render as it ran: what the camera drew with, taken when the render began.
struct CameraRenderRecord {
    Ref<Camera> camera;
    // Renders this one ran inside (0 for a render not started from another camera's render).
    int nesting = 0;
    Matrix4x4 worldToCameraMatrix;
    Matrix4x4 projectionMatrix;
    Matrix4x4 cullingMatrix;
    Vector3 position;
    int cullingMask = -1;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor;
    Ref<RenderTexture> target;
    // GL::invertCulling and QualitySettings::pixelLightCount during the render.
    bool invertCulling = false;
    int pixelLightCount = 0;
    // Renderers the camera's culling pass kept.
    int visibleCount = 0;
};

// A view into the scene from its transform, looking along the transform's forward axis (scale
// is ignored). Viewport coordinates run 0..1 from the bottom-left of the camera's rectangle;
// screen coordinates are pixels of its target (the target texture, else the screen).
class Camera final : public Behaviour {
public:
    static constexpr std::string_view kMainCameraTag = "MainCamera";

    // The first enabled camera on an active object tagged kMainCameraTag, or null.
    static Ref<Camera> main();

    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    Ref<RenderTexture> targetTexture;
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    bool orthographic = false;
    // Half the view's height in world units, when orthographic.
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // The layers the camera sees (bit per layer); every layer by default.
    int cullingMask = -1;
    // The part of the target the camera draws into, in viewport units.
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    float depth = 0.0f;
    // Per layer, the distance beyond which the layer's renderers are not drawn; 0 uses the far
    // clip plane. Measured from the camera to the centre of a renderer's bounds.
    std::array<float, 32> layerCullDistances{};

    // The distance that culls a renderer on `layer`: its entry, else the far clip plane.
    float CullDistance(int layer) const;
    // Which auxiliary textures the camera makes (bits); none by default.
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    // The camera rendering now, or sending OnWillRenderObject in the culling pass; null otherwise.
    static Ref<Camera> current();

    // World to camera space; the camera looks down its negative z axis, as GL expects. From the
    // transform, unless a matrix was set: that one holds until reset.
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& matrix) { worldToCamera_ = matrix; }
    void ResetWorldToCameraMatrix() { worldToCamera_.reset(); }
    // Perspective (field of view, aspect, clip planes) or orthographic (size, aspect, clip planes),
    // unless a matrix was set: that one holds until reset.
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& matrix) { projection_ = matrix; }
    void ResetProjectionMatrix() { projection_.reset(); }
    bool hasCustomProjection() const { return projection_.has_value(); }
    // What the culling pass tests renderers against: projection times world-to-camera, unless a
    // matrix was set (a camera drawing with an oblique projection culls as the plain one would).
    Matrix4x4 cullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4& matrix) { culling_ = matrix; }
    void ResetCullingMatrix() { culling_.reset(); }
    // The projection with its near plane replaced by `clipPlane` (a, b, c, d in camera space, the
    // side the normal points to kept): points of the plane map to clip depth -w, and the far plane
    // stays where the projection has it.
    Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

    // Width over height of the camera's part of its target, unless set: that holds until reset.
    float aspect() const;
    void SetAspect(float value) { aspect_ = value; }
    void ResetAspect() { aspect_.reset(); }
    int pixelWidth() const;
    int pixelHeight() const;
    // Times Render ran (tests and the window back end read it).
    int renderCount() const { return renderCount_; }

    // Renders once now, also from inside another camera's render (a camera already rendering is
    // refused with an error line). It runs the camera's culling pass, sends OnWillRenderObject to
    // the behaviours of what it sees with current() set to it, and records the render. Headless,
    // with a target texture and a clear flag of Skybox or SolidColor, it then fills the target
    // with the background colour (no sky exists to draw); Depth and Nothing keep it. While a
    // window back end set renderHook, it draws the camera through that instead.
    void Render();
    static inline void (*renderHook)(Camera& camera) = nullptr;

    // The latest renders of every camera, oldest first (at most kRenderRecordLimit are kept).
    static constexpr int kRenderRecordLimit = 256;
    static const std::vector<CameraRenderRecord>& renderRecords();
    static void ClearRenderRecords();

    // (x, y) in the viewport, z the distance in front of the camera along its forward axis.
    Vector3 WorldToViewportPoint(const Vector3& position) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    // The ray from the near plane through a screen pixel (z ignored).
    Ray ScreenPointToRay(const Vector3& position) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

protected:
    // An enabled camera puts the culling pass into the player loop.
    void OnComponentEnable() override;

private:
    // Half the view's width and height at distance `distance`.
    void HalfExtents(float distance, float& halfWidth, float& halfHeight) const;

    int renderCount_ = 0;
    bool rendering_ = false;
    std::optional<Matrix4x4> worldToCamera_;
    std::optional<Matrix4x4> projection_;
    std::optional<Matrix4x4> culling_;
    std::optional<float> aspect_;

    friend class CullingPass;
    // Sets current() for a scope (the culling pass sends OnWillRenderObject inside one).
    class CurrentScope {
    public:
        explicit CurrentScope(Camera* camera);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Camera* previous_;
    };
};

ENGINE_REFLECT_DECLARE(CameraClearFlags);
ENGINE_REFLECT_DECLARE(DepthTextureMode);
ENGINE_REFLECT_DECLARE(Camera);

}  // namespace engine
