// The tutorial window places a page's popup from the usable screen, the safe area and the canvas
// scale, and outlines its marked areas with rounded screen lines in the canvas's draw list.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/screens/TutorialWindow.h"
#include "game/ui/TutorialManager.h"
#include "platform/io/Screen.h"
#include "platform/assets/Material.h"
#include "platform/assets/Sprite.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/GameFixture.h"
#include "support/TutorialFixture.h"
#include "support/CanvasFixture.h"

namespace longhaul {
namespace {

// Fixture for the window tests: a tutorial manager with two pages, a fitted canvas and a window
// whose popup, line texture and page image are set by hand. Tests edit a page in tutorials->pages
// first and then show it, because the window is checked against the page as it was when shown.
class TutorialWindowTest : public test::CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // Reference height 1080 on a 2160-pixel-high screen: k = 2, and the canvas scale is 2.
        Screen::SetSize(3840, 2160);
        // The ids decide the order: pages[0] is "one" and pages[1] is "two", which the tests rely
        // on when they index the pages and name a follow-up.
        tutorials = test::CreateTutorials({"one", "two"}, false);
        canvas = engine::test::FittedCanvas(Vector2(1920, 1080));
        Ref<GameObject> windowObject = test::Stretched("TutorialWindow", canvas->gameObject());
        window = windowObject->AddComponent<TutorialWindow>();
        // maskMaterial is left unset here, so a test that expects drawn masks has to assign one
        // before it shows a page.
        window->popup = test::Stretched("Popup", windowObject);
        Ref<RectTransform> popupRect = window->popup->GetComponent<RectTransform>();
        // With the upper anchor and the pivot pulled to the lower left corner, the popup no longer
        // stretches with its parent. Its sizeDelta is then its plain size and its anchoredPosition
        // the distance from that corner, which is what the placement test compares.
        popupRect->SetAnchorMax({0, 0});
        popupRect->SetPivot({0, 0});
        window->lineTexture = Object::Create<Texture2D>(4, 4);
        Ref<GameObject> imageObject = GameObject::Create("Image");
        imageObject->transform()->SetParent(window->popup->transform(), false);
        imageObject->AddComponent<RectTransform>();
        window->pageImage = imageObject->AddComponent<Image>();
        // Comes after the screen size is set, so that the manager works with 3840 x 2160.
        TutorialManager::RefreshScreenSize();
    }
    // Corners are fractions, (0, 0) to (1, 1) being the whole safe area. The page owns the area
    // through a shared pointer, so the returned reference stays good when a later call makes the
    // vector grow, and a test may go on changing the area until the page is shown.
    TutorialMarkedArea& AddArea(TutorialData& page, Vector2 from, Vector2 to) {
        auto area = std::make_shared<TutorialMarkedArea>();
        area->fromX = from.x, area->fromY = from.y, area->toX = to.x, area->toY = to.y;
        page.markedAreas.push_back(area);
        return *area;
    }
    // Builds the draw list afresh, so the answer reflects the objects as they are now. Null means
    // either that the window has no line at this index or that the line exists but is not drawn,
    // for example because it is inactive.
    const UIDrawRecord* LineRecord(size_t index) {
        UIDrawList::Build();
        if (index >= window->lines.size()) return nullptr;
        for (const UIDrawRecord& r : UIDrawList::records())
            if (r.graphic == window->lines[index].get()) return &r;
        return nullptr;
    }
    // Null covers a mask that exists without drawing, so tests that care about the difference also
    // look at maskQuads itself.
    const UIDrawRecord* MaskRecord(size_t index) {
        UIDrawList::Build();
        if (index >= window->maskQuads.size()) return nullptr;
        for (const UIDrawRecord& r : UIDrawList::records())
            if (r.graphic == window->maskQuads[index].renderer.get()) return &r;
        return nullptr;
    }
    // The limits start inside out, so the first point replaces all four of them. An empty list
    // would leave them inverted; callers pass the points of a record that is expected to be drawn.
    static Rect Bounds(const std::vector<Vector2>& points) {
        float xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
        for (const Vector2& p : points) {
            xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
        }
        return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
    }

