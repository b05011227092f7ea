// The headless career session's default delivery, in-process on the content world: the truck
// follows the navigation's route from the depot to the harbour, takes one detour at the depot's
// gate and follows the re-routed route, and the session prints the route announcements with
// their stages and the remaining distance as it drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/tools/HorizontalMath.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/io/Application.h"

namespace longhaul::test {
namespace {

class RouteDeliveryRunTest : public DriveHarnessTest {
protected:
    // One remaining-distance line: the metres printed, the metres driven since the drive began
    // and the navigation lanes the truck had been on by then.
    struct Remaining {
        int metres = 0;
        float driven = 0.0f;
        int lanes = 0;
        int routes = 0;  // route announcements before it
    };
    struct Seen {
        std::vector<std::string> lines;
        std::vector<Remaining> remaining;
        int announcements = 0;
        int respawnsStarted = 0;
        int respawned = 0;
        int respawnsFinished = 0;
        float liftAfterRespawn = -1.0f;  // the truck's height over its lane point after the respawn
        float hitchGap = -1.0f;          // kingpin to the truck's hitch after the respawn
        int moneyStart = -1;
        int netMoney = 0;
        bool perfect = false;
        float destinationSpacing = 0.0f;  // the point spacing asked for the destination's route
    };

    static std::optional<int> NumberAfter(const std::string& line, const std::string& prefix) {
        if (line.rfind(prefix, 0) != 0) return std::nullopt;
        return std::atoi(line.c_str() + prefix.size());
    }

    Seen Deliver(const std::string& scriptText) {
        Seen seen;
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Parse(scriptText, "route-delivery.json", error);
        EXPECT_TRUE(script) << error;
        if (!script) return seen;
        float driven = 0.0f;
        int lanes = 0;
        const LaneRecord* lane = nullptr;
        std::optional<Vector3> last;
        bool respawnWatch = false;
        GameEvents::AddOnTruckRespawnStarted([&] { ++seen.respawnsStarted; });
        GameEvents::AddOnTruckRespawned([&] {
            ++seen.respawned;
            respawnWatch = true;
        });
        GameEvents::AddOnTruckRespawnFinished([&] { ++seen.respawnsFinished; });
        GameEvents::AddOnRouteTargetChanged([&](int metres) {
            if (metres > 0) ++seen.announcements;
        });
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [&](const std::string& line) {
            seen.lines.push_back(line);
            if (auto metres = NumberAfter(line, "Route remaining "))
                seen.remaining.push_back({*metres, driven, lanes, seen.announcements});
            if (line.rfind("Route to the destination: ", 0) == 0 && NavigationManager::lastRequest)
                seen.destinationSpacing = NavigationManager::lastRequest->pointSpacing;
            if (line.rfind("  net ", 0) == 0) {
                seen.netMoney = std::atoi(line.c_str() + 6);
                seen.perfect = line.find("perfect delivery bonus") != std::string::npos;
            }
        };
        session_->forceNewCareer = true;
        session_->PlayDelivery(*script);
        EXPECT_TRUE(SceneManager::LoadScene(0));
        const double dt = 1.0 / 30.0;
        for (int i = 0; i < int(900.0 / dt) && !session_->complete() && !session_->failed(); ++i) {
            PlayerLoop::RunFrame(dt);
            Ref<GameManager> manager = GameManager::GetInstance();
            if (!manager || !manager->profile) continue;
            if (seen.moneyStart < 0) seen.moneyStart = manager->profile->GetStats()->money;
            Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
            if (!session_->drivePlayer() || !tracker) continue;
            const Vector3 at = PlayerTruckTracker::GetPosition();
            if (last) driven += HorizontalMath::DistanceXZ(at, *last);
            last = at;
            if (tracker->currentLane && tracker->currentLane != lane) {
                lane = tracker->currentLane;
                ++lanes;
            }
            if (respawnWatch && manager->truckObject) {
                respawnWatch = false;
                last.reset();  // the move and the respawn are no driving
                if (const LaneRecord* current = tracker->currentLane; current && current->component) {
                    const Vector3 truck = WorldManager::ToWorld(manager->truckObject->transform()->position());
                    const Vector3 point = current->component->GetNearestPointPosition(1, truck);
                    seen.liftAfterRespawn = truck.y - point.y;
                }
                Ref<PlayerTruckController> coupling = manager->truckObject->GetComponent<PlayerTruckController>();
                Ref<TrailerRig> rig = manager->trailer ? manager->trailer->GetComponent<TrailerRig>() : nullptr;
                if (coupling && coupling->hitch && rig && rig->hitchPoint)
                    seen.hitchGap = Vector3::Distance(coupling->hitch->transform()->position(),
                                                      rig->hitchPoint->transform()->position());
            }
        }
        return seen;
    }

