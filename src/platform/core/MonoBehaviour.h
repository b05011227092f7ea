#pragma once
#include <any>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Messages.h"
#include "platform/time/Coroutine.h"

namespace engine {

class Collider;
struct Collision;
class MonoBehaviour;

namespace detail {
struct CoroutineRecord;
// A behaviour's side data: its bookkeeping in the player loop.
struct BehaviourSide : ComponentSide {
    int loopSlot[5] = {-1, -1, -1, -1, -1};  // slot in each loop list (the four messages, all), -1 if none
    int invokeCount = 0;                     // pending invokes owned by this behaviour
    CoroutineRecord* firstCoroutine = nullptr;  // live coroutines in start order
    CoroutineRecord* lastCoroutine = nullptr;
};
// Whether T takes a message from MonoBehaviour itself. Anything else (an override in T or a class
// between, an overload, a private declaration) counts as overridden, so the loop calls it.
template <class T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::FixedUpdate), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsUpdate = std::is_same_v<decltype(&T::Update), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::LateUpdate), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsOnGUI = std::is_same_v<decltype(&T::OnGUI), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsOnWillRenderObject = std::is_same_v<decltype(&T::OnWillRenderObject), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsOnTriggerEnter =
    std::is_same_v<decltype(&T::OnTriggerEnter), void (MonoBehaviour::*)(const Ref<Collider>&)>;
template <class T>
concept InheritsOnTriggerStay = std::is_same_v<decltype(&T::OnTriggerStay), void (MonoBehaviour::*)(const Ref<Collider>&)>;
template <class T>
concept InheritsOnTriggerExit = std::is_same_v<decltype(&T::OnTriggerExit), void (MonoBehaviour::*)(const Ref<Collider>&)>;
template <class T>
concept InheritsOnCollisionEnter =
    std::is_same_v<decltype(&T::OnCollisionEnter), void (MonoBehaviour::*)(const Collision&)>;
template <class T>
concept InheritsOnCollisionStay = std::is_same_v<decltype(&T::OnCollisionStay), void (MonoBehaviour::*)(const Collision&)>;
template <class T>
concept InheritsOnCollisionExit = std::is_same_v<decltype(&T::OnCollisionExit), void (MonoBehaviour::*)(const Collision&)>;
}  // namespace detail

// Base of the game's scripts. Override the messages you need; the player loop calls them:
// Awake and OnEnable when the object becomes active (Awake once), Start once before the first
// Update (StartRoutine, when it returns a routine, runs as a coroutine right after Start), then
// each frame FixedUpdate (per fixed step), Update, LateUpdate and OnGUI. OnDisable when the
// behaviour or its object is switched off, OnDestroy when it is destroyed.
//
// A behaviour that becomes active and enabled during a frame gets Awake and OnEnable at once,
// and Start at the beginning of the next frame, before that frame's fixed steps and Update.
//
// An exception thrown from a message is logged with the behaviour as context; the loop goes on.
class MonoBehaviour : public Behaviour {
public:
    ~MonoBehaviour() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual IEnumerator StartRoutine() { return {}; }
    virtual void FixedUpdate() {}
    // Physics messages, after each fixed step's world step (see platform/physics/Physics.h).
    // Trigger messages carry the other collider; Exit may carry one that was destroyed (null).
    virtual void OnTriggerEnter(const Ref<Collider>& /*other*/) {}
    virtual void OnTriggerStay(const Ref<Collider>& /*other*/) {}
    virtual void OnTriggerExit(const Ref<Collider>& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    // Once per camera about to draw a renderer of this object (Camera::current is that camera):
    // from each frame's culling pass and from a Camera::Render on demand.
    virtual void OnWillRenderObject() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Coroutines. The first step runs at once. A coroutine ends with its routine, with
    // StopCoroutine, or when its object is deactivated or destroyed; disabling the behaviour
    // alone does not stop it.
    Coroutine StartCoroutine(IEnumerator routine);
    // By the name of a routine registered with Messages<T>::Routine.
    Coroutine StartCoroutine(std::string_view methodName);
    Coroutine StartCoroutine(std::string_view methodName, std::any value);
    void StopCoroutine(const Coroutine& coroutine);
    // Stops the coroutines started by this name.
    void StopCoroutine(std::string_view methodName);
    void StopAllCoroutines();

    // Invokes follow scaled time: none fire while the time scale is 0.
    void Invoke(std::string_view methodName, float delay);
    void Invoke(std::function<void()> action, float delay);
    // Repeats every `interval` seconds after `delay`; a delay of 0 fires at once.
    void InvokeRepeating(std::string_view methodName, float delay, float interval);
    void InvokeRepeating(std::function<void()> action, float delay, float interval);
    void CancelInvoke();
    void CancelInvoke(std::string_view methodName);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view methodName) const;