    Ref<TutorialManager> tutorials;
    Ref<Canvas> canvas;
    Ref<TutorialWindow> window;
};

TEST_F(TutorialWindowTest, AWholeSafeAreaIsOutlinedByAClosedRoundedLineInTheAreasColour) {
    TutorialData& page = *tutorials->pages[0];
    // The area has no offsets and spans the full range, so its outline must have the same bounds
    // as the safe area.
    TutorialMarkedArea& whole = AddArea(page, {0, 0}, {1, 1});
    whole.color = Color(0.5f, 1.2f, -1.0f, 1.0f);
    whole.style = 1;
    ASSERT_TRUE(TutorialManager::ShowTutorial("one"));
    ASSERT_EQ(window->lines.size(), 1u);
    const UIDrawRecord* record = LineRecord(0);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->linePoints);
    const std::vector<Vector2>& points = *record->linePoints;
    // Each of the four corners is an arc of kCornerSegments steps and so has one point more than
    // it has steps. The last point repeats the first to close the loop. With 8 segments, for
    // instance, that would be 4 x 9 + 1 = 37 points.
    ASSERT_EQ(points.size(), size_t(4 * (TutorialWindow::kCornerSegments + 1) + 1));
    EXPECT_EQ(points.front(), points.back()) << "closed";
    const Rect safe = TutorialManager::GetSafeAreaRect();
    const Rect bounds = Bounds(points);
    EXPECT_NEAR(bounds.xMin(), safe.xMin(), 1e-2f);
    EXPECT_NEAR(bounds.yMin(), safe.yMin(), 1e-2f);
    EXPECT_NEAR(bounds.xMax(), safe.xMax(), 1e-2f);
    EXPECT_NEAR(bounds.yMax(), safe.yMax(), 1e-2f);
    // The bottom edge starts where the corner arc of radius 10 (canvas pixels) ends.
    EXPECT_NEAR(points[0].x, safe.xMax() - 2 * TutorialWindow::kCornerRadius, 1e-2f);
    // The colour was given as (0.5, 1.2, -1). 0.5 x 255 is 127.5, cut to 127 and not rounded up,
    // while 1.2 and -1 are clamped to 1 and 0.
    EXPECT_EQ(record->color, Color(127.0f / 255.0f, 1.0f, 0.0f, 1.0f)) << "8-bit channels, clamped";
    EXPECT_EQ(record->texture, window->lineTexture.get()) << "style 1 is textured";
    EXPECT_FLOAT_EQ(record->lineWidth, 10.0f) << "k × 5";
    EXPECT_TRUE(record->lineWelded);

    // Showing the same page a second time must restyle the line that is already there. The texture
    // has to be cleared as well as set, or style 0 would keep the one left by style 1.
    whole.style = 0;
    window->Show(tutorials->pages[0]);
    EXPECT_EQ(LineRecord(0)->texture, nullptr);
    EXPECT_EQ(window->lines.size(), 1u) << "the line is reused";
}

