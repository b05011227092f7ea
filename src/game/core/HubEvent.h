#pragma once
// Static multicast events: the storage behind the game's event hubs (TruckEvents, GameEvents,
// UIEvents) and the smaller static events (settings changed, toasts, meters).
//
// Handlers and their identity
//   An event of handler type std::function<void(Args...)> takes handlers in two forms:
//
//     TruckEvents::AddOnJobStarted(this, &Dashboard::OnJobStarted);      // target + member
//     TruckEvents::RemoveOnJobStarted(this, &Dashboard::OnJobStarted);
//
//     HandlerToken t = TruckEvents::AddOnJobStarted([] { ... });        // function + token
//     TruckEvents::RemoveOnJobStarted(t);
//
//   The target form takes a pointer (or a Ref) to the object and a member function callable with
//   the event's arguments. Two such handlers are equal when the target and the member are the
//   same; removing takes out the most recent equal registration, so a handler added twice is
//   called twice and one remove leaves the earlier registration in place. An engine object
//   (anything derived from engine::Object, also when reached through an interface) is held
//   weakly: once it has been destroyed its handler is skipped and dropped by the next raise.
//   Any other target is held by plain pointer and must be removed before it goes away.
//   A function (a lambda, a free function) has no identity of its own: its Add returns a token,
//   and Remove with that token takes out exactly that registration.
//
// Raising
//   A raise reads the handler list once and calls every handler of that list in registration
//   order with the raise's arguments. A handler added during a raise is first called by the next
//   raise; one removed during a raise is still called by this one. An exception thrown by a
//   handler ends the raise and reaches the raiser; the list is left as it was. An event without
//   handlers costs one read, and a raise never allocates.
//
// Registration is lock-free: add and remove build a new immutable list and publish it with a
// compare-and-swap, retrying when another writer came in between, so they are safe from any
// thread. Raises belong to the main thread. Every event starts empty and is emptied again by the
// platform reset; an event that is a member of an object (made with kMemberEvent) dies with it.
//
// The hub macros below give a hub class one line per event: LONGHAUL_HUB_EVENT declares the
// event's storage and its AddOn.../RemoveOn... (type-level) and RaiseOn... (called on a hub
// object) operations; LONGHAUL_HUB_ALIAS gives an existing event a second name with the same
// three operations.
#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reset.h"

namespace longhaul {

// The shared callback types of events that have none of their own: Action<> (no argument),
// Action<T>, Action<T1, T2>.
template <class... T>
using Action = std::function<void(T...)>;

// Names one registration made with a function; an empty token names none.
struct HandlerToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const HandlerToken&) const = default;
};

namespace detail {

// Who a handler calls: the target's identity and the member function, compared by type and bytes.
struct HandlerIdentity {
    const void* target = nullptr;
    const std::type_info* memberType = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> member{};

    bool operator==(const HandlerIdentity& other) const {
        return target == other.target && memberType && other.memberType && *memberType == *other.memberType &&
               member == other.member;
    }
};

// The identity of a target and, for an engine object, the state that tells whether it lives.
template <class C>
const void* TargetIdentity(C* target, std::shared_ptr<engine::ObjectState>* life) {
    const engine::Object* object = nullptr;
    if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<C>>) {
        object = target;
    } else if constexpr (std::is_polymorphic_v<C>) {
        object = dynamic_cast<const engine::Object*>(target);
    }
    if (object) {
        if (life) *life = object->state();
        return object->state().get();
    }
    if constexpr (std::is_polymorphic_v<C>) {
        return dynamic_cast<const void*>(target);
    } else {
        return static_cast<const void*>(target);
    }
}

template <class M>
HandlerIdentity MakeIdentity(const void* target, M method) {
    static_assert(sizeof(M) <= sizeof(HandlerIdentity::member), "member function pointer too large");
    HandlerIdentity id;
    id.target = target;
    id.memberType = &typeid(M);
    std::memcpy(id.member.data(), &method, sizeof(M));
    return id;
}

std::uint64_t NextHandlerSerial();

}  // namespace detail

// A member function that a target of type C can take as a handler with these arguments.
template <class M, class C, class... Args>
concept HandlerMethod = std::is_member_function_pointer_v<M> && std::is_invocable_v<M&, C*, Args&...>;

// Chooses the constructor of an event that is a member of an object rather than static.
struct MemberEventTag {
    explicit MemberEventTag() = default;
};
inline constexpr MemberEventTag kMemberEvent{};

template <class Handler>
class HubEvent;

template <class... Args>
class HubEvent<std::function<void(Args...)>> {
public:
    using Function = std::function<void(Args...)>;

    HubEvent() {
        engine::RegisterReset([this] { slot_.store(nullptr); });
    }
    // An event that is a member of an object: it dies with its owner, so the platform reset
    // (which outlives every object) keeps no hook to it.
    explicit HubEvent(MemberEventTag) {}
    HubEvent(const HubEvent&) = delete;
    HubEvent& operator=(const HubEvent&) = delete;

