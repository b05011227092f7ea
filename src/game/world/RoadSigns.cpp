/*
 * Gives a country-dependent sign its look by a chain that starts at the sign and passes through
 * the registry. Start and Update lead to Refresh, which gets a colour from GetColorAt, turns it
 * into a table entry with FindCountryByColor, stores the entry's country and hands the entry to
 * Apply. Signs with manualCountry set skip that chain and reach Apply through ApplyStoredCountry,
 * which RefreshAllSelectors calls for them. The sign's lastColor ties the calls together: it is
 * both the last reading and, while still white, the mark of a sign that has no reading yet.
 */
#include "game/world/RoadSigns.h"

#include <algorithm>

#include "game/world/SignBoards.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture2D.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"

namespace longhaul {

std::string SignNameTable::CountryName(SignCountry country) const {
    if (country == 0) return "None";
    // Values count from 1 and the vector from 0: with three names, 3 gives countries[2], while 4
    // and -1 fall through to "Country4" and "Country-1".
    if (country > 0 && static_cast<size_t>(country) <= countries.size()) return countries[country - 1];
    return "Country" + std::to_string(country);
}

std::string SignNameTable::CityText(CityName city) const {
    if (city == 0) return "None";
    if (city > 0 && static_cast<size_t>(city) <= cities.size()) return cities[city - 1];
    return "City" + std::to_string(city);
}

bool RoadSignRegistry::ColorsEqual(const Color& a, const Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // Alpha counts as much as the other channels. One 8-bit step in a single channel is 1/255,
    // whose square is about 0.000015 and far above the limit, so neighbouring shades stay apart.
    return dr * dr + dg * dg + db * db + da * da < kColorEpsilon;
}

// White stands for every failure here, so a caller cannot tell a miss from a map painted white.
// Each call overwrites lastHit, and a miss does not keep the previous hit.
Color RoadSignRegistry::GetColorAt(const Vector3& p) {
    lastHit = RaycastHit{};
    if (!Physics::Raycast(p, Vector3::down, lastHit, kMapRayLength, mapLayer)) return Color::white;
    if (!lastHit.collider) return Color::white;
    Ref<Renderer> renderer = lastHit.collider->gameObject()->GetComponent<Renderer>();
    Ref<Material> material = renderer ? renderer->sharedMaterial() : Ref<Material>();
    Ref<Texture> texture = material ? material->mainTexture() : Ref<Texture>();
    // The pixel is found through the hit's texture coordinate, so a hit on another kind of
    // collider is turned away even when its renderer has a texture.
    if (!texture || !RefCast<MeshCollider>(lastHit.collider)) return Color::white;
    Ref<Texture2D> map = RefCast<Texture2D>(texture);
    if (!map || !map->isReadable()) return Color::white;
    // Truncated toward zero, then kept inside the texture: a hit on the map's right or top edge
    // (u or v = 1) reads the last column or row, not the opposite edge through the wrap mode.
    const int width = map->width(), height = map->height();
    int x = static_cast<int>(lastHit.textureCoord.x * static_cast<float>(width));
    int y = static_cast<int>(lastHit.textureCoord.y * static_cast<float>(height));
    // With 1024 columns, u = 0.25 reads column 256, and u = 1 gives 1024, which is brought back to
    // 1023.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return map->GetPixel(x, y);
}

CountryEntry RoadSignRegistry::EmptyTableEntry() const {
    Debug::LogError("RoadSignRegistry: the country table is empty", this);
    return CountryEntry{};
}

// The table order matters twice: the first of two entries with the same colour wins, and a colour
// that no entry has falls to the entry at the front.
CountryEntry RoadSignRegistry::FindCountryByColor(const Color& color) const {
    if (countries.empty()) return EmptyTableEntry();
    for (const CountryEntry& entry : countries) {
        if (ColorsEqual(entry.mapColor, color)) return entry;
    }
    return countries.front();
}

CountryEntry RoadSignRegistry::FindCountryById(SignCountry country) const {
    if (countries.empty()) return EmptyTableEntry();
    for (const CountryEntry& entry : countries) {
        if (entry.country == country) return entry;
    }
    return countries.front();
}

std::string RoadSignRegistry::CountryName(SignCountry country) const {
    if (names) return names->CountryName(country);
    // A temporary table without names still yields "None" or "Country3", so a resource path can be
    // formed when no names table is set.
    return SignNameTable().CountryName(country);
}

std::string RoadSignRegistry::CityText(CityName city) const {
    if (names) return names->CityText(city);
    return SignNameTable().CityText(city);
}

// Rebuilds all three lists from the scene. They overlap: a manual sign that has not loaded its
// material is in both of the shorter lists.
void RoadSignRegistry::CollectSelectors() {
    allSelectors = Object::FindObjectsOfType<RoadSignCountrySelector>(true);
    manualSelectors.clear();
    selectorsNeedingRefresh.clear();
    for (const Ref<RoadSignCountrySelector>& selector : allSelectors) {
        if (selector->manualCountry) manualSelectors.push_back(selector);
        if (selector->NeedsRefresh()) selectorsNeedingRefresh.push_back(selector);
    }
}

void RoadSignRegistry::RefreshAllSelectors() {
    CollectSelectors();
    for (const Ref<RoadSignCountrySelector>& selector : allSelectors) {
        // Tested at each turn because placing an earlier sign's prefab destroys that sign's
        // children, and one of them could have carried a selector from this list.
        if (!selector) continue;
        if (selector->manualCountry) {
            // Refresh returns at once for a manual sign, so its stored country has to be applied
            // directly.
            selector->ApplyStoredCountry();
        } else {
            // Forced, because an unchanged map colour would otherwise end the call before anything
            // is loaded again.
            selector->Refresh(true);
        }
    }
    // Collected again because the pass above changes which signs still need a refresh and can
    // replace objects under them.
    CollectSelectors();
}

void RoadSignRegistry::ReportSelectors() {
    CollectSelectors();
    for (const Ref<RoadSignCountrySelector>& selector : selectorsNeedingRefresh) {
        Debug::LogWarning("RoadSignRegistry: sign " + selector->gameObject()->name() + " needs a refresh",
                          selector.get());
    }
}

void RoadSignCountrySelector::Refresh(bool force) {
    if (manualCountry) {
        // Any colour but white keeps Start from asking for a refresh, should manualCountry be
        // switched off later.
        lastColor = Color::black;
        return;
    }
    Ref<RoadSignRegistry> registry = RoadSignRegistry::GetInstance();
    if (!registry) {
        Debug::LogError("RoadSignCountrySelector: no road sign registry in the scene", this);
        return;
    }
    const Color color = registry->GetColorAt(transform()->position());
    // A new sign holds white, so an unforced reading of white counts as no change and leaves the
    // sign as it is.
    if (!force && RoadSignRegistry::ColorsEqual(color, lastColor)) return;
    // Stored before the table and the resources are tried: if one of those fails, an unforced call
    // with the same colour does not try again, but a forced one does.
    lastColor = color;
    // Leaves before the assignment below, so an empty table does not overwrite the sign's country
    // with 0.
    if (registry->countries.empty()) {
        registry->FindCountryByColor(color);  // logs the empty table
        return;
    }
    const CountryEntry entry = registry->FindCountryByColor(color);
    country = entry.country;
    Apply(entry);
    Debug::Log("RoadSignCountrySelector: refreshed " + gameObject()->name(), this);
}

// Both are called in either mode. Each checks usePrefab itself, and in material mode ApplyPrefab
// still has to clear the old prefab path.
void RoadSignCountrySelector::Apply(const CountryEntry& entry) {
    ApplyMaterial(entry);
    ApplyPrefab(entry);
}

void RoadSignCountrySelector::ApplyMaterial(const CountryEntry& entry) {
    if (usePrefab) return;
    if (!signRenderer) signRenderer = GetComponent<Renderer>();
    // With the default folder, a stem "red" loads "signs/materials/red_sign".
    materialName = entry.materialName + std::string(SignPaths::kMaterialSuffix);
    // Assigned even when the load fails, since NeedsRefresh takes an empty loadedMaterial as
    // unfinished. The renderer keeps its former material in that case.
    loadedMaterial = Resources::Load<Material>(materialFolder + materialName);
    if (!loadedMaterial) {
        Debug::LogError("RoadSignCountrySelector: no sign material " + materialFolder + materialName, this);
        return;
    }
    if (signRenderer) signRenderer->SetSharedMaterial(loadedMaterial);
}

void RoadSignCountrySelector::ApplyPrefab(const CountryEntry& entry) {
    if (!usePrefab) {
        prefabPath.clear();
        return;
    }
    Ref<RoadSignRegistry> registry = RoadSignRegistry::GetInstance();
    const std::string countryName = registry ? registry->CountryName(entry.country) : SignNameTable().CountryName(entry.country);
    // The sign's own object name ends the path, so renaming the object selects another prefab.
    // Country 3 without a names table, stem "red" and an object "Stop" give
    // "signs/prefabs/Country3/red_Stop".
    prefabPath = prefabFolder + countryName + std::string(SignPaths::kCountrySeparator) + entry.materialName +
                 std::string(SignPaths::kVariantSeparator) + gameObject()->name();
    Ref<GameObject> prefab = Resources::Load<GameObject>(prefabPath);
    // Checked before any child is destroyed, so a missing prefab leaves the present sign standing.
    if (!prefab) {
        Debug::LogError("RoadSignCountrySelector: no sign prefab at \"" + prefabPath + "\" for country " + countryName,
                        this);
        prefabPlaced = false;
        return;
    }
    Ref<Transform> self = transform();
    // Runs from the last child down because each removal takes effect at once and moves the later
    // children up. Counting upwards over three children would remove the first and the third, then
    // ask for an index that is gone.
    for (int i = self->childCount() - 1; i >= 0; --i) {
        Object::DestroyImmediate(self->GetChild(i)->gameObject());
    }
    // Must follow the loop, which would otherwise destroy the new child as well.
    Object::Instantiate(prefab, self->position(), self->rotation(), self);
    prefabPlaced = true;
}

void RoadSignCountrySelector::ApplyStoredCountry() {
    Ref<RoadSignRegistry> registry = RoadSignRegistry::GetInstance();
    if (!registry) {
        Debug::LogError("RoadSignCountrySelector: no road sign registry in the scene", this);
        return;
    }
    if (registry->countries.empty()) {
        // Called for its error log; the returned entry is not used.
        registry->FindCountryById(country);
        return;
    }
    // The entry found is not written back: a stored country missing from the table gets the look
    // of the first entry but keeps its own value.
    Apply(registry->FindCountryById(country));
}

bool RoadSignCountrySelector::NeedsRefresh() const {
    // Country 0 counts as unfinished even when a material or prefab is in place.
    if (country == 0) return true;
    return usePrefab ? !prefabPlaced : !loadedMaterial;
}

void RoadSignCountrySelector::Start() {
    Debug::Log("RoadSignCountrySelector: start " + gameObject()->name(), this);
    // Any recorded colour other than white is taken as a finished reading, and the ray is saved.
    if (RoadSignRegistry::ColorsEqual(lastColor, Color::white)) Refresh(false);
}

void RoadSignCountrySelector::Update() {
    Ref<Transform> self = transform();
    if (!self->hasChanged) return;
    // Left set, the flag would cause a ray cast on each update. A move within one colour costs
    // only the ray, as Refresh then stops.
    self->hasChanged = false;
    Refresh(false);
}

ENGINE_REFLECT_DEFINE(SignNameTable, "SignNameTable", Base<ScriptableObject>(),
                      Field("countries", &SignNameTable::countries), Field("cities", &SignNameTable::cities));

ENGINE_REFLECT_DEFINE(CountryEntry, "CountryEntry", Field("country", &CountryEntry::country),
                      Field("materialName", &CountryEntry::materialName), Field("mapColor", &CountryEntry::mapColor));

ENGINE_REFLECT_DEFINE(RoadSignRegistry, "RoadSignRegistry", Base<MonoBehaviour>(),
                      Field("countries", &RoadSignRegistry::countries), Field("mapLayer", &RoadSignRegistry::mapLayer),
                      Field("directionSigns", &RoadSignRegistry::directionSigns),
                      Field("names", &RoadSignRegistry::names),
                      Field("citySpriteFolderSpecial", &RoadSignRegistry::citySpriteFolderSpecial),
                      Field("citySpriteFolder", &RoadSignRegistry::citySpriteFolder));

// Working state such as lastColor and prefabPlaced is reflected beside the settings. Start and
// NeedsRefresh read it, so a value set through reflection decides whether a sign is refreshed.
ENGINE_REFLECT_DEFINE(RoadSignCountrySelector, "RoadSignCountrySelector", Base<MonoBehaviour>(),
                      Field("country", &RoadSignCountrySelector::country),
                      Field("manualCountry", &RoadSignCountrySelector::manualCountry),
                      Field("usePrefab", &RoadSignCountrySelector::usePrefab),
                      Field("lastColor", &RoadSignCountrySelector::lastColor),
                      Field("materialName", &RoadSignCountrySelector::materialName),
                      Field("loadedMaterial", &RoadSignCountrySelector::loadedMaterial),
                      Field("prefabPath", &RoadSignCountrySelector::prefabPath),
                      Field("signRenderer", &RoadSignCountrySelector::signRenderer),
                      Field("materialFolder", &RoadSignCountrySelector::materialFolder),
                      Field("prefabFolder", &RoadSignCountrySelector::prefabFolder),
                      Field("prefabPlaced", &RoadSignCountrySelector::prefabPlaced));

}  // namespace longhaul