TEST_F(TutorialWindowTest, OffsetsAndThePopupScaleWithTheUsableHeight) {
    TutorialData& page = *tutorials->pages[0];
    // The first area is the yardstick: it has the same corners as the second but no offsets, so
    // whatever the safe area adds to both drops out when their bounds are subtracted.
    AddArea(page, {0.25f, 0.25f}, {0.5f, 0.5f});
    TutorialMarkedArea& moved = AddArea(page, {0.25f, 0.25f}, {0.5f, 0.5f});
    moved.fromOffsetX = 10;
    moved.toOffsetY = -10;
    page.popupX = 0.5f;
    page.popupY = 0.25f;
    page.popupOffsetX = 10;
    page.popupWidth = 400;
    page.popupHeight = 200;
    window->Show(tutorials->pages[0]);
    const Rect plain = Bounds(*LineRecord(0)->linePoints);
    const Rect offset = Bounds(*LineRecord(1)->linePoints);
    // Offsets are written for a height of 1080, so at k = 2 the 10 units on the left edge become
    // 20 pixels and the -10 on the top edge become -20. The right edge has no offset and must not
    // move.
    EXPECT_NEAR(offset.xMin() - plain.xMin(), 20.0f, 1e-2f);
    EXPECT_NEAR(offset.yMax() - plain.yMax(), -20.0f, 1e-2f);
    EXPECT_NEAR(offset.xMax(), plain.xMax(), 1e-2f);

    // ((p.x + k × 10 - safe.x) / s, (p.y + k × 0) / s) with p = (1920, 540), k = s = 2.
    const Ref<RectTransform> rect = window->popup->GetComponent<RectTransform>();
    // The point is 0.5 x 3840 = 1920 and 0.25 x 2160 = 540. The x offset adds 2 x 10, and dividing
    // by the canvas scale gives (1920 + 20) / 2 = 970 and 540 / 2 = 270.
    EXPECT_EQ(rect->anchoredPosition(), Vector2(970, 270));
    // The size stays in canvas units and is not multiplied by k, since the canvas scale already
    // doubles it on the screen.
    EXPECT_EQ(rect->sizeDelta(), Vector2(400, 200));
    EXPECT_TRUE(window->popup->activeSelf());
}

TEST_F(TutorialWindowTest, ContinueHidesTheOutlinesAPageDoesNotUseAndClosingHidesThemAll) {
    // Needed before the first page opens; otherwise the mask checks below would find no records
    // even for the areas in use.
    window->maskMaterial = Object::Create<Material>(Ref<Shader>());
    TutorialData& first = *tutorials->pages[0];
    // The first page has three areas and the second two, so moving on leaves one line and one mask
    // over.
    first.nextPageId = "two";
    AddArea(first, {0, 0}, {0.5f, 0.5f});
    AddArea(first, {0.5f, 0.5f}, {1, 1});
    AddArea(first, {0.25f, 0.25f}, {0.75f, 0.75f});
    TutorialData& second = *tutorials->pages[1];
    AddArea(second, {0, 0}, {1, 1});
    AddArea(second, {0.5f, 0}, {1, 0.5f});
    ASSERT_TRUE(TutorialManager::ShowTutorial("one"));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(LineRecord(i)) << i;
        EXPECT_TRUE(MaskRecord(i)) << i;
    }
    window->OnContinue();
    ASSERT_EQ(window->currentPage, tutorials->pages[1]);
    // The pool does not shrink when a page needs fewer masks. The spare one is only switched off,
    // which is why its existence and its drawing are checked apart.
    ASSERT_EQ(window->maskQuads.size(), 3u) << "kept for later pages";
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(LineRecord(i)) << i;
        EXPECT_TRUE(MaskRecord(i)) << i;
    }
    EXPECT_FALSE(LineRecord(2)) << "the third area's outline is left inactive";
    EXPECT_FALSE(window->maskQuads[2].quadObject->activeSelf()) << "and so is its mask";
    EXPECT_FALSE(MaskRecord(2));
    // The second page names no follow-up, so this call closes the window.
    window->OnContinue();
    EXPECT_FALSE(window->currentPage);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(LineRecord(i)) << i;
        EXPECT_FALSE(MaskRecord(i)) << i;
    }
    EXPECT_FALSE(window->popup->activeSelf());
}

