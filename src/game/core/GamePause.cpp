#include "game/core/GamePause.h"

namespace longhaul::GamePause {
namespace {

Query& Current() {
    static Query query = nullptr;
    return query;
}

}  // namespace

void SetQuery(Query query) { Current() = query; }
bool IsHeldByGame() { return Current() && Current()(); }

}  // namespace longhaul::GamePause
