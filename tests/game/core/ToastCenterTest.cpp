/*
 * Checks how a toast centre looks up an id and announces the entry, and how a debug key raises its
 * own entry without any lookup. Listeners register through a static call, so a test never ties its
 * listener to one particular centre. The fixture's listener appends the message of each announced
 * toast to a vector, which shows both what was announced and how often.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ToastCenter.h"
#include "platform/input/Input.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class ToastCenterTest : public engine::test::PlatformTest {
protected:
    static Ref<ToastDefinition> Toast(int id, std::string message) {
        auto toast = ScriptableObject::CreateInstance<ToastDefinition>();
        toast->id = id;
        toast->message = std::move(message);
        return toast;
    }

    Ref<ToastCenter> MakeCenter() {
        auto center = GameObject::Create("toasts")->AddComponent<ToastCenter>();
        // Id 8 is there twice, with different messages, so that a test can tell the first match
        // from a later one.
        center->entries = {Toast(1, "driver finished"), Toast(8, "offer expired"), Toast(8, "second eight")};
        return center;
    }

    void Listen() {
        ToastCenter::AddOnToast([this](Ref<ToastDefinition> toast) { shown.push_back(toast->message); });
    }

    std::vector<std::string> shown;
};

TEST_F(ToastCenterTest, WithoutListenersNothingHappensWhateverTheId) {
    auto center = MakeCenter();
    center->entries.push_back(Ref<ToastDefinition>());  // not even reached
    // Id 99 matches no entry and would log an error if somebody listened, so an empty log shows
    // that the lookup is skipped as well.
    for (int id : {1, 8, 99}) center->ShowToastById(id);
    EXPECT_EQ(log().entries().size(), 0u);
}

TEST_F(ToastCenterTest, TheFirstEntryWithTheIdIsAnnouncedAndAnUnknownIdIsReported) {
    auto center = MakeCenter();
    Listen();
    center->ShowToastById(8);
    EXPECT_EQ(shown, (std::vector<std::string>{"offer expired"}));

    center->ShowToastById(42);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(CountLog(LogType::Error, ToastCenter::kUnknownIdLogLine), 1);
}

TEST_F(ToastCenterTest, AnEmptyEntryBeforeTheMatchStopsTheSearch) {
    auto center = MakeCenter();
    Listen();
    // The search reads entries from the front and meets the empty one before it can reach id 8.
    center->entries.insert(center->entries.begin(), Ref<ToastDefinition>());
    EXPECT_THROW(center->ShowToastById(8), NullReferenceException);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ToastCenterTest, TheDebugKeyFiresItsEntryWhetherOrNotItIsConfigured) {
    MakeCenter();
    Listen();
    auto key = GameObject::Create("debug")->AddComponent<ToastDebugKey>();
    key->entry = Toast(77, "not in the list");

    key->Update();
    EXPECT_TRUE(shown.empty()) << "no key, nothing";
    Input::SetKey(ToastDebugKey::kKey, true);
    key->Update();
    EXPECT_EQ(shown, (std::vector<std::string>{"not in the list"}));
    EXPECT_EQ(CountLog(LogType::Log, ToastDebugKey::kPressedLogLine), 1);
}

}  // namespace
}  // namespace longhaul
