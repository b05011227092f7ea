#pragma once
// A scene component that lazily creates named child containers and registers the positions of
// its marker objects as navigation points at start.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ChildContainerRoot : public MonoBehaviour {
public:
    static constexpr std::string_view kContainerAName = "ContainerA";
    static constexpr std::string_view kContainerBName = "ContainerB";
    static constexpr std::string_view kContainerCName = "ContainerC";
    static constexpr std::string_view kContainerDName = "ContainerD";
    static constexpr std::string_view kContainerEName = "ContainerE";
    // Where a new container is placed.
    static constexpr Vector3 kNewContainerPosition{0.0f, 400.0f, 0.0f};

    // Objects whose world positions become navigation points, the first array before the second.
    std::vector<Ref<GameObject>> pointObjects;
    std::vector<Ref<GameObject>> extraPointObjects;

    // The direct child of that name, unchanged; else a new child of that name with unit scale,
    // identity rotation, at kNewContainerPosition.
    Ref<Transform> GetOrCreateChild(std::string_view name);

    Ref<Transform> GetContainerA() { return Cached(containerA_, kContainerAName); }
    Ref<Transform> GetContainerB() { return Cached(containerB_, kContainerBName); }
    Ref<Transform> GetContainerC() { return Cached(containerC_, kContainerCName); }
    Ref<Transform> GetContainerD() { return Cached(containerD_, kContainerDName); }
    Ref<Transform> GetContainerE() { return Cached(containerE_, kContainerEName); }

    // Adds every point object's world position to the navigation manager; a missing manager or
    // a null element throws the engine's missing-object error at that point.
    void Start() override;

    // Where Start sends the points (NavigationManager::AddPoint, handed over when a navigation
    // manager wakes). It is part of the program: the platform reset keeps it.
    using PointSink = void (*)(const Vector3& position);
    static void SetPointSink(PointSink sink);

private:
    static PointSink& Sink();

    Ref<Transform> Cached(Ref<Transform>& slot, std::string_view name) {
        if (!slot) slot = GetOrCreateChild(name);
        return slot;
    }

    Ref<Transform> containerA_;
    Ref<Transform> containerB_;
    Ref<Transform> containerC_;
    Ref<Transform> containerD_;
    Ref<Transform> containerE_;
};

ENGINE_REFLECT_DECLARE(ChildContainerRoot);

}  // namespace longhaul
