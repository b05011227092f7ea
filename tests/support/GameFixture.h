#pragma once
// The shared game fixture: the event hubs, the game manager and its profile, the toast centre,
// the game's content pack, and builders of truck definitions, slots, parts and truck records made
// in code. The test
// fixtures below pick the pieces their tests need, in the order their scenes expect:
//   CareerTest  - the hubs, the analytics component and a game manager with a current profile;
//   JobsTest    - CareerTest with a small map of cities, points and cargo (see JobsTest);
//   FlowTest    - the driving-scene set-up: hubs, meters, the lapsed-offer toast and a profile
//                 with one truck;
//   StartupTest - a persistent game manager with a truck definition, a profile slot and a
//                 build list of the menu, game, world and gameplay scenes.
#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/LocationRegistry.h"
#include "game/career/PartDefinition.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/core/MeterEvents.h"
#include "game/core/ToastCenter.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameSceneLoader.h"
#include "game/flow/GameStarter.h"
#include "game/services/AnalyticsManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/world/WorldManager.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

// The set-up pieces and the builders every game fixture shares.
class GameTest : public engine::test::PlatformTest {
protected:
    // The game-flow hub on its own object, and the truck hub.
    void AddHubs() {
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        AddTruckHub();
    }
    static void AddTruckHub() { GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>(); }

    // A game manager on its own object holding a new current profile.
    void AddManagerWithProfile() {
        manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
        profile = std::make_shared<PlayerProfile>();
        manager->profile = profile;
    }

    // The toast centre with one toast, whose shown ids are collected in `toasts`.
    void AddToastCenter(int toastId, std::string message) {
        auto toast = ScriptableObject::CreateInstance<ToastDefinition>();
        toast->id = toastId;
        toast->message = std::move(message);
        Ref<ToastCenter> toastCenter = GameObject::Create("Toasts")->AddComponent<ToastCenter>();
        toastCenter->entries.push_back(toast);
        toastToken = ToastCenter::AddOnToast([this](Ref<ToastDefinition> t) { toasts.push_back(t ? t->id : -1); });
    }

    // Content loads from the game's own pack (assets/).
    static void UseContentPack() { Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR); }

    void TearDown() override {
        if (toastToken) ToastCenter::RemoveOnToast(toastToken);
        PlatformTest::TearDown();
    }

    PlayerStats& stats() { return *profile->GetStats(); }

    // A part adding the values to the parameters.
    static Ref<PartDefinition> MakePart(std::string name, std::vector<std::pair<TruckParameter, float>> values = {},
                                        int price = 0, int requiredLevel = 0) {
        auto part = ScriptableObject::CreateInstance<PartDefinition>();
        part->SetName(name);
        part->displayName = std::move(name);
        part->price = price;
        part->requiredLevel = requiredLevel;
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
        slot->OnEnable();
        return slot;
    }

    // A slot of plain parts with those names.
    static Ref<PartSlot> MakeSlot(std::string name, PartKind kind, std::vector<std::string> partNames) {
        std::vector<Ref<PartDefinition>> parts;
        for (auto& partName : partNames) parts.push_back(MakePart(partName));
        return MakeSlot(std::move(name), kind, std::move(parts));
    }
    static Ref<PartSlot> MakeSlot(std::string name, PartKind kind, std::initializer_list<const char*> partNames) {
        return MakeSlot(std::move(name), kind, std::vector<std::string>(partNames.begin(), partNames.end()));
    }

    // A truck record of the definition holding installed (or owned) records of the parts.
    static std::shared_ptr<TruckRecord> MakeTruck(Ref<TruckDefinition> definition,
                                                  std::initializer_list<std::pair<Ref<PartDefinition>, bool>> parts = {}) {
        auto truck = std::make_shared<TruckRecord>(std::move(definition));
        for (const auto& [part, installed] : parts) {
            auto record = std::make_shared<TruckPartRecord>(part);
            record->installed = installed;
            truck->parts.push_back(record);
        }
        return truck;
    }

    Ref<GameManager> manager;
    std::shared_ptr<PlayerProfile> profile;
    std::vector<int> toasts;
    HandlerToken toastToken;
};

// The game manager, the event hubs, the analytics component and a current profile.
class CareerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        AnalyticsManager::SetSink([this](const AnalyticsEvent& e) { analytics.push_back(e); });
        SaveStore::AddOnSaved([this] { ++saves; });
        AddManagerWithProfile();
    }

    // A skill definition the game manager lists.
    Ref<SkillDefinition> AddSkill(std::string_view name, std::vector<float> values) {
        auto skill = ScriptableObject::CreateInstance<SkillDefinition>();
        skill->SetName(std::string(name));
        skill->levelKey = std::string(name);
        skill->key = "key." + std::string(name);
        skill->values = std::move(values);
        manager->skillDefinitions.push_back(skill);
        return skill;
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

    std::vector<AnalyticsEvent> analytics;
    int saves = 0;
};

