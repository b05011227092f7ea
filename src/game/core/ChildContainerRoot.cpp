#include "game/core/ChildContainerRoot.h"

#include <string>

#include "game/world/NavigationManager.h"

namespace longhaul {

Ref<Transform> ChildContainerRoot::GetOrCreateChild(std::string_view name) {
    if (Ref<Transform> existing = transform()->Find(name)) return existing;
    Ref<GameObject> child = GameObject::Create(std::string(name));
    Ref<Transform> t = child->transform();
    t->SetParent(transform());
    t->SetLocalScale(Vector3::one);
    t->SetRotation(Quaternion::identity);
    t->SetPosition(kNewContainerPosition);
    return t;
}

void ChildContainerRoot::Start() {
    for (const auto* objects : {&pointObjects, &extraPointObjects}) {
        for (const Ref<GameObject>& object : *objects) NavigationManager::AddPoint(object->transform()->position());
    }
}

ENGINE_REFLECT_DEFINE(ChildContainerRoot, "ChildContainerRoot", Base<MonoBehaviour>(),
               Field("pointObjects", &ChildContainerRoot::pointObjects),
               Field("extraPointObjects", &ChildContainerRoot::extraPointObjects));

}  // namespace longhaul
