#pragma once
// Direction boards at junctions and city name plates at town entries, assembled from the
// registry's direction-sign prefabs and the city-name sprites of the board's country.
#include <vector>

#include "game/Platform.h"
#include "game/world/RoadSigns.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class SpriteRenderer;
}

namespace longhaul {

// The direction-sign kinds; 0..2 carry one city, 3..4 two, 5..6 three.
enum class SignDirection : int {
    Straight = 0,
    Left = 1,
    Right = 2,
    LeftRight = 3,
    StraightLeft = 4,
    StraightLeftRight = 5,
    LeftStraightRight = 6,
};

ENGINE_REFLECT_DECLARE(SignDirection);

// One slot of a board: its kind and as many cities as the kind carries.
struct InfoDirectionAndCities {
    SignDirection direction = SignDirection::Straight;
    std::vector<CityName> cityNames;
};

ENGINE_REFLECT_DECLARE(InfoDirectionAndCities);

// On each direction-sign prefab.
class DirectionSign : public MonoBehaviour {
public:
    SignDirection direction = SignDirection::Straight;
    // The city-name renderers, in slot order.
    std::vector<Ref<SpriteRenderer>> cityRenderers;
};

ENGINE_REFLECT_DECLARE(DirectionSign);

class SignBoard : public MonoBehaviour {
public:
    std::vector<InfoDirectionAndCities> entries;
    SignCountry country = 0;
    bool countryFixed = false;
    // One parent object per entry; the entry's prefab is placed under it.
    std::vector<Ref<GameObject>> slots;

    // Cities a kind carries; 0 for a kind outside 0..6.
    static int GetCitySlotCount(SignDirection kind);

    // ClearSlots, PlaceDirectionSigns, FillCityNames. Only the registry's command calls it.
    void Rebuild();
    void ClearSlots();
    // An entry without a slot is skipped with one log line.
    void PlaceDirectionSigns();
    // An entry without a slot or without a placed prefab, and cities beyond the prefab's
    // renderers, are skipped with one log line each.
    void FillCityNames();
    // Each entry's list follows its kind: "none" appended, or the last ones removed.
    void ResizeCityLists();
    void Validate() { ResizeCityLists(); }
    // Reads the country under the board unless it is fixed, then loads the city's sprite.
    Ref<Sprite> GetCitySprite(CityName city);
    // Country 0 or any city 0.
    bool NeedsRefresh() const;
};

ENGINE_REFLECT_DECLARE(SignBoard);

class CityNamePlate : public MonoBehaviour {
public:
    CityName city = 0;
    bool countryFixed = false;
    SignCountry country = 0;
    Ref<SpriteRenderer> plateRenderer;

    void Refresh();
    Ref<Sprite> GetCitySprite(CityName city);
};

ENGINE_REFLECT_DECLARE(CityNamePlate);

}  // namespace longhaul
