/*
 * Answers pause questions and passes on pause requests through two registered function pointers,
 * which are set independently of each other.
 */
#include "game/core/GamePause.h"

namespace longhaul::GamePause {
namespace {

Query& Current() {
    static Query query = nullptr;
    return query;
}

Switch& CurrentSwitch() {
    static Switch hold = nullptr;
    return hold;
}

}  // namespace

void SetQuery(Query query) { Current() = query; }
bool IsHeldByGame() { return Current() && Current()(); }
void SetSwitch(Switch hold) { CurrentSwitch() = hold; }
// An unset switch short-circuits to false and is not called.
bool Hold(bool hold) { return CurrentSwitch() && CurrentSwitch()(hold); }

}  // namespace longhaul::GamePause
