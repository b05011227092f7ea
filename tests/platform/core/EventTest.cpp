#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Event.h"

namespace engine {
namespace {

// Handlers changed while the event runs: the running raise keeps the handlers it began with, a
// raise from inside a handler sees them as they are then, and the next raise sees the change.
struct EventFixture {
    Event<int> event;
    std::vector<std::string> calls;
    int tokens[3] = {};

    void AddNamed(int index, std::function<void(int)> then = {}) {
        tokens[index] = event.Add([this, index, then](int depth) {
            calls.push_back(std::to_string(index) + "@" + std::to_string(depth));
            if (then) then(depth);
        });
    }
};

TEST(EventTest, ChangesDuringARaiseTakeEffectOnTheNext) {
    struct Case {
        const char* label;
        std::function<void(EventFixture&)> duringFirst;  // run by handler 0 in the outer raise
        std::vector<std::string> firstRaise;
        std::vector<std::string> secondRaise;
    };
    const Case cases[] = {
        {"nothing", {}, {"0@0", "1@0", "2@0"}, {"0@0", "1@0", "2@0"}},
        {"remove a later handler", [](EventFixture& f) { f.event.Remove(f.tokens[2]); }, {"0@0", "1@0", "2@0"},
         {"0@0", "1@0"}},
        {"remove itself", [](EventFixture& f) { f.event.Remove(f.tokens[0]); }, {"0@0", "1@0", "2@0"},
         {"1@0", "2@0"}},
        {"clear", [](EventFixture& f) { f.event.Clear(); }, {"0@0", "1@0", "2@0"}, {}},
        {"add one", [](EventFixture& f) { f.event.Add([&f](int) { f.calls.push_back("new"); }); },
         {"0@0", "1@0", "2@0"}, {"0@0", "1@0", "2@0", "new"}},
        {"remove then raise inside",
         [](EventFixture& f) {
             f.event.Remove(f.tokens[1]);
             f.event.Raise(1);
         },
         {"0@0", "0@1", "2@1", "1@0", "2@0"}, {"0@0", "2@0"}},
        {"add then raise inside",
         [](EventFixture& f) {
             f.event.Add([&f](int depth) { f.calls.push_back("new@" + std::to_string(depth)); });
             f.event.Raise(1);
         },
         {"0@0", "0@1", "1@1", "2@1", "new@1", "1@0", "2@0"}, {"0@0", "1@0", "2@0", "new@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EventFixture f;
        bool first = true;
        f.AddNamed(0, [&](int depth) {
            if (first && depth == 0 && c.duringFirst) {
                first = false;
                c.duringFirst(f);
            }
        });
        f.AddNamed(1);
        f.AddNamed(2);
        f.event.Raise(0);
        EXPECT_EQ(f.calls, c.firstRaise);
        f.calls.clear();
        first = false;
        f.event.Raise(0);
        EXPECT_EQ(f.calls, c.secondRaise);
    }
}

// The owner of an event may be destroyed by one of its handlers, also from a nested raise: no
// later handler runs, and the running handler keeps its captures until it returns.
TEST(EventTest, AHandlerMayDestroyTheEvent) {
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested);
        auto event = std::make_unique<Event<int>>();
        std::vector<std::string> calls;
        const std::string label = "destroyer";
        event->Add([&](int depth) {
            calls.push_back("first@" + std::to_string(depth));
            if (nested && depth == 0) event->Raise(1);
        });
        event->Add([&, label](int depth) {
            if (nested && depth == 0) {
                calls.push_back("second@0");
                return;
            }
            event.reset();
            calls.push_back(label + "@" + std::to_string(depth));  // reads its capture afterwards
        });
        event->Add([&](int depth) { calls.push_back("third@" + std::to_string(depth)); });
        event->Raise(0);
        EXPECT_FALSE(event);
        if (nested) EXPECT_EQ(calls, (std::vector<std::string>{"first@0", "first@1", "destroyer@1"}));
        else EXPECT_EQ(calls, (std::vector<std::string>{"first@0", "destroyer@0"}));
    }
}

TEST(EventTest, EmptyCountsPresentHandlersAndAThrowingHandlerLeavesTheEventUsable) {
    Event<> event;
    EXPECT_TRUE(event.empty());
    int calls = 0;
    const int throwing = event.Add([] { throw std::runtime_error("handler failed"); });
    event.Add([&] { ++calls; });
    EXPECT_FALSE(event.empty());
    EXPECT_THROW(event.Raise(), std::runtime_error);
    event.Remove(throwing);
    event.Raise();
    EXPECT_EQ(calls, 1);
    event.Clear();
    EXPECT_TRUE(event.empty());
    event.Raise();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
