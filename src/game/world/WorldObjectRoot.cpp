/*
 * Finds or builds the single root of the placeable world objects, keeps its object lists and
 * containers in order, and removes unwanted objects. GetInstance is the entry point. The queries
 * read snapshots stored on the root, so RefreshLists has to run before HasObjectWithId, and
 * objectsRoot stays null until it is authored or FindObjectsRoot resolves it. CleanUp works on the
 * loaded scenes directly and does not update those snapshots.
 */
#include "game/world/WorldObjectRoot.h"

#include <algorithm>
#include <cctype>

#include "game/core/SceneSingleton.h"
#include "game/world/WorldBuildTypes.h"
#include "platform/math/LayerMask.h"
#include "platform/math/Random.h"
#include "platform/scene/Scene.h"

namespace longhaul {

// The slot is tested on each call, so an empty one leads to a new search. A named object without
// the component is passed over and a second object of that name is made. Containers are made only
// for a new root; one that was found keeps whatever references it has.
Ref<WorldObjectRoot> WorldObjectRoot::GetInstance() {
    Ref<WorldObjectRoot>& instance = StaticInstanceSlot<WorldObjectRoot>();
    if (instance) return instance;
    if (Ref<GameObject> object = GameObject::Find(kRootName)) {
        if (Ref<WorldObjectRoot> root = object->GetComponent<WorldObjectRoot>()) return instance = root;
    }
    Ref<GameObject> object = GameObject::Create(std::string(kRootName));
    Ref<WorldObjectRoot> root = object->AddComponent<WorldObjectRoot>();
    root->firstContainer = GameObject::Create(std::string(kFirstContainerName))->transform();
    root->firstContainer->SetParent(object->transform());
    root->secondContainer = GameObject::Create(std::string(kSecondContainerName))->transform();
    root->secondContainer->SetParent(object->transform());
    return instance = root;
}

void WorldObjectRoot::Awake() {
    Random::InitState(randomSeed);
    Debug::LogError("WorldObjectRoot: a world-building root is present at play time", this);
}

// Both lists are replaced with what is loaded at this moment. Objects placed or destroyed later
// show up only after another call.
void WorldObjectRoot::RefreshLists() {
    worldObjects = Object::FindObjectsOfType<WorldObject>();
    groups = Object::FindObjectsOfType<WorldObjectGroup>();
}

std::vector<Ref<WorldObject>> WorldObjectRoot::GetMembers() {
    // Must come first, because secondContainer is dereferenced on the next line and may be null on
    // a root found in a scene.
    EnsureContainer();
    members = secondContainer->GetComponentsInChildren<WorldObject>(true);
    // The objects root is used only if already set; nothing here searches for it.
    if (objectsRoot) {
        for (const Ref<WorldObject>& object : objectsRoot->GetComponentsInChildren<WorldObject>(true)) members.push_back(object);
    }
    memberCount = static_cast<int>(members.size());
    return members;
}

void WorldObjectRoot::EnsureContainer() {
    if (secondContainer) return;
    // An existing child is adopted before one is made, so a lost reference does not lead to a
    // second container.
    if (Ref<Transform> child = transform()->Find(kSecondContainerName)) {
        secondContainer = child;
        return;
    }
    secondContainer = GameObject::Create(std::string(kSecondContainerName))->transform();
    secondContainer->SetParent(transform());
}

bool WorldObjectRoot::HasObjectWithId(int objectId) const {
    for (const Ref<WorldObject>& object : worldObjects) {
        // The lists hold references to objects that may since have been destroyed; those test
        // false and are skipped.
        if (object && object->id == objectId) return true;
    }
    return false;
}

// Searches from cheapest to widest: the stored reference, then the name, then the tag. The result
// is stored, so later calls return at once; null means neither search matched.
Ref<Transform> WorldObjectRoot::FindObjectsRoot() {
    if (objectsRoot) return objectsRoot;
    if (Ref<GameObject> named = GameObject::Find(kObjectsRootName)) {
        // Tagging the object found by name lets a later search by tag find it too.
        named->SetTag(std::string(kObjectsRootTag));
        return objectsRoot = named->transform();
    }
    const int ownScene = gameObject()->scene().buildIndex();
    for (const Ref<GameObject>& tagged : GameObject::FindGameObjectsWithTag(kObjectsRootTag)) {
        // Other loaded scenes can hold an object with the same tag, so only one from this root's
        // own scene is accepted.
        if (tagged && tagged->scene().buildIndex() == ownScene) return objectsRoot = tagged->transform();
    }
    return nullptr;
}

// Lifts objects on either of the two reparent layers from deeper levels to direct children of the
// objects root, which flattens that part of the hierarchy.
void WorldObjectRoot::ReparentByLayer() {
    if (!FindObjectsRoot()) return;
    const int first = LayerMask::NameToLayer(kReparentLayers[0]);
    const int second = LayerMask::NameToLayer(kReparentLayers[1]);
    for (const Ref<WorldObject>& object : objectsRoot->GetComponentsInChildren<WorldObject>(true)) {
        const int layer = object->gameObject()->layer();
        // NameToLayer gives -1 for an unknown layer name, so the test for a negative layer keeps
        // such a result from ever counting as a match.
        if (layer < 0 || (layer != first && layer != second)) continue;
        // The search can return the objects root itself, which must not become its own child;
        // direct children are already in place.
        if (object->transform() == objectsRoot || object->transform()->parent() == objectsRoot) continue;
        // The true argument keeps the world position, so an object does not move when its parent
        // changes.
        object->transform()->SetParent(objectsRoot, true);
    }
}

std::vector<Ref<Transform>> WorldObjectRoot::ListObjectsRootChildren() {
    // Runs first because it both resolves objectsRoot and adds the lifted objects to the direct
    // children listed below.
    ReparentByLayer();
    std::vector<Ref<Transform>> children;
    if (!objectsRoot) return children;
    for (int i = 0; i < objectsRoot->childCount(); ++i) children.push_back(objectsRoot->GetChild(i));
    Debug::Log("WorldObjectRoot: " + std::to_string(children.size()) + " children of the objects root");
    return children;
}

namespace {

// A missing container gives an empty list, the same as a container without markers.
std::vector<Ref<NamedMarker>> MarkersBelow(const Transform& root, std::string_view containerName) {
    Ref<Transform> container = root.Find(containerName);
    return container ? container->GetComponentsInChildren<NamedMarker>(true) : std::vector<Ref<NamedMarker>>();
}

}  // namespace

std::vector<Ref<NamedMarker>> WorldObjectRoot::GetAreaMarkers() const { return MarkersBelow(*transform(), kAreasContainerName); }

std::vector<Ref<NamedMarker>> WorldObjectRoot::GetPathMarkers() const { return MarkersBelow(*transform(), kPathsContainerName); }

std::vector<Ref<GameObject>> WorldObject::FindByName(const Component& below) {
    std::vector<Ref<GameObject>> found;
    for (const Ref<WorldObject>& object : below.GetComponentsInChildren<WorldObject>(true)) {
        std::string name = object->gameObject()->name();
        // Names are lowered before the search, so kFindByNameText has to be lower case to match.
        // The unsigned char parameter matters because tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name.find(kFindByNameText) != std::string::npos) found.push_back(object->gameObject());
    }
    return found;
}

// Works in three steps: inactive objects, near duplicates, then dead group entries. Inactive
// objects go first so that a hidden one cannot count as the earlier twin and cost an active object
// its place.
int WorldObjectRoot::CleanUp() {
    std::vector<Ref<WorldObject>> objects;
    for (const Ref<WorldObject>& object : Object::FindObjectsOfType<WorldObject>(true)) {
        const Scene scene = object->gameObject()->scene();
        if (scene.IsValid() && scene.isLoaded()) objects.push_back(object);
    }
    Debug::Log("WorldObjectRoot: " + std::to_string(objects.size()) + " world objects");
    int destroyed = 0;
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = objects.size(); i-- > 0;) {
        if (objects[i]->gameObject()->activeInHierarchy()) continue;
        Object::DestroyImmediate(objects[i]->gameObject());
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        ++destroyed;
    }
    // Each object is compared with those before it, from the last one down. With objects at x = 0,
    // 0.6 and 1.2, the third goes because it is 0.6 from the second, then the second because it is
    // 0.6 from the first, leaving one. A distance of exactly 1 is kept.
    for (size_t c = objects.size(); c-- > 0;) {
        for (size_t d = 0; d < c; ++d) {
            // Destroying an object takes its children along, so an entry may already be dead when
            // its turn comes.
            if (!objects[c] || !objects[d] || objects[c] == objects[d]) continue;
            if (Vector3::Distance(objects[c]->transform()->position(), objects[d]->transform()->position()) >=
                kDuplicateDistance)
                continue;
            Debug::Log("WorldObjectRoot: duplicate " + objects[c]->gameObject()->name());
            Object::DestroyImmediate(objects[c]->gameObject());
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(c));
            ++destroyed;
            // Index c no longer names the destroyed object, so the inner loop has to end here.
            break;
        }
    }
    // Comes last, since both loops above can leave groups holding references to destroyed objects.
    for (const Ref<WorldObjectGroup>& group : Object::FindObjectsOfType<WorldObjectGroup>(true)) {
        std::erase_if(group->objects, [](const Ref<GameObject>& object) { return !object; });
    }
    return destroyed;
}

ENGINE_REFLECT_DEFINE(WorldObject, "WorldObject", Base<MonoBehaviour>(), Field("id", &WorldObject::id));

ENGINE_REFLECT_DEFINE(WorldObjectGroup, "WorldObjectGroup", Base<MonoBehaviour>(), Field("objects", &WorldObjectGroup::objects));

// worldObjects, members and memberCount are not registered; RefreshLists and GetMembers fill them
// at run time.
ENGINE_REFLECT_DEFINE(WorldObjectRoot, "WorldObjectRoot", Base<MonoBehaviour>(),
                      Field("firstContainer", &WorldObjectRoot::firstContainer),
                      Field("secondContainer", &WorldObjectRoot::secondContainer),
                      Field("objectsRoot", &WorldObjectRoot::objectsRoot), Field("randomSeed", &WorldObjectRoot::randomSeed));

}  // namespace longhaul
