/*
 * Exercises an event that calls a list of handlers, each either a target with a member function or
 * a free function known by its token. Handlers write to a shared journal, so a test compares the
 * exact order and arguments of the calls after a raise. The cases cover matching on removal,
 * changes made during a raise, exceptions, targets destroyed while registered, use from several
 * threads, and what an engine reset does to shared and to member events.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/core/Engine.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Cleared in SetUp; tests that raise more than once also clear it in between, to see each raise
// alone.
std::vector<std::string> journal;

// Shared by the tests, some of which end with handlers still added. Declared without kMemberEvent,
// it is emptied by Engine::Reset, as ThePlatformResetEmptiesEveryEvent checks.
HubEvent<Action<int, std::string>> testEvent;

class Listener : public MonoBehaviour {
public:
    void OnValue(int value, std::string text) { journal.push_back(name() + ":" + std::to_string(value) + text); }
    void OnOther(int value, std::string) { journal.push_back(name() + ".other:" + std::to_string(value)); }
};

// Has no engine base class, so a handler added through it gives the event a target whose static
// type says nothing about engine lifetime.
struct IValueSink {
    virtual ~IValueSink() = default;
    virtual void Take(int value, const std::string& text) = 0;
};

class SinkComponent : public MonoBehaviour, public IValueSink {
public:
    void Take(int value, const std::string& text) override { journal.push_back("sink:" + std::to_string(value) + text); }
};

// A target that is no engine object.
struct PlainTarget {
    std::string label;
    void OnValue(int value, const std::string&) { journal.push_back(label + ":" + std::to_string(value)); }
};

class HubEventTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
    }

    static Ref<Listener> MakeListener(const std::string& name) {
        return GameObject::Create(name)->AddComponent<Listener>();
    }
};

TEST_F(HubEventTest, RaiseWithoutHandlersCallsNothing) {
    EXPECT_FALSE(testEvent.HasHandlers());
    EXPECT_NO_THROW(testEvent.Raise(1, "x"));
    EXPECT_TRUE(journal.empty());
}

TEST_F(HubEventTest, HandlersRunInOrderAndRemoveTakesOutTheMostRecentEqualRegistration) {
    auto a = MakeListener("a");
    auto b = MakeListener("b");
    // The raw pointer and the handle are both accepted as targets, and adding the same pair twice
    // makes two calls per raise.
    testEvent.Add(a.get(), &Listener::OnValue);
    testEvent.Add(b, &Listener::OnValue);
    testEvent.Add(a.get(), &Listener::OnValue);

    testEvent.Raise(7, "!");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:7!", "b:7!", "a:7!"}));

    journal.clear();
    // Of a, b, a the last entry goes, leaving a, b; taking the first one would leave b, a.
    testEvent.Remove(a.get(), &Listener::OnValue);
    testEvent.Raise(8, "");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:8", "b:8"})) << "the later of the two registrations goes";
}

TEST_F(HubEventTest, RemoveNeedsTheSameTargetAndTheSameMember) {
    auto a = MakeListener("a");
    auto b = MakeListener("b");
    struct Case {
        const char* what;
        std::function<void()> remove;
        int expectedCount;
    };
    // Each row starts from one registration of a with OnValue and states how many are left after
    // its removal. The last row shows that a handle and a raw pointer to the same object count as
    // the same target.
    const Case cases[] = {
        {"other member of the same target", [&] { testEvent.Remove(a.get(), &Listener::OnOther); }, 1},
        {"same member of another target", [&] { testEvent.Remove(b.get(), &Listener::OnValue); }, 1},
        {"a token that names nothing", [&] { testEvent.Remove(HandlerToken{987654321}); }, 1},
        {"an empty token", [&] { testEvent.Remove(HandlerToken{}); }, 1},
        {"same target through a handle, same member", [&] { testEvent.Remove(a, &Listener::OnValue); }, 0},
    };
    for (const Case& c : cases) {
        testEvent.Add(a.get(), &Listener::OnValue);
        c.remove();
        EXPECT_EQ(testEvent.Count(), c.expectedCount) << c.what;
        // Brings the list back to empty for the next row; after the last row there is nothing left
        // to match, and the call must simply do nothing.
        testEvent.Remove(a.get(), &Listener::OnValue);
        ASSERT_EQ(testEvent.Count(), 0);
    }
}

TEST_F(HubEventTest, FunctionsAreRemovedByTheirTokens) {
    int calls = 0;
    // The weights 1 and 10 let the sum show which function ran.
    HandlerToken first = testEvent.Add([&](int, std::string) { calls += 1; });
    HandlerToken second = testEvent.Add([&](int, std::string) { calls += 10; });
    EXPECT_NE(first, second);
    EXPECT_FALSE(testEvent.Add(Action<int, std::string>{})) << "an empty function adds nothing";

    testEvent.Remove(first);
    testEvent.Raise(0, "");
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(testEvent.Count(), 1);
}

TEST_F(HubEventTest, ARaiseWorksOnTheListItReadFirst) {
    auto a = MakeListener("a");
    auto b = MakeListener("b");
    auto late = MakeListener("late");
    // a removes b and adds `late` during the raise.
    HandlerToken editor = testEvent.Add([&](int value, std::string) {
        if (value == 1) {
            testEvent.Remove(b.get(), &Listener::OnValue);
            testEvent.Add(late.get(), &Listener::OnValue);
        }
    });
    testEvent.Add(a.get(), &Listener::OnValue);
    testEvent.Add(b.get(), &Listener::OnValue);

    testEvent.Raise(1, "");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:1", "b:1"})) << "b still called, late not yet";

    journal.clear();
    testEvent.Remove(editor);
    testEvent.Raise(2, "");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:2", "late:2"}));
}

TEST_F(HubEventTest, AnErrorInAHandlerEndsTheRaiseAndReachesTheRaiser) {
    auto a = MakeListener("a");
    auto b = MakeListener("b");
    testEvent.Add(a.get(), &Listener::OnValue);
    HandlerToken thrower = testEvent.Add([](int, std::string) { throw std::runtime_error("listener failed"); });
    testEvent.Add(b.get(), &Listener::OnValue);

    // The order is a, thrower, b, so a has run and b is never reached. The exception passes
    // through Raise to its caller and no handler is dropped because of it.
    EXPECT_THROW(testEvent.Raise(3, ""), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:3"}));
    EXPECT_EQ(testEvent.Count(), 3) << "the list is left as it was";

    journal.clear();
    testEvent.Remove(thrower);
    testEvent.Raise(4, "");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:4", "b:4"}));
}

TEST_F(HubEventTest, AHandlerWhoseTargetWasDestroyedIsSkippedAndDropped) {
    auto gone = MakeListener("gone");
    auto stays = MakeListener("stays");
    auto sink = GameObject::Create("sink")->AddComponent<SinkComponent>();
    // Registered through the interface pointer, yet the event must still notice that the component
    // behind it has been destroyed.
    IValueSink* sinkInterface = sink.get();
    testEvent.Add(gone.get(), &Listener::OnValue);
    testEvent.Add(sinkInterface, &IValueSink::Take);
    testEvent.Add(stays.get(), &Listener::OnValue);

    Object::DestroyImmediate(gone->gameObject());
    Object::DestroyImmediate(sink->gameObject());
    // Meets two dead targets out of three; they are passed over and removed, so one handler is
    // left.
    testEvent.Raise(5, "");

    EXPECT_EQ(journal, (std::vector<std::string>{"stays:5"}));
    EXPECT_EQ(testEvent.Count(), 1);
}

TEST_F(HubEventTest, AHandlerCanBeRemovedFromItsTargetsDestroyMessage) {
    class SelfRemoving : public MonoBehaviour {
    public:
        void OnEnable() override { testEvent.Add(this, &SelfRemoving::OnValue); }
        // Runs while the object is being torn down, so Remove must still recognise its target at
        // that point.
        void OnDestroy() override { testEvent.Remove(this, &SelfRemoving::OnValue); }
        void OnValue(int, std::string) {}
    };
    auto listener = GameObject::Create("self")->AddComponent<SelfRemoving>();
    ASSERT_EQ(testEvent.Count(), 1);
    Object::DestroyImmediate(listener->gameObject());
    EXPECT_EQ(testEvent.Count(), 0);
}

TEST_F(HubEventTest, PlainTargetsAreCalledWithTheArgumentsUnchanged) {
    PlainTarget plain{"plain"};
    testEvent.Add(&plain, &PlainTarget::OnValue);
    testEvent.Raise(-12, "ignored");
    // A plain target has no engine lifetime for the event to check, so it has to be removed before
    // the object goes away. The second raise then reaches nobody.
    testEvent.Remove(&plain, &PlainTarget::OnValue);
    testEvent.Raise(13, "");
    EXPECT_EQ(journal, (std::vector<std::string>{"plain:-12"}));
}

TEST_F(HubEventTest, ConcurrentAddsAndRemovesLoseNoRegistration) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Sized before the threads start and indexed by thread, so no two threads touch the same token
    // list and the event is all they contend for.
    std::vector<std::vector<HandlerToken>> tokens(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) tokens[t].push_back(testEvent.Add([](int, std::string) {}));
            // Remove every second one again while the others still add.
            for (int i = 0; i < kPerThread; i += 2) testEvent.Remove(tokens[t][i]);
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads add 200 each, 800 in all, and each removes its 100 even-numbered ones, which
    // leaves 400. The joins come first so that the count is final.
    EXPECT_EQ(testEvent.Count(), kThreads * kPerThread / 2);
}

TEST_F(HubEventTest, ThePlatformResetEmptiesEveryEvent) {
    testEvent.Add([](int, std::string) {});
    engine::Engine::Reset(dataDir());
    EXPECT_FALSE(testEvent.HasHandlers());
}

// Under the address sanitizer a reset reaching a freed member event is a use after free.
TEST_F(HubEventTest, AMemberEventDiesWithItsOwnerAndThePlatformResetLeavesItAlone) {
    struct Owner {
        // The kMemberEvent argument marks the event as part of an object that may die before the
        // engine is reset, so the reset must not touch it.
        HubEvent<std::function<void()>> changed{kMemberEvent};
    };
    int calls = 0;
    auto owner = std::make_unique<Owner>();
    owner->changed.Add([&] { ++calls; });
    owner->changed.Raise();
    owner.reset();
    engine::Engine::Reset(dataDir());
    // May be given the memory the first owner had. A handler that outlived its event would raise
    // `calls` to 2.
    auto second = std::make_unique<Owner>();
    second->changed.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(second->changed.HasHandlers());
}

}  // namespace
}  // namespace longhaul
