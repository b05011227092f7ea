#pragma once
// World-building bookkeeping: the placeable world objects and the one root object that holds
// their containers while the world is built. At play time the root only seeds the random
// generator and reports that it is present.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class NamedMarker;

// Base of the world's placeable objects.
class WorldObject : public MonoBehaviour {
public:
    int id = 0;

    virtual Vector3 GetPosition() const { return transform()->position(); }
    virtual std::string GetKey() const { return {}; }

    // The object's graph points, filled by CollectPointPositions.
    std::vector<Vector3> pointPositions;
    virtual void CollectPointPositions() {}
    // Told by the world-building tools when the object's points or its links changed; nothing
    // here.
    virtual void OnPointsChanged() {}
    virtual void OnLinksChanged() {}

    int GetId() const { return id; }
    const std::vector<Vector3>& GetPointPositions() const { return pointPositions; }

    // Names that FindByName looks for (lower-cased).
    static constexpr std::string_view kFindByNameText = "marker";
    // The objects of the world objects below the component whose name, lower-cased, contains
    // kFindByNameText.
    static std::vector<Ref<GameObject>> FindByName(const Component& below);
};

// A named group of placed objects; CleanUp drops the entries whose objects are gone.
class WorldObjectGroup : public MonoBehaviour {
public:
    std::vector<Ref<GameObject>> objects;
};

ENGINE_REFLECT_DECLARE(WorldObjectGroup);

ENGINE_REFLECT_DECLARE(WorldObject);

class WorldObjectRoot : public MonoBehaviour {
public:
    static constexpr std::string_view kRootName = "WorldObjects";
    static constexpr std::string_view kFirstContainerName = "Placed";
    static constexpr std::string_view kSecondContainerName = "Members";
    static constexpr std::string_view kAreasContainerName = "Areas";
    static constexpr std::string_view kPathsContainerName = "Paths";
    static constexpr std::string_view kObjectsRootName = "Objects";
    static constexpr std::string_view kObjectsRootTag = "WorldObjectsRoot";
    // World objects on these layers are lifted to the objects root by ReparentByLayer.
    static constexpr std::string_view kReparentLayers[2] = {"Road", "Terrain"};
    // Objects closer than this are duplicates for CleanUp.
    static constexpr float kDuplicateDistance = 1.0f;

    std::vector<Ref<WorldObject>> worldObjects;
    std::vector<Ref<WorldObjectGroup>> groups;
    Ref<Transform> firstContainer;
    Ref<Transform> secondContainer;
    Ref<Transform> objectsRoot;
    std::vector<Ref<WorldObject>> members;
    int memberCount = -1;
    int randomSeed = 0;

    // The cached root; else the object named kRootName and its root; else a new root with its
    // two containers.
    static Ref<WorldObjectRoot> GetInstance();

    void Awake() override;

    // Every loaded world object and every loaded group.
    void RefreshLists();
    // The world objects below the second container (inactive ones included), then those below the
    // objects root; stored in members.
    std::vector<Ref<WorldObject>> GetMembers();
    // Finds or makes the second container.
    void EnsureContainer();
    bool HasObjectWithId(int objectId) const;

    // The objects root: when unset, the object named kObjectsRootName (tagged kObjectsRootTag);
    // without one, the first tagged object in this root's scene.
    Ref<Transform> FindObjectsRoot();
    // Re-parents every world object below the objects root that lies on a kReparentLayers layer to
    // the objects root itself.
    void ReparentByLayer();
    // ReparentByLayer, then the objects root's children (logged as a count); empty without one.
    std::vector<Ref<Transform>> ListObjectsRootChildren();
    // The markers below the "Areas" and "Paths" containers; empty when the container is missing.
    std::vector<Ref<NamedMarker>> GetAreaMarkers() const;
    std::vector<Ref<NamedMarker>> GetPathMarkers() const;

    // Editor step: destroys inactive world objects, then of any two less than 1 m apart the later
    // one, then drops the gone entries of every group. Returns how many were destroyed.
    static int CleanUp();
};

ENGINE_REFLECT_DECLARE(WorldObjectRoot);

}  // namespace longhaul
