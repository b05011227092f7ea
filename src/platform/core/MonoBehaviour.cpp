/*
 * Turns a script's lifecycle callbacks, coroutine starts and delayed calls into work for
 * PlayerLoop, with the behaviour as owner. The OnComponent hooks run the virtual messages through
 * one guard that logs exceptions, and keep loop registration in step with the enabled state.
 * Starts and invokes by name first look up an entry in MessageTable. Coroutine and invoke
 * bookkeeping sits in side data that may not exist yet, so teardown and queries read it without
 * creating it.
 */
#include "platform/core/MonoBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/io/Debug.h"
#include "platform/time/PlayerLoop.h"
#include "platform/reflect/Reflect.h"

namespace engine {

namespace {
template <class F>
void Guarded(MonoBehaviour* self, F&& message) {
    ObjectRegistry::ScriptScope scope;
    try {
        message();
    } catch (const std::exception& e) {
        Debug::LogException(e, self);
    }
}
}  // namespace

// The loop walks behaviours in memory order and reads only their first line: with 8-byte pointers
// a behaviour leaves room for a few fields of its own in 64 bytes.
static_assert(sizeof(void*) != 8 || sizeof(MonoBehaviour) <= 48, "the part of a behaviour the loop walks grew");

namespace {
// Never destroyed: the registry's static state deletes the last behaviours at exit, after the
// other statics of this file are gone, and they unlist themselves here.
std::vector<MonoBehaviour*>& WillRenderList() {
    static auto* list = new std::vector<MonoBehaviour*>();
    return *list;
}
}  // namespace

const std::vector<MonoBehaviour*>& MonoBehaviour::WillRenderReceivers() { return WillRenderList(); }

void MonoBehaviour::ListWillRender() {
    // The flag keeps a behaviour from being listed twice and lets the destructor skip searching
    // the list.
    if (willRender_) return;
    willRender_ = true;
    WillRenderList().push_back(this);
}

MonoBehaviour::~MonoBehaviour() {
    if (willRender_) std::erase(WillRenderList(), this);
    if (inLoop_) PlayerLoop::Unregister(this);
    if (auto* side = LoopIfMade(); side && side->firstCoroutine) PlayerLoop::ForgetOwner(this);
}

void MonoBehaviour::OnComponentAwake() { Guarded(this, [&] { Awake(); }); }

void MonoBehaviour::OnComponentEnable() {
    Guarded(this, [&] { OnEnable(); });
    // OnEnable may have switched the behaviour or its object off again, so the state is read
    // afresh. After a logged exception from OnEnable the behaviour is still registered.
    if (isActiveAndEnabled()) PlayerLoop::Register(this);
}

void MonoBehaviour::OnComponentDisable() {
    // Leaves the loop first, so OnDisable runs with the behaviour already unregistered. Coroutines
    // and invokes are left alone here; OnComponentDeactivated ends them.
    PlayerLoop::Unregister(this);
    Guarded(this, [&] { OnDisable(); });
}

void MonoBehaviour::OnComponentDeactivated() {
    StopAllCoroutines();
    CancelInvoke();
}

void MonoBehaviour::OnComponentDestroy() {
    StopAllCoroutines();
    CancelInvoke();
    Guarded(this, [&] { OnDestroy(); });
    // OnDestroy can itself schedule work, so a second sweep clears what it added; a pending
    // NamedAction closure holds a raw pointer to this behaviour.
    StopAllCoroutines();
    CancelInvoke();
}

// ---- coroutines -------------------------------------------------------------------------

Coroutine MonoBehaviour::StartCoroutine(IEnumerator routine) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + name() + "' is inactive!", this);
        return {};
    }
    if (!routine.valid()) return {};
    return PlayerLoop::Start(this, std::move(routine), {});
}

Coroutine MonoBehaviour::StartCoroutine(std::string_view methodName) {
    const MessageEntry* entry = MessageTable::Find(methodName, *this, true);
    // A routine with a parameter is refused here, since calling its entry with a null argument
    // would throw.
    if (!entry || entry->takesArgument) {
        Debug::LogError("Coroutine '" + std::string(methodName) + "' couldn't be started!", this);
        return {};
    }
    // The empty routine only serves to reach the other overload's inactive check, which logs the
    // error and returns an empty handle; the registered method is not called.
    if (!gameObject()->activeInHierarchy()) return StartCoroutine(IEnumerator{});
    IEnumerator routine;
    try {
        routine = entry->call(*this, nullptr);
    } catch (const std::exception& e) {
        Debug::LogException(e, this);
        return {};
    }
    if (!routine.valid()) return {};
    return PlayerLoop::Start(this, std::move(routine), std::string(methodName));
}

