#pragma once
// Feeds a material the data a shader needs to draw values over an area: a buffer of points and
// a parameter (PointBufferFeeder), and for the zone layout a buffer of the ambience zones'
// records (ZoneBufferFeeder). The zone feeder serves outside play only: in play it switches its
// own object off.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/environment/AmbienceZone.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/ComputeBuffer.h"

namespace longhaul {

class PointBufferFeeder : public MonoBehaviour {
public:
    static constexpr std::string_view kAreaProperty = "_FeedArea";
    static constexpr std::string_view kPointBufferProperty = "_FeedPoints";
    static constexpr std::string_view kParameterProperty = "_FeedParameter";
    static constexpr std::string_view kZoneBufferProperty = "_FeedZones";
    static constexpr std::string_view kZoneCountProperty = "_FeedZoneCount";
    static constexpr Color kMissingPoint{1.0f, 0.0f, 1.0f, 1.0f};

    std::vector<Color> points;
    float parameter = 1.0f;
    Ref<ComputeBuffer> zoneBuffer;
    Ref<ComputeBuffer> pointBuffer;
    Ref<Material> material;

    // points[i], or magenta past the count.
    Color GetPoint(int i) const;
    // Area, point buffer (made again when the count changed) and parameter into the material.
    void Upload();
    void OnDestroy() override;

protected:
    // (min x, min z, max x, max z) of the area drawn; none by default.
    virtual Vector4 Area() const { return Vector4(); }
    virtual void AfterUpload() {}
};

class ZoneBufferFeeder : public PointBufferFeeder {
public:
    static constexpr int kRefreshFrames = 11;

    bool useAudioZones = false;
    std::vector<Ref<AmbienceZone>> weatherZones;
    std::vector<Ref<AmbienceZone>> audioZones;
    int frameCounter = 0;

    // In play the feeder's object switches itself off.
    void Start() override;
    // Every 11th frame the scene's zones are gathered again; every frame they are uploaded.
    void Update() override;

    void RefreshZones();
    void UploadZones();
    void BindZones();

protected:
    Vector4 Area() const override;
};

ENGINE_REFLECT_DECLARE(PointBufferFeeder);
ENGINE_REFLECT_DECLARE(ZoneBufferFeeder);

}  // namespace longhaul
