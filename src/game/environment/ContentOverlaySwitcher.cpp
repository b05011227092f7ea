/*
 * Finds the two containers by name among the object's direct children on every call and builds a
 * container when none matches, so no reference is cached and the getters can themselves change the
 * hierarchy. SetOverlayVisible switches the overlay first, then passes control to HideContent or
 * RestoreContent, which act on whatever the content container holds at that moment. Attach moves
 * objects in and appends a record of each former parent to the attached list.
 */
#include "game/environment/ContentOverlaySwitcher.h"

#include <string>

#include "platform/render/Renderer.h"

namespace longhaul {

Ref<Transform> ContentOverlaySwitcher::Container(std::string_view name) {
    const Ref<Transform> own = transform();
    // The first child with a matching name wins and deeper descendants are not searched, so a
    // container that gets renamed is no longer found and the next call creates a fresh one.
    for (int i = 0; i < own->childCount(); ++i) {
        const Ref<Transform> child = own->GetChild(i);
        if (child->gameObject()->name() == name) return child;
    }
    const Ref<Transform> created = GameObject::Create(std::string(name))->transform();
    created->SetParent(own, false);
    created->SetLocalPosition(Vector3::zero);
    created->SetLocalRotation(Quaternion::identity);
    created->SetLocalScale(Vector3::one);
    return created;
}

void ContentOverlaySwitcher::SetOverlayVisible(bool visible) {
    GetOverlayContainer()->gameObject()->SetActive(visible);
    if (visible) {
        HideContent();
    } else {
        RestoreContent();
    }
}

void ContentOverlaySwitcher::HideContent() {
    const Ref<Transform> content = GetContentContainer();
    switch (hideMode) {
        case kShowAll:
            break;
        case kRenderersOff:
            for (const Ref<Renderer>& renderer : content->GetComponentsInChildren<Renderer>(true)) {
                // The search also returns renderers on inactive objects; those are skipped here
                // because they draw nothing anyway.
                if (renderer->gameObject()->activeInHierarchy()) renderer->SetEnabled(false);
            }
            break;
        case kChildrenInactive:
            for (int i = 0; i < content->childCount(); ++i) content->GetChild(i)->gameObject()->SetActive(false);
            break;
        default:
            // An unknown mode leaves the content showing beside the overlay.
            Debug::LogError("ContentOverlaySwitcher: unknown hide mode " + std::to_string(hideMode), this);
            break;
    }
}

void ContentOverlaySwitcher::RestoreContent() {
    const Ref<Transform> content = GetContentContainer();
    // Undoes both hide modes whatever hideMode says now, so the content still comes back if the
    // mode was changed while the overlay was showing.
    for (int i = 0; i < content->childCount(); ++i) content->GetChild(i)->gameObject()->SetActive(true);
    for (const Ref<Renderer>& renderer : content->GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(true);
}

void ContentOverlaySwitcher::Attach(const Ref<GameObject>& object) {
    if (!object) return;
    const Ref<Transform> moved = object->transform();
    const Ref<Transform> parent = moved->parent();
    // The old parent has to be recorded before SetParent replaces it; the flag tells an object
    // that had no parent from one whose parent was destroyed later.
    attached.push_back({moved, parent, !parent});
    moved->SetParent(GetContentContainer(), true);
}

void ContentOverlaySwitcher::AttachAll(const std::vector<Ref<GameObject>>& objects) {
    for (const Ref<GameObject>& object : objects) Attach(object);
}

std::vector<Ref<GameObject>> ContentOverlaySwitcher::GetAttachedObjects() const {
    std::vector<Ref<GameObject>> out;
    for (const AttachedObject& entry : attached) {
        if (entry.transform) out.push_back(entry.transform->gameObject());
    }
    return out;
}

void ContentOverlaySwitcher::ClearContent() {
    // The loop ends only because DestroyImmediate removes the child at once; a deferred destroy
    // would leave childCount unchanged and spin forever.
    const Ref<Transform> content = GetContentContainer();
    while (content->childCount() > 0) Object::DestroyImmediate(content->GetChild(0)->gameObject());
}

std::vector<Ref<Renderer>> ContentOverlaySwitcher::GetOverlayComponents() {
    const Ref<Transform> overlay = GetOverlayContainer();
    std::vector<Ref<Renderer>> out;
    for (int i = 0; i < overlay->childCount(); ++i) out.push_back(overlay->GetChild(i)->GetComponent<Renderer>());
    return out;
}

std::vector<Ref<GameObject>> ContentOverlaySwitcher::GetContentObjects() {
    const Ref<Transform> content = GetContentContainer();
    const int count = content->childCount();
    std::vector<Ref<GameObject>> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.push_back(content->GetChild(i)->gameObject());
    return out;
}

ENGINE_REFLECT_DEFINE(ContentOverlaySwitcher, "ContentOverlaySwitcher", Base<MonoBehaviour>(),
                      Field("hideMode", &ContentOverlaySwitcher::hideMode));

}  // namespace longhaul
