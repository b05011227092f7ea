/*
 * Builds road sign boards and city name plates from direction-sign prefabs and city sprites.
 * Rebuilding a board empties its slots, puts a prefab for entry i into slot i, then hands city j
 * of that entry to renderer j of the new sign, so the order of all these lists matters. Boards and
 * plates both get sprites from the registry by city and country; the country comes from the
 * registry's colour at the object's position, unless fixed. The registry also caches the sprites
 * and runs the refreshes and reports over the boards and plates it finds.
 */
#include "game/world/SignBoards.h"

#include <string>

#include "game/core/ResourceCache.h"
#include "platform/assets/Sprite.h"
#include "platform/render/SpriteRenderer.h"

namespace longhaul {
namespace {

// Counts down because DestroyImmediate removes a child at once and shifts the later ones: counting
// up over three children would skip the second. The removal must be immediate, since FillCityNames
// takes child 0 of the slot within the same rebuild.
void DestroyChildren(const Ref<Transform>& parent) {
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        Object::DestroyImmediate(parent->GetChild(i)->gameObject());
    }
}

// The country under `self`, unless it is fixed by hand; the value is stored.
SignCountry ReadCountry(MonoBehaviour& self, bool countryFixed, SignCountry& country) {
    // A fixed country is returned as it stands, even 0, and the registry is not consulted.
    if (countryFixed) return country;
    Ref<RoadSignRegistry> registry = RoadSignRegistry::GetInstance();
    if (!registry) {
        Debug::LogError("Road signs: no road sign registry in the scene", &self);
        return country;
    }
    // The parameter refers to the component's own field, so fetching a sprite also updates the
    // country that NeedsRefresh tests.
    country = registry->FindCountryByColor(registry->GetColorAt(self.transform()->position())).country;
    return country;
}

Ref<Sprite> CitySprite(MonoBehaviour& self, bool countryFixed, SignCountry& country, CityName city) {
    // The country is read anew on every call, so an object that has been moved gets the country of
    // its new position.
    const SignCountry used = ReadCountry(self, countryFixed, country);
    Ref<RoadSignRegistry> registry = RoadSignRegistry::GetInstance();
    return registry ? registry->LoadCitySprite(city, used) : Ref<Sprite>();
}

}  // namespace

// How many cities a kind of sign names. It switches on the enum's number, so reordering the enum
// would change the counts. An unknown kind gives 0, which makes ResizeCityLists empty that entry's
// list.
int SignBoard::GetCitySlotCount(SignDirection kind) {
    switch (static_cast<int>(kind)) {
        case 0:
        case 1:
        case 2: return 1;
        case 3:
        case 4: return 2;
        case 5:
        case 6: return 3;
        default: return 0;
    }
}

// The order is fixed: FillCityNames looks up the sign as child 0 of its slot, so old signs must be
// gone and new ones placed before it runs.
void SignBoard::Rebuild() {
    ClearSlots();
    PlaceDirectionSigns();
    FillCityNames();
}

void SignBoard::ClearSlots() {
    // Walks all slots, not just those with an entry, so a sign left from a removed entry goes too.
    for (const Ref<GameObject>& slot : slots) {
        if (slot) DestroyChildren(slot->transform());
    }
}

void SignBoard::PlaceDirectionSigns() {
    Ref<RoadSignRegistry> registry = RoadSignRegistry::GetInstance();
    if (!registry) {
        Debug::LogError("SignBoard: no road sign registry in the scene", this);
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // A missing slot costs only its own entry; the later entries are still placed.
        if (i >= slots.size() || !slots[i]) {
            Debug::LogWarning("SignBoard: " + gameObject()->name() + " has no slot for entry " + std::to_string(i),
                              this);
            continue;
        }
        Ref<DirectionSign> prefab = registry->FindDirectionSign(entries[i].direction);
        if (!prefab) continue;  // the slot stays empty; the registry logged it
        Ref<Transform> slot = slots[i]->transform();
        // The slot was emptied beforehand, so this instance becomes its child 0.
        Object::Instantiate(prefab->gameObject(), slot->position(), slot->rotation(), slot);
    }
}

