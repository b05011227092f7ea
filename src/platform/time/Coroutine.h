#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// Coroutines are C++20 coroutines returning IEnumerator:
//
//     IEnumerator Blink() {
//         while (true) {
//             light->SetEnabled(!light->enabled());
//             co_yield WaitForSeconds(0.5f);
//         }
//     }
//     StartCoroutine(Blink());
//
// `co_yield nullptr` waits for the next frame; `co_yield` of a wait object, of a Coroutine
// handle, of another IEnumerator (run nested) or of an async operation waits for it;
// `co_return` ends the routine.

// Waits a number of seconds of scaled time; stands still while the time scale is 0.
// The object may be yielded again: each yield starts a new wait.
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};
// Waits a number of seconds of unscaled time.
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};
// Resumes at the end of the frame, after LateUpdate and the GUI.
struct WaitForEndOfFrame {};
// Resumes after the next fixed step.
struct WaitForFixedUpdate {};
// Resumes once the predicate holds (checked once a frame, after Update).
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
// Resumes once the predicate no longer holds.
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};

// A wait defined by an object, checked once a frame after Update (async operations derive it).
class CustomYieldInstruction {
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool keepWaiting() const = 0;
};

namespace detail {
struct CoroutineRecord;
struct RoutinePromise;
using RoutineHandle = std::coroutine_handle<RoutinePromise>;
}  // namespace detail

// Handle of a started coroutine: yield it to wait for its end, or pass it to StopCoroutine.
class Coroutine {
public:
    Coroutine() = default;
    Coroutine(detail::CoroutineRecord* record, std::uint32_t generation) : record_(record), generation_(generation) {}
    // True until the routine has ended or was stopped.
    bool IsRunning() const;
    // True while the loop keeps the coroutine's record: from its start to the end of the frame in
    // which it ended.
    explicit operator bool() const;
    // The record, or null once the loop has dropped it.
    detail::CoroutineRecord* record() const;

private:
    detail::CoroutineRecord* record_ = nullptr;  // records are pooled and never freed
    std::uint32_t generation_ = 0;               // the record's use this handle names
};

// The return type of a coroutine function. Owns the coroutine frame until it is started.
class IEnumerator {
public:
    using promise_type = detail::RoutinePromise;

    IEnumerator() = default;
    explicit IEnumerator(detail::RoutineHandle h) : handle_(h) {}
    IEnumerator(IEnumerator&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    IEnumerator& operator=(IEnumerator&& other) noexcept;
    IEnumerator(const IEnumerator&) = delete;
    IEnumerator& operator=(const IEnumerator&) = delete;
    ~IEnumerator();

    bool valid() const { return static_cast<bool>(handle_); }
    // Gives up ownership of the frame (the scheduler takes it).
    detail::RoutineHandle Release() { return std::exchange(handle_, {}); }

private:
    detail::RoutineHandle handle_;
};

namespace detail {

struct NextFrame {};
struct NestedRoutine {
    RoutineHandle handle;
};
// A WaitUntil (resume once true) or WaitWhile (resume once false). The predicate is held apart,
// so that what a routine yields, which each routine frame carries, stays two words.
struct PredicateWait {
    std::unique_ptr<std::function<bool()>> predicate;
    bool resumeWhen = true;  // the value of the predicate that ends the wait
};

using Yield = std::variant<NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame,
                           WaitForFixedUpdate, PredicateWait, Coroutine, NestedRoutine,
                           std::shared_ptr<CustomYieldInstruction>>;

struct RoutinePromise {
    Yield current = NextFrame{};
    std::exception_ptr error;

    // Routine frames come from the engine's pools (see detail::PoolAllocate).
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    IEnumerator get_return_object() { return IEnumerator(RoutineHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) {
        if (!std::holds_alternative<NextFrame>(current)) current = NextFrame{};
        return {};
    }
    std::suspend_always yield_value(WaitForSeconds w) { return Set(w); }
    std::suspend_always yield_value(WaitForSecondsRealtime w) { return Set(w); }
    std::suspend_always yield_value(WaitForEndOfFrame w) { return Set(w); }
    std::suspend_always yield_value(WaitForFixedUpdate w) { return Set(w); }
    std::suspend_always yield_value(WaitUntil w) {
        return Set(PredicateWait{std::make_unique<std::function<bool()>>(std::move(w.predicate)), true});
    }
    std::suspend_always yield_value(WaitWhile w) {
        return Set(PredicateWait{std::make_unique<std::function<bool()>>(std::move(w.predicate)), false});
    }
    std::suspend_always yield_value(Coroutine c) { return Set(std::move(c)); }
    std::suspend_always yield_value(IEnumerator&& nested) { return Set(NestedRoutine{nested.Release()}); }
    template <class T>
        requires std::is_base_of_v<CustomYieldInstruction, T>
    std::suspend_always yield_value(std::shared_ptr<T> op) {
        return Set(std::shared_ptr<CustomYieldInstruction>(std::move(op)));
    }

private:
    std::suspend_always Set(Yield y) {
        current = std::move(y);
        return {};
    }
};

}  // namespace detail

inline IEnumerator& IEnumerator::operator=(IEnumerator&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

inline IEnumerator::~IEnumerator() {
    if (handle_) handle_.destroy();
}

}  // namespace engine