    bool started() const { return started_; }

    // Per-frame messages, as bits of loopMessages().
    enum LoopMessage : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8, kAllLoopMessages = 15 };
    // The per-frame messages the loop calls on this behaviour: those its class overrides, when the
    // class was known at creation (AddComponent, creation by type); all of them otherwise.
    unsigned loopMessages() const { return loopMessages_; }

    // Physics messages, as bits of physicsMessages().
    enum PhysicsMessage : unsigned {
        kTriggerEnter = 1,
        kTriggerStay = 2,
        kTriggerExit = 4,
        kCollisionEnter = 8,
        kCollisionStay = 16,
        kCollisionExit = 32,
        kAllPhysicsMessages = 63
    };
    // The physics messages this behaviour takes: those its class overrides, when the class was
    // known at creation; all of them otherwise. The physics world delivers only these.
    unsigned physicsMessages() const { return physicsMessages_; }
    template <class T>
    static constexpr unsigned PhysicsMessagesOf() {
        unsigned m = 0;
        if (!detail::InheritsOnTriggerEnter<T>) m |= kTriggerEnter;
        if (!detail::InheritsOnTriggerStay<T>) m |= kTriggerStay;
        if (!detail::InheritsOnTriggerExit<T>) m |= kTriggerExit;
        if (!detail::InheritsOnCollisionEnter<T>) m |= kCollisionEnter;
        if (!detail::InheritsOnCollisionStay<T>) m |= kCollisionStay;
        if (!detail::InheritsOnCollisionExit<T>) m |= kCollisionExit;
        return m;
    }

    // The per-frame messages class T overrides.
    template <class T>
    static constexpr unsigned LoopMessagesOf() {
        unsigned m = 0;
        if (!detail::InheritsFixedUpdate<T>) m |= kFixedUpdate;
        if (!detail::InheritsUpdate<T>) m |= kUpdate;
        if (!detail::InheritsLateUpdate<T>) m |= kLateUpdate;
        if (!detail::InheritsOnGUI<T>) m |= kOnGUI;
        return m;
    }
    // Called on every new instance of a known class (see Object::Create).
    template <class T>
    static void PrepareInstance(MonoBehaviour& instance) {
        instance.loopMessages_ = LoopMessagesOf<T>() & kAllLoopMessages;
        instance.physicsMessages_ = PhysicsMessagesOf<T>() & kAllPhysicsMessages;
        if constexpr (!detail::InheritsOnWillRenderObject<T>) instance.ListWillRender();
    }
    // The live behaviours whose class overrides OnWillRenderObject (known at creation), in
    // creation order; the culling pass sends the message to these only.
    static const std::vector<MonoBehaviour*>& WillRenderReceivers();

protected:
    void OnComponentAwake() override;
    void OnComponentEnable() override;
    void OnComponentDisable() override;
    void OnComponentDeactivated() override;
    void OnComponentDestroy() override;
    std::unique_ptr<detail::ObjectSide> NewSide() const override { return std::make_unique<detail::BehaviourSide>(); }

private:
    friend class PlayerLoop;
    friend struct PlayerLoopAccess;

    void ListWillRender();

    detail::BehaviourSide& Loop() const { return static_cast<detail::BehaviourSide&>(Side()); }
    // The loop side data when made (it is once the behaviour is attached).
    detail::BehaviourSide* LoopIfMade() const { return static_cast<detail::BehaviourSide*>(SideIfMade()); }

    // Kept small: the loop walks behaviours in memory order, and a derived class's fields follow
    // (everything else is side data, see detail::BehaviourSide).
    bool started_ : 1 = false;
    bool startQueued_ : 1 = false;
    bool inLoop_ : 1 = false;  // registered with the loop (active, enabled, started)
    unsigned char loopMessages_ : 4 = kAllLoopMessages;
    unsigned char physicsMessages_ : 6 = kAllPhysicsMessages;
    bool willRender_ : 1 = false;  // listed in WillRenderReceivers
};

}  // namespace engine
