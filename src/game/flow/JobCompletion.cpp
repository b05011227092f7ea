/*
 * Ends the profile's current job, or presents a finished delivery. EndCurrentJob settles the
 * money, trailer, job and route in that order, then announces the end and saves. ShowSummary opens
 * the summary window and tidies up the scene, but neither replaces profile->currentJob nor saves.
 */
#include "game/flow/JobCompletion.h"

#include "game/career/CareerContext.h"
#include "game/career/DeliveryJob.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SaveStore.h"
#include "game/flow/GameManager.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"

namespace longhaul {
namespace {

void HideRouteMarkers() {
    if (Ref<RouteStartMarker> start = RouteStartMarker::GetInstance()) start->Hide();
    if (Ref<RouteEndMarker> end = RouteEndMarker::GetInstance()) end->Hide();
}

}  // namespace

void JobCompletion::EndCurrentJob(int charge) const {
    constexpr std::string_view kOperation = "JobCompletion.EndCurrentJob";
    Ref<GameManager> manager = RequireGameManager(kOperation);
    auto profile = RequireCurrentProfile(kOperation);
    if (!manager || !profile) return;
    const std::shared_ptr<DeliveryJob> job = profile->currentJob;
    // An empty job skips the fee and the clean-up, so a repeated call cannot charge twice.
    if (!DeliveryJob::IsEmpty(job)) {
        // charge is only a yes or no: 1 and 500 both deduct the same GetCancellationFee().
        if (charge != 0) InGameWallet::AddMoney(-job->GetCancellationFee(), profile->GetStats()->money);
        if (manager->trailer) {
            // Uncoupling comes first because the trailer is gone as soon as DestroyImmediate
            // returns.
            if (job->trailerAttached && manager->playerTruck) manager->playerTruck->Uncouple();
            Object::DestroyImmediate(manager->trailer);
        }
        profile->currentJob = std::make_shared<DeliveryJob>();
        NavigationManager::ClearRoute();
        HideRouteMarkers();
    }
    // Raised once the profile holds its empty job, and before the save, so that what listeners
    // change in the profile is saved too.
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnJobCompleted();
    SaveStore::GetInstance().SaveProfile(profile);
}

void JobCompletion::ShowSummary(ParkingKind) const {
    constexpr std::string_view kOperation = "JobCompletion.ShowSummary";
    Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
    Ref<UIWindow> found = windows ? windows->FindWindow(DeliverySummaryWindow::kWindowName) : Ref<UIWindow>();
    Ref<DeliverySummaryWindow> summary = RefCast<DeliverySummaryWindow>(found);
    if (!summary) {
        // Nothing pays or ends the job without the window: the trailer and the job stay, so the
        // delivery can still be finished.
        Debug::LogError(std::string(kOperation) + ": " +
                        (found ? "the summary window is of another type" : "no summary window is registered"));
        return;
    }
    windows->ShowWithData(summary, std::make_shared<WindowData>());
    // The window is already up here, so a missing manager only leaves the trailer standing.
    Ref<GameManager> manager = RequireGameManager(kOperation);
    if (manager && manager->trailer) Object::Destroy(manager->trailer);
    HideRouteMarkers();
}

}  // namespace longhaul
