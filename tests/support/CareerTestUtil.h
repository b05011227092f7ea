/*
 * Builds a small career scene for each test and hands out data objects made in code. SetUp creates
 * the components and joins the fixture's members to them, so a test acts through the manager or
 * profile and then reads what was recorded in the event list and the save counter. The static
 * builders work bottom up: parts go into slots, slots into a truck definition, and the definition
 * with chosen parts into a truck record. They register nothing with the manager; only skills are
 * added to its list.
 */
#pragma once
// A scene with the game manager, the event hubs, the analytics component and a current profile,
// and builders of definitions made in code.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/career/PlayerProfile.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/services/AnalyticsManager.h"
#include "game/flow/GameManager.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

class CareerTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        // Events are copied in the order they arrive, so a test can check both their number and
        // their sequence.
        AnalyticsManager::SetSink([this](const AnalyticsEvent& e) { analytics.push_back(e); });
        SaveStore::AddOnSaved([this] { ++saves; });
        manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
        profile = std::make_shared<PlayerProfile>();
        // Manager and fixture share one profile object, so a change made through either is seen by
        // the other.
        manager->profile = profile;
    }

    // Needs SetUp to have run, and follows the fixture's own pointer: a test that gives the
    // manager another profile must update this one too.
    PlayerStats& stats() { return *profile->GetStats(); }

    // A skill definition the game manager lists.
    Ref<SkillDefinition> AddSkill(std::string_view name, std::vector<float> values) {
        auto skill = ScriptableObject::CreateInstance<SkillDefinition>();
        skill->SetName(std::string(name));
        skill->levelKey = std::string(name);
        // The two keys differ by a prefix: the name "brakes" gives the level key "brakes" and the
        // key "key.brakes".
        skill->key = "key." + std::string(name);
        skill->values = std::move(values);
        manager->skillDefinitions.push_back(skill);
        return skill;
    }

    // A part adding the values to the parameters.
    static Ref<PartDefinition> MakePart(std::string name, std::vector<std::pair<TruckParameter, float>> values = {},
                                        int price = 0, int requiredLevel = 0) {
        auto part = ScriptableObject::CreateInstance<PartDefinition>();
        part->SetName(name);
        // The move comes last because the line above still needs the text.
        part->displayName = std::move(name);
        part->price = price;
        part->requiredLevel = requiredLevel;
        // Fills two parallel lists, where index i of the types belongs to index i of the values.
        for (auto [type, value] : values) {
            part->parameterTypes.push_back(type);
            part->parameterValues.push_back(value);
        }
        return part;
    }

    // A slot listing the parts (and linked back from them, as when loaded).
    static Ref<PartSlot> MakeSlot(std::string name, PartKind kind, std::vector<Ref<PartDefinition>> parts) {
        auto slot = ScriptableObject::CreateInstance<PartSlot>();
        slot->SetName(std::move(name));
        slot->kind = kind;
        slot->parts = std::move(parts);
        // Called by hand once the parts are assigned, since the links back are made from that
        // list.
        slot->OnEnable();
        return slot;
    }

    static Ref<TruckDefinition> MakeTruckDefinition(std::vector<Ref<PartSlot>> slots, float topSpeed = 100.0f) {
        auto truck = ScriptableObject::CreateInstance<TruckDefinition>();
        truck->SetName("TestTruck");
        truck->displayName = "Test truck";
        truck->topSpeed = topSpeed;
        truck->fuelCapacity = 400.0f;
        truck->enginePower = 210.0f;
        truck->parameter3 = 2;
        truck->parameter5 = 7500.0f;
        truck->parameter4 = 30.0f;
        truck->slots = std::move(slots);
        return truck;
    }

    // A truck record of the definition holding installed (or owned) records of the parts.
    static std::shared_ptr<TruckRecord> MakeTruck(Ref<TruckDefinition> definition,
                                                  std::initializer_list<std::pair<Ref<PartDefinition>, bool>> parts = {}) {
        auto truck = std::make_shared<TruckRecord>(std::move(definition));
        // True marks a part as installed, false as merely owned; both get a record.
        for (const auto& [part, installed] : parts) {
            auto record = std::make_shared<TruckPartRecord>(part);
            record->installed = installed;
            truck->parts.push_back(record);
        }
        return truck;
    }

    Ref<GameManager> manager;
    std::shared_ptr<PlayerProfile> profile;
    std::vector<AnalyticsEvent> analytics;
    // GoogleTest builds a new fixture for each test, so the count starts from zero every time.
    int saves = 0;
};

}  // namespace longhaul::test
