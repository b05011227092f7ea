#pragma once
// The job-ending service (GameServices slot 9). Stateless; it works on the current profile
// through the game manager, which subscribes EndCurrentJob to GameEvents::OnActiveTruckChanged
// and ShowSummary to GameEvents::OnRelocateRequested.
#include "game/events/GameEvents.h"

namespace longhaul {

class JobCompletion {
public:
    // Ends the current job. A job that is not empty first costs its cancellation fee when
    // charge is nonzero (the money may go below zero); its trailer is uncoupled when it was
    // coupled and destroyed at once; the profile gets an empty job, the route is cleared and
    // both route markers hidden. Then, also for an empty job, OnJobCompleted is raised and the
    // profile saved. Without a profile nothing happens but an error line.
    void EndCurrentJob(int charge) const;

    // After a delivery: the delivery summary window (registered under its fixed name) is shown,
    // the job trailer destroyed at the end of the frame and both route markers hidden. Without
    // that window, or with one of another type, one error line is written and nothing changes.
    void ShowSummary(ParkingKind unused) const;
};

}  // namespace longhaul
