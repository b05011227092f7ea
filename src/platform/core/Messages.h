#pragma once
#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/time/Coroutine.h"

namespace engine {

class MonoBehaviour;

// Methods that can be reached by name (SendMessage, Invoke, StartCoroutine by name), registered
// once per class:
//
//     static const bool registered = (Messages<Horn>::Method("Honk", &Horn::Honk),
//                                     Messages<Horn>::Routine("Fade", &Horn::Fade), true);
//
// A method takes no argument or one; a routine returns IEnumerator. A name registered on a base
// class reaches derived classes too.
struct MessageEntry {
    std::string name;
    bool isRoutine = false;
    bool takesArgument = false;
    std::function<bool(MonoBehaviour&)> accepts;
    // Calls the method; for a routine, returns its IEnumerator. Throws std::invalid_argument on an
    // argument of the wrong type.
    std::function<IEnumerator(MonoBehaviour&, const std::any*)> call;
};

class MessageTable {
public:
    static void Add(MessageEntry entry);
    // The entry of that name (method or routine) accepting the target, or null.
    static const MessageEntry* Find(std::string_view name, MonoBehaviour& target, bool routine);
};

template <class T>
class Messages {
public:
    template <class R, class... A>
    static void Method(std::string name, R (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "messages take no argument or one");
        Add(std::move(name), false, fn);
    }
    template <class... A>
    static void Routine(std::string name, IEnumerator (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "routines take no argument or one");
        Add(std::move(name), true, fn);
    }

private:
    template <class R, class... A>
    static void Add(std::string name, bool routine, R (T::*fn)(A...)) {
        MessageEntry e;
        e.name = std::move(name);
        e.isRoutine = routine;
        e.takesArgument = sizeof...(A) == 1;
        e.accepts = [](MonoBehaviour& b) { return dynamic_cast<T*>(&b) != nullptr; };
        e.call = [fn, n = e.name](MonoBehaviour& b, const std::any* arg) -> IEnumerator {
            T& self = dynamic_cast<T&>(b);
            if constexpr (sizeof...(A) == 0) {
                if constexpr (std::is_same_v<R, IEnumerator>) return (self.*fn)();
                else { (self.*fn)(); return {}; }
            } else {
                using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
                if (!arg || !arg->has_value()) throw std::invalid_argument("method " + n + " needs an argument");
                const Arg* value = std::any_cast<Arg>(arg);
                if (!value) throw std::invalid_argument("method " + n + " got an argument of the wrong type");
                if constexpr (std::is_same_v<R, IEnumerator>) return (self.*fn)(*value);
                else { (self.*fn)(*value); return {}; }
            }
        };
        MessageTable::Add(std::move(e));
    }
};

}  // namespace engine
