/*
 * Builds game objects, carries activation, destruction and messages through their hierarchy, and
 * searches the scenes for them. The registry owns objects and components, while the lists here
 * hold plain pointers that are dropped when a component is removed or retired. A change of the
 * active flag runs from parent to children; each component is enabled at once or, while an
 * ActivationBatch exists, waits in a shared queue that the outermost batch empties. Destruction
 * delivers its messages to the whole subtree before it unlinks and retires it.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/core/ComponentIndex.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/io/Debug.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/reflect/Reflect.h"

namespace engine {

namespace {
// A copy of a list of components or children, walked while the messages it delivers add to the
// list or destroy its members. Retired objects stay allocated while engine code is on the stack
// (the scope below says so), so the walk asks each member whether it is alive.
template <class T>
class Snapshot {
public:
    template <class List>
    explicit Snapshot(const List& list) : size_(list.size()) {
        // Eight pointers still fit in the object itself; a list of nine is copied to the heap
        // vector instead.
        if (size_ > kInline) {
            heap_.assign(list.begin(), list.end());
            data_ = heap_.data();
        } else {
            std::copy(list.begin(), list.end(), inline_);
        }
    }
    // data_ may point into this object's own inline_, so a copied Snapshot would read the array of
    // the one it came from.
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    T* const* begin() const { return data_; }
    T* const* end() const { return data_ + size_; }

private:
    static constexpr size_t kInline = 8;
    // A range-for keeps its temporary Snapshot, and with it this scope, until the loop ends.
    ObjectRegistry::ScriptScope scope_;
    size_t size_;
    T* inline_[kInline];
    std::vector<T*> heap_;
    T* const* data_ = inline_;
};
// Lets Snapshot find T from a vector of T*. The constructor's List does not name T, which is why
// walks over a ComponentList spell out Snapshot<Component>.
template <class T>
Snapshot(const std::vector<T*>&) -> Snapshot<T>;

// Tags are few and shared by many objects: each distinct tag is kept once, for the whole process
// (set elements never move), and an object holds a pointer to its copy.
const std::string* InternTag(std::string tag) {
    static std::mutex mutex;
    static auto* tags = new std::unordered_set<std::string>();  // outlives objects freed at exit
    std::lock_guard lock(mutex);
    // For a known tag insert adds nothing and yields the stored element, so equal tags share one
    // address.
    return &*tags->insert(std::move(tag)).first;
}

// Interned once, so that later objects take neither the mutex nor the look-up in their
// constructor.
const std::string* UntaggedTag() {
    static const std::string* untagged = InternTag("Untagged");
    return untagged;
}
}  // namespace

// ---- the component list -----------------------------------------------------------------

void detail::ComponentList::Grow() {
    // The list goes from 3 places in the object to 6 on the heap, then 12 and so on.
    const uint32_t capacity = capacity_ * 2;
    auto* heap = new Component*[capacity];
    // The copy must come before heap_ is written: heap_ shares its storage with inline_, and the
    // assignment would overwrite the pointers kept there.
    std::copy(begin(), end(), heap);
    // capacity_ still has its old value here and tells whether the old pointers were in an
    // allocated array or in place.
    if (capacity_ > kInline) delete[] heap_;
    heap_ = heap;
    capacity_ = capacity;
}

// Closes the gap and keeps the order of the rest; a component that is not in the list changes
// nothing. The capacity stays, so a list once on the heap remains there.
void detail::ComponentList::erase(Component* component) {
    Component** first = data();
    size_ = static_cast<uint32_t>(std::remove(first, first + size_, component) - first);
}

// ---- creation ---------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)), tag_(UntaggedTag()) {
    auto transform = std::make_unique<Transform>();
    Transform* raw = transform.get();
    raw->Links().gameObject = MakeRef(this);
    // The Transform does not pass through AttachComponent, so both flags are set by hand.
    // DeliverDestroyMessages later relies on awakened_ to call its OnComponentDestroy.
    raw->awakened_ = true;
    raw->enableDelivered_ = true;
    components_.push_back(raw);
    detail::ComponentIndex::Add(raw);
    transform_ = MakeRef(raw);
    ObjectRegistry::Adopt(std::move(transform));
    sceneHandle_ = SceneRegistry::ActiveHandle();
    // In an asset store the object starts inactive in the hierarchy although activeSelf_ is true,
    // so AttachComponent does not enable what is added to it.
    activeInHierarchy_ = !SceneRegistry::IsAssetStore(sceneHandle_);
    SceneRegistry::AddRoot(sceneHandle_, this);
}

Ref<GameObject> GameObject::Create(std::string name) { return Object::Create<GameObject>(std::move(name)); }

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner link, the list, the index and the registry are all in place before DeliverEnable,
    // because the component's own code runs there and may use any of them.
    raw->Links().gameObject = MakeRef(this);
    components_.push_back(raw);
    // The mask worked out earlier may lack messages that the new component takes.
    physicsReceiversKnown_ = false;
    detail::ComponentIndex::Add(raw);
    ObjectRegistry::Adopt(std::move(component));
    if (activeInHierarchy_) {
        if (ActivationBatch::active()) ActivationBatch::Defer(raw);
        else raw->DeliverEnable();
    }
    return raw;
}

void GameObject::SetTag(std::string tag) {
    // Comparing first spares the lock and the look-up when the tag stays the same.
    if (*tag_ != tag) tag_ = InternTag(std::move(tag));
}

void GameObject::SetLayer(int layer) {
    // A layer out of range is logged and the old one stays, as does the change count.
    if (layer < 0 || layer > 31) {
        Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]", this);
        return;
    }
    // Only a real change counts: putting an object of layer 5 into layer 5 again does not disturb
    // the systems that compare the count.
    if (layer_ != layer) ++s_layerChanges;
    layer_ = layer;
}

std::vector<Ref<Component>> GameObject::GetAllComponents() const {
    std::vector<Ref<Component>> out;
    out.reserve(components_.size());
    for (Component* c : components_) out.push_back(MakeRef(c));
    return out;
}

// ---- activation -------------------------------------------------------------------------

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    Transform* parent = transform_.get()->parentRaw();
    // A child needs its own flag and an active parent; a root needs its own flag and a scene that
    // is not an asset store. Turning on a child under an inactive parent gives false, equal to the
    // stored value, so nothing is delivered until the parent's activation reaches it.
    bool now = activeSelf_ && (parent ? parent->gameObject()->activeInHierarchy_ : !SceneRegistry::IsAssetStore(sceneHandle_));
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) DeliverActivation();
    else DeliverDeactivation();
}

// Parents before children, components in order. Each component gets its Awake and then its
// OnEnable before the next component is visited.
void GameObject::DeliverActivation() {
    // Set here as well, since the recursion below calls this on children without going through
    // RefreshActiveInHierarchy.
    activeInHierarchy_ = true;
    for (Component* c : Snapshot<Component>(components_)) {
        // An earlier component's handler may have destroyed this one or switched the object off;
        // in the second case the remaining components are passed over.
        if (!c->IsAlive() || !activeInHierarchy_) continue;
        if (ActivationBatch::active()) ActivationBatch::Defer(c);
        else c->DeliverEnable();
    }
    // The children are copied only now, so those that the handlers above added are included.
    for (Transform* child : Snapshot(transform_.get()->children())) {
        if (!child->IsAlive() || !activeInHierarchy_) continue;
        GameObject& go = *child->gameObject();
        // A child with its own flag off keeps its whole subtree off. One that is already active
        // was switched on during this walk and must not be delivered to again.
        if (go.activeSelf_ && !go.activeInHierarchy_) go.DeliverActivation();
    }
}

void GameObject::DeliverDeactivation() {
    // Falls before any handler runs, so that handlers see the object as inactive and a nested
    // refresh with the same result delivers nothing.
    activeInHierarchy_ = false;
    for (Component* c : Snapshot<Component>(components_)) {
        if (!c->IsAlive()) continue;
        c->DeliverDisable();
        c->OnComponentDeactivated();
    }
    for (Transform* child : Snapshot(transform_.get()->children())) {
        if (!child->IsAlive()) continue;
        GameObject& go = *child->gameObject();
        // A child that was already inactive is skipped together with its subtree.
        if (go.activeInHierarchy_) go.DeliverDeactivation();
    }
}

// ---- destruction ------------------------------------------------------------------------

void GameObject::OnObjectDestroyed() {
    // The whole subtree gets its disable messages, then its destroy messages, while all of it is
    // still linked; unlinking and retiring earlier would leave handlers without their parents and
    // children.
    if (activeInHierarchy_) DeliverDeactivation();
    DeliverDestroyMessages();
    Transform* t = transform_.get();
    t->Unlink();
    SceneRegistry::RemoveRoot(sceneHandle_, this);
    RetireSubtree();
}

// Level 0: the components (a transform's second line holds its children); level 1: their side
// data and shared states. Children are left to the walk that reaches them.
void GameObject::PrefetchTeardown(int level) const {
    for (const Component* c : components_) {
        if (level == 0) {
            __builtin_prefetch(c);
            // A prefetch is only a hint and does not fault, so the address may lie beyond the end
            // of a small component.
            __builtin_prefetch(reinterpret_cast<const char*>(c) + 64);
        } else {
            // This call reads the component itself, which is why level 0 should have fetched it
            // beforehand.
            c->PrefetchOwnParts();
        }
    }
}

void GameObject::DeliverDestroyMessages() {
    for (Component* c : Snapshot<Component>(components_)) {
        if (!c->IsAlive() || c->destroyDelivered_) continue;
        // Marked before the call, so that a handler which starts the destruction again brings no
        // second message.
        c->destroyDelivered_ = true;
        // A component that was not awakened, for instance because its object was inactive all
        // along, is marked but gets no call.
        if (c->awakened_) c->OnComponentDestroy();
    }
    for (Transform* child : Snapshot(transform_.get()->children())) {
        if (child->IsAlive()) child->gameObject()->DeliverDestroyMessages();
    }
}

// Retires the components, the children and their components; this object itself is retired by
// the registry after OnObjectDestroyed.
void GameObject::RetireSubtree() {
    // Children go first because their list belongs to this object's Transform, which the second
    // loop retires. No messages are sent here, so the live list is walked without a copy.
    for (Transform* child : transform_.get()->children()) {
        GameObject* go = child->gameObject().get();
        if (!go) continue;
        go->RetireSubtree();
        ObjectRegistry::Retire(go);
    }
    for (Component* c : components_) {
        // Leaves the index first, so that a search by type no longer meets a retired component.
        detail::ComponentIndex::Remove(c);
        ObjectRegistry::Retire(c);
    }
    // Only forgets the pointers; the components belong to the registry.
    components_.clear();
    physicsReceiversKnown_ = false;
}

// Takes the component out of the index and the list but neither sends messages nor retires it;
// that is left to the caller.
void GameObject::RemoveComponent(Component* component) {
    detail::ComponentIndex::Remove(component);
    components_.erase(component);
    physicsReceiversKnown_ = false;
}

// Joins the masks of all behaviours on first request and keeps the result until a component comes
// or goes. Components that are not MonoBehaviours add nothing.
unsigned GameObject::physicsMessageReceivers() const {
    if (!physicsReceiversKnown_) {
        unsigned mask = 0;
        for (Component* c : components_) {
            if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) mask |= mb->physicsMessages();
        }
        // The cache holds eight bits, so the message bits must stay within the lowest eight.
        physicsReceivers_ = static_cast<unsigned char>(mask);
        physicsReceiversKnown_ = true;
    }
    return physicsReceivers_;
}

// ---- scenes -----------------------------------------------------------------------------

void GameObject::MoveToScene(int sceneHandle) {
    // Changes the handle only, here and in all descendants; the scenes' root lists are the
    // caller's task, as in DontDestroyOnLoad.
    sceneHandle_ = sceneHandle;
    for (Transform* child : transform_.get()->children()) child->gameObject()->MoveToScene(sceneHandle);
}

void Object::DontDestroyOnLoad(const Ref<Object>& object) {
    Object* o = object.get();
    if (!o) return;
    GameObject* go = dynamic_cast<GameObject*>(o);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObject().get();
    }
    if (!go) return;  // assets survive loads anyway
    // Only roots stand in a scene's root list, so a child cannot move to another scene without its
    // parent.
    if (go->transform()->parentRaw()) {
        Debug::LogWarning("DontDestroyOnLoad only works for root game objects or components on root game objects", go);
        return;
    }
    int persistent = SceneRegistry::Persistent().handle;
    if (go->scene().handle() == persistent) return;
    // The object has a single rootSlot_, so it leaves the old list before it joins the new one.
    // The old handle is needed here, hence MoveToScene comes last.
    SceneRegistry::RemoveRoot(go->scene().handle(), go);
    SceneRegistry::AddRoot(persistent, go);
    go->MoveToScene(persistent);
}

void GameObject::ForEachInScenesImpl(const std::function<bool(GameObject&)>& visit) {
    // Depth-first over a hierarchy; false stops the whole walk.
    std::function<bool(GameObject&)> walk = [&](GameObject& go) {
        // A dead object is passed over with its children, but true lets the walk go on.
        if (!go.IsAlive()) return true;
        if (!visit(go)) return false;
        // This is the live child list, not a copy, so a visitor must not add, remove or reorder
        // children.
        for (Transform* child : go.transform_.get()->children()) {
            if (!walk(*child->gameObject())) return false;
        }
        return true;
    };
    SceneRegistry::RootWalk guard;
    auto walkScene = [&](SceneData& scene) {
        // The size is read again on each round, so roots added by the visitor are met too.
        for (size_t i = 0; i < scene.roots.size(); ++i) {
            GameObject* root = scene.roots[i];
            // Slots of the root list can be null and are skipped.
            if (root && !walk(*root)) return false;
        }
        return true;
    };
    for (auto& scene : SceneRegistry::Loaded()) {
        if (!walkScene(*scene)) return;
    }
    walkScene(SceneRegistry::Persistent());
}

Ref<GameObject> GameObject::Find(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        std::string_view path = name;
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // For "/A/B/C" the leading slash is dropped, first is "A" and rest is "B/C", which the
        // root's Transform resolves. For "/A" rest is empty and the root itself is the result.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        Ref<GameObject> found;
        auto search = [&](SceneData& scene) {
            for (GameObject* root : scene.roots) {
                // Roots of the same name are tried in turn, so one that is inactive or lacks the
                // path does not hide a later one.
                if (!root || root->name() != first) continue;
                Ref<Transform> t = rest.empty() ? root->transform() : root->transform()->Find(rest);
                if (t && t->gameObject()->activeInHierarchy()) {
                    found = t->gameObject();
                    return true;
                }
            }
            return false;
        };
        for (auto& scene : SceneRegistry::Loaded()) {
            if (search(*scene)) return found;
        }
        search(SceneRegistry::Persistent());
        return found;
    }
    Ref<GameObject> found;
    ForEachInScenes([&](GameObject& go) {
        if (!go.activeInHierarchy_ || go.name() != name) return true;
        found = MakeRef(&go);
        return false;
    });
    return found;
}

Ref<GameObject> GameObject::FindWithTag(std::string_view tag) {
    Ref<GameObject> found;
    ForEachInScenes([&](GameObject& go) {
        // Compares the text and not the pointer, since the tag asked for has not been interned.
        if (!go.activeInHierarchy_ || *go.tag_ != tag) return true;
        found = MakeRef(&go);
        return false;
    });
    return found;
}

std::vector<Ref<GameObject>> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<Ref<GameObject>> out;
    ForEachInScenes([&](GameObject& go) {
        if (go.activeInHierarchy_ && *go.tag_ == tag) out.push_back(MakeRef(&go));
        return true;
    });
    return out;
}

// ---- messages ---------------------------------------------------------------------------

void GameObject::SendToBehaviours(std::string_view method, const std::any* value, bool& received) {
    // Keeps objects destroyed by a handler allocated until all the calls have returned.
    ObjectRegistry::ScriptScope scope;
    std::vector<Ref<Component>> comps = GetAllComponents();
    for (auto& ref : comps) {
        // The reference is read only when its turn comes; if it has become null, the cast gives
        // null too and the component is skipped.
        auto* behaviour = dynamic_cast<MonoBehaviour*>(ref.get());
        if (!behaviour) continue;
        const MessageEntry* entry = MessageTable::Find(method, *behaviour, false);
        if (!entry) continue;
        // Set before the call, so a method that throws still counts as a receiver.
        received = true;
        try {
            // A method without a parameter is still called when a value was sent, but gets null
            // for it. An exception is logged and the next behaviour still has its turn.
            entry->call(*behaviour, entry->takesArgument ? value : nullptr);
        } catch (const std::exception& e) {
            Debug::LogException(e, behaviour);
        }
    }
}

namespace {
void ReportNoReceiver(std::string_view method, const GameObject& go, SendMessageOptions options, bool received) {
    if (!received && options == SendMessageOptions::RequireReceiver) {
        Debug::LogError("SendMessage " + std::string(method) + " has no receiver!", &go);
    }
}
}  // namespace

void GameObject::SendMessage(std::string_view method, SendMessageOptions options) {
    bool received = false;
    SendToBehaviours(method, nullptr, received);
    ReportNoReceiver(method, *this, options, received);
}

void GameObject::SendMessage(std::string_view method, std::any value, SendMessageOptions options) {
    bool received = false;
    // The value's address is passed even if the std::any is empty, whereas BroadcastMessage and
    // SendMessageUpwards turn an empty one into null.
    SendToBehaviours(method, &value, received);
    ReportNoReceiver(method, *this, options, received);
}

void GameObject::BroadcastMessage(std::string_view method, std::any value, SendMessageOptions options) {
    bool received = false;
    std::function<void(GameObject&)> walk = [&](GameObject& go) {
        // An inactive object cuts off its whole subtree.
        if (!go.activeInHierarchy_) return;
        go.SendToBehaviours(method, value.has_value() ? &value : nullptr, received);
        std::vector<Ref<Transform>> children;
        // Collected after this object's own handlers ran, and as references, so that a child
        // destroyed by a sibling's handler is noticed below.
        for (Transform* t : go.transform_.get()->children()) children.push_back(MakeRef(t));
        for (auto& child : children) {
            if (child) walk(*child->gameObject());
        }
    };
    walk(*this);
    // received is shared by the whole walk: one receiver anywhere in the hierarchy is enough to
    // avoid the error.
    ReportNoReceiver(method, *this, options, received);
}

void GameObject::SendMessageUpwards(std::string_view method, std::any value, SendMessageOptions options) {
    bool received = false;
    // The parent is asked for after the handlers ran, so one that moves the object changes the
    // rest of the path. Unlike the broadcast, this does not stop at inactive objects.
    for (Ref<Transform> t = transform_; t; t = t->parent()) {
        t->gameObject()->SendToBehaviours(method, value.has_value() ? &value : nullptr, received);
    }
    ReportNoReceiver(method, *this, options, received);
}

// ---- activation batches -----------------------------------------------------------------

namespace {
// depth counts the nested batches. The queue holds references because a component can be destroyed
// while it waits.
struct BatchState {
    int depth = 0;
    std::vector<Ref<Component>> deferred;
};
BatchState& Batch() {
    static BatchState state;
    return state;
}
// Puts the depth at zero and drops the waiting components without enabling them.
ResetHook batchReset([] { Batch() = BatchState{}; });
}  // namespace

ActivationBatch::ActivationBatch() { ++Batch().depth; }

ActivationBatch::~ActivationBatch() {
    auto& b = Batch();
    // With two nested batches the inner one brings the depth from 2 to 1 and leaves the queue to
    // the outer one.
    if (--b.depth > 0) return;
    // Components deferred while this runs (Awake adding components) are delivered too.
    for (size_t i = 0; i < b.deferred.size(); ++i) {
        // Copied, because handlers may change the queue during DeliverEnable and an element's
        // address would not stay valid.
        Ref<Component> ref = b.deferred[i];
        Component* c = ref.get();
        // Components destroyed while waiting, or whose object has been switched off since, are not
        // enabled here.
        if (c && c->gameObject()->activeInHierarchy()) c->DeliverEnable();
    }
    b.deferred.clear();
}

bool ActivationBatch::active() { return Batch().depth > 0; }

void ActivationBatch::Defer(Component* component) { Batch().deferred.push_back(MakeRef(component)); }

ENGINE_REFLECT_DEFINE(GameObject, EngineType("GameObject"), Base<Object>());

}  // namespace engine
