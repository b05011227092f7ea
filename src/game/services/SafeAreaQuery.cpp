/*
 * Wraps the platform's four output values in one Rect; they start at zero.
 */
#include "game/services/SafeAreaQuery.h"

#include "platform/services/SafeArea.h"

namespace longhaul {

engine::Rect SafeAreaQuery::GetSafeAreaRect() {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    engine::GetSafeAreaRect(&x, &y, &width, &height);
    return engine::Rect(x, y, width, height);
}

}  // namespace longhaul
