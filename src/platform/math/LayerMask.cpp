/*
 * Keeps one shared table of 32 layer names and answers lookups between names, layer numbers and
 * masks from it. Names set at run time affect later lookups until the reset hook puts the built-in
 * ones back.
 */
#include "platform/math/LayerMask.h"

#include <array>
#include <stdexcept>

#include "platform/core/Reset.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

using LayerNames = std::array<std::string, LayerMask::kLayerCount>;

LayerNames DefaultNames() {
    LayerNames names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

// The local static is built on first use, so code running during static initialisation already
// finds the names in place.
LayerNames& Names() {
    static LayerNames names = DefaultNames();
    return names;
}

ResetHook resetHook([] { Names() = DefaultNames(); });

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this test an empty name would match layer 3 of
    // the default table.
    if (name.empty()) return -1;
    const LayerNames& names = Names();
    for (int layer = 0; layer < kLayerCount; ++layer) {
        // If two layers share a name, the lower one wins.
        if (names[layer] == name) return layer;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return "";
    return Names()[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
    // Unsigned, so that layer 31 can set the top bit. "Default" and "Water" together give 1 + 16 =
    // 17.
    unsigned mask = 0;
    for (std::string_view name : layerNames) {
        int layer = NameToLayer(name);
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) {
        throw std::out_of_range("LayerMask::SetLayerName: layer " + std::to_string(layer) + " is not in 0..31");
    }
    Names()[layer] = std::move(name);
}

ENGINE_REFLECT_DEFINE(LayerMask, EngineType("LayerMask"), Field("value", &LayerMask::value));

}  // namespace engine
