#pragma once
#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

class GameObject;
class Transform;

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

namespace detail {
// A component's side data: made when it is attached, so every attached component has one.
struct ComponentSide : ObjectSide {
    Ref<GameObject> gameObject;
    int indexClass = -1;  // place in the index of components by class
    int indexSlot = -1;
};
}  // namespace detail

// Base of everything attached to a game object.
class Component : public Object {
public:
    const Ref<GameObject>& gameObject() const {
        const auto* side = static_cast<const detail::ComponentSide*>(SideIfMade());
        return side ? side->gameObject : NoGameObject();
    }
    const Ref<Transform>& transform() const;

    const std::string& name() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const;

    // Lookups on the owning game object (see GameObject).
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent() const;

    void SendMessage(std::string_view method, SendMessageOptions options = SendMessageOptions::RequireReceiver) const;
    void SendMessage(std::string_view method, std::any value,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver) const;

    // Whether the component takes part in enable/disable messages (Behaviour: its flag).
    virtual bool IsEnabledForLifecycle() const { return true; }
    bool awakened() const { return awakened_; }

protected:
    // Life-cycle hooks, called by the game object. MonoBehaviour turns them into the script
    // messages; platform components use them to register with their systems.
    virtual void OnComponentAwake() {}
    virtual void OnComponentEnable() {}
    virtual void OnComponentDisable() {}
    // The game object left the active hierarchy (after OnComponentDisable).
    virtual void OnComponentDeactivated() {}
    virtual void OnComponentDestroy() {}

    void OnObjectDestroyed() override;
    std::unique_ptr<detail::ObjectSide> NewSide() const override { return std::make_unique<detail::ComponentSide>(); }
    detail::ComponentSide& Links() const { return static_cast<detail::ComponentSide&>(Side()); }

    // Delivers Awake/OnEnable or OnDisable as the owner's state requires.
    void DeliverEnable();
    void DeliverDisable();

private:
    friend class GameObject;
    friend class Behaviour;
    friend class ActivationBatch;
    friend struct ComponentIndexAccess;
    static const Ref<GameObject>& NoGameObject();
    // The game object handle and the index slots are side data (see detail::ComponentSide).
    bool awakened_ : 1 = false;
    bool enableDelivered_ : 1 = false;
    bool destroyDelivered_ : 1 = false;
};

// A component that can be switched on and off.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and its game object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool IsEnabledForLifecycle() const override { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace engine