void SignBoard::FillCityNames() {
    for (size_t i = 0; i < entries.size(); ++i) {
        const InfoDirectionAndCities& entry = entries[i];
        Ref<DirectionSign> sign;
        // The sign is found again through the scene rather than passed on by PlaceDirectionSigns,
        // so a missing slot, an empty slot and a child without a DirectionSign all end in the
        // warning below.
        if (i < slots.size() && slots[i] && slots[i]->transform()->childCount() > 0) {
            sign = slots[i]->transform()->GetChild(0)->gameObject()->GetComponent<DirectionSign>();
        }
        if (!sign) {
            Debug::LogWarning("SignBoard: " + gameObject()->name() + " has no direction sign for entry " +
                                  std::to_string(i),
                              this);
            continue;
        }
        // Limits the warning to one per entry: with four cities and two renderers, j = 2 warns and
        // j = 3 is skipped silently.
        bool loggedShort = false;
        for (size_t j = 0; j < entry.cityNames.size(); ++j) {
            const CityName city = entry.cityNames[j];
            Debug::Log("SignBoard: city " + std::to_string(city), this);
            // Fetched before the renderer is checked, so the country is stored and a missing
            // sprite logged even for a city that has nowhere to be shown.
            Ref<Sprite> sprite = GetCitySprite(city);
            if (j >= sign->cityRenderers.size() || !sign->cityRenderers[j]) {
                if (!loggedShort) {
                    Debug::LogWarning("SignBoard: " + gameObject()->name() + " entry " + std::to_string(i) +
                                          " has more cities than its sign shows",
                                      this);
                    loggedShort = true;
                }
                continue;
            }
            // An empty sprite is assigned as well, replacing whatever the prefab showed.
            sign->cityRenderers[j]->sprite = sprite;
        }
    }
}

void SignBoard::ResizeCityLists() {
    for (InfoDirectionAndCities& entry : entries) {
        // Growing adds cities of value 0, which NeedsRefresh counts as unset; shrinking drops
        // cities from the end. Going from kind 0 to kind 3 turns {7} into {7, 0}, and back again
        // into {7}.
        entry.cityNames.resize(static_cast<size_t>(GetCitySlotCount(entry.direction)), CityName{0});
    }
}

Ref<Sprite> SignBoard::GetCitySprite(CityName city) { return CitySprite(*this, countryFixed, country, city); }

// Tests the stored data alone, not the signs in the slots: 0 means unset for the country and for a
// city. A board with a country and no entries needs no refresh.
bool SignBoard::NeedsRefresh() const {
    if (country == 0) return true;
    for (const InfoDirectionAndCities& entry : entries) {
        for (CityName city : entry.cityNames) {
            if (city == 0) return true;
        }
    }
    return false;
}

void CityNamePlate::Refresh() {
    // Runs even without a renderer, so the plate's stored country is still brought up to date.
    Ref<Sprite> sprite = GetCitySprite(city);
    if (plateRenderer) plateRenderer->sprite = sprite;
}

Ref<Sprite> CityNamePlate::GetCitySprite(CityName shown) { return CitySprite(*this, countryFixed, country, shown); }

// The first sign of the kind wins, and empty list places are skipped. Failure is logged here, so
// callers need only test the result.
Ref<DirectionSign> RoadSignRegistry::FindDirectionSign(SignDirection kind) const {
    for (const Ref<DirectionSign>& sign : directionSigns) {
        if (sign && sign->direction == kind) return sign;
    }
    Debug::LogError("RoadSignRegistry: no direction sign of kind " + std::to_string(static_cast<int>(kind)), this);
    return {};
}

Ref<Sprite> RoadSignRegistry::LoadCitySprite(CityName city, SignCountry country) const {
    const std::string& folder = country == SignPaths::kSpecialSpriteCountry ? citySpriteFolderSpecial : citySpriteFolder;
    const std::string name = CityText(city);
    // The folder is part of the key because the same city can have a different image in the
    // special folder.
    const std::string key = folder + "/" + name;
    auto cached = citySprites_.find(key);
    // A cached entry whose sprite reference has become empty counts as a miss; the sprite is
    // loaded again and the entry overwritten.
    if (cached != citySprites_.end() && cached->second) return cached->second;
    // The content holds city names as images: a texture becomes a sprite of the whole image.
    Ref<Object> resource = ResourceCache::GetInstance()->GetResource(folder, name);
    Ref<Sprite> sprite = RefCast<Sprite>(resource);
    if (!sprite) {
        if (Ref<Texture2D> image = RefCast<Texture2D>(resource)) {
            // The rectangle covers the full width and height, and the pivot (0.5, 0.5) is its
            // middle, so the name sits centred on its renderer.
            sprite = Sprite::Create(image, Rect(0, 0, static_cast<float>(image->width()), static_cast<float>(image->height())),
                                    Vector2(0.5f, 0.5f));
            if (sprite) sprite->SetName(name);
        }
    }
    // Only successes are cached, so a missing city is looked up and logged again at each request.
    if (sprite) citySprites_[key] = sprite;
    if (!sprite) Debug::LogError("RoadSignRegistry: no city sprite " + name + " in " + folder, this);
    return sprite;
}

