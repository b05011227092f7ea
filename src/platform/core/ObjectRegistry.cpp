#include "platform/core/ObjectRegistry.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/ComponentIndex.h"
#include "platform/core/Reset.h"
#include "platform/time/Time.h"

namespace engine {
namespace {

// The live objects, owned through raw pointers in an open-addressing table (linear probing,
// removal by shifting back): one flat array, so adopting and retiring an object touch one slot
// and allocate nothing of their own.
class LiveTable {
public:
    LiveTable() = default;
    LiveTable(const LiveTable&) = delete;
    LiveTable& operator=(const LiveTable&) = delete;
    ~LiveTable() {
        for (Object* o : TakeAll()) delete o;
    }

    size_t size() const { return count_; }

    void Insert(Object* o) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(o);
    }

    // True when the object was in the table; the caller owns it from now on.
    bool Erase(Object* o) {
        if (count_ == 0) return false;
        size_t i = Home(o);
        while (slots_[i] != o) {
            if (!slots_[i]) return false;
            i = (i + 1) & Mask();
        }
        // Entries after the hole that would no longer be found move into it.
        for (size_t j = (i + 1) & Mask(); slots_[j]; j = (j + 1) & Mask()) {
            const size_t home = Home(slots_[j]);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = nullptr;
        --count_;
        return true;
    }

    // Empties the table and hands every object to the caller.
    std::vector<Object*> TakeAll() {
        std::vector<Object*> all;
        all.reserve(count_);
        for (Object* o : slots_) {
            if (o) all.push_back(o);
        }
        slots_.clear();
        count_ = 0;
        return all;
    }

private:
    size_t Mask() const { return slots_.size() - 1; }
    size_t Home(const Object* o) const {
        auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(o));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x) & Mask();
    }
    void Place(Object* o) {
        size_t i = Home(o);
        while (slots_[i]) i = (i + 1) & Mask();
        slots_[i] = o;
        ++count_;
    }
    void Grow() {
        std::vector<Object*> old(std::max<size_t>(1024, slots_.size() * 2), nullptr);
        std::swap(slots_, old);  // nothing below throws
        count_ = 0;
        for (Object* o : old) {
            if (o) Place(o);
        }
    }

    std::vector<Object*> slots_;  // a power of two long, at most half full
    size_t count_ = 0;
};

struct DelayedDestroy {
    Ref<Object> object;
    double due;
};

struct RegistryState {
    LiveTable live;
    std::vector<Ref<Object>> pending;            // Destroy() with no delay
    std::vector<DelayedDestroy> delayed;         // Destroy() with a delay
    std::vector<std::unique_ptr<Object>> retired;  // destroyed this frame, freed at its end
    int nextInstanceId = 1;
    int scriptDepth = 0;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

}  // namespace

int NextInstanceId() { return State().nextInstanceId++; }

Object::Object() : instanceId_(NextInstanceId()), state_(std::make_shared<ObjectState>()) {}

Object::~Object() { state_->alive = false; }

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
    State().live.Insert(object.get());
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
    if (!object->state_->alive) return;
    object->state_->alive = false;
    if (s.retired.size() == s.retired.capacity()) s.retired.reserve(std::max<size_t>(64, s.retired.capacity() * 2));
    if (s.live.Erase(object)) s.retired.push_back(std::unique_ptr<Object>(object));  // room was made above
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
    while (!s.pending.empty()) {
        auto batch = std::move(s.pending);
        s.pending.clear();
        for (auto& ref : batch) DestroyNow(ref.get());
    }
    ReleaseRetired();
}

void ObjectRegistry::ReleaseRetired() {
    auto& s = State();
    // Destructors may touch the registry, so release outside the container.
    auto retired = std::move(s.retired);
    s.retired.clear();
    retired.clear();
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
    for (Object* o : live) o->state_->alive = false;
    for (Object* o : live) delete o;
    s.retired.clear();
    s.nextInstanceId = 1;
}

size_t ObjectRegistry::LiveCount() { return State().live.size(); }

}  // namespace engine
