/*
 * Checks which lifecycle messages a behaviour receives, in which order and in which frame. A
 * recording behaviour writes each message to a shared journal; a test changes objects or runs
 * frames, then takes the journal and compares it with the expected lines. Taking it also empties
 * it, so each comparison covers only what happened since the previous one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

std::vector<std::string> journal;

// Writes every message it receives to the journal, prefixed by its object's name.
class Recorder : public MonoBehaviour {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* message) { journal.push_back(name() + "." + message); }
};

// Creates a recording object during its first Update.
class Spawner : public MonoBehaviour {
public:
    void Update() override {
        // Update runs again in later frames, so without this flag a new object would be created
        // each time.
        if (spawned) return;
        spawned = true;
        // This line and "spawned" enclose the creation, which shows that Awake and OnEnable run
        // inside AddComponent and not later in the frame.
        journal.push_back("spawn");
        GameObject::Create("late")->AddComponent<Recorder>();
        journal.push_back("spawned");
    }
    bool spawned = false;
};

class LifecycleTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
    }
    // One frame of 0.025 s holds exactly one fixed step of 0.02 s.
    static void Frame() { PlayerLoop::RunFrame(0.025); }
    // Returns the lines and leaves the journal empty in one step. A call whose result is ignored
    // simply discards earlier messages.
    static std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

using Lines = std::vector<std::string>;

// Start waits for the next frame, where it comes before FixedUpdate as well as Update. The second
// frame has no Start.
TEST_F(LifecycleTest, ObjectCreatedActiveGetsAwakeAndOnEnableAtOnceThenStartBeforeItsFirstUpdate) {
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));

    Frame();
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveWaitsForActivation) {
    auto go = GameObject::Create("b");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    Frame();
    EXPECT_TRUE(Take().empty());

    go->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"b.Awake", "b.OnEnable"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"b.Start", "b.FixedUpdate", "b.Update", "b.LateUpdate"}));

    go->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"b.OnDisable"}));
    go->SetActive(true);
    Frame();
    // Awake and Start run once only.
    EXPECT_EQ(Take(), (Lines{"b.OnEnable", "b.FixedUpdate", "b.Update", "b.LateUpdate"}));
}

// The child is active itself but not in the hierarchy, so adding its recorder sends nothing. On
// activation the parent's messages come first, although its recorder was added after the child's.
TEST_F(LifecycleTest, ChildOfInactiveParentActivatesWithParent) {
    auto parent = GameObject::Create("p");
    parent->SetActive(false);
    auto child = GameObject::Create("c");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<Recorder>();
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(Take().empty());

    parent->AddComponent<Recorder>();
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledBehaviourIsAwakenedButNotEnabledOrStarted) {
    auto go = GameObject::Create("d");
    go->SetActive(false);
    auto r = go->AddComponent<Recorder>();
    // Disabled while the object is still inactive, so that activation finds it disabled: it gets
    // Awake but neither OnEnable nor Start.
    r->SetEnabled(false);
    go->SetActive(true);
    Frame();
    EXPECT_EQ(Take(), (Lines{"d.Awake"}));

    // OnEnable arrives within this call, while Start still waits for the next frame.
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"d.OnEnable"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"d.Start", "d.FixedUpdate", "d.Update", "d.LateUpdate"}));
}

// The new object gets no LateUpdate in the frame that created it, even though it was made during
// Update. Its first frame messages begin with Start in the next frame.
TEST_F(LifecycleTest, ObjectCreatedDuringAFrameStartsOnTheNextFrame) {
    GameObject::Create("spawner")->AddComponent<Spawner>();
    Frame();
    EXPECT_EQ(Take(), (Lines{"spawn", "late.Awake", "late.OnEnable", "spawned"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    auto go = GameObject::Create("f");
    go->AddComponent<Recorder>();
    Take();
    // Counts through Take, so each call covers only the frames run since the one before.
    auto fixedSteps = [] {
        int n = 0;
        for (auto& line : Take()) n += line == "f.FixedUpdate";
        return n;
    };
    PlayerLoop::RunFrame(0.1);  // five steps of 0.02
    EXPECT_EQ(fixedSteps(), 5);
    // With time stopped, ten frames of 0.1 s produce no fixed step at all.
    Time::SetTimeScale(0);
    PlayerLoop::RunFrames(10, 0.1);
    EXPECT_EQ(fixedSteps(), 0);
    Time::SetTimeScale(1);
    // A third of a second holds 16 whole steps (0.32 s), and the rest is too short for a
    // seventeenth.
    PlayerLoop::RunFrame(5.0);  // clamped to maximumDeltaTime (1/3 s): 16 steps
    EXPECT_EQ(fixedSteps(), 16);
    // Only the first frame and the clamped one add time. The ten frames at scale 0 add nothing.
    EXPECT_NEAR(Time::time(), 0.1 + 1.0 / 3.0, 1e-5);
}

TEST_F(LifecycleTest, AnExceptionInAMessageIsLoggedAndTheLoopGoesOn) {
    struct Faulty : MonoBehaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Created before the good object, whose full set of messages shows that the exception did not
    // cut the frame short.
    GameObject::Create("bad")->AddComponent<Faulty>();
    GameObject::Create("good")->AddComponent<Recorder>();
    Take();
    Frame();
    EXPECT_EQ(CountLog(LogType::Exception, "boom"), 1);
    EXPECT_EQ(Take(), (Lines{"good.Start", "good.FixedUpdate", "good.Update", "good.LateUpdate"}));
}

}  // namespace
}  // namespace engine
