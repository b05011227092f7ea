#pragma once
// Renders the shown truck model into a record's 256 x 128 thumbnail. Its camera stays disabled
// between snapshots.
#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Camera;
class Texture2D;
}  // namespace engine

namespace longhaul {

class TruckRecord;

class TruckSnapshotCamera : public MonoBehaviour {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 128;
    static constexpr int kDepthBits = 32;
    static constexpr Color kBackground{37.0f / 255.0f, 37.0f / 255.0f, 38.0f / 255.0f, 0.0f};

    // Its camera; the camera on the same object when not set.
    Ref<Camera> snapshotCamera;

    void Awake() override;
    // One render into a new texture (its own, not mipmapped); null without a camera.
    Ref<Texture2D> Render();
    // The same, kept (and owned) as the record's thumbnail.
    Ref<Texture2D> CaptureThumbnail(TruckRecord& truck);
};

ENGINE_REFLECT_DECLARE(TruckSnapshotCamera);

}  // namespace longhaul
