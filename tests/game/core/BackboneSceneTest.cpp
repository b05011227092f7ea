/*
 * Builds services from a scene described in JSON on disk and checks that they come up with the
 * data their assets give them. The fixture writes an asset and a scene into a "pack" folder, the
 * build list ties a scene name to the scene file, and loading that scene creates the objects. The
 * test then asks for toast 8 and reads its message through the toast event.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/core/ToastCenter.h"
#include "game/events/GameEvents.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class BackboneSceneTest : public engine::test::PlatformTest {
protected:
    // The temporary stream closes at the end of its statement, so the text is on disk before a
    // load reads it.
    void Write(const std::string& relative, const std::string& text) {
        auto file = dataDir() / "pack" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

TEST_F(BackboneSceneTest, ASceneFileBuildsTheServicesWithTheirConfiguredToasts) {
    Application::SetStreamingAssetsPath((dataDir() / "pack").string());
    Write("definitions/toasts/OfferExpired.asset.json",
          R"({ "type": "ToastDefinition", "fields": { "id": 8, "kind": 1, "message": "The job offer has expired" } })");
    Write("scenes/Services.scene.json", R"({ "objects": [
        { "name": "Services", "components": [
            { "type": "GameEvents" },
            { "type": "ToastCenter", "fields": { "entries": [ { "asset": "definitions/toasts/OfferExpired" } ] } } ] } ] })");
    SceneManager::SetBuildList({{"Services", "scenes/Services.scene.json", {}}});
    ASSERT_TRUE(SceneManager::LoadScene("Services"));

    ASSERT_TRUE(GameEvents::GetInstance());
    Ref<ToastCenter> toasts = ToastCenter::GetInstance();
    ASSERT_TRUE(toasts);
    std::string shown;
    // The handler writes to a local by reference, so it is removed before that local goes away.
    auto token = ToastCenter::AddOnToast([&](Ref<ToastDefinition> t) { shown = t->message; });
    toasts->ShowToastById(8);
    ToastCenter::RemoveOnToast(token);
    EXPECT_EQ(shown, "The job offer has expired");
}

}  // namespace
}  // namespace longhaul
