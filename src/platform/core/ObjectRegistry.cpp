#include "platform/core/ObjectRegistry.h"

#include <algorithm>
#include <functional>

#include "platform/core/ComponentIndex.h"
#include "platform/core/ComponentIndexHold.h"
#include "platform/core/Reset.h"
#include "platform/core/SmallPool.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/time/Time.h"

namespace engine {
namespace {

// The live objects, owned through raw pointers in a flat array. Each object keeps its slot, so
// adopting and retiring touch one entry and look nothing up; freed slots are used again.
class LiveTable {
public:
    LiveTable() = default;
    LiveTable(const LiveTable&) = delete;
    LiveTable& operator=(const LiveTable&) = delete;
    ~LiveTable() {
        for (Object* o : TakeAll()) delete o;
    }

    size_t size() const { return count_; }

    // `slot` is the object's own record of its place.
    void Insert(Object* o, int& slot) {
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
            slots_[static_cast<size_t>(slot)] = o;
        } else {
            // The free list has room for every slot, so that Erase never allocates.
            if (free_.capacity() < slots_.size() + 1) free_.reserve(std::max<size_t>(1024, 2 * (slots_.size() + 1)));
            slots_.push_back(o);
            slot = static_cast<int>(slots_.size() - 1);
        }
        ++count_;
    }

    // True when the object was in the table; the caller owns it from now on.
    bool Erase(Object* o, int& slot) {
        const auto i = static_cast<size_t>(slot);
        if (slot < 0 || i >= slots_.size() || slots_[i] != o) return false;
        slots_[i] = nullptr;
        slot = -1;
        free_.push_back(static_cast<int>(i));
        --count_;
        return true;
    }

