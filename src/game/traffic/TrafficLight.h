#pragma once
// A traffic light: three groups of lamp objects (go, caution, stop), a phase, and the go flag the
// junction's signal rule reads. A TrafficLightController drives it; it also has a simpler cycle of
// its own with two events.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// A multicast callback without arguments: invoking it calls every subscriber in subscription
// order. Subscribing and unsubscribing swap the whole list with a compare-and-exchange, retried
// until it succeeds, so they are safe against a concurrent change.
class TrafficLightHandler {
public:
    using Callback = std::function<void()>;

    // Returns the token that unsubscribes.
    int Add(Callback callback);
    void Remove(int token);
    bool empty() const;
    void Invoke() const;

private:
    struct Entry {
        int token;
        Callback callback;
    };
    using List = std::vector<Entry>;
    std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
    std::atomic<int> nextToken_{1};
};

class TrafficLight : public MonoBehaviour {
public:
    TrafficLightHandler OnGo;
    TrafficLightHandler OnStop;
    // True only while the go lamps are lit by a cycle.
    bool green = false;
    std::vector<Ref<Component>> goLamps;
    std::vector<Ref<Component>> cautionLamps;
    std::vector<Ref<Component>> stopLamps;
    int phase = 0;

    int AddOnGo(TrafficLightHandler::Callback callback) { return OnGo.Add(std::move(callback)); }
    void RemoveOnGo(int token) { OnGo.Remove(token); }
    int AddOnStop(TrafficLightHandler::Callback callback) { return OnStop.Add(std::move(callback)); }
    void RemoveOnStop(int token) { OnStop.Remove(token); }

    // Whether the stop lamps are lit by the last pattern applied: controller patterns 0, 1 and 4
    // (and the unchanged 5 after 4), own-cycle pattern 2. This is the light's "stop" for the
    // player's stop-signal test, not `phase == 0`: the controller applies a pattern and then
    // advances the phase, so the phase reads 0 only during the 16 s wait after pattern 5, which
    // would leave out the 2 s of red before each go.
    bool ShowsStop() const { return stopLit_; }
    // Whether the light shows go.
    bool ShowsGo() const { return green; }

    // The controller's pattern of a phase (5 leaves everything unchanged).
    void ApplyControllerPattern(int controllerPhase);
    // The light's own cycle, endless. A starting phase outside 0..4 runs as 4: the cycle only
    // advances such a phase without waiting, which would stall the frame.
    IEnumerator RunCycle();

private:
    void SetLamps(bool go, bool caution, bool stop);
    bool stopLit_ = false;
    WaitForSeconds shortWait_{2.0f};
    WaitForSeconds longWait_{10.0f};
};

ENGINE_REFLECT_DECLARE(TrafficLight);

}  // namespace longhaul