// Refills the three lists from the scene. They overlap: a fixed board that lacks a city is in all
// of them.
void RoadSignRegistry::CollectBoards() {
    allBoards = Object::FindObjectsOfType<SignBoard>(true);
    fixedBoards.clear();
    boardsNeedingRefresh.clear();
    for (const Ref<SignBoard>& board : allBoards) {
        if (board->countryFixed) fixedBoards.push_back(board);
        if (board->NeedsRefresh()) boardsNeedingRefresh.push_back(board);
    }
}

void RoadSignRegistry::RefreshAllBoards() {
    CollectBoards();
    for (const Ref<SignBoard>& board : allBoards) {
        if (board) board->Rebuild();
    }
    // Collected again because Rebuild may have stored countries: the refresh list then holds just
    // the boards that still lack a country or a city.
    CollectBoards();
}

void RoadSignRegistry::ReportBoards() {
    CollectBoards();
    for (const Ref<SignBoard>& board : boardsNeedingRefresh) {
        Debug::LogWarning("RoadSignRegistry: board " + board->gameObject()->name() + " needs a refresh", board.get());
    }
}

void RoadSignRegistry::CollectPlates() {
    allPlates = Object::FindObjectsOfType<CityNamePlate>(true);
    fixedPlates.clear();
    platesWithoutCity.clear();
    for (const Ref<CityNamePlate>& plate : allPlates) {
        if (plate->countryFixed) fixedPlates.push_back(plate);
        // Unlike a board, a plate is listed for its city alone; an unset country does not count.
        if (plate->city == 0) platesWithoutCity.push_back(plate);
    }
}

// One collection is enough here: Refresh changes neither city nor countryFixed, so the lists stay
// correct.
void RoadSignRegistry::RefreshAllPlates() {
    CollectPlates();
    for (const Ref<CityNamePlate>& plate : allPlates) {
        if (plate) plate->Refresh();
    }
}

void RoadSignRegistry::ReportPlates() {
    CollectPlates();
    for (const Ref<CityNamePlate>& plate : platesWithoutCity) {
        Debug::LogWarning("RoadSignRegistry: plate " + plate->gameObject()->name() + " shows no city", plate.get());
    }
}

// A kind added here also needs a case in GetCitySlotCount, or its entries are resized to no
// cities.
ENGINE_REFLECT_DEFINE(SignDirection, "SignDirection", Enumerator("Straight", SignDirection::Straight),
                      Enumerator("Left", SignDirection::Left), Enumerator("Right", SignDirection::Right),
                      Enumerator("LeftRight", SignDirection::LeftRight),
                      Enumerator("StraightLeft", SignDirection::StraightLeft),
                      Enumerator("StraightLeftRight", SignDirection::StraightLeftRight),
                      Enumerator("LeftStraightRight", SignDirection::LeftStraightRight));

ENGINE_REFLECT_DEFINE(InfoDirectionAndCities, "InfoDirectionAndCities",
                      Field("direction", &InfoDirectionAndCities::direction),
                      Field("cityNames", &InfoDirectionAndCities::cityNames));

ENGINE_REFLECT_DEFINE(DirectionSign, "DirectionSign", Base<MonoBehaviour>(), Field("direction", &DirectionSign::direction),
                      Field("cityRenderers", &DirectionSign::cityRenderers));

ENGINE_REFLECT_DEFINE(SignBoard, "SignBoard", Base<MonoBehaviour>(), Field("entries", &SignBoard::entries),
                      Field("country", &SignBoard::country), Field("countryFixed", &SignBoard::countryFixed),
                      Field("slots", &SignBoard::slots));

ENGINE_REFLECT_DEFINE(CityNamePlate, "CityNamePlate", Base<MonoBehaviour>(), Field("city", &CityNamePlate::city),
                      Field("countryFixed", &CityNamePlate::countryFixed), Field("country", &CityNamePlate::country),
                      Field("plateRenderer", &CityNamePlate::plateRenderer));

}  // namespace longhaul
