/*
 * Settles a finished delivery: it turns the current job into reward and penalty lines, grants
 * their experience, pays the totals and saves the profile. Show drives it in a fixed order:
 * Refresh resets the totals and builds the lines through AddLine, RunStages grants experience line
 * by line and adds the bonuses, and Collect pays out once and replaces the job. Refresh has to
 * come first, because the later steps read the totals and flags it leaves in the window.
 */
#include "game/ui/DeliverySummaryWindow.h"

#include <algorithm>
#include <cstdio>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/SaveStore.h"
#include "game/career/SkillDefinition.h"
#include "game/core/AudioHelpers.h"
#include "game/core/SettingsStore.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/FacebookService.h"
#include "game/ui/TutorialManager.h"
#include "game/world/WorldManager.h"

namespace longhaul {
namespace {

std::string CityName(const Ref<DeliveryPoint>& point) {
    return point && point->city ? point->city->displayName : std::string();
}

}  // namespace

// The fraction is cut off: money 1500 gives 16. With no money the experience already in the line
// stays.
void RewardLine::ComputeExperience() {
    if (money > 0) experience = static_cast<int>(static_cast<float>(money) * 0.011f);
}

void DeliverySummaryWindow::Show(std::shared_ptr<WindowData> windowData) {
    UIToggleWindow::Show(std::move(windowData));
    Refresh();
    transform()->SetAsLastSibling();
    RunStages();
}

// Penalty lines carry a positive amount with sign -1, so they lower the net total and stay out of
// the gross one.
void DeliverySummaryWindow::AddLine(RewardLine line) {
    netMoney += line.money * line.sign;
    if (line.sign >= 1) grossMoney += line.money;
    secondTotal += line.secondAmount;
    lines.push_back(std::move(line));
}

void DeliverySummaryWindow::Refresh() {
    CareerState* career = RequireCareerState("DeliverySummaryWindow.Refresh");
    auto profile = career ? career->profile : nullptr;
    lines.clear();
    netMoney = grossMoney = secondTotal = levelsGained = perfectBonus = 0;
    perfectDelivery = true;
    collected = false;
    if (continueObject) continueObject->SetActive(false);
    // Leaves an empty list and zero totals; RunStages stops on the same condition, so nothing is
    // paid.
    if (!profile || !profile->currentJob) return;
    if (career->truckObject) {
        if (Ref<WorldManager> world = WorldManager::GetInstance()) world->ShiftOrigin(career->truckObject->transform()->position());
    }
    gameObject()->SetActive(true);
    const DeliveryJob& job = *profile->currentJob;
    const int margin = career->config.jobTimeMargin();
    // The margin counts as time spent in the elapsed time, the late check and the perfect check
    // alike.
    const int now = profile->GetStats()->GetClock() + margin;

    // Header.
    int d = job.distance;
    // Truncated: 100 becomes 62. Only the shown figure and the long-distance test use this value;
    // the damage line and perfect bonus use the unconverted distance.
    if (SettingsStore::GetDistanceUnit() != 0) d = static_cast<int>(static_cast<float>(d) / 1.609344f);
    distanceShown = d;
    if (headerText) headerText->text = (job.cargo ? job.cargo->name() : std::string()) + ": " + CityName(job.pickup) + " - " + CityName(job.destination);
    if (distanceText) distanceText->text = std::to_string(d) + " " + SettingsStore::GetDistanceUnitLabel();
    elapsedTime = now - job.startTime;
    if (elapsedText) {
        // The sign is printed separately, so that -125 reads -02:05 instead of carrying a minus in
        // both parts.
        const int magnitude = std::abs(elapsedTime);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%02d:%02d", elapsedTime < 0 ? "-" : "", magnitude / 60, magnitude % 60);
        elapsedText->text = buffer;
    }

    const int pay = job.pay;
    const float fpay = static_cast<float>(pay);
    // a. Base pay.
    RewardLine base{"Delivery", 0, pay, 0, 1, {}};
    if (TutorialManager::AreRoutesUnlocked()) {
        base.experience = pay >= 1 ? static_cast<int>(fpay * 0.011f) : 0;
    } else {
        // While routes are locked the experience ignores the pay: it is one more than the amount
        // reported as left to the next level.
        base.experience = profile->GetExperienceToNextLevel() + 1;
    }
    AddLine(base);
    // b. Truck bonus.
    if (const int m = static_cast<int>(job.trackedMinimum * fpay); m >= 1) {
        RewardLine line{"Truck bonus", 0, m, 0, 1, {}};
        line.ComputeExperience();
        AddLine(line);
    }
    // c. State bonus.
    const GameConfig& config = career->config;
    // Experience comes from the config here, not from the money; a money setting below 1 drops the
    // line together with its experience.
    if (job.deliveryState == ParkingKind::SpotKind1 && config.stateOneBonusMoney >= 1) {
        AddLine({"Parking bonus", 0, config.stateOneBonusMoney, config.stateOneBonusExperience, 1, {}});
    } else if (job.deliveryState == ParkingKind::SpotKind2 && config.stateTwoBonusMoney >= 1) {
        AddLine({"Parking bonus", 0, config.stateTwoBonusMoney, config.stateTwoBonusExperience, 1, {}});
    }
    // d. Skill bonuses.
    if (job.cargo) {
        for (const auto& skill : job.cargo->skills) {
            if (!skill) continue;
            if (const int m = static_cast<int>(fpay * profile->GetSkillValue(skill->name())); m >= 1) {
                RewardLine line{skill->name(), 0, m, 0, 1, skill};
                line.ComputeExperience();
                AddLine(line);
            }
        }
    }
    // e. Long distance, in the unit shown.
    if (d > career->longDistanceThreshold) {
        if (const int m = static_cast<int>(fpay * profile->GetSkillValue(PlayerProfile::kLongDistanceSkill)); m >= 1) {
            // The definition supplies only the label and the line's skill; if it is not found, the
            // key itself is the label.
            Ref<SkillDefinition> skill = PlayerProfile::FindSkillDefinition(PlayerProfile::kLongDistanceSkill);
            RewardLine line{skill ? skill->name() : std::string(PlayerProfile::kLongDistanceSkill), 0, m, 0, 1, skill};
            line.ComputeExperience();
            AddLine(line);
        }
    }
    // f. Damage, always.
    const float damage = static_cast<float>(job.cargoDamage);
    // Pay 1000, damage 50 and distance 500 take 125 money and grant 12 experience (half of 25).
    // Undamaged cargo costs nothing and earns the full 25.
    AddLine({"Cargo damage", 0, static_cast<int>(fpay * 0.25f * damage / 100.0f),
             static_cast<int>(static_cast<float>(job.distance / 20) * (1.0f - damage / 100.0f)), -1, {}});
    // g. Late.
    if (job.deadline < now) {
        const float allowed = static_cast<float>(job.deadline - job.startTime);
        const float taken = static_cast<float>(now - job.startTime);
        // Overrun as a share of the allowed time, capped at a quarter, so the penalty tops out at
        // a tenth of the pay. Allowed 200, taken 225 and pay 1000 give 0.125 and cost 50. A
        // non-positive allowance takes the cap and avoids dividing by zero.
        const float r = allowed > 0.0f ? std::clamp((taken - allowed) / allowed, 0.0f, 0.25f) : 0.25f;
        if (const int m = static_cast<int>(r * 4.0f * fpay * 0.1f); m >= 1) AddLine({"Late delivery", 0, m, 0, -1, {}});
    }
    // Arriving exactly on the deadline is neither late nor perfect, as both tests are strict.
    perfectDelivery = job.cargoDamage < 1 && !job.penalised && job.deadline > now;
}

void DeliverySummaryWindow::AddExperience(int amount) {
    auto profile = RequireCurrentProfile("DeliverySummaryWindow.AddExperience");
    if (!profile) return;
    // The level is read before and after the change to detect a rise; going from 3 to 5 adds 2 to
    // levelsGained, which accumulates over the lines.
    const int before = profile->GetLevel();
    profile->GetStats()->SetExperience(profile->GetStats()->experience + amount);
    const int after = profile->GetLevel();
    if (after == before) return;
    // Without the stepwise count, the levels crossed are counted at once.
    levelsGained += after - before;
    TutorialManager::ShowTutorial(kLevelUpPage);
    if (Ref<FacebookService> social = FacebookService::GetInstance()) social->LogAppEvent(std::string(kLevelUpEvent), {}, static_cast<float>(after));
}

void DeliverySummaryWindow::RunStages() {
    auto profile = RequireCurrentProfile("DeliverySummaryWindow.RunStages");
    if (!profile || !profile->currentJob) return;
    for (const RewardLine& line : lines) {
        // Lines with nothing to give, such as damage on a very short undamaged trip, pass without
        // a sound.
        if (line.money == 0 && line.secondAmount == 0 && line.experience == 0) continue;
        if (lineSound) AudioHelpers::PlayOneShot(lineSound);
        // The sign applies to money only, so the damage line's experience is added too.
        if (line.experience != 0) AddExperience(line.experience);
    }
    const DeliveryJob& job = *profile->currentJob;
    // Logged before the bonuses below, so the reported second total excludes them.
    if (Ref<AnalyticsManager> analytics = AnalyticsManager::GetInstance()) {
        analytics->LogEventWithParameters(elapsedTime, netMoney, secondTotal, CityName(job.pickup) + " - " + CityName(job.destination),
                                          job.cargo ? job.cargo->name() : std::string());
    }
    if (perfectDelivery) {
        // One per full 250 of distance, at least one: 900 gives 3, 100 gives 1.
        perfectBonus = std::max(1, job.distance / 250);
        secondTotal += perfectBonus;
    }
    // Needs the loop above to have finished, since AddExperience does the counting.
    if (levelsGained >= 1) secondTotal += levelBonusPerLevel * levelsGained;
    // Kept last: Collect replaces the current job, and `job` refers into the old one.
    Collect();
}

void DeliverySummaryWindow::Collect() {
    if (collected) return;
    auto profile = RequireCurrentProfile("DeliverySummaryWindow.Collect");
    if (!profile) return;
    // Set before paying, so a repeated call pays nothing until Refresh clears the flag.
    collected = true;
    PlayerStats& stats = *profile->GetStats();
    InGameWallet::AddMoney(netMoney, stats.money);
    InGameWallet::AddMoney(secondTotal, stats.secondCurrency);
    stats.SetSkillPoints(stats.GetSkillPoints() + levelsGained);
    // Replaced before the save, so the stored profile no longer holds the job just paid.
    profile->currentJob = std::make_shared<DeliveryJob>();
    SaveStore::GetInstance().SaveProfile(profile, ProfileSaveOrigin::Normal);
    if (collectSound) AudioHelpers::PlayOneShot(collectSound);
    if (continueObject) continueObject->SetActive(true);
}

// Totals, lines and the collected flag are not registered; Refresh rebuilds them on each show.
ENGINE_REFLECT_DEFINE(DeliverySummaryWindow, "DeliverySummaryWindow", Base<UIToggleWindow>(), Field("headerText", &DeliverySummaryWindow::headerText),
                      Field("distanceText", &DeliverySummaryWindow::distanceText), Field("elapsedText", &DeliverySummaryWindow::elapsedText),
                      Field("cargoImage", &DeliverySummaryWindow::cargoImage), Field("truckImage", &DeliverySummaryWindow::truckImage),
                      Field("continueObject", &DeliverySummaryWindow::continueObject),
                      Field("lineSound", &DeliverySummaryWindow::lineSound), Field("collectSound", &DeliverySummaryWindow::collectSound),
                      Field("levelBonusPerLevel", &DeliverySummaryWindow::levelBonusPerLevel));

}  // namespace longhaul
