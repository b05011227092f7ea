#pragma once
#include <array>
#include <string_view>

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
    // World to camera space; the camera looks down its negative z axis, as GL expects.
    Matrix4x4 worldToCameraMatrix() const;
    // Perspective (field of view, aspect, clip planes) or orthographic (size, aspect, clip planes).
    Matrix4x4 projectionMatrix() const;

    // Width over height of the camera's part of its target.
    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Times Render ran (tests and the window back end read it).
    int renderCount() const { return renderCount_; }

    // Renders once now. Headless, with a target texture and a clear flag of Skybox or SolidColor,
    // it fills the target with the background colour (no sky exists to draw); Depth and Nothing
    // keep it. While a window back end set renderHook, it draws the camera through that instead.
    void Render();
    static inline void (*renderHook)(Camera& camera) = nullptr;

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
};

ENGINE_REFLECT_DECLARE(CameraClearFlags);
ENGINE_REFLECT_DECLARE(Camera);

}  // namespace engine
