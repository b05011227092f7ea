/*
 * Checks the truck cards of the dealer, the purchase window, the garage and the selection window,
 * together with the windows they report to. A card is built inactive, given its truck and
 * references, then activated. Its toggle passes a selection to the window and sets a flag on the
 * animator. Purchase and choice events come back from the windows and make the cards refresh. The
 * tests share one truck definition and a career profile, whose level and owned trucks decide the
 * locks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ui/TruckCards.h"
#include "platform/input/Input.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A card of type T with its toggle, animator and texts on one object, wired before it wakes.
class TruckCardsTest : public CareerTest {
protected:
    // The three numbers differ from each other, so a card that shows the wrong field is noticed.
    // The definition needs level 3, which the lock tests approach from both sides.
    void SetUp() override {
        CareerTest::SetUp();
        definition = MakeTruckDefinition({});
        definition->requiredLevel = 3;
        definition->price = 45000;
        definition->secondPrice = 12;
        definition->iconName = "truck_icon_a";
    }

    // The level is not set directly. It follows from the experience, so the lowest experience of
    // the wanted level is stored.
    void SetLevel(int level) { stats().experience = PlayerProfile::ExperienceForLevel(level); }

    // The card comes back inactive. The caller fills in the fields of its own type and then
    // activates it, so that the card wakes with everything wired.
    template <class T>
    Ref<T> MakeCard() {
        Ref<GameObject> object = GameObject::Create("Card");
        object->SetActive(false);
        Ref<T> card = object->AddComponent<T>();
        card->toggle = object->AddComponent<Toggle>();
        card->animator = object->AddComponent<Animator>();
        card->nameText = GameObject::Create("Name")->AddComponent<Text>();
        return card;
    }
    static Ref<Text> MakeText() { return GameObject::Create("Text")->AddComponent<Text>(); }
    static Ref<GameObject> MakeMarker() { return GameObject::Create("Marker"); }
    static bool Selected(const Ref<Animator>& animator) { return animator->GetBool(kTruckCardSelectedFlag); }

    Ref<TruckDefinition> definition;
};

// The truck needs level 3. Levels 1 and 2 unlock it only when it is owned, and from level 3 on
// ownership does not matter.
TEST_F(TruckCardsTest, ADealerCardIsLockedBelowTheLevelUnlessTheTruckIsOwned) {
    struct Case {
        int level;
        bool owned;
        bool locked;
    };
    for (const Case& c : {Case{1, false, true}, Case{1, true, false}, Case{2, true, false}, Case{3, false, false},
                          Case{5, false, false}}) {
        SetLevel(c.level);
        // The profile lives through the whole loop, so a truck added by an earlier row has to go
        // first.
        profile->GetTrucks().clear();
        if (c.owned) profile->GetTrucks().push_back(MakeTruck(definition));
        Ref<TruckDealerItem> card = MakeCard<TruckDealerItem>();
        card->definition = definition;
        card->lockOverlay = MakeMarker();
        card->levelText = MakeText();
        card->secondPriceText = MakeText();
        card->gameObject()->SetActive(true);
        card->Setup();
        EXPECT_EQ(card->lockOverlay->activeSelf(), c.locked) << c.level << " " << c.owned;
        // The window's own static check must agree with the overlay on the card, or a card could
        // look open while the window treats the truck as locked.
        EXPECT_EQ(TruckDealerWindow::IsLocked(*definition), c.locked) << c.level << " " << c.owned;
        EXPECT_EQ(card->nameText->text, "Test truck");
        // This is the level the truck requires, so it reads 3 whatever level the player has.
        EXPECT_EQ(card->levelText->text, "3");
        EXPECT_EQ(card->secondPriceText->text, "12");
    }
}

TEST_F(TruckCardsTest, APurchaseCardsLockFollowsAvailabilityAndShowsThePlainPrice) {
    struct Case {
        int level;
        bool owned;
        bool locked;
    };
    for (const Case& c : {Case{1, false, true}, Case{1, true, false}, Case{3, false, false}}) {
        SetLevel(c.level);
        profile->GetTrucks().clear();
        if (c.owned) profile->GetTrucks().push_back(MakeTruck(definition));
        Ref<TruckCardView> card = MakeCard<TruckCardView>();
        // The card's record comes from a separate MakeTruck call, not from the profile. Ownership
        // is therefore recognised by the shared definition and not by the same record object.
        card->record = MakeTruck(definition);
        card->lockOverlay = MakeMarker();
        card->priceText = MakeText();
        card->gameObject()->SetActive(true);
        card->Setup();
        EXPECT_EQ(card->lockOverlay->activeSelf(), c.locked) << c.level << " " << c.owned;
        // The price is written as bare digits, without separators or a currency sign.
        EXPECT_EQ(card->priceText->text, "45000");
    }
}

TEST_F(TruckCardsTest, AMissingThumbnailIsLoggedWithTheIconAndLeavesTheImage) {
    Ref<TruckCardView> card = MakeCard<TruckCardView>();
    card->record = MakeTruck(definition);
    card->record->thumbnail = Ref<Texture2D>();
    card->thumbnail = GameObject::Create("Thumb")->AddComponent<Image>();
    // A sprite is put in place first. Only then can the test tell an image that was left alone
    // from one that was cleared.
    Ref<Sprite> before = Sprite::Create(Object::Create<Texture2D>(4, 4), Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f));
    card->thumbnail->sprite = before;
    card->gameObject()->SetActive(true);
    card->Setup();
    // The error names the icon from the definition, which tells a maintainer which picture is
    // absent.
    EXPECT_EQ(CountLog(LogType::Error, "truck_icon_a"), 1);
    EXPECT_EQ(card->thumbnail->sprite, before);
}

TEST_F(TruckCardsTest, TheDealerCardTellsItsAnimatorOnlyOnAChangeAndSelectsItsTruck) {
    Ref<TruckDealerWindow> dealer = GameObject::Create("Dealer")->AddComponent<TruckDealerWindow>();
    Ref<TruckDealerItem> card = MakeCard<TruckDealerItem>();
    card->dealerWindow = dealer;
    card->definition = definition;
    card->gameObject()->SetActive(true);
    // Switching the toggle is enough: it calls the card's handler, which selects the definition in
    // the dealer window and sets the animator flag.
    card->toggle->SetIsOn(true);
    EXPECT_EQ(dealer->GetSelectedDefinition(), definition);
    EXPECT_TRUE(Selected(card->animator));
    EXPECT_TRUE(card->selectedShown);
    // The animator's flag changed from elsewhere stays until the toggle state changes.
    card->animator->SetBool(kTruckCardSelectedFlag, false);
    // The toggle is still on and selectedShown is already true, so the dealer card sees no change
    // and leaves the flag false.
    card->OnToggleChanged();
    EXPECT_FALSE(Selected(card->animator));
    card->toggle->SetIsOn(false);
    EXPECT_FALSE(Selected(card->animator));
    EXPECT_FALSE(card->selectedShown);

    // A purchase card tells its animator on every press.
    Ref<BuyTruckWindow> shop = GameObject::Create("Shop")->AddComponent<BuyTruckWindow>();
    Ref<TruckCardView> view = MakeCard<TruckCardView>();
    view->buyWindow = shop;
    view->record = MakeTruck(definition);
    view->gameObject()->SetActive(true);
    view->toggle->SetIsOn(true);
    EXPECT_EQ(shop->selectedTruck, view->record);
    view->animator->SetBool(kTruckCardSelectedFlag, false);
    // The same steps as for the dealer card, with the opposite result: this card keeps no last
    // state and sets the flag again.
    view->OnToggleChanged();
    EXPECT_TRUE(Selected(view->animator));
}

TEST_F(TruckCardsTest, DealerCardsRefillOnEitherNameOfThePurchaseEvent) {
    Ref<TruckDealerItem> card = MakeCard<TruckDealerItem>();
    card->definition = definition;
    card->lockOverlay = MakeMarker();
    card->gameObject()->SetActive(true);
    int selected = 0;
    int purchased = 0;
    // Both names lead to the same event. Each of the two raises below reaches both handlers, which
    // is why each counter ends at 2.
    HandlerToken a = TruckDealerWindow::AddOnTruckSelected([&] { ++selected; });
    HandlerToken b = TruckDealerWindow::AddOnTruckPurchased([&] { ++purchased; });
    Ref<TruckDealerWindow> dealer = GameObject::Create("Dealer")->AddComponent<TruckDealerWindow>();
    dealer->RaiseOnTruckPurchased();
    dealer->RaiseOnTruckSelected();
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(purchased, 2);
    EXPECT_EQ(card->nameText->text, "Test truck") << "the card ran Setup";
    // The handlers refer to local counters and are registered on the class, so they are removed
    // before the counters disappear.
    TruckDealerWindow::RemoveOnTruckSelected(a);
    TruckDealerWindow::RemoveOnTruckPurchased(b);
}

class GarageEntryTest : public TruckCardsTest {
protected:
    // Builds a garage with two entries. Entry i shows truck i of the profile, and the entries
    // share the record objects with the profile, so a change to a record is seen from both sides.
    void SetUp() override {
        TruckCardsTest::SetUp();
        garage = GameObject::Create("Garage")->AddComponent<GarageWindow>();
        for (int i = 0; i < 2; ++i) {
            profile->GetTrucks().push_back(MakeTruck(definition));
            Ref<TruckInfoPanel> entry = MakeCard<TruckInfoPanel>();
            entry->garageWindow = garage;
            entry->record = profile->GetTrucks().back();
            entry->index = i;
            entry->busyMarker = MakeMarker();
            entry->extraObject = GameObject::Create("Extra")->transform();
            entry->gameObject()->SetActive(true);
            garage->entries.push_back(entry);
        }
    }
    Ref<GarageWindow> garage;
};

TEST_F(GarageEntryTest, RefreshShowsTheBusyMarkerWhileAnAssistantDrives) {
    Ref<TruckInfoPanel> entry = garage->entries[1];
    // A truck that is not available is shown as busy: the marker appears and the extra object is
    // hidden.
    entry->record->available = false;
    entry->Refresh();
    EXPECT_TRUE(entry->busyMarker->activeSelf());
    EXPECT_FALSE(entry->extraObject->gameObject()->activeSelf());
    EXPECT_EQ(entry->nameText->text, "Test truck");

    // The O key refreshes; a key fed outside a frame is read by the frame step itself.
    entry->record->available = true;
    // Without the key, Update does not refresh. The marker still shows the old state although the
    // record has changed.
    entry->Update();
    EXPECT_TRUE(entry->busyMarker->activeSelf());
    Input::SetKey(KeyCode::O, true);
    entry->Update();
    Frames(1);
    // Key states are global, so the key is released before the test ends.
    Input::SetKey(KeyCode::O, false);
    EXPECT_FALSE(entry->busyMarker->activeSelf());
}

TEST_F(GarageEntryTest, ChoosingTheTruckOfTheSwitchedOnEntrySwitchesEntryZeroOn) {
    Ref<TruckInfoPanel> second = garage->entries[1];
    second->toggle->SetIsOn(true);
    EXPECT_EQ(garage->selectedTruck, second->record);
    EXPECT_TRUE(Selected(second->animator));
    // The chosen truck becomes busy while its entry is switched on. The entry cannot stay
    // selected, so the selection has to fall back to entry 0.
    second->record->available = false;
    // One call has three effects, checked below: entry 0 is switched on, its truck becomes the
    // selected one, and the entry of the chosen truck refreshes.
    garage->RaiseOnTruckChosen(second->record);
    EXPECT_TRUE(garage->entries[0]->toggle->isOn());
    EXPECT_EQ(garage->selectedTruck, garage->entries[0]->record);
    EXPECT_TRUE(second->busyMarker->activeSelf()) << "the entry refreshed";

    // The form without a record only refreshes.
    garage->entries[0]->record->available = false;
    garage->RaiseOnTruckChosen();
    EXPECT_TRUE(garage->entries[0]->busyMarker->activeSelf());
}

TEST_F(TruckCardsTest, ATruckSelectCardShowsItsTruckAndSelectsIt) {
    Ref<TruckSelectWindow> window = GameObject::Create("Select")->AddComponent<TruckSelectWindow>();
    Ref<TruckSelectItem> card = MakeCard<TruckSelectItem>();
    card->window = window;
    card->record = MakeTruck(definition);
    card->thumbnail = GameObject::Create("Thumb")->AddComponent<Image>();
    card->gameObject()->SetActive(true);
    // The record starts without a picture, so the first Setup must fill in the name and still
    // leave the image without a sprite.
    card->record->thumbnail = Ref<Texture2D>();
    card->Setup();
    EXPECT_EQ(card->nameText->text, "Test truck");
    EXPECT_FALSE(card->thumbnail->sprite) << "no thumbnail, no sprite";
    // The texture has the size that TruckRecord sets for thumbnails. Running Setup again on the
    // same card must then create the sprite.
    card->record->thumbnail = Object::Create<Texture2D>(TruckRecord::kThumbnailWidth, TruckRecord::kThumbnailHeight);
    card->Setup();
    EXPECT_TRUE(card->thumbnail->sprite);

    card->toggle->SetIsOn(true);
    EXPECT_EQ(window->selectedTruck, card->record);
    EXPECT_TRUE(Selected(card->animator));
    // Switching off clears the animator flag. The window's selected truck is not checked after
    // this step.
    card->toggle->SetIsOn(false);
    EXPECT_FALSE(Selected(card->animator));
}

}  // namespace
}  // namespace longhaul::test
