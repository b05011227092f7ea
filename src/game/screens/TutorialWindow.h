#pragma once
// The tutorial window, least form: shows a page's text with its alignment in its popup and
// continues to the page's follow-up or closes.
#include "game/Platform.h"
#include "game/ui/TutorialData.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"

namespace longhaul {

class TutorialWindow : public MonoBehaviour {
public:
    // The object shown while a page is up; the window's own object when unset.
    Ref<GameObject> popup;
    Ref<Text> text;
    // The page on screen; none once closed.
    Ref<TutorialData> currentPage;

    // The loaded window, cached; none while none is loaded.
    static Ref<TutorialWindow> GetInstance();

    void Show(const Ref<TutorialData>& page);
    // Shows the page's follow-up through the tutorial manager, or closes on the last page.
    void OnContinue();
    void Close();

private:
    Ref<GameObject> PopupObject() const { return popup ? popup : gameObject(); }
};

ENGINE_REFLECT_DECLARE(TutorialWindow);

}  // namespace longhaul
