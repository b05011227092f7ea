/*
 * Lights the lamp groups of a traffic light by phase and calls subscribers as its own cycle
 * changes them. A pattern comes either from outside or from the endless cycle here, and both go
 * through one lamp setter, which also records whether stop is lit. Only the own cycle raises the
 * events. Subscriber lists are never edited in place: a change builds a new list and swaps it in.
 */
#include "game/traffic/TrafficLight.h"

namespace longhaul {

int TrafficLightHandler::Add(Callback callback) {
    const int token = nextToken_.fetch_add(1);
    std::shared_ptr<const List> current = list_.load();
    std::shared_ptr<const List> updated;
    do {
        auto copy = std::make_shared<List>(*current);
        // The callback is copied, not moved, because a failed exchange reloads the current list
        // and this body runs again with the same callback and token.
        copy->push_back({token, callback});
        updated = std::move(copy);
    } while (!list_.compare_exchange_weak(current, updated));
    return token;
}

void TrafficLightHandler::Remove(int token) {
    std::shared_ptr<const List> current = list_.load();
    std::shared_ptr<const List> updated;
    do {
        auto copy = std::make_shared<List>();
        for (const Entry& entry : *current) {
            if (entry.token != token) copy->push_back(entry);
        }
        updated = std::move(copy);
    } while (!list_.compare_exchange_weak(current, updated));
}

bool TrafficLightHandler::empty() const { return list_.load()->empty(); }

void TrafficLightHandler::Invoke() const {
    // The pass runs over one snapshot: a callback that adds or removes subscribers changes the
    // next call, not this one.
    const std::shared_ptr<const List> current = list_.load();
    for (const Entry& entry : *current) entry.callback();
}

namespace {

void SetGroup(const std::vector<Ref<Component>>& lamps, bool on) {
    for (const auto& lamp : lamps) {
        if (lamp) lamp->gameObject()->SetActive(on);
    }
}

}  // namespace

void TrafficLight::SetLamps(bool go, bool caution, bool stop) {
    SetGroup(goLamps, go);
    SetGroup(cautionLamps, caution);
    SetGroup(stopLamps, stop);
    stopLit_ = stop;
}

void TrafficLight::ApplyControllerPattern(int controllerPhase) {
    switch (controllerPhase) {
        case 0: SetLamps(false, false, true); green = false; break;
        case 1: SetLamps(false, true, true); green = false; break;
        case 2: SetLamps(true, false, false); green = true; break;
        case 3: SetLamps(false, true, false); green = false; break;
        case 4: SetLamps(false, false, true); green = false; break;
        default: break;  // unchanged
    }
}

// go 10 s, caution 2 s, stop 10 s, caution 2 s.
IEnumerator TrafficLight::RunCycle() {
    if (phase < 0 || phase > 4) phase = 4;
    while (true) {
        switch (phase) {
            case 0:
                SetLamps(true, false, false);
                if (!OnGo.empty()) OnGo.Invoke();
                green = true;
                break;
            case 1:
            case 3:
                SetLamps(false, true, false);
                // This fires in phases 1, 2 and 3, so subscribers are called for caution as well
                // as stop.
                if (!OnStop.empty()) OnStop.Invoke();
                green = false;
                break;
            case 2:
                SetLamps(false, false, true);
                if (!OnStop.empty()) OnStop.Invoke();
                green = false;
                break;
            default: break;
        }
        // The wait depends on the phase to come. Go lit in phase 0 moves on to 1 and waits 10 s;
        // caution in phase 3 moves on to 4 without a wait, and 4 changes no lamp, moves on to 0
        // and waits the 2 s.
        phase = phase == 4 ? 0 : phase + 1;
        switch (phase) {
            case 0:
            case 2: co_yield shortWait_; break;
            case 1:
            case 3: co_yield longWait_; break;
            default: break;
        }
    }
}

ENGINE_REFLECT_DEFINE(TrafficLight, "TrafficLight", Base<MonoBehaviour>(), Field("goLamps", &TrafficLight::goLamps),
                      Field("cautionLamps", &TrafficLight::cautionLamps), Field("stopLamps", &TrafficLight::stopLamps),
                      Field("phase", &TrafficLight::phase));

}  // namespace longhaul