TEST_F(TutorialWindowTest, EachMarkedAreaIsFilledByAMaskBehindThePopupAndTheOutlines) {
    // Gives the popup a record of its own in the draw list, so that its place in the drawing order
    // can be compared.
    Ref<Image> popupImage = window->popup->AddComponent<Image>();
    TutorialData& page = *tutorials->pages[0];
    // Red on purpose: the mask is later expected in the material's colour, which shows that the
    // area's colour goes to the outline and not to the fill.
    AddArea(page, {0.25f, 0.25f}, {0.5f, 0.5f}).color = Color(1, 0, 0, 1);
    AddArea(page, {0.5f, 0.5f}, {1, 1});

    // Without a mask material the masks are there but draw nothing.
    window->Show(tutorials->pages[0]);
    ASSERT_EQ(window->maskQuads.size(), 2u);
    EXPECT_TRUE(window->maskQuads[0].quadObject->activeSelf());
    EXPECT_FALSE(MaskRecord(0));

    window->maskMaterial = Object::Create<Material>(Ref<Shader>());
    window->maskMaterial->SetColor(Color(0, 0, 0, 0.5f));
    window->Show(tutorials->pages[0]);
    EXPECT_EQ(window->maskQuads.size(), 2u) << "the masks are reused";
    UIDrawList::Build();
    const auto& records = UIDrawList::records();
    // Gives a graphic's place in the drawing order, where a smaller index is drawn earlier and so
    // lies behind. A graphic without a record yields records.size(), which would pass as in front
    // of everything; hence the check on popupAt before it is used.
    auto indexOf = [&](const Graphic* g) { return std::find_if(records.begin(), records.end(), [g](const UIDrawRecord& r) { return r.graphic == g; }) - records.begin(); };
    const auto popupAt = indexOf(popupImage.get());
    ASSERT_LT(size_t(popupAt), records.size());
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const UIDrawRecord* mask = MaskRecord(i);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->kind, UIDrawKind::Mesh);
        EXPECT_LT(indexOf(mask->graphic), popupAt) << "behind the popup";
        EXPECT_LT(indexOf(mask->graphic), indexOf(window->lines[i].get())) << "behind the outlines";
        EXPECT_EQ(mask->color, Color(0, 0, 0, 0.5f)) << "white in the mask material's colour";
        EXPECT_FALSE(mask->clipped);
        // The fill covers exactly the outline: same bounds in screen pixels, one triangle per edge.
        const Rect fill = Bounds(*mask->meshPoints);
        const Rect outline = Bounds(*LineRecord(i)->linePoints);
        EXPECT_NEAR(fill.xMin(), outline.xMin(), 1e-2f);
        EXPECT_NEAR(fill.yMin(), outline.yMin(), 1e-2f);
        EXPECT_NEAR(fill.xMax(), outline.xMax(), 1e-2f);
        EXPECT_NEAR(fill.yMax(), outline.yMax(), 1e-2f);
        // Three indices for each triangle. The outline repeats its first point at the end, so it
        // has one edge fewer than it has points.
        EXPECT_EQ(mask->meshTriangles->size(), 3 * (LineRecord(i)->linePoints->size() - 1));
    }
    // The first area, (0.25, 0.25)-(0.5, 0.5) of the 3840 x 2160 screen.
    const Rect first = Bounds(*MaskRecord(0)->meshPoints);
    // 0.25 x 3840 = 960 for the left edge and 0.5 x 2160 = 1080 for the top.
    EXPECT_NEAR(first.xMin(), 960.0f, 1e-2f);
    EXPECT_NEAR(first.yMax(), 1080.0f, 1e-2f);
}

TEST_F(TutorialWindowTest, APagePausesAtOnceOrAfterItsDelayInScaledTime) {
    struct Case {
        bool pauseGame;
        float pauseDelay;
        float scaleAtOnce;
        float scaleBeforeDelay;  // 0.5 s after the page opens
        float scaleAfterDelay;   // 1.5 s after it opens
    };
    const Case cases[] = {
        {false, 0.0f, 1.0f, 1.0f, 1.0f},
        {false, 1.0f, 1.0f, 1.0f, 1.0f},
        {true, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, 1.0f, 1.0f, 1.0f, 0.0f},
    };
    // The two waits add up to 0.5 and 1.5 seconds, one on each side of the 1 second delay. Only
    // the last case therefore changes between the two readings: the scale is 1 at 0.5 s and 0 at
    // 1.5 s. A delay without pauseGame must do nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pause " << c.pauseGame << " delay " << c.pauseDelay);
        // Each case starts from running time, so a scale left over from the one before cannot pass
        // for its result.
        Time::SetTimeScale(1.0f);
        TutorialData& page = *tutorials->pages[0];
        page.pauseGame = c.pauseGame;
        page.pauseDelay = c.pauseDelay;
        window->Show(tutorials->pages[0]);
        EXPECT_EQ(Time::timeScale(), c.scaleAtOnce);
        Seconds(0.5);
        EXPECT_EQ(Time::timeScale(), c.scaleBeforeDelay);
        Seconds(1.0);
        EXPECT_EQ(Time::timeScale(), c.scaleAfterDelay);
        window->Close();
        EXPECT_EQ(Time::timeScale(), 1.0f) << "closing lets time run again";
    }
}

