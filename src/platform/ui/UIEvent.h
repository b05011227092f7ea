#pragma once
// The serializable event behind the widgets' onClick, onValueChanged and onEndEdit, with no
// argument or one. It holds two lists of listeners:
//   authored listeners (from scene content): a target object, a component type, an operation
//     name and an optional constant argument, which for an operation taking an engine object is
//     an object reference of the same scene file (resolved when the scene loads); they run
//     first, in list order. The operation is
//     looked up when the listener is added (at scene load); an unknown type or operation is one
//     error line and the listener is skipped. A listener whose target was destroyed is skipped.
//   run-time listeners, in AddListener order. RemoveListener takes out the registration of that
//     handler (a target and member, or the id AddListener returned); RemoveAllListeners removes
//     the run-time listeners only.
// Operations that authored listeners may name are registered per component type with
// UIEventOperations::Register.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/reflect/Reflect.h"

namespace engine {

namespace detail {
template <class A>
struct IsObjectRef : std::false_type {};
template <class U>
struct IsObjectRef<Ref<U>> : std::true_type {
    using Element = U;
};
}  // namespace detail

// The operations authored listeners can call: (component type name, operation name) -> a call
// on a component of the target object with the listener's constant argument (or the event's),
// or, for an operation taking an engine object, the listener's object argument.
class UIEventOperations {
public:
    // Returns false when the component is not of the registered type.
    class Call {
    public:
        using Function =
            std::function<bool(Component& component, const std::string* argument, const Ref<Object>& object)>;
        Call() = default;
        explicit Call(Function function) : function_(std::move(function)) {}
        bool operator()(Component& component, const std::string* argument, const Ref<Object>& object = {}) const {
            return function_(component, argument, object);
        }

    private:
        Function function_;
    };

    template <class T>
    static void Register(std::string_view typeName, std::string_view operation, void (T::*member)()) {
        Table()[Key(typeName, operation)] = Call([member](Component& c, const std::string*, const Ref<Object>&) {
            auto* target = dynamic_cast<T*>(&c);
            if (target) (target->*member)();
            return target != nullptr;
        });
    }
    template <class T, class A>
    static void Register(std::string_view typeName, std::string_view operation, void (T::*member)(A)) {
        using Arg = std::remove_cvref_t<A>;
        Table()[Key(typeName, operation)] =
            Call([member](Component& c, const std::string* argument, const Ref<Object>& object) {
                auto* target = dynamic_cast<T*>(&c);
                if (!target) return false;
                if constexpr (detail::IsObjectRef<Arg>::value) {
                    (target->*member)(ObjectArgument<typename detail::IsObjectRef<Arg>::Element>(object));
                } else {
                    (target->*member)(Parse<Arg>(argument));
                }
                return true;
            });
    }
    // The object argument as the operation's type: the object itself when it is one, else (for a
    // component type) that component on the given game object; none otherwise.
    template <class U>
    static Ref<U> ObjectArgument(const Ref<Object>& object) {
        if (Ref<U> direct = RefCast<U>(object)) return direct;
        if constexpr (std::is_base_of_v<Component, U>) {
            if (Ref<GameObject> holder = RefCast<GameObject>(object)) return holder->template GetComponent<U>();
        }
        return {};
    }
    static const Call* Find(std::string_view typeName, std::string_view operation);
    // Forgets every registration (tests).
    static void Clear() { Table().clear(); }

