// The scene loaders besides the game scene's: additive loads behind a progress bar that carry the
// old scene's newer objects over, the transition's window sequence, a list of scenes loaded in
// order, and the development start-up of a single scene.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/events/UIEvents.h"
#include "game/flow/AdditiveSceneLoader.h"
#include "game/flow/BootstrapSceneLoader.h"
#include "game/flow/GameManager.h"
#include "game/flow/SceneListLoader.h"
#include "game/flow/SceneTransition.h"
#include "game/ui/UIWindowManager.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Registers small scenes built in code, or one written as JSON, loads the first of them, steps
// frames and compares what the loaders did. The build list has to be set before LoadScene, because
// the lambdas in it create the objects and fill the refs that the tests hold as locals. The
// fixture's sceneLoaded handler appends every loaded scene's name to `loaded`, so load order can
// be checked as a plain list. Events raised by hand stand for the game's signals, such as the game
// scene being ready or the game being paused.
class SceneLoadersTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The handler captures `this` and sceneLoaded is static, so the token is kept to let
        // TearDown take the handler off before the fixture dies.
        loadedToken = SceneManager::sceneLoaded.Add([this](Scene s, LoadSceneMode) { loaded.push_back(s.name()); });
    }
    void TearDown() override {
        SceneManager::sceneLoaded.Remove(loadedToken);
        PlatformTest::TearDown();
    }

    // A scene made in code that holds one named object.
    static SceneEntry Plain(const std::string& name) {
        // The name is captured by value because the lambda runs later, when the reference
        // parameter may be gone. Plain("Main") makes a scene holding "Main Root".
        return {name, {}, [name] { GameObject::Create(name + " Root"); }};
    }
    static Scene SceneOf(const Ref<GameObject>& object) { return object->scene(); }

    std::vector<std::string> loaded;
    int loadedToken = 0;
};

struct AdditiveCase {
    const char* what;
    // "Nowhere" is a marker here: no build list entry has that name, so its load fails and the
    // test leaves it out of the expected order.
    std::vector<std::string> extras;
    bool withKeepList;
};

class AdditiveSceneLoaderTest : public SceneLoadersTest, public ::testing::WithParamInterface<AdditiveCase> {};

