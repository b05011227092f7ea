#pragma once
// Small records and developer aids: the grouping record of the truck model assembly, a level and
// experience calculator, a check for objects on impossible layers, inspector attributes and an
// empty marker component that code finds objects by.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// A group of objects sharing an owner (the assembly passes a material and a level index).
struct ObjectListEntry {
    Ref<Object> owner;
    int key = 0;
    std::vector<Ref<Object>> members;

    ObjectListEntry() = default;
    ObjectListEntry(Ref<Object> owner, int key) : owner(std::move(owner)), key(key) {}
};

// Shows the career's level of an experience amount and the experience a level needs.
class LevelCalculator : public MonoBehaviour {
public:
    int experience = 0;
    int levelForExperience = 0;
    int level = 0;
    int experienceForLevel = 0;

    void OnValidate() { Recompute(); }
    void Recompute();
};

class InvalidLayerCheck : public MonoBehaviour {
public:
    static constexpr std::string_view kPrefix = "Object '";
    static constexpr std::string_view kSuffix = "' is on a layer outside 0..31";

    // One error line per object of the loaded scenes whose layer lies outside 0..31.
    static void CheckLayers();
};

// Inspector attributes: they carry no data at run time beyond the label they store.
struct InspectorMarkerAttribute {};
struct SuffixedLabelAttribute {
    static constexpr std::string_view kSuffix = " (runtime)";
    std::string label;
    explicit SuffixedLabelAttribute(std::string_view name) : label(std::string(name) + std::string(kSuffix)) {}
};
// The second attribute of the same shape.
struct SuffixedLabelAttributeAlt : SuffixedLabelAttribute {
    using SuffixedLabelAttribute::SuffixedLabelAttribute;
};

// An empty marker: objects carry it so that code can find them by type.
class SceneMarker : public MonoBehaviour {};

ENGINE_REFLECT_DECLARE(LevelCalculator);
ENGINE_REFLECT_DECLARE(InvalidLayerCheck);
ENGINE_REFLECT_DECLARE(SceneMarker);

}  // namespace longhaul
