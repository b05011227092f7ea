/*
 * Keeps shader records by name, with the global property values and keywords, in one state object
 * that the engine reset replaces whole. Shader's static accessors hand out references into that
 * object, so writes through them are seen by all callers.
 */
#include "platform/assets/Shader.h"

#include <map>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

struct ShaderState {
    std::map<std::string, Ref<Shader>, std::less<>> byName;
    ShaderPropertySheet globals;
    KeywordSet keywords;
};

ShaderState& State() {
    static ShaderState state;
    return state;
}

ResetHook resetHook([] { State() = ShaderState(); });

}  // namespace

Ref<Shader> Shader::Find(std::string_view name) {
    if (name.empty()) {
        Debug::LogError("Shader.Find: empty shader name");
        return {};
    }
    auto& byName = State().byName;
    auto it = byName.find(name);
    // An entry whose shader was destroyed fails this test, and insert_or_assign below replaces it,
    // where a plain emplace would keep the dead entry.
    if (it != byName.end() && it->second) return it->second;
    Ref<Shader> shader = Object::Create<Shader>(std::string(name));
    byName.insert_or_assign(std::string(name), shader);
    return shader;
}

std::string Shader::GetTag(std::string_view tag) const {
    auto it = tags_.find(tag);
    return it == tags_.end() ? std::string() : it->second;
}

void Shader::SetTag(std::string_view tag, std::string value) { tags_.insert_or_assign(std::string(tag), std::move(value)); }

ShaderPropertySheet& Shader::Globals() { return State().globals; }

KeywordSet& Shader::GlobalKeywords() { return State().keywords; }

ENGINE_REFLECT_DEFINE(Shader, EngineType("Shader"), Base<Object>());

}  // namespace engine
