/*
 * Finds or creates named children under this component's transform, and at start feeds the
 * positions of two object lists to one static sink shared by all instances. The sink has to be set
 * before Start runs on a component that lists any object.
 */
#include "game/core/ChildContainerRoot.h"

#include <string>


namespace longhaul {

Ref<Transform> ChildContainerRoot::GetOrCreateChild(std::string_view name) {
    if (Ref<Transform> existing = transform()->Find(name)) return existing;
    Ref<GameObject> child = GameObject::Create(std::string(name));
    Ref<Transform> t = child->transform();
    // Parenting comes before the scale, so the local scale is set relative to the new parent.
    t->SetParent(transform());
    t->SetLocalScale(Vector3::one);
    t->SetRotation(Quaternion::identity);
    t->SetPosition(kNewContainerPosition);
    return t;
}

ChildContainerRoot::PointSink& ChildContainerRoot::Sink() {
    static PointSink sink = nullptr;
    return sink;
}

void ChildContainerRoot::SetPointSink(PointSink sink) { Sink() = sink; }

void ChildContainerRoot::Start() {
    for (const auto* objects : {&pointObjects, &extraPointObjects}) {
        for (const Ref<GameObject>& object : *objects) {
            const Vector3 position = object->transform()->position();
            // No navigation manager has ever woken: none is loaded, as when it was destroyed.
            if (!Sink()) throw NullReferenceException("Object reference not set to an instance of an object");
            Sink()(position);
        }
    }
}

ENGINE_REFLECT_DEFINE(ChildContainerRoot, "ChildContainerRoot", Base<MonoBehaviour>(),
               Field("pointObjects", &ChildContainerRoot::pointObjects),
               Field("extraPointObjects", &ChildContainerRoot::extraPointObjects));

}  // namespace longhaul
