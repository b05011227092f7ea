/*
 * Checks how a behaviour's coroutines and delayed calls are started, resumed, nested, stopped and
 * freed. The test behaviours write labels into the global journal, and the tests compare it, or a
 * tick or call count, with what a known number of frames should give. StartCoroutine runs a
 * routine up to its first wait at once, so entries can exist before a frame has passed. Later
 * entries come from the frames a test advances through its fixture, which makes the frame counts
 * exact. PlayerLoop::runningCoroutineCount() shows whether stopped or finished routines have left
 * the loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Global, so it outlives each test: SetUp empties it, and tests that loop over several cases clear
// it again themselves.
std::vector<std::string> journal;

class Runner : public MonoBehaviour {
public:
    IEnumerator Steps() {
        journal.push_back("step 1");
        co_yield nullptr;
        journal.push_back("step 2");
        co_yield WaitForSeconds(1.0f);
        journal.push_back("step 3");
    }
    IEnumerator Realtime() {
        co_yield WaitForSecondsRealtime(1.0f);
        journal.push_back("realtime");
    }
    IEnumerator Inner() {
        journal.push_back("inner start");
        co_yield nullptr;
        journal.push_back("inner end");
    }
    IEnumerator Outer() {
        journal.push_back("outer start");
        // Yielding a routine makes the parent wait for it. Inner runs to its own co_yield within
        // the same call, and when it ends the parent goes on in that same frame, so "outer end"
        // follows "inner end" without a frame between them.
        co_yield Inner();
        journal.push_back("outer end");
    }
    IEnumerator Forever() {
        while (true) {
            ++ticks;
            co_yield nullptr;
        }
    }
    IEnumerator Throws() {
        // Yielding first moves the throw out of the StartCoroutine call and into a later resume by
        // the player loop.
        co_yield nullptr;
        throw std::runtime_error("broken routine");
    }
    IEnumerator WaitFor(bool* flag) {
        // The capture is a plain pointer, so the lambda can stand inside the co_yield operand,
        // unlike the predicates of WaitOnFlag. The flag must outlive the wait.
        co_yield WaitUntil([flag] { return *flag; });
        journal.push_back("flag seen");
    }
    IEnumerator EndOfFrame() {
        co_yield WaitForEndOfFrame();
        journal.push_back("end of frame");
    }
    void LateUpdate() override {
        // Off by default, so that the journals of tests not concerned with LateUpdate hold routine
        // entries only.
        if (noteLateUpdate) journal.push_back("LateUpdate");
    }
    void Ping() { ++pings; }

    int ticks = 0;
    int pings = 0;
    bool noteLateUpdate = false;
};

// The comma expression runs both registrations while the globals are initialised, before a test
// body runs. C++ cannot find a member function from a string, so the tests that pass "Forever" or
// "Ping" as a name depend on these entries.
const bool registered = (Messages<Runner>::Routine("Forever", &Runner::Forever),
                         Messages<Runner>::Method("Ping", &Runner::Ping), true);

class CoroutineTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
        go = GameObject::Create("runner");
        runner = go->AddComponent<Runner>();
    }
    Ref<GameObject> go;
    Ref<Runner> runner;
};

TEST_F(CoroutineTest, FirstStepRunsAtOnceThenNextFrameThenAfterScaledSeconds) {
    runner->StartCoroutine(runner->Steps());
    EXPECT_EQ(journal, (std::vector<std::string>{"step 1"}));
    Frames(1);
    EXPECT_EQ(journal.back(), "step 2");
    Frames(29);  // 29/30 s after the wait began
    EXPECT_EQ(journal.size(), 2u);
    // The wait began in the frame of step 2, so this 30th frame completes 30/30 s and is the first
    // in which step 3 may run. The routine then falls off its end and is no longer counted.
    Frames(1);
    EXPECT_EQ(journal.back(), "step 3");
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);
}

TEST_F(CoroutineTest, ScaledWaitsStandStillWhilePausedAndRealtimeWaitsGoOn) {
    runner->StartCoroutine(runner->Steps());
    Frames(1);  // now waiting one scaled second
    runner->StartCoroutine(runner->Realtime());
    // From here scaled time stands still: five seconds pass, yet the one-second scaled wait gains
    // nothing while the realtime wait runs out.
    Time::SetTimeScale(0);
    Seconds(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"step 1", "step 2", "realtime"}));
    Time::SetTimeScale(1);
    // The scaled wait still needs its full second, because none of the paused time was counted
    // towards it.
    Seconds(1);
    EXPECT_EQ(journal.back(), "step 3");
}

TEST_F(CoroutineTest, NestedRoutineRunsInsideItsParent) {
    Coroutine c = runner->StartCoroutine(runner->Outer());
    EXPECT_EQ(journal, (std::vector<std::string>{"outer start", "inner start"}));
    EXPECT_TRUE(c.IsRunning());
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
    EXPECT_FALSE(c.IsRunning());
}

TEST_F(CoroutineTest, WaitingOnAnotherCoroutine) {
    struct Waiter : MonoBehaviour {
        IEnumerator Run(Coroutine other) {
            co_yield other;
            journal.push_back("other done");
        }
    };
    Coroutine steps = runner->StartCoroutine(runner->Steps());
    auto waiter = go->AddComponent<Waiter>();
    // The wait crosses behaviours: Waiter holds only the handle of a coroutine that runs on
    // another component. Steps needs one frame and one second, so two seconds leave room for both
    // to finish.
    waiter->StartCoroutine(waiter->Run(steps));
    Seconds(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"step 1", "step 2", "step 3", "other done"}));
}

TEST_F(CoroutineTest, DeactivationAndDestructionStopCoroutinesButDisablingDoesNot) {
    runner->StartCoroutine(runner->Forever());
    Frames(3);
    // One tick comes from StartCoroutine itself and one from each of the three frames.
    EXPECT_EQ(runner->ticks, 4);

    runner->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(runner->ticks, 6) << "disabling the behaviour keeps its coroutines running";

    // Deactivation ends the routine for good. Activating the object again does not resume it, so
    // ticks stays at 6 through the last two frames.
    go->SetActive(false);
    Frames(2);
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(runner->ticks, 6);
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);

    runner->SetEnabled(true);
    // A fresh routine is needed here: the earlier one is already gone, and a count of 0 after the
    // destruction would otherwise prove nothing.
    runner->StartCoroutine(runner->Forever());
    Object::DestroyImmediate(go);
    Frames(2);
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);
}

TEST_F(CoroutineTest, StartingOnAnInactiveObjectIsAnError) {
    go->SetActive(false);
    Coroutine c = runner->StartCoroutine(runner->Forever());
    // A refused start reports through the log and an empty handle, so a caller can test the
    // handle.
    EXPECT_FALSE(c);
    EXPECT_EQ(CountLog(LogType::Error, "inactive"), 1);
}

TEST_F(CoroutineTest, StopByHandleByNameAndAll) {
    Coroutine byHandle = runner->StartCoroutine(runner->Forever());
    // All three run the same method and differ only in how they were started, which is what the
    // stop by name below depends on.
    runner->StartCoroutine("Forever");
    runner->StartCoroutine(runner->Forever());
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 3u);
    runner->StopCoroutine(byHandle);
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 2u);
    runner->StopCoroutine("Forever");  // only the one started by name
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 1u);
    runner->StopAllCoroutines();
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);
}

TEST_F(CoroutineTest, ExceptionInsideARoutineIsLoggedAndEndsIt) {
    runner->StartCoroutine(runner->Throws());
    // The first frame resumes the routine into its throw; the second shows that it is not resumed,
    // or logged, again.
    Frames(2);
    EXPECT_EQ(CountLog(LogType::Exception, "broken routine"), 1);
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);
}

// A routine that waits on a flag, as WaitUntil or WaitWhile, and notes when it goes on. The
// predicate holds a shared count, so the test sees when the loop lets go of it. The predicate is
// made before the co_yield: GCC 12 destroys a lambda temporary with non-trivial captures twice
// when it is made inside a co_yield operand.
IEnumerator WaitOnFlag(bool until, bool* flag, std::shared_ptr<int> hold) {
    // Both lambdas are locals of the coroutine frame and copy `hold`, as does the parameter
    // itself. The count can fall back to 1 only when the frame is destroyed and no copy of the
    // predicate is left in the loop.
    auto raised = [flag, hold] { return *flag; };
    auto lowered = [flag, hold] { return !*flag; };
    if (until) {
        co_yield WaitUntil(raised);
    } else {
        co_yield WaitWhile(lowered);
    }
    journal.push_back("went on");
}

TEST_F(CoroutineTest, PredicateWaitsGoOnInTheFrameTheirConditionTurnsAndLetGoOfThePredicate) {
    for (bool until : {true, false}) {
        SCOPED_TRACE(until ? "WaitUntil" : "WaitWhile");
        journal.clear();
        bool flag = false;
        auto hold = std::make_shared<int>(0);
        Coroutine c = runner->StartCoroutine(WaitOnFlag(until, &flag, hold));
        Frames(3);
        EXPECT_TRUE(journal.empty());
        EXPECT_TRUE(c.IsRunning());
        EXPECT_GT(hold.use_count(), 1);  // the waiting predicate holds a copy
        flag = true;
        Frames(1);
        EXPECT_EQ(journal, (std::vector<std::string>{"went on"}));
        EXPECT_FALSE(c.IsRunning());
        // The routine has already ended; one more frame is allowed before the test demands that
        // only its own `hold` remains.
        Frames(1);
        EXPECT_EQ(hold.use_count(), 1);
    }
}

TEST_F(CoroutineTest, WaitUntilAndEndOfFrame) {
    bool flag = false;
    runner->StartCoroutine(runner->WaitFor(&flag));
    Frames(3);
    EXPECT_TRUE(journal.empty());
    flag = true;
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"flag seen"}));

    journal.clear();
    Frames(1);  // Start has run; LateUpdate notes from now on
    runner->noteLateUpdate = true;
    // The routine reaches its wait at once and is due in the coming frame. "LateUpdate" in front
    // of its entry shows that end-of-frame waits resume after the LateUpdate pass.
    runner->StartCoroutine(runner->EndOfFrame());
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"LateUpdate", "end of frame"}));
}

// Notes its label when the routine frame holding it is destroyed.
struct FrameGuard {
    std::string label;
    ~FrameGuard() { journal.push_back("gone " + label); }
};

class Nester : public MonoBehaviour {
public:
    IEnumerator Level(int depth) {
        // Lives in the coroutine frame, so its destructor runs both when the body ends and when a
        // suspended frame is destroyed by a stop.
        FrameGuard guard{std::to_string(depth)};
        if (depth < 3) co_yield Level(depth + 1);
        journal.push_back("level " + std::to_string(depth));
        // Stops the very chain that is running. The body still carries on to the next co_yield,
        // but is not resumed from there, so "after" is missing for this depth.
        if (depth == stopAtDepth) StopAllCoroutines();
        co_yield nullptr;
        journal.push_back("after " + std::to_string(depth));
    }
    int stopAtDepth = 0;
};

// A handle names one run of a coroutine: it reads as present until the end of the frame in which
// the run ended, and neither it nor a wait on it is taken for a coroutine started later.
TEST_F(CoroutineTest, AnEndedCoroutinesHandleNeverNamesALaterOne) {
    Coroutine first = runner->StartCoroutine(runner->Forever());
    runner->StopCoroutine(first);
    EXPECT_TRUE(first) << "kept until the end of the frame";
    EXPECT_FALSE(first.IsRunning());
    Frames(1);
    EXPECT_FALSE(first);

    std::vector<Coroutine> later;
    // Several new coroutines give the ended one's record a chance to be reused. A handle that
    // matched by record alone would make the stop below hit one of them.
    for (int i = 0; i < 4; ++i) later.push_back(runner->StartCoroutine(runner->Forever()));
    runner->StopCoroutine(first);
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 4u);
    for (auto& c : later) EXPECT_TRUE(c.IsRunning());
    EXPECT_FALSE(first.IsRunning());

    struct Waiter : MonoBehaviour {
        IEnumerator Run(Coroutine other) {
            co_yield other;
            journal.push_back("other gone");
        }
    };
    auto waiter = go->AddComponent<Waiter>();
    // Waiting on an ended coroutine must not block. If the handle were taken for one of the later
    // Forever routines, the waiter would never go on, since those have no end.
    waiter->StartCoroutine(waiter->Run(first));
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"other gone"}));

    runner->StopAllCoroutines();
    Frames(1);
    for (auto& c : later) EXPECT_FALSE(c);
}

TEST_F(CoroutineTest, NestedFramesRunInnermostFirstAndAreDestroyedInnermostFirst) {
    struct Case {
        int stopAtDepth;
        std::vector<std::string> expected;
    };
    // With stopAtDepth 2, "level 3" is written at the start. The first frame writes "after 3" and
    // "gone 3", returns to depth 2 for "level 2", and the stop there destroys frames 2 and 1
    // before "level 1" is reached. Depth 0 does not occur, so the first case runs to its end,
    // which takes three frames.
    const Case cases[] = {
        {0,
         {"level 3", "after 3", "gone 3", "level 2", "after 2", "gone 2", "level 1", "after 1", "gone 1"}},
        {3, {"level 3", "gone 3", "gone 2", "gone 1"}},
        {2, {"level 3", "after 3", "gone 3", "level 2", "gone 2", "gone 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAtDepth);
        journal.clear();
        auto nester = GameObject::Create("nester")->AddComponent<Nester>();
        nester->stopAtDepth = c.stopAtDepth;
        Coroutine run = nester->StartCoroutine(nester->Level(1));
        Frames(4);
        EXPECT_EQ(journal, c.expected);
        EXPECT_FALSE(run.IsRunning());
        EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);
    }
}

// Destroying an object whose behaviour waits in a nested routine destroys every frame; records
// freed at the end of that frame are reused by coroutines started afterwards.
TEST_F(CoroutineTest, DestroyingTheOwnerEndsNestedRoutinesAndFreesTheirRecords) {
    for (int round = 0; round < 3; ++round) {
        journal.clear();
        auto holder = GameObject::Create("holder");
        auto nester = holder->AddComponent<Nester>();
        Coroutine run = nester->StartCoroutine(nester->Level(1));
        // Destroy is deferred, so the chain gets one more resume: depth 3 finishes and depth 2
        // starts before the remaining two frames are destroyed at the end of the frame.
        Object::Destroy(holder);
        EXPECT_TRUE(run.IsRunning()) << "until the end of the frame";
        Frames(1);
        EXPECT_EQ(journal, (std::vector<std::string>{"level 3", "after 3", "gone 3", "level 2", "gone 2", "gone 1"}));
        EXPECT_FALSE(run);
    }
    EXPECT_EQ(PlayerLoop::runningCoroutineCount(), 0u);
}

// A crowd of coroutines on one behaviour; while `acting`, some stop a later member and some
// start a new one in the middle of the pass.
class Crowd : public MonoBehaviour {
public:
    IEnumerator Member(int id) {
        while (true) {
            journal.push_back(std::to_string(id));
            // The limit keeps new members from acting. 1007 also ends in 7 and would start 2007
            // within its own first step, and so on without end.
            if (acting && id < 1000) {
                if (id % 10 == 3 && id + 20 < static_cast<int>(members.size())) StopCoroutine(members[static_cast<size_t>(id + 20)]);
                if (id % 10 == 7) StartCoroutine(Member(1000 + id));
            }
            co_yield nullptr;
        }
    }
    std::vector<Coroutine> members;
    bool acting = false;
};

// Over a long list, stops and starts in the middle of a pass keep the start order: a member
// stopped by an earlier one misses this pass, a new one runs its first step at once and comes
// last from the next frame on, and the stopped ones' records are reclaimed without reordering.
TEST_F(CoroutineTest, LongListsKeepStartOrderThroughStopsAndStartsMidPass) {
    constexpr int kCount = 120;
    auto crowd = GameObject::Create("crowd")->AddComponent<Crowd>();
    for (int id = 0; id < kCount; ++id) crowd->members.push_back(crowd->StartCoroutine(crowd->Member(id)));
    Frames(1);
    journal.clear();
    crowd->acting = true;
    Frames(1);
    crowd->acting = false;
    std::vector<std::string> acted, next;
    std::vector<bool> stopped(kCount, false);
    std::vector<int> started;
    for (int id = 0; id < kCount; ++id) {
        // A model of the pass, worked out without the loop. A stopped member stops nobody: 3 stops
        // 23, so 23 never reaches 43, and 43 goes on to stop 63. In all 23, 33, 63, 73, 103 and
        // 113 drop out.
        if (stopped[static_cast<size_t>(id)]) continue;
        acted.push_back(std::to_string(id));
        if (id % 10 == 3 && id + 20 < kCount) stopped[static_cast<size_t>(id + 20)] = true;
        if (id % 10 == 7) {
            // The new member's first step runs inside StartCoroutine, so its entry comes directly
            // after its starter's: "7", "1007", "8".
            acted.push_back(std::to_string(1000 + id));
            started.push_back(1000 + id);
        }
    }
    for (int id = 0; id < kCount; ++id) {
        if (!stopped[static_cast<size_t>(id)]) next.push_back(std::to_string(id));
    }
    for (int id : started) next.push_back(std::to_string(id));
    EXPECT_EQ(journal, acted);
    for (int round = 0; round < 2; ++round) {
        journal.clear();
        Frames(1);
        EXPECT_EQ(journal, next) << "frame " << round + 1 << " after the stops";
    }
    EXPECT_FALSE(crowd->members[23].IsRunning());
    EXPECT_TRUE(crowd->members[13].IsRunning());
}

// InvokeRepeating(0, 0.5) over 60 s of 1/30 s frames: at 0, 0.5, ..., 60.
TEST_F(CoroutineTest, InvokeRepeatingFollowsScaledTime) {
    runner->InvokeRepeating("Ping", 0.0f, 0.5f);
    EXPECT_EQ(runner->pings, 1) << "a delay of 0 fires at once";
    Seconds(60);
    // One call at once and 120 more at 0.5 s steps up to 60 s make 121. The paused ten seconds add
    // none, and the second after them adds two.
    EXPECT_EQ(runner->pings, 121);

    Time::SetTimeScale(0);
    Seconds(10);
    EXPECT_EQ(runner->pings, 121);
    Time::SetTimeScale(1);
    Seconds(1);
    EXPECT_EQ(runner->pings, 123);
    EXPECT_TRUE(runner->IsInvoking("Ping"));
    runner->CancelInvoke("Ping");
    EXPECT_FALSE(runner->IsInvoking());
}

TEST_F(CoroutineTest, InvokesAreCancelledByDeactivationAndUnknownNamesAreErrors) {
    int calls = 0;
    runner->Invoke([&] { ++calls; }, 0.2f);
    runner->InvokeRepeating([&] { ++calls; }, 0.1f, 0.1f);
    // Deactivation drops both pending calls, and activating again does not restore them, so a full
    // second brings no call.
    go->SetActive(false);
    go->SetActive(true);
    Seconds(1);
    EXPECT_EQ(calls, 0);

    // The name is looked up when Invoke is called: the error is there before a frame has run.
    runner->Invoke("Missing", 0.1f);
    EXPECT_EQ(CountLog(LogType::Error, "Missing"), 1);
}

}  // namespace
}  // namespace engine
