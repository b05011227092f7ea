/*
 * Checks the two frame rate guards: the detector that measures short windows of frames and offers
 * the lowest quality through a dialog, and the keeper that holds the target frame rate. The
 * fixture builds a dialog with two button templates and starts at quality 2. Tests then set the
 * detector's frameCount and elapsed by hand after its first frame, so that a window begins at a
 * known point, and feed it frames of fixed length. Whether an offer was made is kept in
 * PlayerPrefs, which outlives a single detector.
 */
#include <gtest/gtest.h>

#include "game/flow/FrameRateKeeper.h"
#include "game/flow/LowFpsDetector.h"
#include "game/core/SettingsStore.h"
#include "game/ui/DialogBox.h"
#include "platform/io/QualitySettings.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class FrameRateGuardsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> dialogObject = GameObject::Create("Dialog");
        dialog = dialogObject->AddComponent<DialogBox>();
        dialog->buttonContainer = dialogObject->transform();
        dialog->secondaryButtonTemplate = MakeButtonPrefab("CancelButton");
        dialog->primaryButtonTemplate = MakeButtonPrefab("ConfirmButton");
        // The level has to be above 0, because a detector that runs at the lowest quality is done
        // without measuring.
        SettingsStore::ApplyQualityLevel(2);
    }

    // Gives an inactive object with a DialogButton, to be used as a template and not as a button
    // to click.
    static Ref<GameObject> MakeButtonPrefab(const char* name) {
        Ref<GameObject> prefab = GameObject::Create(name);
        prefab->AddComponent<DialogButton>();
        prefab->SetActive(false);
        return prefab;
    }

    // Set the stored key and the quality level before calling this, because the frame it runs
    // already lets the detector act on them.
    Ref<LowFpsDetector> StartedDetector() {
        Ref<LowFpsDetector> detector = GameObject::Create("LowFps")->AddComponent<LowFpsDetector>();
        Frames(1, 1.0 / 60.0);  // Start; this frame's Update opens the first window
        return detector;
    }

    Ref<DialogBox> dialog;
};

TEST_F(FrameRateGuardsTest, AWindowBelowEighteenFramesASecondOffersTheLowestQualityOnce) {
    Ref<LowFpsDetector> detector = StartedDetector();
    Frames(60, 1.0 / 60.0);  // one second at 60 fps: two good windows
    EXPECT_FALSE(detector->done);
    EXPECT_FALSE(dialog->shown);

    // Restart the window at 16 fps: 8 frames fill half a second, the 9th completes it.
    detector->frameCount = 0;
    detector->elapsed = 0.0f;
    // Eight frames of 1/16 second add up to exactly 0.5 without rounding, as 1/16 is exact in
    // binary. The ninth update then measures 8 / 0.5 = 16, which is below 18.
    Frames(9, 1.0 / 16.0);
    EXPECT_FLOAT_EQ(detector->measuredFps, 16.0f);
    EXPECT_TRUE(detector->done);
    EXPECT_EQ(PlayerPrefs::GetInt(LowFpsDetector::kOfferedKey), 1);
    ASSERT_TRUE(dialog->shown);
    EXPECT_EQ(dialog->message, LowFpsDetector::kOfferMessage);
    ASSERT_EQ(dialog->buttons().size(), 2u);

    dialog->buttons()[0]->Click();
    EXPECT_EQ(SettingsStore::GetQualityLevel(), 2) << "the first button keeps the quality";
}

TEST_F(FrameRateGuardsTest, TheSecondButtonSelectsQualityZeroWhichIsEngineLevelOne) {
    Ref<LowFpsDetector> detector = StartedDetector();
    detector->frameCount = 0;
    detector->elapsed = 0.0f;
    Frames(9, 1.0 / 16.0);
    ASSERT_EQ(dialog->buttons().size(), 2u);
    dialog->buttons()[1]->Click();
    EXPECT_EQ(SettingsStore::GetQualityLevel(), 0);
    // The game's level and the engine's level are separate scales, so both are checked after the
    // click.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
}

