/*
 * Copies points and ambience zone records into compute buffers and binds them to a material. Each
 * update of the zone feeder runs the shared point upload first, then the zone upload, then the
 * binding. The zone list is rebuilt only now and then, as searching the scene costs more than
 * sending known zones again.
 */
#include "game/environment/ZoneBufferFeeder.h"

#include "platform/assets/Material.h"
#include "platform/io/Application.h"
#include "platform/render/Renderer.h"

namespace longhaul {

Color PointBufferFeeder::GetPoint(int i) const {
    return i >= 0 && i < int(points.size()) ? points[size_t(i)] : kMissingPoint;
}

// A material found on the renderer is kept, so later calls skip the search. With none, nothing is
// uploaded and AfterUpload does not run.
void PointBufferFeeder::Upload() {
    if (!material) {
        if (Ref<Renderer> renderer = GetComponent<Renderer>()) material = renderer->sharedMaterial();
    }
    if (!material) return;
    material->SetVector(kAreaProperty, Area());
    // A buffer's size is fixed when it is made: going from 4 points to 5 needs a new one, while
    // changed colours reuse the old.
    if (!pointBuffer || pointBuffer->count() != int(points.size())) {
        if (pointBuffer) pointBuffer->Release();
        pointBuffer = ComputeBuffer::Create(int(points.size()), int(sizeof(Color)));
    }
    pointBuffer->SetData(points);
    material->SetBuffer(kPointBufferProperty, pointBuffer);
    material->SetFloat(kParameterProperty, parameter);
    AfterUpload();
}

// Also releases the zone buffer, which the derived feeder fills but this class holds.
void PointBufferFeeder::OnDestroy() {
    if (zoneBuffer) zoneBuffer->Release();
    if (pointBuffer) pointBuffer->Release();
}

void ZoneBufferFeeder::Start() {
    if (Application::isPlaying()) gameObject()->SetActive(false);
}

void ZoneBufferFeeder::Update() {
    if (++frameCounter >= kRefreshFrames) {
        frameCounter = 0;
        RefreshZones();
    }
    // Upload comes first because it may find the material that BindZones needs.
    Upload();
    UploadZones();
    BindZones();
}

void ZoneBufferFeeder::RefreshZones() {
    weatherZones.clear();
    audioZones.clear();
    for (const Ref<AmbienceZone>& zone : Object::FindObjectsOfType<AmbienceZone>())
        (zone->isAudioZone ? audioZones : weatherZones).push_back(zone);
}

void ZoneBufferFeeder::UploadZones() {
    const std::vector<Ref<AmbienceZone>>& zones = useAudioZones ? audioZones : weatherZones;
    if (!zoneBuffer || zoneBuffer->count() != int(zones.size())) {
        if (zoneBuffer) zoneBuffer->Release();
        zoneBuffer = ComputeBuffer::Create(int(zones.size()), int(sizeof(ZoneRecord)));
    }
    std::vector<ZoneRecord> records;
    records.reserve(zones.size());
    for (const Ref<AmbienceZone>& zone : zones)
        if (zone) records.push_back(zone->GetRecord());
    zoneBuffer->SetData(records);
}

void ZoneBufferFeeder::BindZones() {
    if (!material) return;
    material->SetFloat(kParameterProperty, parameter);
    material->SetBuffer(kZoneBufferProperty, zoneBuffer);
    material->SetInt(kZoneCountProperty, zoneBuffer ? zoneBuffer->count() : 0);
}

// Height is dropped: bounds of x -10..10 and z 0..50 give (-10, 0, 10, 50).
Vector4 ZoneBufferFeeder::Area() const {
    Ref<Renderer> renderer = GetComponent<Renderer>();
    if (!renderer) return Vector4();
    const Bounds b = renderer->bounds();
    return Vector4(b.min().x, b.min().z, b.max().x, b.max().z);
}

ENGINE_REFLECT_DEFINE(PointBufferFeeder, "PointBufferFeeder", Base<MonoBehaviour>(), Field("points", &PointBufferFeeder::points),
                      Field("parameter", &PointBufferFeeder::parameter), Field("material", &PointBufferFeeder::material));
ENGINE_REFLECT_DEFINE(ZoneBufferFeeder, "ZoneBufferFeeder", Base<PointBufferFeeder>(),
                      Field("useAudioZones", &ZoneBufferFeeder::useAudioZones));

}  // namespace longhaul
