// Serialized events: authored listeners first, run-time ones after; removal and destroyed targets.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/UIEvent.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Each operation appends its own mark to one shared string, so a single comparison shows which
// listeners ran, in which order and with what argument.
class Recorder : public MonoBehaviour {
public:
    // Not owned, and used without a check: it must be set before any operation runs.
    std::string* log = nullptr;
    void Mark() { *log += 'A'; }
    void Say(std::string word) { *log += word; }
    void OnEvent(int value) { *log += std::to_string(value); }
    void Visit(Ref<GameObject> place) { *log += place ? place->name() : std::string("-"); }
    // The @ sets this apart from Visit, so the result tells whether the argument arrived as a
    // transform or as a game object.
    void Aim(Ref<Transform> place) { *log += place ? "@" + place->gameObject()->name() : std::string("@-"); }
};

class UIEventTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Authored calls find a method by its type name and operation name, so these must be
        // registered before any call is added. OnEvent is left out because the tests attach it
        // directly as a run-time listener.
        UIEventOperations::Register<Recorder>("Recorder", "Mark", &Recorder::Mark);
        UIEventOperations::Register<Recorder>("Recorder", "Say", &Recorder::Say);
        UIEventOperations::Register<Recorder>("Recorder", "Visit", &Recorder::Visit);
        UIEventOperations::Register<Recorder>("Recorder", "Aim", &Recorder::Aim);
        target = GameObject::Create("Target")->AddComponent<Recorder>();
        target->log = &log;
    }
    // Describes an authored call on the target. The target is the game object, and the type name
    // selects the component on it. Without an argument hasArgument is left as it was created.
    UIEventCall Call(const char* operation, const char* argument = nullptr) {
        UIEventCall call;
        call.target = target->gameObject();
        call.type = "Recorder";
        call.operation = operation;
        if (argument) {
            call.hasArgument = true;
            call.argument = argument;
        }
        return call;
    }
    Ref<Recorder> target;
    std::string log;
};

TEST_F(UIEventTest, AuthoredListenersRunBeforeRunTimeOnesAndStayAfterRemoveAll) {
    UIEvent<> event;
    // Added first on purpose of the order check: it still has to run after the authored listeners
    // added below.
    event.AddListener([&] { log += 'r'; });
    ASSERT_TRUE(event.AddAuthoredListener(Call("Mark")));
    ASSERT_TRUE(event.AddAuthoredListener(Call("Say", "!")));
    event.Invoke();
    EXPECT_EQ(log, "A!r");
    event.RemoveAllListeners();
    log.clear();
    event.Invoke();
    EXPECT_EQ(log, "A!") << "the authored listeners stay";
}

TEST_F(UIEventTest, RemoveListenerTakesOutThatHandlerOnly) {
    UIEvent<int> event;
    // A lambda cannot be compared with another, so it is removed by the handle returned here. A
    // method is removed by its object and method pointer instead.
    const auto first = event.AddListener([&](int v) { log += "f" + std::to_string(v); });
    event.AddListener(target.get(), &Recorder::OnEvent);
    event.AddListener([&](int v) { log += "l" + std::to_string(v); });
    event.RemoveListener(first);
    event.Invoke(3);
    // The first handler is gone and the other two run in the order they were added: "3" from
    // OnEvent, then "l3".
    EXPECT_EQ(log, "3l3");
    log.clear();
    event.RemoveListener(target.get(), &Recorder::OnEvent);
    event.Invoke(4);
    EXPECT_EQ(log, "l4");
}

TEST_F(UIEventTest, ListenersOfADestroyedTargetAreSkipped) {
    UIEvent<int> event;
    // Mark takes no parameter although the event carries an int; the authored call is accepted all
    // the same.
    ASSERT_TRUE(event.AddAuthoredListener(Call("Mark")));
    event.AddListener(target.get(), &Recorder::OnEvent);
    event.AddListener([&](int) { log += 'x'; });
    // Takes away the target of both the authored and the run-time listener. The log belongs to the
    // fixture, so the free-standing lambda can still write to it.
    Object::DestroyImmediate(target->gameObject());
    event.Invoke(1);
    EXPECT_EQ(log, "x");
}

TEST_F(UIEventTest, AnAuthoredListenerNamingAnUnknownOperationIsOneErrorLineAndSkipped) {
    UIEvent<> event;
    for (UIEventCall call : {Call("Vanish"), Call("Mark")}) {
        // The second call names an existing operation on an unknown type, so each half of the
        // lookup fails once.
        if (call.operation == "Mark") call.type = "NoSuchType";
        EXPECT_FALSE(event.AddAuthoredListener(call));
    }
    EXPECT_EQ(CountLog(LogType::Error, "'Vanish'"), 1);
    EXPECT_EQ(CountLog(LogType::Error, "'NoSuchType'"), 1);
    // A refused call is not stored, so invoking the event neither runs nor reports it again.
    EXPECT_EQ(event.authoredListenerCount(), 0);
    event.Invoke();
    EXPECT_EQ(log, "");
}

TEST_F(UIEventTest, AnAuthoredListenerHandsItsObjectArgumentToAnOperationTakingAnObject) {
    const Ref<GameObject> depot = GameObject::Create("Depot");
    struct Case {
        const char* operation;
        Ref<Object> argument;
        const char* expected;
    };
    // An argument that is missing or of the wrong kind reaches the operation as null, shown by
    // "-"; the call itself is not dropped.
    const Case cases[] = {
        {"Visit", depot, "Depot"},
        {"Aim", depot, "@Depot"},  // a game object stands for its component of the wanted type
        {"Aim", depot->transform(), "@Depot"},
        {"Visit", {}, "-"},
        {"Visit", target, "-"},  // a component is not a game object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        UIEvent<> event;
        UIEventCall call = Call(c.operation);
        call.objectArgument = c.argument;
        ASSERT_TRUE(event.AddAuthoredListener(call));
        // The log is shared by all cases, so it is emptied before each call.
        log.clear();
        event.Invoke();
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
}  // namespace engine
