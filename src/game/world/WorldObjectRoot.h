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

// Base of the world's placeable objects.
class WorldObject : public MonoBehaviour {
public:
    int id = 0;

    // The positions this object stands for in the road graph, filled by RefreshPositions.
    std::vector<Vector3> pointPositions;

    virtual Vector3 GetPosition() const { return transform()->position(); }
    virtual std::string GetKey() const { return {}; }
    // Collects the object's points into pointPositions; the base has none.
    virtual void RefreshPositions() {}
};

ENGINE_REFLECT_DECLARE(WorldObject);

class WorldObjectRoot : public MonoBehaviour {
public:
    static constexpr std::string_view kRootName = "WorldObjects";
    static constexpr std::string_view kFirstContainerName = "Placed";
    static constexpr std::string_view kSecondContainerName = "Members";
    // Objects closer than this are duplicates for CleanUp.
    static constexpr float kDuplicateDistance = 1.0f;

    std::vector<Ref<WorldObject>> worldObjects;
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

    // Every loaded world object.
    void RefreshLists();
    // The world objects below the second container (inactive ones included), then those below the
    // objects root; stored in members.
    std::vector<Ref<WorldObject>> GetMembers();
    // Finds or makes the second container.
    void EnsureContainer();
    bool HasObjectWithId(int objectId) const;

    // Editor step: destroys inactive world objects, then of any two less than 1 m apart the later
    // one. Returns how many were destroyed.
    static int CleanUp();
};

ENGINE_REFLECT_DECLARE(WorldObjectRoot);

}  // namespace longhaul
