/*
 * Connects event calls stored as data to code. A call names a type and an operation, which are
 * looked up in one shared table of callables; the callable found is then tried on the target's
 * components. Arguments are kept as text, written by ArgumentText and read back by Parse.
 */
#include "platform/ui/UIEvent.h"

#include <charconv>

#include "platform/io/Debug.h"

namespace engine {

std::map<std::string, UIEventOperations::Call>& UIEventOperations::Table() {
    // Created on first use, so code that registers operations during static initialization finds
    // it ready whatever the order of the source files.
    static std::map<std::string, Call> table;
    return table;
}

const UIEventOperations::Call* UIEventOperations::Find(std::string_view typeName, std::string_view operation) {
    auto& table = Table();
    auto found = table.find(Key(typeName, operation));
    // The pointer stays valid while more operations are added, since std::map does not move its
    // entries.
    return found == table.end() ? nullptr : &found->second;
}

template <>
float UIEventOperations::Parse<float>(const std::string* argument) {
    if (!argument) return 0.0f;
    float value = 0.0f;
    // Text that is no number, or is out of range, leaves value at 0, and reading stops at the
    // first character that does not fit: "2.5x" gives 2.5.
    std::from_chars(argument->data(), argument->data() + argument->size(), value);
    return value;
}
template <>
int UIEventOperations::Parse<int>(const std::string* argument) {
    if (!argument) return 0;
    int value = 0;
    std::from_chars(argument->data(), argument->data() + argument->size(), value);
    return value;
}
template <>
bool UIEventOperations::Parse<bool>(const std::string* argument) {
    // The match is exact, so "True" counts as false.
    return argument && (*argument == "true" || *argument == "1");
}
template <>
std::string UIEventOperations::Parse<std::string>(const std::string* argument) {
    return argument ? *argument : std::string();
}

namespace detail {

bool RunAuthoredCall(const UIEventCall& call, const UIEventOperations::Call& operation, const std::string* argument) {
    if (!call.target) return false;
    for (const Ref<Component>& component : call.target->GetComponents<Component>()) {
        // An operation returns false for a component it does not apply to, and the search goes on.
        // The first that accepts ends it, so a second component of the same type is not called.
        if (component && operation(*component, argument, call.objectArgument)) return true;
    }
    return false;
}

const UIEventOperations::Call* ResolveAuthoredCall(const UIEventCall& call) {
    const UIEventOperations::Call* operation = UIEventOperations::Find(call.type, call.operation);
    if (!operation) {
        Debug::LogError("UIEvent: no operation '" + call.operation + "' on type '" + call.type + "'; the listener is skipped");
    }
    return operation;
}

std::string ArgumentText(float value) {
    char buffer[32];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // float, so nothing is lost on the way through Parse.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}
std::string ArgumentText(int value) { return std::to_string(value); }
std::string ArgumentText(bool value) { return value ? "true" : "false"; }

}  // namespace detail

ENGINE_REFLECT_DEFINE(UIEventCall, "UIEventCall", Field("target", &UIEventCall::target), Field("type", &UIEventCall::type),
                      Field("operation", &UIEventCall::operation), Field("hasArgument", &UIEventCall::hasArgument),
                      Field("argument", &UIEventCall::argument), Field("objectArgument", &UIEventCall::objectArgument));

}  // namespace engine
