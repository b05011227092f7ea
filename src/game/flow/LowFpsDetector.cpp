/*
 * Counts frames and game time in Update until a window is full, then turns them into a rate and
 * either starts a new window or stops for good. The done flag ends the measuring; Start sets it
 * early when there is nothing to offer.
 */
#include "game/flow/LowFpsDetector.h"

#include <string>

#include "game/core/SettingsStore.h"
#include "game/ui/DialogBox.h"

namespace longhaul {

void LowFpsDetector::Start() {
    if (PlayerPrefs::HasKey(kOfferedKey)) done = true;
    SettingsStore::GetInstance();
    if (SettingsStore::GetQualityLevel() == 0) done = true;
}

void LowFpsDetector::Update() {
    if (done) return;
    // The frame that finds the window full only evaluates it; neither its time nor the frame
    // itself is counted.
    if (elapsed < sampleSeconds) {
        elapsed += Time::deltaTime();
        ++frameCount;
        return;
    }
    // 8 frames in 0.5 s give 16, below 18, and lead to the offer; 10 frames give 20 and a new
    // window.
    measuredFps = static_cast<float>(frameCount) / elapsed;
    frameCount = 0;
    elapsed = 0.0f;
    if (measuredFps < kLowFps) {
        // Set whether or not the offer succeeds, so this component asks at most once.
        done = true;
        // Stored only once the offer is on screen: a scene without a dialog keeps it for later.
        if (OfferLowestQuality()) PlayerPrefs::SetInt(kOfferedKey, 1);
    }
}

void LowFpsDetector::SetLowestQuality() {
    SettingsStore::GetInstance();
    SettingsStore::ApplyQualityLevel(0);
}

bool LowFpsDetector::OfferLowestQuality() {
    Ref<DialogBox> dialog = DialogBox::GetInstance();
    if (!dialog) {
        Debug::LogError("LowFpsDetector: no dialog box is loaded; the lower-quality offer is not shown", this);
        return false;
    }
    dialog->Clear();
    dialog->SetMessage(std::string(kOfferMessage));
    dialog->AddButton(dialog->secondaryButtonTemplate, std::string(kKeepLabel), nullptr, "");
    dialog->AddButton(dialog->primaryButtonTemplate, std::string(kLowerLabel), &LowFpsDetector::SetLowestQuality, "");
    dialog->Show();
    return true;
}

ENGINE_REFLECT_DEFINE(LowFpsDetector, "LowFpsDetector", Base<MonoBehaviour>(),
                      Field("frameCount", &LowFpsDetector::frameCount), Field("elapsed", &LowFpsDetector::elapsed),
                      Field("measuredFps", &LowFpsDetector::measuredFps),
                      Field("sampleSeconds", &LowFpsDetector::sampleSeconds), Field("done", &LowFpsDetector::done));

}  // namespace longhaul
