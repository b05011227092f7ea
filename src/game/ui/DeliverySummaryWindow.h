#pragma once
// The delivery report shown when a delivery ends at its destination: the report lines worked
// out from the current job and the profile, the perfect-delivery and level bonuses, and the
// payout into the profile, which is saved. The counting animations come with the tween kit; so
// far every count completes at once and the stages run straight after each other: the lines
// (each line's experience added to the profile), the perfect bonus, the level bonus and Collect.
// The window then waits on its continue object; UIWindowManager::Back closes it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/ui/UIWindowManager.h"
#include "platform/assets/AudioClip.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace longhaul {

class SkillDefinition;

struct RewardLine {
    std::string label;
    int secondAmount = 0;
    int money = 0;
    int experience = 0;
    int sign = 1;  // -1 for a deduction
    Ref<SkillDefinition> skill;

    // experience = int(money x 0.011) when money > 0.
    void ComputeExperience();
};

class DeliverySummaryWindow : public UIToggleWindow {
public:
    static constexpr std::string_view kWindowName = "DeliverySummary";
    static constexpr std::string_view kLevelUpPage = "level_up";
    static constexpr std::string_view kLevelUpEvent = "level_up";

    // Records the window fills.
    Ref<Text> headerText;    // cargo, pickup city and destination city
    Ref<Text> distanceText;  // distance and unit
    Ref<Text> elapsedText;   // minutes and seconds
    Ref<RawImage> cargoImage;
    Ref<RawImage> truckImage;
    Ref<GameObject> continueObject;
    Ref<AudioClip> lineSound;
    Ref<AudioClip> collectSound;
    int levelBonusPerLevel = 0;

    // The report of the last refresh.
    std::vector<RewardLine> lines;
    int netMoney = 0;
    int grossMoney = 0;
    int secondTotal = 0;
    int levelsGained = 0;
    bool perfectDelivery = true;
    int perfectBonus = 0;
    int elapsedTime = 0;
    int distanceShown = 0;
    bool collected = false;

    // Refresh, then the stages.
    void Show(std::shared_ptr<WindowData> windowData) override;
    // Builds the report from the current job (origin moved onto the truck first).
    void Refresh();
    // The lines, the bonuses and Collect, each count at once.
    void RunStages();
    // Pays the net money and the second currency, adds the levels gained as skill points,
    // empties the current job and saves the profile.
    void Collect();

private:
    void AddLine(RewardLine line);
    void AddExperience(int amount);
};

ENGINE_REFLECT_DECLARE(DeliverySummaryWindow);

}  // namespace longhaul