    template <class Arg>
    static Arg Parse(const std::string* argument);

private:
    static std::string Key(std::string_view typeName, std::string_view operation) {
        return std::string(typeName) + "." + std::string(operation);
    }
    static std::map<std::string, Call>& Table();
};

template <>
float UIEventOperations::Parse<float>(const std::string* argument);
template <>
int UIEventOperations::Parse<int>(const std::string* argument);
template <>
bool UIEventOperations::Parse<bool>(const std::string* argument);
template <>
std::string UIEventOperations::Parse<std::string>(const std::string* argument);

// An authored listener as it is written in scene content.
struct UIEventCall {
    Ref<GameObject> target;
    std::string type;
    std::string operation;
    // The constant argument when hasArgument; otherwise the event's own argument (if any).
    bool hasArgument = false;
    std::string argument;
    // The argument of an operation that takes an engine object (the event's own argument is never
    // one); none leaves the operation an empty handle.
    Ref<Object> objectArgument;
};

ENGINE_REFLECT_DECLARE(UIEventCall);

namespace detail {
// Finds the component of the call's type on the target and runs the operation; false when no
// component of the target took it.
bool RunAuthoredCall(const UIEventCall& call, const UIEventOperations::Call& operation, const std::string* argument);
// Validates an authored call at load: the error line for an unknown type or operation.
const UIEventOperations::Call* ResolveAuthoredCall(const UIEventCall& call);
std::string ArgumentText(float value);
std::string ArgumentText(int value);
std::string ArgumentText(bool value);
inline std::string ArgumentText(const std::string& value) { return value; }
}  // namespace detail

template <class... Args>
class UIEvent {
    static_assert(sizeof...(Args) <= 1, "a serialized event has no argument or one");

public:
    using Handler = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    // An authored listener; false (with one error line) when its type or operation is unknown.
    bool AddAuthoredListener(UIEventCall call) {
        const UIEventOperations::Call* operation = detail::ResolveAuthoredCall(call);
        if (!operation) return false;
        authored_.push_back({std::move(call), *operation});
        return true;
    }
    int authoredListenerCount() const { return static_cast<int>(authored_.size()); }
    // The authored listeners as content holds them; setting them resolves each again.
    std::vector<UIEventCall> authoredCalls() const {
        std::vector<UIEventCall> calls;
        for (const Authored& a : authored_) calls.push_back(a.call);
        return calls;
    }
    void SetAuthoredCalls(std::vector<UIEventCall> calls) {
        authored_.clear();
        for (UIEventCall& call : calls) AddAuthoredListener(std::move(call));
    }

    ListenerId AddListener(Handler handler) {
        const ListenerId id = ++nextId_;
        runtime_.push_back({id, nullptr, {}, {}, std::move(handler)});
        return id;
    }
    // A member of a target; an engine object target is held weakly and skipped once destroyed.
    template <class T>
    ListenerId AddListener(T* target, void (T::*member)(Args...)) {
        const ListenerId id = ++nextId_;
        Ref<Object> weak;
        if constexpr (std::is_base_of_v<Object, T>) weak = MakeRef(static_cast<Object*>(target));
        runtime_.push_back({id, target, MemberKey(member), weak,
                            [target, member](Args... args) { (target->*member)(args...); },
                            std::is_base_of_v<Object, T>});
        return id;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(runtime_, [id](const Runtime& r) { return r.id == id; });
    }
    template <class T>
    void RemoveListener(T* target, void (T::*member)(Args...)) {
        const std::string key = MemberKey(member);
        for (auto it = runtime_.rbegin(); it != runtime_.rend(); ++it) {
            if (it->target == target && it->member == key) {
                runtime_.erase(std::next(it).base());
                return;
            }
        }
    }
    void RemoveAllListeners() { runtime_.clear(); }
    int listenerCount() const { return static_cast<int>(runtime_.size()); }

    void Invoke(Args... args) const {
        const std::vector<Authored> authored = authored_;
        for (const Authored& a : authored) {
            if (!a.call.target) continue;
            if (a.call.hasArgument) {
                detail::RunAuthoredCall(a.call, a.operation, &a.call.argument);
            } else if constexpr (sizeof...(Args) == 1) {
                const std::string text = detail::ArgumentText(args...);
                detail::RunAuthoredCall(a.call, a.operation, &text);
            } else {
                detail::RunAuthoredCall(a.call, a.operation, nullptr);
            }
        }
        const std::vector<Runtime> runtime = runtime_;
        for (const Runtime& r : runtime) {
            if (r.holdsObject && !r.weak) continue;
            r.handler(args...);
        }
    }

private:
    struct Authored {
        UIEventCall call;
        UIEventOperations::Call operation;
    };
    struct Runtime {
        ListenerId id = 0;
        const void* target = nullptr;
        std::string member;
        Ref<Object> weak;
        Handler handler;
        bool holdsObject = false;
    };
    template <class M>
    static std::string MemberKey(M member) {
        std::string key(sizeof(member), '\0');
        std::memcpy(key.data(), &member, sizeof(member));
        return key;
    }

    std::vector<Authored> authored_;
    std::vector<Runtime> runtime_;
    ListenerId nextId_ = 0;
};

}  // namespace engine