TEST_P(AdditiveSceneLoaderTest, TheMainSceneTakesOverTheObjectsMadeAfterTheStartAndTheOldSceneGoes) {
    const AdditiveCase& c = GetParam();
    Ref<AdditiveSceneLoader> loader;
    Ref<Slider> bar;
    // Spreading a load over three frames leaves the bar below full after one frame, which the
    // barAtStart check needs.
    SceneManager::SetAsyncLoadFrames(3);
    SceneManager::SetBuildList({
        {"Boot", {}, [&] {
             GameObject::Create("GameEvents")->AddComponent<GameEvents>();
             GameObject::Create("Old");
             Ref<GameObject> loaderObject = GameObject::Create("Loader");
             loader = loaderObject->AddComponent<AdditiveSceneLoader>();
             loader->mainSceneName = "Main";
             loader->extraSceneNames = c.extras;
             bar = loaderObject->AddComponent<Slider>();
             loader->progressBar = bar;
             // Only the loader's own object is listed. "Old" is left off on purpose, so it shows
             // that a list replaces the rule of keeping what existed at the start.
             if (c.withKeepList) loader->keepObjects = {loaderObject};
         }},
        Plain("Main"), Plain("ExtraA"), Plain("ExtraB")});
    // Time is stopped beforehand so that a scale of 1 after the first frame can only come from the
    // loader.
    Time::SetTimeScale(0.0f);
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    const Scene boot = SceneManager::GetActiveScene();
    Ref<GameObject> old = GameObject::Find("Old");
    Frames(1);  // Start
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the loader runs time again";
    // Read after a single frame, while the main scene is still loading, and judged further down
    // once the case is known.
    const float barAtStart = bar->value();
    // Made only after the frame that runs Start, so the loader has to count it as newer than the
    // old scene's own objects.
    Ref<GameObject> late = GameObject::Create("Late");
    // Enough frames for the longest case: main and two extras at three frames each take about nine
    // even if they run one after another.
    Frames(20);

    // For the extras "ExtraA" and "Nowhere" this becomes Boot, Main, ExtraA. Boot is there because
    // the fixture's handler also hears the first load.
    std::vector<std::string> expected{"Boot", "Main"};
    for (const auto& e : c.extras) {
        if (e != "Nowhere") expected.push_back(e);
    }
    EXPECT_EQ(loaded, expected) << "main first, then the extras in order";
    if (!c.extras.empty() && c.extras.back() == "Nowhere") {
        // The failed last load is over at once, while the main scene still loads.
        EXPECT_EQ(barAtStart, 1.0f) << "the bar follows the last started load only";
    } else {
        EXPECT_LT(barAtStart, 1.0f);
    }
    EXPECT_EQ(bar->value(), 1.0f);
    // All scenes have loaded by now, yet the switch waits for the ready event raised below.
    EXPECT_EQ(SceneManager::GetActiveScene(), boot) << "nothing moves before the game scene is ready";

    int finished = 0;
    HandlerToken token = GameEvents::AddOnSceneLoadFinished([&] { ++finished; });
    GameEvents::GetInstance()->RaiseOnGameSceneReady();
    Frames(2);
    GameEvents::RemoveOnSceneLoadFinished(token);
    const Scene main = SceneManager::GetSceneByName("Main");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(SceneManager::GetActiveScene(), main);
    EXPECT_EQ(SceneOf(late), main) << "made after the start: carried over";
    if (c.withKeepList) {
        EXPECT_EQ(SceneOf(old), main) << "only the listed objects stay";
        EXPECT_EQ(SceneOf(loader->gameObject()), boot);
    } else {
        EXPECT_EQ(SceneOf(old), boot) << "existed at the start: stays";
    }

    // Moving the objects and unloading the old scene are separate steps. The boot scene stays
    // loaded until this call, which is why the checks above can still compare against it.
    loader->UnloadOriginalScene();
    Frames(5);
    EXPECT_FALSE(boot.isLoaded());
    EXPECT_TRUE(late) << "the carried objects outlive the old scene";
    // The ref is tested first because "Old" goes down with the boot scene in the cases without a
    // keep list. With one it lives on in the main scene, so the second half is what decides.
    EXPECT_FALSE(old && SceneOf(old) == boot);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdditiveSceneLoaderTest,
                         ::testing::Values(AdditiveCase{"main only", {}, false},
                                           AdditiveCase{"two extras", {"ExtraA", "ExtraB"}, false},
                                           AdditiveCase{"a last extra that fails", {"ExtraA", "Nowhere"}, false},
                                           AdditiveCase{"a configured keep list", {}, true}));

// The main scene's name is missing from the build list, so its load fails. Even when the ready
// event comes afterwards, the loader has to report one error and leave the boot scene active
// instead of waiting for ever.
TEST_F(SceneLoadersTest, AnAdditiveLoaderWhoseMainSceneCannotLoadStopsWaitingWithAnError) {
    Ref<AdditiveSceneLoader> loader;
    SceneManager::SetBuildList({{"Boot", {}, [&] {
                                     GameObject::Create("GameEvents")->AddComponent<GameEvents>();
                                     loader = GameObject::Create("Loader")->AddComponent<AdditiveSceneLoader>();
                                     loader->mainSceneName = "Nowhere";
                                 }}});
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    const Scene boot = SceneManager::GetActiveScene();
    Frames(1);
    GameEvents::GetInstance()->RaiseOnGameSceneReady();
    Frames(3);
    EXPECT_EQ(CountLog(LogType::Error, "'Nowhere' did not load"), 1);
    EXPECT_EQ(SceneManager::GetActiveScene(), boot);
}

