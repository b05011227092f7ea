/*
 * Turns the configured view's size, insets and scale into a pixel rectangle, or uses the full
 * screen when no view is configured.
 */
#include "platform/services/SafeArea.h"

#include "platform/io/Screen.h"

namespace engine {

// With width 400, left inset 10, right inset 20 and scale 2, x is 20 and the width is (400 - 10 -
// 20) * 2 = 740.
SafeAreaRect ComputeSafeAreaRect(const SafeAreaView& view) {
    const SafeAreaView::Insets insets = view.insets.value_or(SafeAreaView::Insets{});
    // The cast to float comes first on purpose: a scale such as 2.6 loses digits here, and the
    // products carry that rounding.
    const double s = static_cast<float>(view.scale);
    return SafeAreaRect{
        static_cast<float>(insets.left * s),
        static_cast<float>(insets.bottom * s),
        static_cast<float>((view.width - insets.left - insets.right) * s),
        static_cast<float>((view.height - insets.top - insets.bottom) * s),
    };
}

void GetSafeAreaRect(float* x, float* y, float* width, float* height) {
    const auto& view = ServiceConfig::Current().safeAreaView;
    const SafeAreaRect rect = view ? ComputeSafeAreaRect(*view)
                                   : SafeAreaRect{0.0f, 0.0f, static_cast<float>(Screen::width()),
                                                  static_cast<float>(Screen::height())};
    if (x) *x = rect.x;
    if (y) *y = rect.y;
    if (width) *width = rect.width;
    if (height) *height = rect.height;
}

}  // namespace engine
