/*
 * Switches one signal's lamps and the red flag of its lanes together, either at once with SetGreen
 * or through an amber phase run as a coroutine by StartChange. During amber stateIndex already
 * holds the new state while isGreen keeps the old one until the end, and Change relies on that to
 * tell its direction.
 */
#include "game/traffic/cars/TrafficCarSignalHead.h"

#include "game/traffic/cars/TrafficCarLane.h"

namespace longhaul::cars {

std::vector<Ref<GameObject>>* TrafficCarSignalHead::GetLamps(int state) {
    if (state == 0) return &greenLamps;
    if (state == 1) return &redLamps;
    return nullptr;
}

void TrafficCarSignalHead::Show(std::vector<Ref<GameObject>>* lamps, bool shown) {
    if (!lamps) return;
    for (const Ref<GameObject>& lamp : *lamps)
        if (lamp) lamp->SetActive(shown);
}

void TrafficCarSignalHead::SetLanesRed(bool red) {
    for (const Ref<TrafficCarLane>& lane : controlledLanes)
        if (lane) lane->SetRed(red);
}

void TrafficCarSignalHead::SetGreen(bool green) {
    Show(green ? &redLamps : &greenLamps, false);
    Show(&amberLamps, false);
    Show(green ? &greenLamps : &redLamps, true);
    SetLanesRed(!green);
    isGreen = green;
    stateIndex = green ? 0 : 1;
}

void TrafficCarSignalHead::StartChange() {
    const int from = stateIndex;
    int to = from + 1;
    if (to >= 2) to = 0;
    stateIndex = to;
    StartCoroutine(Change(from, to));
}

// The lanes are red for the whole amber phase in both directions. From green they turn red and the
// green lamps go out before the wait; from red the red lamps stay lit beside amber, and the lanes
// are released only after it.
IEnumerator TrafficCarSignalHead::Change(int from, int to) {
    if (isGreen) {
        Show(GetLamps(from), false);
        SetLanesRed(true);
    }
    Show(&amberLamps, true);
    co_yield amberWait_;
    if (!isGreen) {
        Show(GetLamps(from), false);
        SetLanesRed(false);
    }
    Show(&amberLamps, false);
    Show(GetLamps(to), true);
    isGreen = to == 0;
}

ENGINE_REFLECT_DEFINE(TrafficCarSignalHead, "TrafficCarSignalHead", Base<MonoBehaviour>(),
                      Field("greenLamps", &TrafficCarSignalHead::greenLamps),
                      Field("amberLamps", &TrafficCarSignalHead::amberLamps),
                      Field("redLamps", &TrafficCarSignalHead::redLamps),
                      Field("controlledLanes", &TrafficCarSignalHead::controlledLanes));

}  // namespace longhaul::cars
