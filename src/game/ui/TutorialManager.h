#pragma once
// The tutorial manager: decides whether a page may be shown, hands it to the tutorial window
// (retrying every 0.2 s of game time while the window is not loaded) and remembers every page
// shown, as a key per page in the cloud preferences and in the current profile's record. It also
// answers whether the routes are unlocked, starts the first tutorial when a job becomes active,
// and gives the screen measures the pages are laid out against.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/ui/TutorialData.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

class DeliveryJob;
class ShownHintsRecord;

class TutorialManager : public MonoBehaviour {
public:
    static constexpr std::string_view kFirstPageId = "first_job";
    // Seconds of game time between two tries while the tutorial window is not loaded.
    static constexpr float kRetryDelay = 0.2f;
    // Seconds of game time between two looks at the time scale while the first page waits.
    static constexpr float kFirstPagePoll = 0.5f;
    static constexpr std::string_view kStartEventName = "tutorial_start";
    static constexpr std::string_view kStartEventParameter = "tutorial";

    // Every page of the game; lookups by id search this list (a missing entry ends the search).
    std::vector<Ref<TutorialData>> pages;
    // Pages already shown may be shown again.
    bool showAgain = false;
    // Master switch: off, no page is shown and every page counts as shown.
    bool tutorialsEnabled = true;
    // Read the screen size on every query instead of once.
    bool alwaysRefreshScreenSize = false;
    // Forget every shown page when the manager wakes (a development switch).
    bool resetOnStart = false;
    // The page whose first showing logs the tutorial-start analytics event.
    Ref<TutorialData> startPage;
    // The page shown first.
    std::string firstPageId{kFirstPageId};
    // Times the first tutorial was asked for.
    int firstTutorialRequests = 0;

    // The manager, cached; the first one loaded when the cache is empty or destroyed.
    static Ref<TutorialManager> GetInstance();

    // Refreshes the screen size; the first manager to wake becomes the instance and survives
    // scene loads, a later one destroys its own object. Hands its queries and its page request to
    // the career.
    void Awake() override;
    // While enabled, an activated job (GameEvents::OnCurrentJobChanged) starts the first
    // tutorial.
    void OnEnable() override;
    void OnDisable() override;
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);

    // Shows the page when allowed; true when it was handed to the tutorial window.
    static bool ShowTutorial(std::string_view pageId);
    // Whether the page may be shown: never shown (no key, not in the record), or showAgain.
    static bool ShouldShow(std::string_view pageId);
    // Records the page as shown, only with a manager whose tutorials are enabled.
    static void MarkShown(std::string_view pageId);
    // Records the page as shown whatever the manager says.
    static void SetShownFlag(std::string_view pageId);
    static bool IsEntryShown(const Ref<TutorialData>& page);
    static bool IsUnseenStartPage(const Ref<TutorialData>& page);
    // True without an enabled manager, or once any of the configured unlock pages was shown.
    static bool AreRoutesUnlocked();
    // The ids of the manager's pages (missing pages and empty ids left out); none without a
    // manager.
    static std::vector<std::string> PageIds();
    // Deletes the local key of every page of the list (the cloud copies stay) and clears the
    // current profile's record.
    static void ResetAll();
    // Waits `delay` seconds of game time, then ShowTutorial(pageId).
    static IEnumerator ShowTutorialDelayed(std::string pageId, float delay);
    void ShowTutorialAfter(std::string_view pageId, float delay);
    // Starts the first-tutorial waiter when the first page may be shown.
    void StartFirstTutorial();

    // Screen measures (device pixels, origin bottom-left).
    static Rect GetSafeAreaRect();
    static Rect GetSafeArea() { return GetSafeAreaRect(); }
    static void RefreshScreenSize();
    static Vector2 GetUsableScreenSize();

    // The current profile's record; none without a profile.
    static ShownHintsRecord* CurrentRecord();

private:
    IEnumerator WaitForFirstPage();
    static void WriteShown(std::string_view pageId);
};

ENGINE_REFLECT_DECLARE(TutorialManager);

}  // namespace longhaul
