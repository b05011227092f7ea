/*
 * Takes a still picture of the truck on demand: Render switches the camera on for one manual
 * render into a temporary target, reads the pixels back and switches it off, and CaptureThumbnail
 * hands the image to the truck record.
 */
#include "game/vehicle/TruckSnapshotCamera.h"

#include "game/career/TruckRecord.h"
#include "platform/assets/Texture2D.h"
#include "platform/math/Rect.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"

namespace longhaul {

void TruckSnapshotCamera::Awake() {
    if (!snapshotCamera) snapshotCamera = GetComponent<Camera>();
    if (snapshotCamera) snapshotCamera->SetEnabled(false);
}

Ref<Texture2D> TruckSnapshotCamera::Render() {
    // Looks the camera up again so that Render also works when Awake has not run yet.
    if (!snapshotCamera) snapshotCamera = GetComponent<Camera>();
    if (!snapshotCamera) {
        Debug::LogError("TruckSnapshotCamera: '" + gameObject()->name() + "' has no camera", this);
        return nullptr;
    }
    snapshotCamera->SetEnabled(true);
    snapshotCamera->clearFlags = CameraClearFlags::SolidColor;
    snapshotCamera->backgroundColor = kBackground;
    Ref<RenderTexture> target = Object::Create<RenderTexture>(kWidth, kHeight, kDepthBits);
    snapshotCamera->targetTexture = target;
    Ref<Texture2D> image = Object::Create<Texture2D>(kWidth, kHeight, TextureFormat::RGBA32, false);
    snapshotCamera->Render();
    // ReadPixels reads from the active render texture, so the target must be made active after
    // rendering and before the read.
    RenderTexture::active = target;
    image->ReadPixels(Rect(0.0f, 0.0f, float(kWidth), float(kHeight)), 0, 0);
    // Both references to the target are dropped before it is destroyed.
    snapshotCamera->targetTexture = nullptr;
    RenderTexture::active = nullptr;
    Object::DestroyImmediate(target);
    snapshotCamera->SetEnabled(false);
    // Uploads the pixels that ReadPixels put in the texture's CPU copy.
    image->Apply();
    return image;
}

Ref<Texture2D> TruckSnapshotCamera::CaptureThumbnail(TruckRecord& truck) {
    Ref<Texture2D> image = Render();
    // A failed render leaves the record's present thumbnail in place.
    if (!image) return nullptr;
    truck.thumbnail = image;
    truck.Own(image);
    return image;
}

ENGINE_REFLECT_DEFINE(TruckSnapshotCamera, "TruckSnapshotCamera", Base<MonoBehaviour>(),
                      Field("snapshotCamera", &TruckSnapshotCamera::snapshotCamera));

}  // namespace longhaul
