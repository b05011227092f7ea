#pragma once
// Part slots and parts of a truck definition, and the truck parameters the parts change.
//
// Content files list a slot's parts on the slot only (index 0 is the slot's default part); each
// part's `slot` is filled in when its slot is loaded. A part naming its slot in its own file
// would make the two files load each other.
#include <memory>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/career/ShopItemAsset.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// What a part slot holds.
enum class PartKind : int {
    Model = 0,        // a model object hung under the slot's anchor
    NoModel = 1,      // changes parameters only
    Paint = 2,        // the truck's paint
    Guided = 3,       // like Model; its workshop category shows a tutorial page once
    GearboxMode = 4,  // every part owned from the start; the installed index is the gearbox mode
    BodyVariant = 5,  // a two-way visual variant; index 1 is the alternative body
};

// The parameters of a truck: the definition's base value plus the installed parts' values.
enum class TruckParameter : int {
    TopSpeed = 0,         // km/h
    FuelCapacity = 1,     // litres
    EnginePower = 2,
    Parameter3 = 3,
    Parameter4 = 4,
    Parameter5 = 5,
    SpeedLimiterOff = 6,  // exactly 1 lifts the 90 km/h limiter
    Parameter7 = 7,       // 10 x the index of a gearbox-mode part
};

class PartDefinition;

class PartSlot : public ScriptableObject {
public:
    // Workshop mode that keeps the slot out of the workshop list.
    static constexpr int kHiddenFromWorkshop = 1;

    PartKind kind = PartKind::Model;
    std::vector<Ref<PartDefinition>> parts;  // index 0 is the default part
    int workshopMode = 0;

    // Gives every listed part without a slot this one as its slot.
    void OnEnable() override;
};

class PartDefinition : public ShopItemAsset {
public:
    std::string displayName;
    int requiredLevel = 0;
    std::string modelName;
    std::string frontWheelModel;  // not empty for a wheel part
    std::string rearWheelModel;
    bool useOwnColours = false;
    std::string materialAName;
    std::string materialBName;
    std::vector<Color> defaultColours;  // three for a paint
    Ref<PartSlot> slot;                 // the owning slot (see the file comment)
    Ref<Object> family;                 // its folder name selects the part prefab's sub-folder
    bool notPainted = false;
    bool usesBodyMaterial = false;
    bool copiesMaterialShader = false;
    bool hiddenInPaintShop = false;
    std::vector<TruckParameter> parameterTypes;
    std::vector<float> parameterValues;  // the contribution to the parameter at the same index

    // This part's contribution to a parameter. Parameter 7 is 10 x the part's index in a
    // gearbox-mode slot (0 elsewhere); any other parameter takes the value of its first entry in
    // parameterTypes, or 0.
    float GetValue(TruckParameter parameter) const;
    // True when this part is entry 0 of its slot.
    bool IsDefault() const { return IndexInSlot() == 0; }
    // Its index in its slot's parts; -1 without a slot or when the slot does not list it.
    int IndexInSlot() const;
    // The slot's kind; Model without a slot.
    PartKind SlotKind() const { return slot ? slot->kind : PartKind::Model; }
    // The money price with the current profile's price multiplier, truncated.
    int GetPrice() const;

    // Reports a parameter table whose two lists differ in length.
    void OnEnable() override;
};

ENGINE_REFLECT_DECLARE(PartKind);
ENGINE_REFLECT_DECLARE(TruckParameter);
ENGINE_REFLECT_DECLARE(PartSlot);
ENGINE_REFLECT_DECLARE(PartDefinition);

}  // namespace longhaul
