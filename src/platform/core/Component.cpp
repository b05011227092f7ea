/*
 * Forwards a component's name, tag and messages to its game object and delivers the life-cycle
 * hooks. Three flags record what was delivered, so that awake and destroy run at most once and
 * enable and disable alternate. Behaviour adds an on/off switch that goes through the same
 * delivery.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"

namespace engine {

const Ref<GameObject>& Component::NoGameObject() {
    static const Ref<GameObject> none;
    return none;
}

const Ref<Transform>& Component::transform() const {
    static const Ref<Transform> none;
    GameObject* go = gameObject().get();
    return go ? go->transform() : none;
}

const std::string& Component::name() const {
    GameObject* go = gameObject().get();
    return go ? go->name() : EmptyName();
}

void Component::SetName(std::string name) {
    if (GameObject* go = gameObject().get()) go->SetName(std::move(name));
}

// The tag and message calls need an attached component; name and transform also work without an
// owner.
const std::string& Component::tag() const { return gameObject()->tag(); }
void Component::SetTag(std::string tag) { gameObject()->SetTag(std::move(tag)); }
bool Component::CompareTag(std::string_view tag) const { return gameObject()->CompareTag(tag); }

void Component::SendMessage(std::string_view method, SendMessageOptions options) const {
    gameObject()->SendMessage(method, options);
}

void Component::SendMessage(std::string_view method, std::any value, SendMessageOptions options) const {
    gameObject()->SendMessage(method, std::move(value), options);
}

void Component::DeliverEnable() {
    if (!awakened_) {
        // Set before the hook, so a SetEnabled call inside Awake can already deliver.
        awakened_ = true;
        OnComponentAwake();
        // Awake may have destroyed or deactivated the object.
        if (!IsAlive() || !gameObject() || !gameObject()->activeInHierarchy()) return;
    }
    // If Awake itself switched the component on, enable was delivered there and is not repeated
    // here.
    if (!enableDelivered_ && IsEnabledForLifecycle()) {
        enableDelivered_ = true;
        OnComponentEnable();
    }
}

void Component::DeliverDisable() {
    if (!enableDelivered_) return;
    enableDelivered_ = false;
    OnComponentDisable();
}

// Destroying one component (not as part of its game object).
void Component::OnObjectDestroyed() {
    GameObject* go = gameObject().get();
    if (!go) return;
    DeliverDisable();
    OnComponentDeactivated();
    if (!destroyDelivered_) {
        destroyDelivered_ = true;
        // A component that never awoke gets no destroy hook.
        if (awakened_) OnComponentDestroy();
    }
    // Comes last, so the hooks above run while the component is still attached.
    go->RemoveComponent(this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    GameObject* go = gameObject().get();
    // Before Awake only the flag changes; the first DeliverEnable reads it.
    if (!go || !go->activeInHierarchy() || !awakened()) return;
    if (value) DeliverEnable();
    else DeliverDisable();
}

bool Behaviour::isActiveAndEnabled() const {
    GameObject* go = gameObject().get();
    // The delivered flag makes this already true inside the enable hook and already false inside
    // the disable hook.
    return enabled_ && go && go->activeInHierarchy() && enableDelivered_;
}

ENGINE_REFLECT_DEFINE(Component, EngineType("Component"), Base<Object>());

ENGINE_REFLECT_DEFINE(Behaviour, EngineType("Behaviour"), Base<Component>());

}  // namespace engine
