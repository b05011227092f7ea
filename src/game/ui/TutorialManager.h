#pragma once
// The tutorial manager. So far it takes the request to start the first tutorial when a job is
// activated; the tutorial pages, their display and the shown-page records come with the
// tutorials.
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob;

class TutorialManager : public MonoBehaviour {
public:
    static constexpr std::string_view kFirstPageId = "first_job";

    // The page shown first.
    std::string firstPageId{kFirstPageId};
    // Times the first tutorial was asked for.
    int firstTutorialRequests = 0;

    // The scene's tutorial manager, cached; none when none is loaded.
    static Ref<TutorialManager> GetInstance();

    // Asks for the first tutorial page.
    void StartFirstTutorial() { ++firstTutorialRequests; }

    // Hands the route query to the career (TutorialProgress) when the manager wakes.
    void Awake() override;
    // While enabled, an activated job (GameEvents::OnCurrentJobChanged) starts the first
    // tutorial.
    void OnEnable() override;
    void OnDisable() override;
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);

    // True without an enabled tutorial manager, or once the current profile has been shown any
    // of the pages that unlock the routes (GameConfig::tutorialPages).
    static bool AreRoutesUnlocked();

    // Shows the page once: records it as shown in the current profile and logs it; nothing
    // without an enabled tutorial manager or a profile, or when the page was shown before.
    // Returns whether it was shown. (The page's window comes with the tutorial pages.)
    static bool ShowTutorial(std::string_view pageKey);
    // Records the page as shown in the current profile without showing it.
    static void MarkShown(std::string_view pageKey);
};

ENGINE_REFLECT_DECLARE(TutorialManager);

}  // namespace longhaul