// The driving-scene set-up for the game flow: the event hubs, the meter service, the toast centre
// with the lapsed-offer toast, the game manager holding a profile with one truck, and helpers for
// the player truck and job offers.
class FlowTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        GameObject::Create(std::string(MeterEvents::kObjectName))->AddComponent<MeterEvents>();
        AddToastCenter(GameManager::kOfferExpiredToastId, "The job offer has expired");
        AddManagerWithProfile();
        profile->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        profile->GetStats()->SetSelectedTruckIndex(0);
    }

    // A driving truck handed to the game manager, as the truck spawner does.
    Ref<GameObject> PlacePlayerTruck(const Vector3& position = Vector3(), const Quaternion& rotation = Quaternion::identity) {
        Ref<GameObject> truck = GameObject::Create("PlayerTruck");
        truck->transform()->SetPositionAndRotation(position, rotation);
        truck->AddComponent<VehicleChassis>();
        manager->truckObject = truck;
        manager->playerTruck = truck->AddComponent<PlayerTruckController>();
        return truck;
    }

    // An offer between two points with a cargo, made the current job (not begun).
    std::shared_ptr<DeliveryJob> MakeCurrentOffer(int offerExpiry) {
        auto job = std::make_shared<DeliveryJob>();
        job->cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        job->pickup = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->destination = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->offerExpiry = offerExpiry;
        profile->currentJob = job;
        return job;
    }
};

// A small map for the job tests: a depot in the north city and two yards in the south city,
// connected by road entries of 1000, 2000 and 3000 distance units, three cargo types (fuel needs a
// skill the profile lacks) and a current profile whose clock reads 500.
class JobsTest : public CareerTest {
protected:
    // Road metres that give 1000, 2000 and 3000 distance units at the default scale.
    static constexpr int kMetres1000 = 12479;
    static constexpr int kMetres2000 = 24957;
    static constexpr int kMetres3000 = 37435;
    static constexpr int kClock = 500;
    static constexpr const char* kProfileA = "careeraaaaaaaaaaaaaa";
    static constexpr const char* kProfileB = "careerbbbbbbbbbbbbbb";

    void SetUp() override {
        CareerTest::SetUp();
        profile->SetId(kProfileA);
        stats().clock = kClock;
        manager->longDistanceThreshold = 100000;
        SaveStore::AddOnSaveStarted([this] { ++saveRequests; });

        hazardous = AddSkill("skill_hazardous_cargo", {1.0f});
        timber = MakeCargo("Timber", 2.0f, {});
        fuel = MakeCargo("Fuel", 3.0f, {hazardous});
        groceries = MakeCargo("Groceries", 1.5f, {});

        depotKind = ScriptableObject::CreateInstance<DeliveryPointKind>();
        depotKind->suppliedCargo = {timber, fuel};
        yardKind = ScriptableObject::CreateInstance<DeliveryPointKind>();
        yardKind->suppliedCargo = {timber};
        yardKind->acceptedCargo = {timber, fuel, groceries};

        depot = MakePoint("Depot", depotKind, Vector3(0.0f, 0.0f, 5000.0f));
        yardNear = MakePoint("YardNear", yardKind, Vector3(100.0f, 0.0f, -4000.0f));
        yardFar = MakePoint("YardFar", yardKind, Vector3(-100.0f, 0.0f, -4200.0f));

        north = MakeCity("North", {depot}, Vector3(0.0f, 0.0f, 5000.0f));
        south = MakeCity("South", {yardNear, yardFar}, Vector3(0.0f, 0.0f, -4000.0f));

        registry = GameObject::Create("Locations")->AddComponent<LocationRegistry>();
        registry->locations = {north, south};
        registry->deliveryPoints = {depot, yardNear, yardFar};
        registry->distances = {{depot, yardNear, kMetres1000}, {depot, yardFar, kMetres2000}, {yardNear, yardFar, kMetres3000}};
    }

    int Now() const { return kClock + manager->config.clockStartOffset; }

    static Ref<CargoDefinition> MakeCargo(std::string name, float payRate, std::vector<Ref<SkillDefinition>> skills) {
        auto cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        cargo->SetName(std::move(name));
        cargo->payRate = payRate;
        cargo->skills = std::move(skills);
        auto trailer = ScriptableObject::CreateInstance<TrailerDefinition>();
        trailer->spawnOffset = Vector3(0.0f, 0.0f, -8.0f);
        trailer->spawnRotation = Quaternion::identity;
        auto entry = std::make_shared<CargoEntry>();
        entry->baseAsset = trailer;
        cargo->entries.push_back(entry);
        return cargo;
    }

