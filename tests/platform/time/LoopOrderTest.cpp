/*
 * Pins down the order in which the player loop visits behaviours, coroutines and hooks, and what
 * happens when that set changes in the middle of a pass. Small behaviours write their object's
 * name or a label into a global journal. A test runs one frame at a time and reads the journal
 * with Take(), which also empties it, so each comparison covers only what happened since the last
 * one. Changes are made from inside callbacks or coroutines, where they meet a pass already under
 * way. Scene roots are checked the same way for a stable sibling order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/reflect/ObjectValues.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

std::vector<std::string> journal;
using Lines = std::vector<std::string>;

// Returns the entries and leaves the journal empty in one step. Calling it without using the
// result discards the entries of a warm-up frame.
Lines Take() { return std::exchange(journal, {}); }

class Noter : public MonoBehaviour {
public:
    void Update() override {
        journal.push_back(name() + ".Update");
        // Lets a test act in the middle of the Update pass, after this behaviour's own entry is
        // written and before later behaviours have their turn.
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};

class LateOnly : public MonoBehaviour {
public:
    void LateUpdate() override { journal.push_back(name() + ".LateUpdate"); }
};
class Intermediate : public MonoBehaviour {
public:
    void Update() override { journal.push_back(name() + ".Update"); }
};
// Overrides nothing itself but inherits an Update, so it must still be called; Silent has no
// message at all and must not be.
class Derived : public Intermediate {};
class Silent : public MonoBehaviour {};
class Made : public MonoBehaviour {
public:
    void FixedUpdate() override { journal.push_back(name() + ".FixedUpdate"); }
};

class Looper : public MonoBehaviour {
public:
    // The label is taken by value: the coroutine frame then keeps its own copy, which stays valid
    // across suspensions when the caller's string is gone.
    IEnumerator Loop(std::string label) {
        while (true) {
            journal.push_back(label);
            // Both stops act from inside a running routine. After StopAllCoroutines this body
            // still continues to its co_yield and only then is not resumed.
            if (label == stopAllAt) StopAllCoroutines();
            if (label == stopNamedAt) StopCoroutine("Named");
            co_yield nullptr;
        }
    }
    // Not a coroutine itself, it hands on the one made by Loop. The routine is known by the name
    // "Named" but writes "named" into the journal.
    IEnumerator Named() { return Loop("named"); }
    std::string stopAllAt;
    std::string stopNamedAt;
};

const bool registered = (Messages<Looper>::Routine("Named", &Looper::Named), true);

ENGINE_REFLECT(Made, "Tests.LoopMade", Base<MonoBehaviour>());

class LoopOrderTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
    }
    static void Frame() { PlayerLoop::RunFrame(0.025); }  // one fixed step per frame
    static Lines RootNames() {
        Lines out;
        for (auto& go : SceneManager::GetActiveScene().GetRootGameObjects()) out.push_back(go->name());
        return out;
    }
};

TEST_F(LoopOrderTest, DestroyingRootsDuringAFrameKeepsTheOrderAndTheFrameOfDisappearance) {
    std::vector<Ref<GameObject>> roots;
    for (const char* n : {"a", "b", "c", "d", "e", "f"}) {
        roots.push_back(GameObject::Create(n));
        roots.back()->AddComponent<Noter>();
    }
    Frame();
    Take();
    roots[1]->GetComponent<Noter>()->onUpdate = [&] {
        // Destroyed at once, d misses its turn in the pass already running. The deferred Destroy
        // on the next line leaves e its Update in this frame and removes it at the frame's end.
        Object::DestroyImmediate(roots[3]);
        Object::Destroy(roots[4]);
    };
    Frame();
    EXPECT_EQ(Take(), (Lines{"a.Update", "b.Update", "c.Update", "e.Update", "f.Update"}));
    EXPECT_FALSE(roots[4]);
    EXPECT_EQ(RootNames(), (Lines{"a", "b", "c", "f"}));
    // The callback has done its work; left in place it would try to destroy the same two objects
    // again in the next frame.
    roots[1]->GetComponent<Noter>()->onUpdate = nullptr;
    Frame();
    EXPECT_EQ(Take(), (Lines{"a.Update", "b.Update", "c.Update", "f.Update"}));
    // f started at index 5 and moves to 3, because both d and e stood before it.
    EXPECT_EQ(roots[5]->transform()->GetSiblingIndex(), 3);
}

TEST_F(LoopOrderTest, ReparentingAndRemovingRootsKeepsSiblingOrder) {
    std::vector<Ref<GameObject>> roots;
    for (int i = 0; i < 40; ++i) roots.push_back(GameObject::Create("r" + std::to_string(i)));
    for (int i = 0; i < 40; ++i) {
        // Only multiples of 4 survive: 10 roots out of 40, from r0 to r36.
        if (i % 4 != 0) Object::DestroyImmediate(roots[static_cast<size_t>(i)]);  // enough to compact the list
    }
    Lines expected;
    for (int i = 0; i < 40; i += 4) expected.push_back("r" + std::to_string(i));
    EXPECT_EQ(RootNames(), expected);

    roots[4]->transform()->SetParent(roots[12]->transform());
    // r4 stood second among the survivors, and as a child of r12 it is no longer a root.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(RootNames(), expected);
    // An object that loses its parent joins the roots at the end and does not return to its old
    // place.
    roots[4]->transform()->SetParent({});
    expected.push_back("r4");
    EXPECT_EQ(RootNames(), expected);
    roots[4]->transform()->SetSiblingIndex(1);
    expected.pop_back();
    expected.insert(expected.begin() + 1, "r4");
    EXPECT_EQ(RootNames(), expected);
    // Removing the first root shifts the rest, so the nine left must report indices 0 to 8 without
    // a gap.
    Object::DestroyImmediate(roots[0]);
    expected.erase(expected.begin());
    auto now = SceneManager::GetActiveScene().GetRootGameObjects();
    ASSERT_EQ(now.size(), expected.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i]->transform()->GetSiblingIndex(), static_cast<int>(i));
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), static_cast<int>(expected.size()));
}

TEST_F(LoopOrderTest, UnloadingASceneWhileItsCoroutinesRunLeavesTheOthersInOrder) {
    SceneManager::SetBuildList({{"Tiles", {}, [] {
                                     for (const char* n : {"t1", "t2"}) {
                                         auto l = GameObject::Create(n)->AddComponent<Looper>();
                                         l->StartCoroutine(l->Loop(n));
                                     }
                                 }}});
    auto first = GameObject::Create("main")->AddComponent<Looper>();
    first->StartCoroutine(first->Loop("m1"));
    ASSERT_TRUE(SceneManager::LoadScene("Tiles", LoadSceneMode::Additive));
    // Started after the load, so that the two routines of the loaded scene lie between m1 and m2
    // and their removal has to close a gap in the middle.
    first->StartCoroutine(first->Loop("m2"));
    EXPECT_EQ(Take(), (Lines{"m1", "t1", "t2", "m2"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"m1", "t1", "t2", "m2"}));
    auto op = SceneManager::UnloadSceneAsync("Tiles");
    Frame();  // the unload completes at the start of the frame, before coroutines resume
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(Take(), (Lines{"m1", "m2"}));
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 2u);
    Frame();
    EXPECT_EQ(Take(), (Lines{"m1", "m2"}));
}

TEST_F(LoopOrderTest, StoppingCoroutinesFromInsideACoroutine) {
    auto a = GameObject::Create("a")->AddComponent<Looper>();
    auto b = GameObject::Create("b")->AddComponent<Looper>();
    a->StartCoroutine(a->Loop("a1"));
    b->StartCoroutine(b->Loop("b1"));
    a->StartCoroutine(a->Loop("a2"));
    a->StartCoroutine("Named");
    a->StartCoroutine(a->Loop("a3"));
    // Both behaviours now run a routine of the same name, which shows below that a stop by name
    // reaches only the behaviour it is called on.
    b->StartCoroutine("Named");
    EXPECT_EQ(Take(), (Lines{"a1", "b1", "a2", "named", "a3", "named"}));

    a->stopNamedAt = "a2";  // stops a's named routine only, before its turn
    Frame();
    EXPECT_EQ(Take(), (Lines{"a1", "b1", "a2", "a3", "named"}));
    a->stopNamedAt.clear();

    a->stopAllAt = "a2";  // stops itself, a1 (already resumed) and a3 (not yet)
    Frame();
    EXPECT_EQ(Take(), (Lines{"a1", "b1", "a2", "named"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"b1", "named"}));
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 2u);
}

TEST_F(LoopOrderTest, OnlyOverriddenMessagesAreCalledWhicheverWayTheBehaviourWasMade) {
    auto go = GameObject::Create("x");
    go->AddComponent<LateOnly>();
    go->AddComponent<Derived>();
    go->AddComponent<Silent>();
    // Made is created through its reflected type and not through AddComponent, so the test covers
    // both ways of finding out which messages a behaviour overrides.
    RegisterTypes<Made>();
    const Type* made = TypeRegistry::FindByFullName("Tests.LoopMade");
    ASSERT_TRUE(made);
    ASSERT_TRUE(CreateComponent(made, *go));
    Frame();
    // The entries follow the phases of the frame and not the order of adding: LateOnly was added
    // first but writes last.
    EXPECT_EQ(Take(), (Lines{"x.FixedUpdate", "x.Update", "x.LateUpdate"}));
    EXPECT_EQ(PlayerLoop::activeBehaviourCount(), 4u);
    // Of the four active behaviours only Derived has an Update, and that one is inherited from
    // Intermediate.
    EXPECT_EQ(PlayerLoop::updatingBehaviourCount(), 1u);
    EXPECT_EQ(go->GetComponent<Made>()->loopMessages(), unsigned{MonoBehaviour::kFixedUpdate});
}

TEST_F(LoopOrderTest, BehavioursSwitchedDuringUpdateFollowTheirListsAsBefore) {
    auto go = GameObject::Create("s");
    auto noter = go->AddComponent<Noter>();
    auto late = GameObject::Create("late")->AddComponent<LateOnly>();
    auto other = GameObject::Create("other")->AddComponent<Noter>();
    Frame();
    Take();
    noter->onUpdate = [&] {
        late->SetEnabled(false);
        late->SetEnabled(true);  // back at the end of the late list, still called this frame
        // `other` stands after `s` in the Update list and is switched off before its turn, so it
        // misses this very frame.
        other->SetEnabled(false);
    };
    Frame();
    EXPECT_EQ(Take(), (Lines{"s.Update", "late.LateUpdate"}));
    noter->onUpdate = [&] { other->SetEnabled(true); };
    Frame();
    EXPECT_EQ(Take(), (Lines{"s.Update", "late.LateUpdate"})) << "enabled during Update: Update from the next frame";
    noter->onUpdate = nullptr;
    Frame();
    EXPECT_EQ(Take(), (Lines{"s.Update", "other.Update", "late.LateUpdate"}));
}

TEST_F(LoopOrderTest, HooksAddedOrRemovedDuringAPassTakeEffectOnTheNext) {
    int second = 0;
    int added = 0;
    int addedId = 0;
    int secondId = 0;
    PlayerLoop::AddHook(LoopPhase::Render, [&] {
        journal.push_back("first");
        // addedId doubles as the mark for "not added yet"; without the test a further hook would
        // be added in each frame.
        if (addedId == 0) addedId = PlayerLoop::AddHook(LoopPhase::Render, [&] { ++added; });
        PlayerLoop::RemoveHook(secondId);
    });
    // The first hook captures secondId by reference, so it sees the id assigned here although it
    // was registered earlier.
    secondId = PlayerLoop::AddHook(LoopPhase::Render, [&] { ++second; });
    Frame();
    EXPECT_EQ(second, 1) << "removed during the pass, still runs in it";
    EXPECT_EQ(added, 0);
    Frame();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(added, 1);
    PlayerLoop::RemoveHook(addedId);
    Frame();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(Take(), (Lines{"first", "first", "first"}));
}

class ClockReader : public MonoBehaviour {
public:
    // Reads the same two Time functions as Update does; which clock answers depends on the phase
    // the loop is in.
    void FixedUpdate() override { fixed.push_back({Time::timeAsDouble(), Time::deltaTime()}); }
    void Update() override { frames.push_back({Time::timeAsDouble(), Time::deltaTime()}); }
    std::vector<std::pair<double, float>> fixed, frames;
};
ENGINE_REFLECT(ClockReader, "Tests.LoopClockReader", Base<MonoBehaviour>());

// Fixed steps read the fixed-step clock, so physics code sees the same times at any frame rate;
// frame code reads the frame clock.
TEST_F(LoopOrderTest, FixedStepsReadTheFixedClockAndFramesTheFrameClock) {
    RegisterTypes<ClockReader>();
    auto reader = GameObject::Create("clock")->AddComponent<ClockReader>();
    Frames(3, 1.0 / 30.0);
    ASSERT_GE(reader->fixed.size(), 4u);
    // Starts at 1 because each step is compared with the one before it.
    for (size_t i = 1; i < reader->fixed.size(); ++i) {
        EXPECT_NEAR(reader->fixed[i].first - reader->fixed[i - 1].first, Time::fixedDeltaTime(), 1e-6) << i;
        EXPECT_FLOAT_EQ(reader->fixed[i].second, Time::fixedDeltaTime());
    }
    ASSERT_EQ(reader->frames.size(), 3u);
    EXPECT_NEAR(reader->frames[2].first - reader->frames[1].first, 1.0 / 30.0, 1e-6);
    EXPECT_FLOAT_EQ(reader->frames[2].second, 1.0f / 30.0f);
    // Every step of a frame lies within that frame's time.
    EXPECT_LE(reader->fixed.back().first, reader->frames.back().first + 1e-9);
}

}  // namespace
}  // namespace engine
