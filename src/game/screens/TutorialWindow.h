#pragma once
// The tutorial window, least form: shows a page's text with its alignment in its popup, placed and
// sized from the page's layout values, the safe area and the canvas scale; outlines each marked
// area with a rounded screen line; pauses the game at once or after the page's delay and caps the
// speed of the truck and its trailer; continues to the page's follow-up or closes and lets time
// run again. Each marked area is also filled by a mask mesh in the mask material, drawn behind the
// popup and the outlines. The window's rectangle stretches over its canvas, so its lines measure
// from the screen's bottom-left corner.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/ui/TutorialData.h"
#include "game/ui/TutorialPageView.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Texture2D.h"
#include "platform/kits/ScreenLine.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace longhaul {

class TutorialWindow;

// The fill of one marked area: a mesh over the area's outline on an object of its own under the
// window, its first child, so that the popup and the outlines are drawn over it. The object's
// rectangle sits at the window's bottom-left corner, the frame the outline's points are
// measured in.
struct TutorialMaskQuad {
    static constexpr std::string_view kObjectName = "TutorialMask";

    Ref<GameObject> quadObject;
    Ref<RectTransform> rect;
    Ref<CanvasRenderer> renderer;
    // The last fill mesh.
    Ref<Mesh> mesh;

    static TutorialMaskQuad Create();
    // Parents the object to the window at its bottom-left corner and makes it the first child.
    void Place(TutorialWindow& window);
    // Fills the closed outline `points` (the line's own point list) in the material's colour.
    void SetMesh(const TutorialWindow& window, const std::vector<Vector2>& points, const Ref<Material>& material);
};

class TutorialWindow : public TutorialPageView {
public:
    static constexpr std::string_view kLinePrefix = "TutorialLine";
    static constexpr float kCornerRadius = 10.0f;
    static constexpr int kCornerSegments = 5;

    // The object shown while a page is up; the window's own object when unset.
    Ref<GameObject> popup;
    Ref<Text> text;
    // The page's picture: its sprite, or one loaded from its path a frame later.
    Ref<Image> pageImage;
    bool isLoadingImage = false;
    // Outline width in reference pixels, and the texture of style-1 outlines.
    float lineWidth = 5.0f;
    Ref<Texture2D> lineTexture;
    // One outline per marked area ever shown (index = area index); kept and reused.
    std::vector<Ref<ScreenLine>> lines;
    // The material of the mask meshes; without one the masks draw nothing.
    Ref<Material> maskMaterial;
    // One mask per marked area ever shown (index = area index); kept and reused.
    std::vector<TutorialMaskQuad> maskQuads;
    // The page on screen; none once closed.
    Ref<TutorialData> currentPage;

    // The loaded window, cached; none while none is loaded.
    static Ref<TutorialWindow> GetInstance();

    void Show(const Ref<TutorialData>& page) override;
    // Shows the page's follow-up through the tutorial manager, or closes on the last page (or
    // when the follow-up is not shown).
    void OnContinue() override;
    // The follow-up page, or closing when there is none.
    void Advance();
    // Hides the page; the time scale goes back to 1 unless the game holds a pause of its own.
    void Close();
    void CloseAll() { Close(); }

    // Cuts the object's rigid body's velocity and angular velocity to the page's maxBodySpeed,
    // keeping their directions. Objects without a body are left alone.
    static void LimitBodySpeed(const Ref<GameObject>& object, const TutorialData& page);

    // The usable screen height over the root canvas's reference height.
    float LayoutScale() const;

    // Makes mask i (creating the masks up to it) fill the outline of line i, and shows it.
    void UpdateMask(size_t i);
    void AddMaskQuad();

private:
    Ref<GameObject> PopupObject() const { return popup ? popup : gameObject(); }
    Ref<Canvas> RootCanvas() const;
    void PlacePopup(const TutorialData& page, float k, float s);
    void OutlineAreas(const TutorialData& page, float k, float s);
    // Hides every outline and mask.
    void HideLines();
    void SetupImage(const TutorialData& page);
    IEnumerator LoadImageAsync(std::string path);
    void ApplyPause(const TutorialData& page);
    void StopPendingPause();
    IEnumerator PauseAfter(float seconds);

    Coroutine pendingPause_;
};

ENGINE_REFLECT_DECLARE(TutorialWindow);

}  // namespace longhaul