Coroutine MonoBehaviour::StartCoroutine(std::string_view methodName, std::any value) {
    const MessageEntry* entry = MessageTable::Find(methodName, *this, true);
    if (!entry) {
        Debug::LogError("Coroutine '" + std::string(methodName) + "' couldn't be started!", this);
        return {};
    }
    if (!gameObject()->activeInHierarchy()) return StartCoroutine(IEnumerator{});
    IEnumerator routine;
    try {
        // The value must hold exactly the decayed parameter type, as std::any_cast converts
        // nothing: passing 3 to a routine that takes a float stores an int, so the call throws
        // std::invalid_argument, which is logged. A routine without a parameter ignores the value.
        routine = entry->call(*this, &value);
    } catch (const std::exception& e) {
        Debug::LogException(e, this);
        return {};
    }
    if (!routine.valid()) return {};
    return PlayerLoop::Start(this, std::move(routine), std::string(methodName));
}

void MonoBehaviour::StopCoroutine(const Coroutine& coroutine) { PlayerLoop::Stop(this, coroutine); }
void MonoBehaviour::StopCoroutine(std::string_view methodName) { PlayerLoop::StopByName(this, methodName); }
void MonoBehaviour::StopAllCoroutines() {
    if (auto* side = LoopIfMade(); side && side->firstCoroutine) PlayerLoop::StopAll(this);
}

// ---- invokes ----------------------------------------------------------------------------

namespace {
// Resolves the name once, when the invoke is made, not at each firing. The entry's address can be
// kept because the table is a deque that only grows at its end, which moves no element. A failed
// lookup gives an empty function, which callers test before scheduling.
std::function<void()> NamedAction(MonoBehaviour* self, std::string_view methodName) {
    const MessageEntry* entry = MessageTable::Find(methodName, *self, false);
    if (!entry || entry->takesArgument) {
        Debug::LogError("Trying to Invoke method: " + self->name() + "." + std::string(methodName) +
                            " couldn't be called.",
                        self);
        return {};
    }
    return [self, entry] { entry->call(*self, nullptr); };
}
}  // namespace

void MonoBehaviour::Invoke(std::string_view methodName, float delay) {
    if (auto action = NamedAction(this, methodName))
        PlayerLoop::AddInvoke(this, std::string(methodName), std::move(action), delay, 0, false);
}

void MonoBehaviour::Invoke(std::function<void()> action, float delay) {
    PlayerLoop::AddInvoke(this, {}, std::move(action), delay, 0, false);
}

void MonoBehaviour::InvokeRepeating(std::string_view methodName, float delay, float interval) {
    if (auto action = NamedAction(this, methodName))
        PlayerLoop::AddInvoke(this, std::string(methodName), std::move(action), delay, interval, true);
}

void MonoBehaviour::InvokeRepeating(std::function<void()> action, float delay, float interval) {
    PlayerLoop::AddInvoke(this, {}, std::move(action), delay, interval, true);
}

void MonoBehaviour::CancelInvoke() {
    // A null name stands for all invokes of this behaviour; the count check saves the call when
    // none is pending.
    if (IsInvoking()) PlayerLoop::CancelInvokes(this, nullptr);
}

void MonoBehaviour::CancelInvoke(std::string_view methodName) {
    if (!IsInvoking()) return;
    std::string name(methodName);
    PlayerLoop::CancelInvokes(this, &name);
}

bool MonoBehaviour::IsInvoking() const {
    const auto* side = LoopIfMade();
    return side && side->invokeCount > 0;
}

bool MonoBehaviour::IsInvoking(std::string_view methodName) const {
    if (!IsInvoking()) return false;
    std::string name(methodName);
    return PlayerLoop::HasInvoke(this, &name);
}

ENGINE_REFLECT_DEFINE(MonoBehaviour, EngineType("MonoBehaviour"), Base<Behaviour>());

}  // namespace engine
