#pragma once
#include <any>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Messages.h"
#include "platform/time/Coroutine.h"

namespace engine {

class Collider;
struct Collision;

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

protected:
    void OnComponentAwake() override;
    void OnComponentEnable() override;
    void OnComponentDisable() override;
    void OnComponentDeactivated() override;
    void OnComponentDestroy() override;

private:
    friend class PlayerLoop;
    friend struct PlayerLoopAccess;
    bool started_ = false;
    bool startQueued_ = false;
    int loopIndex_ = -1;       // slot in the update list, -1 when not in it
    int coroutineCount_ = 0;   // live coroutines owned by this behaviour
    int invokeCount_ = 0;      // pending invokes owned by this behaviour
};

}  // namespace engine
