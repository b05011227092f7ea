#pragma once
// Road signs that look like the signs of the country they stand in. A painted map mesh lies on
// its own layer under the world; a sign casts a ray straight down onto it, reads the map colour
// at the hit, looks the colour up in the registry's country table and then swaps its material
// (material mode) or replaces its children by the country's prefab variant (prefab mode).
//
// Countries and cities come from the world description: their values count from 1 in
// description order (0 = none) and their names, used in resource paths, are the world tool's
// names table.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Material;
class Renderer;
class Sprite;
}  // namespace engine

namespace longhaul {

// A country of the world description; 0 = none.
using SignCountry = int;
// A city of the world description; 0 = none.
using CityName = int;

// The names of the countries and cities, in description order (value 1 is the first name).
class SignNameTable : public ScriptableObject {
public:
    // Resource path of the world tool's table.
    static constexpr std::string_view kResourcePath = "world/SignNames";

    std::vector<std::string> countries;
    std::vector<std::string> cities;

    // The name of a value; "None" for 0, "Country<N>" / "City<N>" for a value the table lacks.
    std::string CountryName(SignCountry country) const;
    std::string CityText(CityName city) const;
};

ENGINE_REFLECT_DECLARE(SignNameTable);

// One country of the registry's table.
struct CountryEntry {
    SignCountry country = 0;
    // Name stem of the country's sign material and prefab variants.
    std::string materialName;
    Color mapColor = Color::white;
};

ENGINE_REFLECT_DECLARE(CountryEntry);

// The fixed texts of the sign resource paths, kept together.
struct SignPaths {
    static constexpr std::string_view kMaterialFolder = "signs/materials/";
    static constexpr std::string_view kPrefabFolder = "signs/prefabs/";
    static constexpr std::string_view kMaterialSuffix = "_sign";
    // Between the country name and the material stem, and between the stem and the sign's name.
    static constexpr std::string_view kCountrySeparator = "/";
    static constexpr std::string_view kVariantSeparator = "_";
    static constexpr std::string_view kCitySpriteFolder = "signs/cities";
    static constexpr std::string_view kCitySpriteFolderSpecial = "signs/cities_special";
    // The country whose city names use the special sprite set.
    static constexpr int kSpecialSpriteCountry = 5;
};

class RoadSignCountrySelector;
class SignBoard;
class CityNamePlate;
class DirectionSign;
enum class SignDirection : int;

// The scene's country table and map layer, with the developer commands over its signs.
class RoadSignRegistry : public SceneSingleton<RoadSignRegistry> {
public:
    // Length of the ray cast down onto the map.
    static constexpr float kMapRayLength = 1000.0f;
    // The map layer.
    static constexpr int kMapLayer = 30;

    std::vector<CountryEntry> countries;
    int mapLayer = 1 << kMapLayer;
    Ref<SignNameTable> names;
    std::string citySpriteFolderSpecial{SignPaths::kCitySpriteFolderSpecial};
    std::string citySpriteFolder{SignPaths::kCitySpriteFolder};
    RaycastHit lastHit;

    // Developer lists, filled by CollectSelectors.
    std::vector<Ref<RoadSignCountrySelector>> allSelectors;
    std::vector<Ref<RoadSignCountrySelector>> manualSelectors;
    std::vector<Ref<RoadSignCountrySelector>> selectorsNeedingRefresh;
    // Filled by CollectBoards and CollectPlates.
    std::vector<Ref<SignBoard>> allBoards;
    std::vector<Ref<SignBoard>> fixedBoards;
    std::vector<Ref<SignBoard>> boardsNeedingRefresh;
    std::vector<Ref<CityNamePlate>> allPlates;
    std::vector<Ref<CityNamePlate>> fixedPlates;
    std::vector<Ref<CityNamePlate>> platesWithoutCity;
    // One prefab per direction kind.
    std::vector<Ref<DirectionSign>> directionSigns;

    // Two colours are equal when the sum of the squared differences of r, g, b and a is below
    // this (an exact match for 8-bit colours).
    static constexpr float kColorEpsilon = 9.9999994e-11f;
    static bool ColorsEqual(const Color& a, const Color& b);

    // The map colour straight below p; white without a readable map under it.
    Color GetColorAt(const Vector3& p);
    // The first entry with that colour (or value), else the table's first entry; an empty table
    // logs an error and gives an entry of country 0.
    CountryEntry FindCountryByColor(const Color& color) const;
    CountryEntry FindCountryById(SignCountry country) const;
    // The country's name in resource paths.
    std::string CountryName(SignCountry country) const;
    std::string CityText(CityName city) const;
    // The first direction sign of that kind; none logs an error.
    Ref<DirectionSign> FindDirectionSign(SignDirection kind) const;
    // The city's sprite from the special set (country 5) or the common one; a missing sprite
    // logs the city and gives none.
    Ref<Sprite> LoadCitySprite(CityName city, SignCountry country) const;

    // Developer commands.
    void CollectSelectors();
    void RefreshAllSelectors();
    // One log line per selector that still needs a refresh; nothing when all are done.
    void ReportSelectors();
    void CollectBoards();
    void RefreshAllBoards();
    void ReportBoards();
    void CollectPlates();
    void RefreshAllPlates();
    void ReportPlates();

private:
    CountryEntry EmptyTableEntry() const;

    // City sprites made from the content's images, by folder and name.
    mutable std::map<std::string, Ref<Sprite>> citySprites_;
};

ENGINE_REFLECT_DECLARE(RoadSignRegistry);

// On a country-dependent sign.
class RoadSignCountrySelector : public MonoBehaviour {
public:
    SignCountry country = 0;
    bool manualCountry = false;
    bool usePrefab = false;
    Color lastColor = Color::white;
    std::string materialName;
    Ref<Material> loadedMaterial;
    std::string prefabPath;
    Ref<Renderer> signRenderer;
    std::string materialFolder{SignPaths::kMaterialFolder};
    std::string prefabFolder{SignPaths::kPrefabFolder};
    bool prefabPlaced = false;

    // Reads the map under the sign and applies its country; without force only when the colour
    // read differs from the last one.
    void Refresh(bool force);
    void ApplyMaterial(const CountryEntry& entry);
    void ApplyPrefab(const CountryEntry& entry);
    // Applies the stored country without reading the map.
    void ApplyStoredCountry();
    bool NeedsRefresh() const;

    void Start() override;
    // Refreshes (unforced) when the sign's transform moved, clearing the flag.
    void Update() override;

private:
    void Apply(const CountryEntry& entry);
};

ENGINE_REFLECT_DECLARE(RoadSignCountrySelector);

}  // namespace longhaul