    static int Count(const Seen& seen, const std::string& prefix) {
        return int(std::count_if(seen.lines.begin(), seen.lines.end(),
                                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
};

std::string ReadAsset(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RouteDeliveryRunTest, TheShippedRouteDriveTakesOneDetourWithOneRerouteAndIsPaid) {
    const Seen seen = Deliver(ReadAsset(Asset("drive/route-delivery.json")));
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(Application::quitExitCode(), 0);
    EXPECT_EQ(Count(seen, "Route to the pickup: "), 1);
    EXPECT_EQ(Count(seen, "Route to the destination: "), 1);
    EXPECT_EQ(Count(seen, "Re-route to the destination: "), 1) << "the detour leads to exactly one re-route";
    EXPECT_EQ(Count(seen, "Re-route to "), 1);
    // The destination's route comes one frame after the coupling, after the coupling line, and
    // leads over the road through the two gates, not straight across.
    const auto coupled = std::find(seen.lines.begin(), seen.lines.end(),
                                   "Trailer coupled; driving to Northport / Northport Harbour");
    const auto routed = std::find_if(seen.lines.begin(), seen.lines.end(), [](const std::string& line) {
        return line.rfind("Route to the destination: ", 0) == 0;
    });
    ASSERT_NE(routed, seen.lines.end());
    EXPECT_LT(coupled, routed);
    const int metres = *NumberAfter(*routed, "Route to the destination: ");
    EXPECT_GT(metres, 330);
    EXPECT_LT(metres, 410);
    EXPECT_FLOAT_EQ(seen.destinationSpacing, 10.0f);
    EXPECT_GE(seen.remaining.size(), 2u);
    for (const Remaining& r : seen.remaining) EXPECT_GE(r.metres, 0);
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager && manager->profile);
    EXPECT_EQ(manager->profile->GetStats()->money, seen.moneyStart + seen.netMoney);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// A move of 150 m sideways on the way puts the truck off the road: it is respawned once onto its
// lane with the trailer on its hitch, and the delivery goes on.
TEST_F(RouteDeliveryRunTest, AMoveOffTheRoadOnTheWayRespawnsOnceAndTheDeliveryGoesOn) {
    const Seen seen = Deliver(R"({ "source": "Tilt", "steeringMode": 1, "end": 8.0, "steps": [
        { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
        { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
        { "at": 2.00, "route": true, "metres": 40 },
        { "at": 2.00, "move": [150, 0, 0] },
        { "at": 3.00, "route": true },
        { "at": 3.00, "call": "ReleaseThrottle" },
        { "at": 3.00, "call": "PressBrake" },
        { "at": 7.00, "call": "SetHandbrake", "value": 1.0 } ] })");
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(seen.respawnsStarted, 1);
    EXPECT_EQ(seen.respawned, 1);
    EXPECT_EQ(seen.respawnsFinished, 1);
    EXPECT_NEAR(seen.liftAfterRespawn, PlayerTruckTracker::kRespawnLift, 0.05f);
    EXPECT_GE(seen.hitchGap, 0.0f);
    EXPECT_LT(seen.hitchGap, 0.05f);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

}  // namespace
}  // namespace longhaul::test
