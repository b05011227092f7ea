/*
 * Starts each test with a game manager and event listeners in place, and describes the game's
 * scenes as callbacks that build their objects in code. SetUp wires all of this but asks for no
 * scene load, so a test first sets withLoader, configureLoader or configureWorld and then starts a
 * load. The scene callbacks and listeners write to and read from this fixture through a raw
 * pointer, so none of them may run after it is gone. Counters, failure reasons and a snapshot
 * taken at the ready event are left for the test to check.
 */
#pragma once
// A persistent game manager (with the game-flow hub) holding a truck definition made in code and
// a profile slot, and a build list of the menu, game, world and gameplay scenes made in code.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/career/PartDefinition.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckDefinition.h"
#include "game/flow/GameManager.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameSceneLoader.h"
#include "game/flow/GameStarter.h"
#include "game/world/WorldManager.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

class StartupTest : public engine::test::PlatformTest {
protected:
    // The three amounts differ from each other and from zero, so a value that lands in the wrong
    // profile field shows up in a comparison.
    static constexpr int kStartingMoney = 1234;
    static constexpr int kStartingSecondCurrency = 7;
    static constexpr int kStartingSkillPoints = 3;

    void SetUp() override {
        // Runs first because it resets the platform; objects and listeners made before it would
        // not survive into the test.
        PlatformTest::SetUp();
        Ref<GameObject> persistent = GameObject::Create("GameManager");
        events = persistent->AddComponent<GameEvents>();
        manager = persistent->AddComponent<GameManager>();
        // The event hub sits on the same object as the manager, so this one call keeps both across
        // scene loads.
        Object::DontDestroyOnLoad(persistent);
        Ref<GameObject> truckEvents = GameObject::Create(std::string(TruckEvents::kObjectName));
        truckEvents->AddComponent<TruckEvents>();

        slot = ScriptableObject::CreateInstance<ProfileSlotAsset>();
        slot->key = "test.last";
        manager->profileSlot = slot;
        // One definition serves as both the sole list entry and the starting truck, so tests can
        // compare either against this reference.
        definition = MakeTruckDefinition();
        manager->truckDefinitions = {definition};
        manager->config.startingTruck = definition;
        manager->config.startingMoney = kStartingMoney;
        manager->config.startingSecondCurrency = kStartingSecondCurrency;
        manager->config.startingSkillPoints = kStartingSkillPoints;
        manager->config.startPosition = Vector3(500.0f, 2.0f, -300.0f);

        GameEvents::AddOnProfileLoaded([this] { ++profileLoads; });
        GameEvents::AddOnGameSceneReady([this] { OnReady(); });
        GameSceneLoader::AddOnLoadFailed([this](std::string reason) { failures.push_back(std::move(reason)); });
        SaveStore::AddOnSaved([this] { ++saves; });
        UseBuildList();
    }

    // Engine, gearbox modes, paint and an empty slot: the default parts are entry 0 of the
    // engine and paint slots, and every gearbox mode with the first installed.
    Ref<TruckDefinition> MakeTruckDefinition() {
        auto truck = ScriptableObject::CreateInstance<TruckDefinition>();
        truck->SetName("Hauler");
        truck->displayName = "Hauler";
        truck->fuelCapacity = 300.0f;
        // Slot order is part of the contract for tests that index slots: Engine 0, Gearbox 1,
        // Empty 2, Paint 3.
        truck->slots = {MakeSlot("Engine", PartKind::Model, {"E1", "E2", "E3"}),
                        MakeSlot("Gearbox", PartKind::GearboxMode, {"Auto", "Manual", "Clutch"}),
                        MakeSlot("Empty", PartKind::NoModel, {}),
                        MakeSlot("Paint", PartKind::Paint, {"Red", "Blue"})};
        return truck;
    }

    // Parts keep the order of the names, so {"Red", "Blue"} puts Blue at index 1; an empty list
    // gives a slot without parts.
    static Ref<PartSlot> MakeSlot(std::string name, PartKind kind, std::vector<std::string> partNames) {
        auto slot = ScriptableObject::CreateInstance<PartSlot>();
        slot->SetName(std::move(name));
        slot->kind = kind;
        for (auto& partName : partNames) {
            auto part = ScriptableObject::CreateInstance<PartDefinition>();
            part->SetName(partName);
            part->displayName = partName;
            slot->parts.push_back(part);
        }
        // Called by hand once kind and parts are filled in, since the slot was still empty when
        // CreateInstance returned it.
        slot->OnEnable();
        return slot;
    }

    // Menu (a game starter), Game (the loader, when wanted), World (a world manager without
    // tiles unless given), Gameplay (one object).
    void UseBuildList() {
        SceneManager::SetBuildList({
            {"Menu", {}, [] { GameObject::Create("Starter")->AddComponent<GameStarter>(); }},
            {"Game", {}, [this] {
                 // Read when the scene is built, not when the list is set. Left false, the Game
                 // scene comes up without any object.
                 if (!withLoader) return;
                 Ref<GameSceneLoader> loader = GameObject::Create("Loader")->AddComponent<GameSceneLoader>();
                 // The hook runs after AddComponent has returned, so it cannot affect what the
                 // component does while being added.
                 if (configureLoader) configureLoader(*loader);
             }},
            {"World", {}, [this] {
                 Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
                 if (configureWorld) configureWorld(*world);
             }},
            {"TileA", {}, [] { GameObject::Create("TileA Road"); }},
            {"Gameplay", {}, [] { GameObject::Create("Gameplay Root"); }},
        });
    }

    static bool IsActive(std::string_view sceneName) { return SceneManager::GetActiveScene().name() == sceneName; }
    static bool IsLoaded(std::string_view sceneName) { return SceneManager::GetSceneByName(sceneName).isLoaded(); }

    // Asks the manager each time, so a test sees the current profile even after the manager has
    // replaced it.
    std::shared_ptr<PlayerProfile> profile() const { return manager->profile; }

    // Records what is loaded at the moment the event fires, because a check made later could not
    // tell whether it was already so. A second event overwrites the flags, so they describe the
    // latest one. A missing world manager counts as not ready.
    void OnReady() {
        ++readyCount;
        gameplayLoadedAtReady = IsLoaded("Gameplay");
        Ref<WorldManager> world = WorldManager::GetInstance();
        worldReadyAtReady = world && world->worldReady;
        tileLoadedAtReady = IsLoaded("TileA");
    }

    Ref<GameManager> manager;
    Ref<GameEvents> events;
    Ref<ProfileSlotAsset> slot;
    Ref<TruckDefinition> definition;
    bool withLoader = false;
    std::function<void(GameSceneLoader&)> configureLoader;
    std::function<void(WorldManager&)> configureWorld;

    int profileLoads = 0;
    int saves = 0;
    int readyCount = 0;
    bool gameplayLoadedAtReady = false;
    bool worldReadyAtReady = false;
    bool tileLoadedAtReady = false;
    // One reason per reported failure, in order; empty means that none was reported.
    std::vector<std::string> failures;
};

}  // namespace longhaul::test
