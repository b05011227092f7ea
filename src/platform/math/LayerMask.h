#pragma once
// Layer masks: bit n stands for layer n of 32. Layer names come from the content's configuration
// (SetLayerName); the built-in ones are 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water" and 5 "UI".
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    static constexpr int kLayerCount = 32;

    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int value) : value(value) {}
    constexpr operator int() const { return value; }

    // The layer named `name`, or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // The name of `layer`; "" for an unnamed layer or one out of range.
    static std::string LayerToName(int layer);
    // The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> layerNames);
    // Names a layer (an empty name clears it); a layer outside 0..31 throws std::out_of_range.
    static void SetLayerName(int layer, std::string name);
};

}  // namespace engine
