#include "platform/core/ObjectRegistry.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/ComponentIndex.h"
#include "platform/core/Reset.h"
#include "platform/time/Time.h"

namespace engine {
namespace {

struct DelayedDestroy {
    Ref<Object> object;
    double due;
};

struct RegistryState {
    std::unordered_map<Object*, std::unique_ptr<Object>> live;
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
    Object* raw = object.get();
    State().live.emplace(raw, std::move(object));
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
    auto it = s.live.find(object);
    if (it != s.live.end()) {
        s.retired.push_back(std::move(it->second));
        s.live.erase(it);
    }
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
    for (auto& [raw, owned] : s.live) raw->state_->alive = false;
    auto live = std::move(s.live);
    s.live.clear();
    live.clear();
    s.retired.clear();
    s.nextInstanceId = 1;
}

size_t ObjectRegistry::LiveCount() { return State().live.size(); }

}  // namespace engine