    // Appends the target's member as a handler. A null target adds nothing.
    template <class C, class M>
        requires HandlerMethod<M, C, Args...>
    void Add(C* target, M method) {
        if (!target || !method) return;
        Entry entry;
        entry.serial = detail::NextHandlerSerial();
        entry.identity = detail::MakeIdentity(detail::TargetIdentity(target, &entry.life), method);
        entry.call = [target, method](Args... args) { std::invoke(method, target, args...); };
        Append(std::move(entry));
    }
    // The same through a handle; a null or destroyed target adds nothing.
    template <class C, class M>
        requires HandlerMethod<M, C, Args...>
    void Add(const engine::Ref<C>& target, M method) {
        Add(target.get(), method);
    }
    // Appends a function and returns the token that removes it; an empty function adds nothing.
    HandlerToken Add(Function function) {
        if (!function) return {};
        Entry entry;
        entry.serial = detail::NextHandlerSerial();
        entry.call = std::move(function);
        HandlerToken token{entry.serial};
        Append(std::move(entry));
        return token;
    }

    // Takes out the most recent registration of the target's member; nothing when there is none.
    template <class C, class M>
        requires HandlerMethod<M, C, Args...>
    void Remove(C* target, M method) {
        if (!target || !method) return;
        RemoveLast(detail::MakeIdentity(detail::TargetIdentity(target, nullptr), method));
    }
    template <class C, class M>
        requires HandlerMethod<M, C, Args...>
    void Remove(const engine::Ref<C>& target, M method) {
        // A destroyed target is still named by its state, so its handler can be taken out.
        if (!target.state() || !method) return;
        RemoveLast(detail::MakeIdentity(target.state().get(), method));
    }
    void Remove(HandlerToken token) {
        if (token) RemoveSerial(token.id);
    }

    // Calls the handlers registered at this moment, in registration order.
    void Raise(Args... args) {
        std::shared_ptr<const List> list = slot_.load(std::memory_order_acquire);
        if (!list) return;
        for (const Entry& entry : *list) {
            if (entry.life && !entry.life->alive) {
                RemoveSerial(entry.serial);
                continue;
            }
            entry.call(args...);
        }
    }

    bool HasHandlers() const { return slot_.load(std::memory_order_acquire) != nullptr; }
    int Count() const {
        auto list = slot_.load(std::memory_order_acquire);
        return list ? static_cast<int>(list->size()) : 0;
    }

private:
    struct Entry {
        std::uint64_t serial = 0;
        detail::HandlerIdentity identity;          // empty for functions
        std::shared_ptr<engine::ObjectState> life;  // set for engine-object targets
        Function call;
    };
    using List = std::vector<Entry>;
    using ListPtr = std::shared_ptr<const List>;

    // Publishes edit(current) until no other writer came in between. An edit that returns the
    // list it was given changes nothing.
    template <class Edit>
    void Update(Edit edit) {
        ListPtr current = slot_.load(std::memory_order_acquire);
        for (;;) {
            ListPtr next = edit(current);
            if (next == current) return;
            if (slot_.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
                return;
            }
        }
    }

    void Append(Entry entry) {
        Update([&](const ListPtr& current) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            next->push_back(entry);
            return ListPtr(std::move(next));
        });
    }

    template <class Match>
    void RemoveLastMatching(Match match) {
        Update([&](const ListPtr& current) -> ListPtr {
            if (!current) return current;
            for (std::size_t i = current->size(); i-- > 0;) {
                if (!match((*current)[i])) continue;
                if (current->size() == 1) return nullptr;
                auto next = std::make_shared<List>(*current);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                return next;
            }
            return current;
        });
    }

    void RemoveLast(const detail::HandlerIdentity& identity) {
        RemoveLastMatching([&](const Entry& e) { return e.identity == identity; });
    }
    void RemoveSerial(std::uint64_t serial) {
        RemoveLastMatching([&](const Entry& e) { return e.serial == serial; });
    }

    std::atomic<ListPtr> slot_;
};

}  // namespace longhaul

// Add and remove operations of an event, named by putting Add or Remove in front of `Name`.
#define LONGHAUL_HUB_ADD_REMOVE(Name, Slot)                                               \
    template <class... A>                                                                 \
    static decltype(auto) Add##Name(A&&... a) {                                           \
        return Slot.Add(std::forward<A>(a)...);                                           \
    }                                                                                     \
    template <class... A>                                                                 \
    static void Remove##Name(A&&... a) {                                                  \
        Slot.Remove(std::forward<A>(a)...);                                               \
    }

// The raise operation of an event, called on a hub object.
#define LONGHAUL_HUB_RAISE(Name, Slot) \
    template <class... A>              \
    void Raise##Name(A&&... a) const { \
        Slot.Raise(std::forward<A>(a)...); \
    }

// An event without a raise operation; the handler type follows the name.
#define LONGHAUL_HUB_EVENT_WITHOUT_RAISE(Name, ...)         \
    static inline ::longhaul::HubEvent<__VA_ARGS__> Name{}; \
    LONGHAUL_HUB_ADD_REMOVE(Name, Name)

// An event with its add, remove and raise operations; the handler type follows the name.
#define LONGHAUL_HUB_EVENT(Name, ...)                     \
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(Name, __VA_ARGS__) \
    LONGHAUL_HUB_RAISE(Name, Name)

// A second name of an event declared above: the same handlers and the same three operations.
#define LONGHAUL_HUB_ALIAS(Alias, Name)  \
    static inline auto& Alias = Name;    \
    LONGHAUL_HUB_ADD_REMOVE(Alias, Name) \
    LONGHAUL_HUB_RAISE(Alias, Name)
