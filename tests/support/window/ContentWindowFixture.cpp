/*
 * Gives window tests the content pack's settings, applied only once the window is open, so a
 * skipped test leaves them alone.
 */
#include "support/window/ContentWindowFixture.h"

#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"

namespace longhaul::test {

void UseContentSettings() {
    // Set first, so the settings applied next can come from this folder.
    engine::Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    engine::Physics::ApplyContentSettings();
    engine::InputSettings::ApplyContentSettings();
}

void ContentWindowTest::SetUp() {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseContentSettings();
}

}  // namespace longhaul::test
