/*
 * Exercises small career records and services one at a time: placed records, configuration
 * defaults, speed conversion, name lists, paint colours, the truck lookup, the save store's events
 * and the confirmation dialog. The tests run on the CareerTest fixture, which supplies `manager`,
 * `profile`, the Make helpers and the log counter. Several failures show up as a fallback value
 * plus a logged error, so tests check the returned value and the log together. CountLog adds up
 * over a test, so a later expected number includes earlier errors with the same text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameFixture.h"
#include "game/ui/ConfirmDialog.h"
#include "game/career/DeliveryJob.h"
#include "game/career/GameServices.h"
#include "game/career/PaintHelper.h"
#include "game/career/PartShop.h"
#include "game/career/ResourceNameList.h"
#include "game/career/SpeedLimitAsset.h"
#include "game/ui/DialogBox.h"
#include "platform/math/Random.h"

namespace longhaul::test {
namespace {

using CareerRecordsTest = CareerTest;

TEST_F(CareerRecordsTest, APlacedRecordHasARotationOnlyWithAPosition) {
    PlacedRecord record;
    // The rotation is set before any position and must be remembered: it is hidden while there is
    // no position and shows up unchanged once SetPosition is called. The value is a quarter turn
    // about the y axis.
    record.SetRotation(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    EXPECT_EQ(record.GetPosition(), Vector3());
    EXPECT_EQ(record.GetRotation(), Quaternion::identity) << "no position: the identity";

    record.SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(record.GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(record.GetRotation(), Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    record.SetRotation(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(record.GetRotation(), Quaternion::identity) << "a zero rotation is no rotation";

    EXPECT_EQ(record.GetChildren().Count(), 0u);
    ChildNames names;
    names.Add("cab", "CabA");
    record.SetChildren(&names);
    names.Add("bed", "BedB");
    EXPECT_EQ(record.GetChildren().Count(), 1u) << "a copy is stored";
    // Null clears the stored copy, and GetChildren still returns a usable, empty list.
    record.SetChildren(nullptr);
    EXPECT_EQ(record.GetChildren().Count(), 0u);
}

TEST_F(CareerRecordsTest, TheConfigurationDefaultsAreUsable) {
    GameConfig config;
    EXPECT_EQ(config.startingMoney, 8000);
    EXPECT_EQ(config.unlockedStartingMoney, 23000);
    EXPECT_EQ(config.startingSecondCurrency, 5);
    EXPECT_EQ(config.unlockedStartingSecondCurrency, 8);
    EXPECT_EQ(config.servicePrices, (std::vector<int>{400, 10, 1000, 50}));
    EXPECT_EQ(config.clockStartOffset, 480);
    EXPECT_EQ(config.restTime, 1200);
    EXPECT_FLOAT_EQ(config.distanceScale, 0.012478066f);
    EXPECT_FLOAT_EQ(config.startRotation.w, 1.0f) << "the identity, not four zeros";
    // A stored rotation of four zeros is not a rotation, so GetStartRotation answers with the
    // identity. Code that needs a usable rotation should go through the getter, not the field.
    config.startRotation = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(config.GetStartRotation(), Quaternion::identity);

    config.useTestProfile() = true;
    EXPECT_TRUE(config.useDebugProfile) << "one flag under two names";
    // jobTimeMargin() returns a reference to clockStartOffset, so writing one changes the other:
    // the 480 checked above becomes 12.
    config.jobTimeMargin() = 12;
    EXPECT_EQ(config.clockStartOffset, 12);
}

TEST_F(CareerRecordsTest, TheDebugProfileIsInstalledOnlyInDebugBuildsWhenAskedFor) {
    struct Case {
        bool flag;
        bool debugBuild;
        bool installed;
    };
    // Either condition alone must leave the profile in place; both together install the debug one.
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        // Puts the fixture's profile back for each case, because the comparison below takes it as
        // the starting point.
        manager->profile = profile;
        Debug::SetDebugBuild(c.debugBuild);
        manager->config.useDebugProfile = c.flag;
        int loaded = 0;
        HandlerToken token = GameEvents::AddOnProfileLoaded([&] { ++loaded; });
        manager->config.CreateDebugProfile();
        // The handler refers to `loaded`, which lives for one pass of the loop, so it is removed
        // before the pass ends.
        GameEvents::RemoveOnProfileLoaded(token);
        EXPECT_EQ(manager->profile != profile, c.installed);
        if (c.installed) {
            EXPECT_EQ(manager->profile->GetStats()->money, 500000);
            EXPECT_EQ(manager->profile->GetSaveVersion(), GameConfig::kDebugProfileVersion);
        }
        EXPECT_EQ(loaded, 0) << "installed directly";
    }
}

TEST_F(CareerRecordsTest, TheSaveFoldersAreMadeUnderThePersistentFolder) {
    GameConfig::EnsureSaveFolders();
    EXPECT_TRUE(std::filesystem::is_directory(GameConfig::GetSaveFolderPath()));
    EXPECT_EQ(std::filesystem::path(GameConfig::GetSaveFolderPath()).parent_path(),
              std::filesystem::path(GameConfig::GetPersistentPath()));
}

TEST_F(CareerRecordsTest, SpeedConversionsAreSinglePrecisionLeftToRight) {
    auto limit = ScriptableObject::CreateInstance<SpeedLimitAsset>();
    // A new asset holds 50 km/h: 50 / 3.6 gives 13.888889 m/s and 50 * 0.6213712 gives 31.068559
    // mph.
    EXPECT_FLOAT_EQ(limit->GetSpeedMetresPerSecond(), 13.888889f);
    EXPECT_FLOAT_EQ(limit->GetSpeedMph(), 31.068559f);
    EXPECT_FLOAT_EQ(SpeedUnits::MetresPerSecondToMph(10.0f), 22.369364f);
    EXPECT_FLOAT_EQ(SpeedUnits::MetresPerSecondToKmh(10.0f), 36.0f);
    EXPECT_FLOAT_EQ(SpeedUnits::KmhToMph(100.0f), 62.137119f);
    // Two overrides share the key 3 and the first one wins, so 10 is not returned. The flag picks
    // between the two speeds of an entry: 80 km/h for false, 60 km/h for true.
    limit->overrides = {{3, 80.0f, 60.0f}, {3, 10.0f, 10.0f}};
    EXPECT_FLOAT_EQ(limit->GetSpeedMetresPerSecondFor(3, false), SpeedUnits::KmhToMetresPerSecond(80.0f));
    EXPECT_FLOAT_EQ(limit->GetSpeedMetresPerSecondFor(3, true), SpeedUnits::KmhToMetresPerSecond(60.0f));
    EXPECT_FLOAT_EQ(limit->GetSpeedMetresPerSecondFor(4, true), 13.888889f) << "no override: the asset's own speed";
}

TEST_F(CareerRecordsTest, NameListsPickWithinTheirNames) {
    auto list = ScriptableObject::CreateInstance<ResourceNameList>();
    EXPECT_TRUE(ResourceNameList::IsNullOrEmpty(list));
    EXPECT_TRUE(ResourceNameList::IsNullOrEmpty(Ref<ResourceNameList>()));
    EXPECT_EQ(list->PickRandomIndex(), -1);
    list->names = {"a", "b"};
    EXPECT_FALSE(ResourceNameList::IsNullOrEmpty(list));
    // The draw is random, so repeated picks check the range of the index, not that both names turn
    // up.
    for (int i = 0; i < 20; ++i) {
        const int index = list->PickRandomIndex();
        EXPECT_TRUE(index == 0 || index == 1);
    }
    // An index outside the list, -1 included, gives an empty result without logging an error.
    EXPECT_FALSE(list->LoadAt(-1));
    EXPECT_FALSE(list->LoadAt(2));
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(CareerRecordsTest, PaintRecordsStartFromTheirDefinitionsColours) {
    const std::vector<Color> own = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    const std::vector<Color> whites(3, Color(1, 1, 1, 1));
    auto paint = MakePart("Red");
    // The colours a record starts with depend on the slot its part belongs to. A part in a paint
    // slot gets three colours, a part in the NoModel slot below gets none, and a part without a
    // slot gets none and logs an error.
    MakeSlot("Paint", PartKind::Paint, {paint});
    paint->materialAName = "RedBody";
    paint->useOwnColours = true;
    paint->defaultColours = own;
    TruckPartRecord record(paint);
    EXPECT_EQ(record.savedColours, own);
    EXPECT_EQ(record.previewColours, own);
    record.previewColours[0] = Color(0, 0, 0, 1);
    EXPECT_EQ(record.savedColours, own) << "two separate copies";
    EXPECT_EQ(record.savedMode, 2);
    EXPECT_EQ(record.previewMode, 2);

    paint->useOwnColours = false;  // material A is not in the content pack
    // With useOwnColours off, the colours come from material A. It cannot be loaded here, so three
    // whites take their place, and building the record also writes them into the shared
    // definition, where later records find them.
    TruckPartRecord fromMaterial(paint);
    EXPECT_EQ(fromMaterial.savedColours, whites);
    EXPECT_EQ(paint->defaultColours, whites) << "the definition's list is replaced in memory";
    EXPECT_EQ(CountLog(LogType::Error, "no paint material"), 1);

    paint->materialAName.clear();
    EXPECT_EQ(PaintHelper::ReadDefaultColours(paint.get()), whites);
    // A null definition is treated like one without a material name: three whites and the same
    // error, which makes two.
    EXPECT_EQ(PaintHelper::ReadDefaultColours(nullptr), whites);
    EXPECT_EQ(CountLog(LogType::Error, "names no material A"), 2);

    EXPECT_EQ(PaintHelper::CopyColours(own), own);
    // CopyColours takes exactly three colours; two give an empty list and an error.
    EXPECT_TRUE(PaintHelper::CopyColours({own[0], own[1]}).empty());
    EXPECT_EQ(CountLog(LogType::Error, "three colours"), 1);

    auto engine = MakePart("Engine");
    MakeSlot("Engine", PartKind::NoModel, {engine});
    EXPECT_TRUE(TruckPartRecord(engine).savedColours.empty());
    auto loose = MakePart("Loose");
    EXPECT_TRUE(TruckPartRecord(loose).savedColours.empty());
    EXPECT_EQ(CountLog(LogType::Error, "has no slot"), 1);
}

TEST_F(CareerRecordsTest, IndexOfTruckRecordFindsTheRecordInTheCurrentProfile) {
    auto definition = MakeTruckDefinition({});
    auto a = MakeTruck(definition);
    auto b = MakeTruck(definition);
    profile->GetTrucks() = {a, b};
    EXPECT_EQ(manager->IndexOfTruckRecord(a), 0);
    EXPECT_EQ(manager->IndexOfTruckRecord(b), 1);
    // The lookup goes by the record itself, not by its definition: a third truck of the same
    // definition is not found. This miss and the null below log one error each.
    EXPECT_EQ(manager->IndexOfTruckRecord(MakeTruck(definition)), -1);
    EXPECT_EQ(manager->IndexOfTruckRecord(nullptr), -1);
    EXPECT_EQ(CountLog(LogType::Error, "not in the current profile"), 2);
}

TEST_F(CareerRecordsTest, SavingCountsGivesAnEmptyJobAndAnnouncesTheSave) {
    std::vector<std::string> events;
    SaveStore::AddOnSaveStarted([&] { events.push_back("started"); });
    SaveStore::AddOnSaved([&] { events.push_back("saved"); });
    SaveStore::AddOnSaveFailed([&](std::string message) { events.push_back("failed: " + message); });
    GameEvents::AddOnProfileSaved([&] { events.push_back("profile saved"); });

    SaveStore::GetInstance().SaveProfile(profile, ProfileSaveOrigin::CloudRestore);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "saved", "profile saved"}));
    EXPECT_EQ(profile->GetSaveCount(), 1);
    EXPECT_EQ(profile->saveOrigin, ProfileSaveOrigin::CloudRestore);
    ASSERT_TRUE(profile->currentJob);
    EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob));

    auto job = profile->currentJob;
    // Leaving out the origin sets it back to Normal, so the CloudRestore of the earlier save does
    // not stick.
    SaveStore::GetInstance().SaveProfile(profile);
    EXPECT_EQ(profile->currentJob, job) << "a job in place is kept";
    EXPECT_EQ(profile->saveOrigin, ProfileSaveOrigin::Normal);

    events.clear();
    // A null profile fails after the start has been announced, so listeners get "started" and then
    // the failure, with neither "saved" nor "profile saved".
    SaveStore::GetInstance().SaveProfile(nullptr);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "started");
    EXPECT_NE(events[1].find("failed: "), std::string::npos);
}

TEST_F(CareerRecordsTest, TheServiceTableHandsOutOneObjectPerService) {
    EXPECT_EQ(&GameServices::GetPartShop(), &GameServices::GetPartShop());
    EXPECT_EQ(&GameServices::GetConfirmDialog(), &GameServices::GetConfirmDialog());
}

TEST_F(CareerRecordsTest, AConfirmationRunsItsActionOnlyFromTheConfirmButton) {
    GameServices::GetConfirmDialog().ShowConfirm("Sell?", [] {});
    EXPECT_EQ(CountLog(LogType::Error, "no dialog box"), 1);

    auto dialog = GameObject::Create("Dialog")->AddComponent<DialogBox>();
    dialog->buttonContainer = GameObject::Create("Buttons")->transform();
    dialog->secondaryButtonTemplate = GameObject::Create("CancelButton");
    dialog->primaryButtonTemplate = GameObject::Create("ConfirmButton");
    // Hidden first, so that `shown` below can only come from ShowConfirm.
    dialog->Hide();
    int confirmed = 0;
    // Pass 0 clicks cancel and pass 1 clicks confirm, so the expected count equals the button's
    // index: 0 after cancel, 1 after confirm.
    for (int button = 0; button < 2; ++button) {
        GameServices::GetConfirmDialog().ShowConfirm("Sell the truck?", [&] { ++confirmed; });
        EXPECT_TRUE(dialog->shown);
        EXPECT_EQ(dialog->message, "Sell the truck?");
        ASSERT_EQ(dialog->buttons().size(), 2u);
        EXPECT_EQ(dialog->buttons()[0]->label->text, ConfirmDialog::kCancelLabel);
        EXPECT_EQ(dialog->buttons()[1]->label->text, ConfirmDialog::kConfirmLabel);
        EXPECT_EQ(dialog->buttons()[1]->transform()->parent(), dialog->buttonContainer);
        dialog->buttons()[static_cast<size_t>(button)]->Click();
        EXPECT_FALSE(dialog->shown);
        EXPECT_EQ(confirmed, button) << "cancel only closes";
        // Destroyed buttons go away with the frame. The two passes make four buttons, and the
        // final count of two relies on the first pair being gone.
        Frames(1);
    }
    EXPECT_EQ(Object::FindObjectsOfType<DialogButton>(true).size(), 2u) << "the last dialog's buttons; earlier ones destroyed";
}

}  // namespace
}  // namespace longhaul::test