TEST_F(SceneLoadersTest, TheTransitionActivatesTheSceneThenWalksItsWindowsAndOnlyThenIsDone) {
    Ref<SceneTransition> transition;
    std::vector<std::string> opened;
    std::vector<bool> doneWhenOpened;
    SceneManager::SetBuildList({
        {"Menu", {}, [&] {
             GameObject::Create("GameEvents")->AddComponent<GameEvents>();
             transition = GameObject::Create("Transition")->AddComponent<SceneTransition>();
         }},
        {std::string(SceneTransition::kDefaultSceneName), {}, [&] {
             Ref<UIWindowManager> windows = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
             // The test sees windows only through the manager's opened event, so the manager must
             // be told to raise it.
             windows->raiseEvents = true;
             for (std::string_view name : {SceneTransition::kFirstWindowName, SceneTransition::kSecondWindowName,
                                           SceneTransition::kThirdWindowName}) {
                 Ref<GameObject> window = GameObject::Create(std::string(name));
                 // Windows start inactive, so none is open before the transition opens it.
                 window->SetActive(false);
                 windows->windows.push_back({std::string(name), window->AddComponent<UIWindow>()});
             }
         }}});
    // Each opening records the window's name and the flag at the same moment, so the two vectors
    // match index by index.
    HandlerToken token = UIWindowManager::AddOnWindowOpened([&] {
        Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
        // A missing manager or current window is recorded as "?", which fails the comparison below
        // instead of ending the run on a null ref.
        opened.push_back(windows && windows->current() ? windows->current()->gameObject()->name() : "?");
        doneWhenOpened.push_back(SceneTransition::transitionDone);
    });
    // The flag is static and outlives a scene change, so a stale true has to be cleared by the
    // next transition.
    SceneTransition::transitionDone = true;  // left over from an earlier transition
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    const Scene menu = SceneManager::GetActiveScene();
    Frames(1);
    Ref<GameObject> late = GameObject::Create("Late");
    Frames(5);
    EXPECT_TRUE(opened.empty()) << "nothing happens before the pause";

    GameEvents::GetInstance()->RaiseOnGamePaused();
    // Checked with no frame in between: the flag must drop inside the event call, or code that
    // polls it could take the old transition's result for this one.
    EXPECT_FALSE(SceneTransition::transitionDone) << "cleared as the transition begins";
    Frames(12);
    UIWindowManager::RemoveOnWindowOpened(token);

    const std::string first(SceneTransition::kFirstWindowName);
    // The first window comes back after each of the others, giving five openings from three
    // windows.
    EXPECT_EQ(opened, (std::vector<std::string>{first, std::string(SceneTransition::kSecondWindowName), first,
                                                std::string(SceneTransition::kThirdWindowName), first}));
    // The flag is still false at the fourth opening and already true when the fifth is reported,
    // so it is set before the handlers hear of the last window.
    EXPECT_EQ(doneWhenOpened, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(SceneTransition::transitionDone);
    const Scene garage = SceneManager::GetSceneByName(SceneTransition::kDefaultSceneName);
    EXPECT_EQ(SceneManager::GetActiveScene(), garage);
    ASSERT_TRUE(late);
    EXPECT_EQ(SceneOf(late), garage);
    EXPECT_FALSE(menu.isLoaded()) << "the old scene is unloaded last";
}

// The loader's order C, A, B differs from the build list's A, B, C, so the result shows which of
// the two lists is followed.
TEST_F(SceneLoadersTest, AListLoaderAddsItsScenesInListOrder) {
    SceneManager::SetBuildList({{"Start", {}, [] {
                                     GameObject::Create("List")->AddComponent<SceneListLoader>()->sceneNames = {
                                         "C", "A", "B"};
                                 }},
                                Plain("A"), Plain("B"), Plain("C")});
    ASSERT_TRUE(SceneManager::LoadScene("Start"));
    Frames(20);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Start", "C", "A", "B"}));
    // The start scene plus three additions; a load that replaced the others would leave fewer.
    EXPECT_EQ(SceneManager::sceneCount(), 4);
}

// Both variants run in one test, so each pass clears `loaded`, removes its handler and destroys
// its persistent object before the next begins.
TEST_F(SceneLoadersTest, TheBootstrapLoadsItsEntriesOnlyWithoutAGameManager) {
    for (const bool withManager : {false, true}) {
        SCOPED_TRACE(withManager ? "with a game manager" : "without a game manager");
        loaded.clear();
        int chosen = 0;
        HandlerToken token = UIEvents::AddOnSceneChosen([&] { ++chosen; });
        Ref<GameObject> persistent = GameObject::Create(std::string(UIEvents::kObjectName));
        persistent->AddComponent<UIEvents>();
        if (withManager) persistent->AddComponent<GameManager>();
        // This object carries the events and perhaps the manager. It has to survive the load of
        // "Single" and the single-mode load of "Menu", both of which replace the current scene.
        Object::DontDestroyOnLoad(persistent);
        SceneManager::SetBuildList({{"Single", {}, [] {
                                         GameObject::Create("Bootstrap")->AddComponent<BootstrapSceneLoader>()->entries = {
                                             {"Menu", SceneLoadEntry::kSingle}, {"Extra", SceneLoadEntry::kAdditive}};
                                     }},
                                    Plain("Menu"), Plain("Extra")});
        ASSERT_TRUE(SceneManager::LoadScene("Single"));
        Frames(2);
        UIEvents::RemoveOnSceneChosen(token);
        if (withManager) {
            EXPECT_EQ(loaded, (std::vector<std::string>{"Single"}));
            EXPECT_EQ(chosen, 0);
        } else {
            EXPECT_EQ(loaded, (std::vector<std::string>{"Single", "Menu", "Extra"}));
            EXPECT_FALSE(SceneManager::GetSceneByName("Single").isLoaded()) << "the single-mode entry replaced it";
            // Two entries are loaded but the event comes once, so it belongs to the whole list and
            // not to each entry.
            EXPECT_EQ(chosen, 1);
        }
        // Destroyed at once, not at the end of a frame, because the next pass creates an object of
        // the same name straight away.
        Object::DestroyImmediate(persistent);
    }
}

// Checks that field names and value kinds in a scene file reach the components: strings, string
// lists, nested entries and references. Object A refers to B, which comes later in the file, so
// references must resolve after all objects exist.
TEST_F(SceneLoadersTest, SceneFilesPlaceEachLoaderWithItsFields) {
    const auto file = dataDir() / "Loaders.scene.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadInto reads the file.
    std::ofstream(file) << R"({ "objects": [
      { "name": "A", "components": [ { "type": "AdditiveSceneLoader", "fields": {
          "mainSceneName": "Main", "extraSceneNames": ["X", "Y"], "keepObjects": [ { "ref": "B" } ],
          "progressBar": { "ref": "A" } } }, { "type": "Slider" } ] },
      { "name": "B", "components": [ { "type": "SceneTransition", "fields": { "sceneName": "Dealer" } } ] },
      { "name": "C", "components": [ { "type": "SceneListLoader", "fields": { "sceneNames": ["P", "Q"] } } ] },
      { "name": "D", "components": [ { "type": "BootstrapSceneLoader", "fields": {
          "entries": [ { "sceneName": "Menu", "loadMode": 0 }, { "sceneName": "Hud", "loadMode": 1 } ] } } ] }
    ] })";
    std::string error;
    const Scene scene = SceneManager::CreateScene("Loaders");
    ASSERT_TRUE(SceneFile::LoadInto(file, scene.handle(), error)) << error;
    Ref<AdditiveSceneLoader> additive = Object::FindObjectOfType<AdditiveSceneLoader>(true);
    ASSERT_TRUE(additive);
    EXPECT_EQ(additive->mainSceneName, "Main");
    EXPECT_EQ(additive->extraSceneNames, (std::vector<std::string>{"X", "Y"}));
    ASSERT_EQ(additive->keepObjects.size(), 1u);
    EXPECT_EQ(additive->keepObjects[0]->name(), "B");
    // The file's reference names object A, yet the field holds a Slider, so the reference has to
    // resolve to the component of the field's type on that object.
    EXPECT_EQ(additive->progressBar, additive->GetComponent<Slider>());
    Ref<SceneTransition> transition = Object::FindObjectOfType<SceneTransition>(true);
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->sceneName, "Dealer");
    Ref<SceneListLoader> list = Object::FindObjectOfType<SceneListLoader>(true);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sceneNames, (std::vector<std::string>{"P", "Q"}));
    Ref<BootstrapSceneLoader> bootstrap = Object::FindObjectOfType<BootstrapSceneLoader>(true);
    ASSERT_TRUE(bootstrap);
    // The size is asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(bootstrap->entries.size(), 2u);
    EXPECT_EQ(bootstrap->entries[1].sceneName, "Hud");
    // The file stores the mode as a number: 1 must read back as the additive mode.
    EXPECT_EQ(bootstrap->entries[1].loadMode, SceneLoadEntry::kAdditive);
}

}  // namespace
}  // namespace longhaul
