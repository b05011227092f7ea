#pragma once
// Keeps two named child containers under its object: the content, into which other objects can be
// moved (remembering where they came from), and the overlay. Showing the overlay hides the content
// (its renderers off, or its children deactivated); hiding the overlay brings the content back.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace longhaul {

// An object moved into the content container.
struct AttachedObject {
    Ref<Transform> transform;
    Ref<Transform> originalParent;
    bool hadNoParent = false;
};

class ContentOverlaySwitcher : public MonoBehaviour {
public:
    static constexpr std::string_view kContentName = "Content";
    static constexpr std::string_view kOverlayName = "Overlay";
    static constexpr int kShowAll = 0;
    static constexpr int kRenderersOff = 1;
    static constexpr int kChildrenInactive = 2;

    int hideMode = kRenderersOff;
    std::vector<AttachedObject> attached;

    // The named child, created (identity local transform) when missing.
    Ref<Transform> GetOverlayContainer() { return Container(kOverlayName); }
    Ref<Transform> GetContentContainer() { return Container(kContentName); }

    bool IsOverlayVisible() { return GetOverlayContainer()->gameObject()->activeSelf(); }
    // Shows or hides the overlay container, then hides or restores the content.
    void SetOverlayVisible(bool visible);
    bool HasOverlayChildren() { return GetOverlayContainer()->childCount() > 0; }
    bool HasContentChildren() { return GetContentContainer()->childCount() > 0; }

    // Moves the object under the content container, keeping its world pose.
    void Attach(const Ref<GameObject>& object);
    void AttachAll(const std::vector<Ref<GameObject>>& objects);
    // The attached objects that still exist, in attach order.
    std::vector<Ref<GameObject>> GetAttachedObjects() const;
    // Destroys the content container's children at once.
    void ClearContent();
    // Each overlay child's renderer (null for a child without one), in child order.
    std::vector<Ref<Renderer>> GetOverlayComponents();
    // Each content child's object, in child order.
    std::vector<Ref<GameObject>> GetContentObjects();

private:
    Ref<Transform> Container(std::string_view name);
    void HideContent();
    void RestoreContent();
};

ENGINE_REFLECT_DECLARE(ContentOverlaySwitcher);

}  // namespace longhaul