    static Ref<DeliveryPoint> MakePoint(std::string name, Ref<DeliveryPointKind> kind, Vector3 marker) {
        auto point = ScriptableObject::CreateInstance<DeliveryPoint>();
        point->SetName(std::move(name));
        point->kind = std::move(kind);
        point->markerPosition = marker;
        point->parkingPosition = marker + Vector3(10.0f, 0.0f, 0.0f);
        return point;
    }

    static Ref<CityLocation> MakeCity(std::string name, std::vector<Ref<DeliveryPoint>> points, Vector3 position) {
        auto city = ScriptableObject::CreateInstance<CityLocation>();
        city->SetName(std::move(name));
        city->points = std::move(points);
        city->position = position;
        city->OnEnable();
        return city;
    }

    // A complete offer held by no list.
    std::shared_ptr<DeliveryJob> MakeOffer(Ref<DeliveryPoint> from, Ref<DeliveryPoint> to, Ref<CargoDefinition> cargo,
                                           std::string profileId = kProfileA, int offerExpiry = INT_MAX) const {
        auto job = std::make_shared<DeliveryJob>();
        job->pickup = std::move(from);
        job->destination = std::move(to);
        job->cargo = std::move(cargo);
        job->profileId = std::move(profileId);
        job->offerExpiry = offerExpiry;
        job->pay = 100;
        return job;
    }

    // The registry's tutorial job: from the depot to the near yard, the values to fill at -1.
    std::shared_ptr<DeliveryJob> AuthorTutorialJob() {
        auto job = MakeOffer(depot, yardNear, timber, "");
        job->isTutorial = true;
        job->distance = -1;
        job->pay = -1;
        job->deadline = -1;
        registry->templateJob = job;
        return job;
    }

    static int CountOwn(const DeliveryPoint& point, const std::string& id) {
        int n = 0;
        for (const auto& offer : point.offers) n += offer && offer->profileId == id ? 1 : 0;
        return n;
    }

    Ref<SkillDefinition> hazardous;
    Ref<CargoDefinition> timber, fuel, groceries;
    Ref<DeliveryPointKind> depotKind, yardKind;
    Ref<DeliveryPoint> depot, yardNear, yardFar;
    Ref<CityLocation> north, south;
    Ref<LocationRegistry> registry;
    int saveRequests = 0;
};

// A persistent game manager (with the game-flow hub) holding a truck definition made in code and
// a profile slot, and a build list of the menu, game, world and gameplay scenes made in code.
class StartupTest : public GameTest {
protected:
    static constexpr int kStartingMoney = 1234;
    static constexpr int kStartingSecondCurrency = 7;
    static constexpr int kStartingSkillPoints = 3;

    void SetUp() override {
        GameTest::SetUp();
        Ref<GameObject> persistent = GameObject::Create("GameManager");
        events = persistent->AddComponent<GameEvents>();
        manager = persistent->AddComponent<GameManager>();
        Object::DontDestroyOnLoad(persistent);
        AddTruckHub();

        slot = ScriptableObject::CreateInstance<ProfileSlotAsset>();
        slot->key = "test.last";
        manager->profileSlot = slot;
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
        truck->slots = {MakeSlot("Engine", PartKind::Model, {"E1", "E2", "E3"}),
                        MakeSlot("Gearbox", PartKind::GearboxMode, {"Auto", "Manual", "Clutch"}),
                        MakeSlot("Empty", PartKind::NoModel, {}),
                        MakeSlot("Paint", PartKind::Paint, {"Red", "Blue"})};
        return truck;
    }

    // Menu (a game starter), Game (the loader, when wanted), World (a world manager without
    // tiles unless given), Gameplay (one object).
    void UseBuildList() {
        SceneManager::SetBuildList({
            {"Menu", {}, [] { GameObject::Create("Starter")->AddComponent<GameStarter>(); }},
            {"Game", {}, [this] {
                 if (!withLoader) return;
                 Ref<GameSceneLoader> loader = GameObject::Create("Loader")->AddComponent<GameSceneLoader>();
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

    std::shared_ptr<PlayerProfile> currentProfile() const { return manager->profile; }

    void OnReady() {
        ++readyCount;
        gameplayLoadedAtReady = IsLoaded("Gameplay");
        Ref<WorldManager> world = WorldManager::GetInstance();
        worldReadyAtReady = world && world->worldReady;
        tileLoadedAtReady = IsLoaded("TileA");
    }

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
    std::vector<std::string> failures;
};

}  // namespace longhaul::test