TEST_F(FrameRateGuardsTest, AWindowOfExactlyEighteenFramesASecondMakesNoOffer) {
    Ref<LowFpsDetector> detector = StartedDetector();
    // Writing the fields directly puts the rate on the boundary, 9 / 0.5 = 18. The comparison is
    // strict, so 18 itself counts as good enough.
    detector->frameCount = 9;
    detector->elapsed = 0.5f;  // complete: the next update measures it
    Frames(1);
    EXPECT_FLOAT_EQ(detector->measuredFps, 18.0f);
    EXPECT_FALSE(detector->done);
    EXPECT_EQ(detector->frameCount, 0) << "the measuring frame does not count towards the next window";
    EXPECT_FALSE(dialog->shown);
}

TEST_F(FrameRateGuardsTest, TheDetectorNeverMeasuresAfterAnEarlierOfferOrAtTheLowestQuality) {
    struct Case {
        const char* name;
        bool offeredBefore;
        int quality;
    };
    for (const Case c : {Case{"offered before", true, 2}, Case{"lowest quality", false, 0}}) {
        SCOPED_TRACE(c.name);
        // Clears the offered key left by the case before, so the second case depends on the
        // quality level alone.
        PlayerPrefs::DeleteAll();
        if (c.offeredBefore) PlayerPrefs::SetInt(LowFpsDetector::kOfferedKey, 1);
        SettingsStore::ApplyQualityLevel(c.quality);
        Ref<LowFpsDetector> detector = StartedDetector();
        // Two seconds at 10 fps would fill several windows far below 18, so a frameCount still at
        // 0 shows that counting never began.
        Frames(20, 1.0 / 10.0);
        EXPECT_TRUE(detector->done);
        EXPECT_EQ(detector->frameCount, 0);
        EXPECT_FALSE(dialog->shown);
        Object::DestroyImmediate(detector->gameObject());
    }
}

TEST_F(FrameRateGuardsTest, WithoutADialogTheOfferIsLoggedOnceAndKeptForASceneThatHasOne) {
    Object::DestroyImmediate(dialog->gameObject());
    Ref<LowFpsDetector> detector = StartedDetector();
    detector->frameCount = 0;
    detector->elapsed = 0.0f;
    Frames(30, 1.0 / 10.0);
    // The done flag stops this detector only, while the stored key would stop later ones too.
    // Setting the first and not the second is what lets the next scene try again.
    EXPECT_TRUE(detector->done);
    // Three seconds at 10 fps hold several slow windows, so a single error shows that the failed
    // offer also ended the measuring.
    EXPECT_EQ(CountLog(LogType::Error, "no dialog box"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey(LowFpsDetector::kOfferedKey)) << "an offer never shown is not spent";
    Object::DestroyImmediate(detector->gameObject());

    // The next scene has a dialog: the offer is made there, and only then spent.
    Ref<GameObject> dialogObject = GameObject::Create("Dialog");
    Ref<DialogBox> second = dialogObject->AddComponent<DialogBox>();
    second->buttonContainer = dialogObject->transform();
    second->secondaryButtonTemplate = MakeButtonPrefab("CancelButton");
    second->primaryButtonTemplate = MakeButtonPrefab("ConfirmButton");
    Ref<LowFpsDetector> later = StartedDetector();
    later->frameCount = 0;
    later->elapsed = 0.0f;
    Frames(9, 1.0 / 16.0);
    EXPECT_TRUE(second->shown);
    EXPECT_EQ(PlayerPrefs::GetInt(LowFpsDetector::kOfferedKey), 1);
}

TEST_F(FrameRateGuardsTest, TheKeeperHoldsTheTargetFrameRateAndSurvivesSceneLoads) {
    Ref<FrameRateKeeper> keeper = GameObject::Create("FrameRate")->AddComponent<FrameRateKeeper>();
    // No frame has run yet, so the object is moved as soon as the component is added.
    EXPECT_EQ(keeper->gameObject()->scene().name(), "DontDestroyOnLoad");
    Frames(1);
    EXPECT_EQ(Application::targetFrameRate, 30);
    // Another writer changes the rate after the keeper's first frame; getting 30 back shows that
    // the keeper reapplies it and does not set it just once.
    Application::targetFrameRate = 60;
    Frames(1);
    EXPECT_EQ(Application::targetFrameRate, 30);
}

}  // namespace
}  // namespace longhaul