TEST_F(TutorialWindowTest, APauseStillPendingWhenThePageClosesNeverComes) {
    TutorialData& page = *tutorials->pages[0];
    page.pauseGame = true;
    page.pauseDelay = 1.0f;
    window->Show(tutorials->pages[0]);
    Seconds(0.5);
    // Half a second before the pause is due. The page has no follow-up, so this closes the window,
    // and the next wait runs well past the moment at which the pause would have come.
    window->OnContinue();
    ASSERT_FALSE(window->currentPage);
    Seconds(2.0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// Two parties can hold time still, the tutorial and the game manager. Time may run again only when
// neither of them does.
TEST_F(TutorialWindowTest, TheFollowUpPageKeepsThePauseAndTheLastCloseLeavesAGamePauseAlone) {
    tutorials->pages[0]->nextPageId = "two";
    tutorials->pages[0]->pauseGame = true;
    ASSERT_TRUE(TutorialManager::ShowTutorial("one"));
    ASSERT_EQ(Time::timeScale(), 0.0f);
    window->OnContinue();
    ASSERT_EQ(window->currentPage, tutorials->pages[1]);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "a page without a pause of its own does not resume";

    // Taken while the tutorial's pause is still on, so closing the last page releases one of two
    // pauses. That Resume then brings the scale back to 1 shows that the tutorial's own was really
    // released.
    manager->Pause();
    window->OnContinue();
    EXPECT_FALSE(window->currentPage);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the game manager's pause holds";
    manager->Resume();
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TutorialWindowTest, AFollowUpThatIsNotShownClosesTheWindow) {
    tutorials->pages[0]->nextPageId = "two";
    tutorials->pages[0]->pauseGame = true;
    // A page already marked as shown is not shown again, so continuing from the first page finds
    // nothing to open. The window must then close and release the pause, or the player would be
    // stuck in stopped time.
    TutorialManager::MarkShown("two");
    ASSERT_TRUE(TutorialManager::ShowTutorial("one"));
    window->OnContinue();
    EXPECT_FALSE(window->currentPage);
    EXPECT_FALSE(window->popup->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TutorialWindowTest, APageCapsTheSpeedOfTheTruckAndItsTrailerKeepingTheirDirections) {
    // Both vectors are multiples of 3-4-5, so the speed is exactly 50 and the spin exactly 5, and
    // scaled results stay round.
    auto body = [](const char* name) {
        Ref<GameObject> object = GameObject::Create(name);
        Ref<Rigidbody> rb = object->AddComponent<Rigidbody>();
        rb->SetVelocity({30, 0, 40});
        rb->SetAngularVelocity({0, 3, 4});
        return object;
    };
    manager->truckObject = body("Truck");
    manager->trailer = body("Trailer");
    // Not known to the manager, so the cap must not reach it.
    Ref<GameObject> bystander = body("Bystander");

    struct Case {
        float cap;
        Vector3 velocity;
        Vector3 spin;
    };
    // The bodies are not reset between cases, so the caps have to fall. The same cap is applied to
    // speed and spin separately: 10 scales a speed of 50 by 0.2 to (6, 0, 8) and leaves a spin of
    // 5 alone; 2.5 then scales the speed of 10 by 0.25 and the spin by 0.5.
    const Case cases[] = {
        {50000.0f, {30, 0, 40}, {0, 3, 4}},
        {10.0f, {6, 0, 8}, {0, 3, 4}},
        {2.5f, {1.5f, 0, 2}, {0, 1.5f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        tutorials->pages[0]->maxTruckSpeed = c.cap;
        window->Show(tutorials->pages[0]);
        for (const Ref<GameObject>& object : {manager->truckObject, manager->trailer}) {
            const Ref<Rigidbody> rb = object->GetComponent<Rigidbody>();
            EXPECT_NEAR(Vector3::Distance(rb->velocity(), c.velocity), 0.0f, 1e-4f) << object->name();
            EXPECT_NEAR(Vector3::Distance(rb->angularVelocity(), c.spin), 0.0f, 1e-4f) << object->name();
        }
    }
    EXPECT_EQ(bystander->GetComponent<Rigidbody>()->velocity(), Vector3(30, 0, 40));
    // An object without a body is left alone.
    TutorialWindow::LimitBodySpeed(GameObject::Create("Plain"), *tutorials->pages[0]);
}

TEST_F(TutorialWindowTest, APageShowsItsPictureOrLoadsItFromItsPathAFrameLater) {
    UseContentPack();
    const Ref<Sprite> given = Sprite::Create(Object::Create<Texture2D>(8, 8), Rect(0, 0, 8, 8), {0.5f, 0.5f});
    // Stands in the image before every case, so the test can tell a replaced picture from one that
    // was left alone.
    const Ref<Sprite> old = Sprite::Create(Object::Create<Texture2D>(2, 2), Rect(0, 0, 2, 2), {0.5f, 0.5f});
    struct Case {
        const char* label;
        bool withSprite;
        const char* path;
        bool enabled;
        bool loaded;  // a sprite other than the given and the old one
    };
    // The second case gives both a sprite and a path, and the sprite wins. A missing file still
    // leaves the image enabled, with the picture it had, whereas a page with neither switches the
    // image off.
    const Case cases[] = {
        {"nothing", false, "", false, false},
        {"sprite", true, "signs/cities/Northport", true, false},
        {"picture file", false, "signs/cities/Northport", true, true},
        {"missing file", false, "signs/cities/Nowhere", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        window->pageImage->sprite = old;
        window->pageImage->SetEnabled(true);
        TutorialData& page = *tutorials->pages[0];
        page.image = c.withSprite ? given : Ref<Sprite>();
        page.imageName = c.path;
        page.imageX = 30;
        page.imageY = -40;
        page.imageScale = {2, 0.5f};
        window->Show(tutorials->pages[0]);
        // Loading from a path ends in a later frame, so the result is read after a short wait. The
        // loading flag must be down again by then, also when the file was not found.
        Seconds(0.1);
        EXPECT_EQ(window->pageImage->enabled(), c.enabled);
        EXPECT_FALSE(window->isLoadingImage);
        if (c.withSprite) {
            EXPECT_EQ(window->pageImage->sprite, given);
        } else if (c.loaded) {
            ASSERT_TRUE(window->pageImage->sprite);
            EXPECT_NE(window->pageImage->sprite, old);
            EXPECT_EQ(window->pageImage->sprite->texture()->width(), 210) << "the whole picture";
        } else {
            EXPECT_EQ(window->pageImage->sprite, old) << "the picture is left as it was";
        }
        // Place and scale are only checked when there is a picture to show. The page's scale has
        // two components, so z comes out as 0.
        if (c.enabled) {
            const Ref<RectTransform> rect = window->pageImage->gameObject()->GetComponent<RectTransform>();
            EXPECT_EQ(rect->anchoredPosition(), Vector2(30, -40));
            EXPECT_EQ(window->pageImage->transform()->localScale(), Vector3(2, 0.5f, 0));
        }
    }
}

}  // namespace
}  // namespace longhaul
