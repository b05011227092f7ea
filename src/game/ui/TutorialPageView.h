#pragma once
// What the tutorial manager and its buttons ask of the tutorial window, which stands a floor above
// them: show a page, and go on from it.
#include "game/Platform.h"
#include "game/ui/TutorialData.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TutorialPageView : public MonoBehaviour {
public:
    // The loaded view, cached; none while none is loaded.
    static Ref<TutorialPageView> GetInstance();

    virtual void Show(const Ref<TutorialData>& page) = 0;
    // Shows the page's follow-up, or closes on the last page.
    virtual void OnContinue() = 0;
};

ENGINE_REFLECT_DECLARE(TutorialPageView);

}  // namespace longhaul