    // Empties the table and hands every object to the caller (their slot records go stale).
    std::vector<Object*> TakeAll() {
        std::vector<Object*> all;
        all.reserve(count_);
        for (Object* o : slots_) {
            if (o) all.push_back(o);
        }
        slots_.clear();
        free_.clear();
        count_ = 0;
        return all;
    }

private:
    std::vector<Object*> slots_;
    std::vector<int> free_;
    size_t count_ = 0;
};

struct DelayedDestroy {
    Ref<Object> object;
    double due;
};

struct RegistryState {
    LiveTable live;
    std::vector<Ref<Object>> pending;            // Destroy() with no delay
    std::vector<Ref<Object>> batch;              // the pending requests being carried out (kept for its room)
    std::vector<DelayedDestroy> delayed;         // Destroy() with a delay
    std::vector<std::unique_ptr<Object>> retired;  // destroyed this frame, freed at its end
    std::vector<std::unique_ptr<Object>> freeing;  // the retired objects being freed (kept for its room)
    int nextInstanceId = 1;
    int scriptDepth = 0;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

// Walks over many objects ask for the object a few steps further on (and, for handles, for its
// shared state further still): objects of a long list are spread over memory too wide for the
// cache, and the walk would otherwise wait on each one.
constexpr size_t kPrefetchAhead = 8;

void PrefetchObject(const Object* o) {
    __builtin_prefetch(o);
    __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
}

// A destroy walk goes on from there: what the object points at half as far ahead, and what those
// point at nearer still (see Object::PrefetchTeardown).
void PrefetchAhead(const std::vector<Ref<Object>>& list, size_t i, size_t n) {
    if (i + 2 * kPrefetchAhead < n) __builtin_prefetch(list[i + 2 * kPrefetchAhead].state().get());
    if (i + kPrefetchAhead < n) {
        if (const Object* o = list[i + kPrefetchAhead].get()) PrefetchObject(o);
    }
    if (i + kPrefetchAhead / 2 < n) {
        if (const Object* o = list[i + kPrefetchAhead / 2].get()) o->PrefetchTeardown(0);
    }
    if (i + kPrefetchAhead / 4 < n) {
        if (const Object* o = list[i + kPrefetchAhead / 4].get()) o->PrefetchTeardown(1);
    }
}

}  // namespace

int NextInstanceId() { return State().nextInstanceId++; }

namespace {
// Puts the shared state of objects (with its counts) in the small pool: three words, and the
// states of objects made together lie side by side.
template <class T>
struct PoolAllocator {
    static_assert(alignof(T) <= alignof(void*));
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(detail::SmallPoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { detail::SmallPoolRelease(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }
};
}  // namespace

Object::Object() : state_(std::allocate_shared<ObjectState>(PoolAllocator<ObjectState>{})), instanceId_(NextInstanceId()) {}

Object::~Object() {
    retired_ = true;
    state_->alive = false;
}

void detail::AdoptObject(std::unique_ptr<Object> object) { ObjectRegistry::Adopt(std::move(object)); }

void Object::Destroy(const Ref<Object>& object, float delay) {
    Object* o = object.get();
    if (o && !o->RefuseDestroy()) ObjectRegistry::RequestDestroy(o, delay);
}

void Object::DestroyImmediate(const Ref<Object>& object) {
    Object* o = object.get();
    if (o && !o->RefuseDestroy()) ObjectRegistry::DestroyNow(o);
}

void ObjectRegistry::Adopt(std::unique_ptr<Object> object) {
    Object* o = object.get();
    State().live.Insert(o, o->registrySlot_);
    object.release();  // owned by the table
}

void ObjectRegistry::RequestDestroy(Object* object, float delay) {
    auto& s = State();
    if (delay > 0.0f) {
        s.delayed.push_back({MakeRef(object), Time::timeAsDouble() + delay});
        return;
    }
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    s.pending.push_back(MakeRef(object));
}

void ObjectRegistry::DestroyNow(Object* object) {
    if (!object || !object->IsAlive()) return;
    object->OnObjectDestroyed();
    Retire(object);
}

void ObjectRegistry::Retire(Object* object) {
    auto& s = State();
    if (object->retired_) return;
    object->retired_ = true;
    object->state_->alive = false;
    if (s.retired.size() == s.retired.capacity()) s.retired.reserve(std::max<size_t>(64, s.retired.capacity() * 2));
    if (s.live.Erase(object, object->registrySlot_)) s.retired.push_back(std::unique_ptr<Object>(object));  // room was made above
}

void ObjectRegistry::ProcessEndOfFrame(double scaledTime) {
    auto& s = State();
    // Due delayed requests join this frame's pending list.
    for (size_t i = 0; i < s.delayed.size();) {
        if (s.delayed[i].due <= scaledTime + kTimeEpsilon) {
            if (Object* o = s.delayed[i].object.get()) RequestDestroy(o, 0.0f);
            s.delayed[i] = std::move(s.delayed.back());
            s.delayed.pop_back();
        } else {
            ++i;
        }
    }
    // Destroying may request more destructions (OnDestroy handlers); run until none are left.
    // This is the end of the frame, and between two destructions no code of an engine object is on
    // the stack: what each destruction retired is freed right after it, while it is still in the
    // cache (a second walk over many destroyed objects would fetch each again), and its handle is
    // dropped with it. The two lists trade places, so that neither grows again in the next frame.
    // The lists of roots and of components by class are compacted once, after the batch.
    SceneRegistry::RootWalk holdRoots;
    detail::ComponentIndexHold holdIndex;
    while (!s.pending.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(s.batch);
        batch.swap(s.pending);
        const size_t n = batch.size();
        for (size_t i = 0; i < n; ++i) {
            PrefetchAhead(batch, i, n);
            DestroyNow(batch[i].get());
            batch[i].reset();
            // Destructors may retire more objects; those are freed in the same walk.
            for (size_t k = 0; k < s.retired.size(); ++k) std::unique_ptr<Object>(std::move(s.retired[k])).reset();
            s.retired.clear();
        }
        batch.clear();
        if (batch.capacity() > s.batch.capacity()) batch.swap(s.batch);
    }
    ReleaseRetired();
}

void ObjectRegistry::ReleaseRetired() {
    auto& s = State();
    // Destructors may touch the registry (and retire more), so release outside the container.
    std::vector<std::unique_ptr<Object>> retired;
    retired.swap(s.freeing);
    retired.swap(s.retired);
    const size_t n = retired.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) PrefetchObject(retired[i + kPrefetchAhead].get());
        retired[i].reset();
    }
    retired.clear();
    if (retired.capacity() > s.freeing.capacity()) retired.swap(s.freeing);
}

ObjectRegistry::ScriptScope::ScriptScope() { ++State().scriptDepth; }
ObjectRegistry::ScriptScope::~ScriptScope() { --State().scriptDepth; }
int ObjectRegistry::scriptDepth() { return State().scriptDepth; }

void ObjectRegistry::Clear() {
    detail::ComponentIndex::Clear();
    auto& s = State();
    s.pending.clear();
    s.delayed.clear();
    std::vector<Object*> live = s.live.TakeAll();
    for (Object* o : live) {
        o->retired_ = true;
        o->state_->alive = false;
    }
    // Freed in address order, so that the pools hand the memory out in order again and objects
    // made after the reset lie side by side.
    std::sort(live.begin(), live.end(), std::less<Object*>());
    for (Object* o : live) delete o;
    s.retired.clear();
    s.nextInstanceId = 1;
}

size_t ObjectRegistry::LiveCount() { return State().live.size(); }

}  // namespace engine
