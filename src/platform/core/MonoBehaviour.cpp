#include "platform/core/MonoBehaviour.h"

#include <mutex>
#include <new>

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

// ---- pooled memory ------------------------------------------------------------------------

namespace {
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 2048;          // larger behaviours use the global heap
constexpr std::size_t kChunkBytes = 16 * 1024;  // pool memory is taken in chunks and kept
constexpr std::size_t kClasses = kLargest / kGrain + 1;

// Each size class fills chunks of its own, which start on a cache line: behaviours of one class
// lie side by side, and those of a size that is a multiple of 64 take whole lines.
struct Pools {
    std::mutex mutex;
    void* free[kClasses] = {};  // free blocks per size class, linked through themselves
    char* chunk[kClasses] = {};
    std::size_t left[kClasses] = {};
};

Pools& P() {
    static Pools* pools = new Pools;  // outlives every behaviour, including those freed at exit
    return *pools;
}
}  // namespace

void* MonoBehaviour::operator new(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    const std::size_t bytes = cls * kGrain;
    Pools& p = P();
    std::lock_guard lock(p.mutex);
    if (void* block = p.free[cls]) {
        p.free[cls] = *static_cast<void**>(block);
        return block;
    }
    if (p.left[cls] < bytes) {
        p.chunk[cls] = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t{64}));
        p.left[cls] = kChunkBytes;
    }
    void* block = p.chunk[cls];
    p.chunk[cls] += bytes;
    p.left[cls] -= bytes;
    return block;
}

void MonoBehaviour::operator delete(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (size > kLargest) {
        ::operator delete(memory);  // unsized: clang builds without sized deallocation by default
        return;
    }
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    Pools& p = P();
    std::lock_guard lock(p.mutex);
    *static_cast<void**>(memory) = p.free[cls];
    p.free[cls] = memory;
}

MonoBehaviour::~MonoBehaviour() {
    if (inLoop_) PlayerLoop::Unregister(this);
    if (firstCoroutine_) PlayerLoop::ForgetOwner(this);
}

void MonoBehaviour::OnComponentAwake() { Guarded(this, [&] { Awake(); }); }

void MonoBehaviour::OnComponentEnable() {
    Guarded(this, [&] { OnEnable(); });
    if (isActiveAndEnabled()) PlayerLoop::Register(this);
}

void MonoBehaviour::OnComponentDisable() {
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
    if (!entry || entry->takesArgument) {
        Debug::LogError("Coroutine '" + std::string(methodName) + "' couldn't be started!", this);
        return {};
    }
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
    if (firstCoroutine_) PlayerLoop::StopAll(this);
}

// ---- invokes ----------------------------------------------------------------------------

namespace {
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
    if (invokeCount_ > 0) PlayerLoop::CancelInvokes(this, nullptr);
}

void MonoBehaviour::CancelInvoke(std::string_view methodName) {
    std::string name(methodName);
    if (invokeCount_ > 0) PlayerLoop::CancelInvokes(this, &name);
}

bool MonoBehaviour::IsInvoking() const { return invokeCount_ > 0; }

bool MonoBehaviour::IsInvoking(std::string_view methodName) const {
    std::string name(methodName);
    return invokeCount_ > 0 && PlayerLoop::HasInvoke(this, &name);
}

ENGINE_REFLECT_DEFINE(MonoBehaviour, EngineType("MonoBehaviour"), Base<Behaviour>());

}  // namespace engine
