/*
 * Checks how single instances are found and kept across scene loads. Lookups remember what they
 * found in a slot, and search again when the slot is null or its object has been destroyed. Scenes
 * built by lambdas supply managers and services, and a single-mode load destroys whatever was not
 * made persistent. The tests also cover lookup by object name, the policy that keeps the first
 * copy of a service, and exact name matching.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/NameMatch.h"
#include "game/core/PersistentService.h"
#include "game/core/SceneSingleton.h"
#include "game/ui/PersistenceHolder.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class TestManager : public SceneSingleton<TestManager> {};

// A service with the keep-the-first Awake; which removal it uses is set before its scene loads.
class KeptService : public MonoBehaviour {
public:
    // Static because Awake already runs while the scene builds the object, before a test could set
    // a field on the instance.
    static inline DuplicateRemoval removal = DuplicateRemoval::Immediate;
    static Ref<KeptService>& Slot() { return StaticInstanceSlot<KeptService>(); }
    // All copies share one slot: the first to wake takes it, and later ones find it occupied and
    // are removed in the chosen way.
    void Awake() override { PersistentService::KeepFirst(*this, Slot(), removal); }
};

class Marker : public MonoBehaviour {};

class SceneSingletonTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The managers carry different object names, so a test can tell which scene the one it
        // found came from.
        SceneManager::SetBuildList({
            {"Menu", {}, [] { GameObject::Create("menu manager")->AddComponent<TestManager>(); }},
            {"Game", {}, [] { GameObject::Create("game manager")->AddComponent<TestManager>(); }},
            {"Services", {}, [] { GameObject::Create("service")->AddComponent<KeptService>(); }},
            {"Empty", {}, [] {}},
        });
    }
};

TEST_F(SceneSingletonTest, AManagerFoundBeforeASingleLoadIsFoundAnewAfterIt) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Ref<TestManager> menuManager = TestManager::GetInstance();
    ASSERT_TRUE(menuManager);
    EXPECT_EQ(menuManager->name(), "menu manager");

    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    EXPECT_FALSE(menuManager) << "destroyed by the single-mode load";
    // The remembered manager died with the old scene, so this lookup must search again and not
    // return the dead handle.
    Ref<TestManager> gameManager = TestManager::GetInstance();
    ASSERT_TRUE(gameManager);
    EXPECT_EQ(gameManager->name(), "game manager");
}

TEST_F(SceneSingletonTest, WithoutAManagerLoadedTheLookupGivesNullAndSearchesAgain) {
    EXPECT_FALSE(TestManager::GetInstance());
    EXPECT_FALSE(TestManager::GetInstance());
    // Two failed lookups came before, and neither may stop this manager from being found.
    GameObject::Create("late")->AddComponent<TestManager>();
    Ref<TestManager> found = TestManager::GetInstance();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "late");
}

TEST_F(SceneSingletonTest, TheFirstOfSeveralIsKeptAndInactiveOnesAreNotFound) {
    auto hidden = GameObject::Create("hidden");
    hidden->AddComponent<TestManager>();
    hidden->SetActive(false);
    EXPECT_FALSE(TestManager::GetInstance()) << "inactive objects are not found";

    GameObject::Create("first")->AddComponent<TestManager>();
    GameObject::Create("second")->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::GetInstance()->name(), "first");
    // Hidden was created before the others and could now be found by a new search; the answer
    // stays "first" because the remembered one is still alive.
    hidden->SetActive(true);
    EXPECT_EQ(TestManager::GetInstance()->name(), "first") << "kept until destroyed";
}

TEST_F(SceneSingletonTest, MakePersistentKeepsTheManagerAcrossLoads) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Ref<TestManager> manager = TestManager::GetInstance();
    // Without this call the manager would go with the next load, as the menu manager does above.
    manager->MakePersistent();
    ASSERT_TRUE(SceneManager::LoadScene("Empty"));
    EXPECT_TRUE(manager);
    EXPECT_EQ(TestManager::GetInstance(), manager);
}

TEST_F(SceneSingletonTest, FindByNameStoresNullForAnObjectWithoutTheComponentAndSearchesAgain) {
    Ref<Marker> slot;
    auto object = GameObject::Create("named");
    // The object exists but has no Marker yet, so the slot stays null and the later call searches
    // again.
    EXPECT_FALSE(FindCachedByName(slot, "named"));
    EXPECT_FALSE(FindCachedByName(slot, "other"));
    auto marker = object->AddComponent<Marker>();
    EXPECT_EQ(FindCachedByName(slot, "named"), marker);
    Object::DestroyImmediate(object);
    // The slot still referred to the destroyed marker; the new search finds nothing and leaves
    // null behind.
    EXPECT_FALSE(FindCachedByName(slot, "named"));
    EXPECT_TRUE(slot == nullptr);
}

TEST_F(SceneSingletonTest, TheKeepTheFirstServiceDestroysASecondCopy) {
    for (DuplicateRemoval removal : {DuplicateRemoval::Immediate, DuplicateRemoval::EndOfFrame}) {
        SCOPED_TRACE(removal == DuplicateRemoval::Immediate ? "immediate" : "end of frame");
        KeptService::removal = removal;
        ASSERT_TRUE(SceneManager::LoadScene("Services"));
        Ref<KeptService> first = KeptService::Slot();
        ASSERT_TRUE(first);

        ASSERT_TRUE(SceneManager::LoadScene("Services"));
        // With EndOfFrame the duplicate lives until the frame is over, so a frame must pass before
        // counting.
        Frames(1);
        auto alive = Object::FindObjectsOfType<KeptService>();
        ASSERT_EQ(alive.size(), 1u);
        EXPECT_EQ(alive.front(), first);
        EXPECT_EQ(KeptService::Slot(), first);

        // The kept service outlives scene loads, so it is destroyed by hand; otherwise the second
        // round would start with the slot already taken.
        Object::DestroyImmediate(first->gameObject());
        ASSERT_TRUE(SceneManager::LoadScene("Empty"));
    }
}

TEST_F(SceneSingletonTest, APersistenceHolderKeepsItsObjectAcrossLoads) {
    auto held = GameObject::Create("held");
    held->AddComponent<PersistenceHolder>();
    auto plain = GameObject::Create("plain");
    // Only the holder separates the two objects, so the loss of plain shows that this load does
    // destroy ordinary ones.
    ASSERT_TRUE(SceneManager::LoadScene("Empty"));
    EXPECT_TRUE(held);
    EXPECT_FALSE(plain);
}

TEST_F(SceneSingletonTest, NameMatchComparesTheWholeNameCaseSensitively) {
    const NameMatch<GameObject> match{"Trailer"};
    struct Case {
        const char* name;
        bool matches;
    };
    // "Trailer2" rules out a match on the beginning of the name, "trailer" one that ignores case.
    for (const Case& c : {Case{"Trailer", true}, Case{"trailer", false}, Case{"Trailer2", false}, Case{"", false}}) {
        EXPECT_EQ(match.Matches(GameObject::Create(c.name)), c.matches) << c.name;
    }
    // A null object is an error here, not a failed match.
    EXPECT_THROW(match.Matches(Ref<GameObject>()), NullReferenceException);
}

}  // namespace
}  // namespace longhaul
