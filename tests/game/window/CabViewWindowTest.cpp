// The cab view as the window draws it: the truck driven at 20 km/h along the level test ground
// (with a drawn road laid on it), the camera switched into the cab, and 20 s later the horizon is
// level, the sky above it and the road below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/environment/CameraModeSwitcher.h"
#include "game/flow/DrivePlayer.h"
#include "game/flow/DriveScript.h"
#include "game/flow/HeadlessSession.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/FileUtil.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "platform/window/Screenshot.h"
#include "support/window/ContentWindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

constexpr double kStep = 0.02;
constexpr double kSwitchAt = 2.0;      // game seconds into the drive: the camera button
constexpr double kDriveInCab = 20.0;   // game seconds driven in the cab before the picture
const Color kRoad(0.35f, 0.35f, 0.38f, 1.0f);

class CabViewWindowTest : public ContentWindowTest {
protected:
    // The row (from the top) of the first pixel of the road's colour in the column; none without one.
    std::optional<int> RoadTop(int x) const {
        for (int y = 0; y < kHeight; ++y)
            if (Near(Pixel(x, y), road_, 10)) return y;
        return std::nullopt;
    }

    Color32 road_;
};

TEST_F(CabViewWindowTest, TheCabViewsHorizonIsLevelWithTheSkyAboveAndTheRoadBelow) {
    std::string error;
    const std::optional<DriveScript> script = DriveScriptReader::Parse(
        R"({ "source": "Tilt", "steeringMode": 1, "end": 2.0, "steps": [
              { "at": 0.0, "raise": "UIEvents.OnEngineStartPressed" },
              { "at": 1.5, "raise": "UIEvents.OnEngineStartReleased" },
              { "at": 2.0, "waypoint": [0, 0, 700], "speed": 20, "radius": 5, "timeout": 600 } ] })",
        "cab.json", error);
    ASSERT_TRUE(script) << error;
    Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session->output = [](const std::string&) {};
    session->playsCareer = false;
    session->PlayDrive(*script);
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    // The test ground draws no ground of its own: a level road is laid on it, facing up.
    Ref<GameObject> road = MakeQuad("Road", Vector3(0.0f, 0.005f, 0.0f), 4000.0f, "Unlit/Color", kRoad);
    road->transform()->SetRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));

    double taken = -1.0;
    bool switched = false;
    Ref<GameObject> truck;
    for (int i = 0; i < int((kSwitchAt + kDriveInCab + 30.0) / kStep) && !session->failed(); ++i) {
        PlayerLoop::RunFrame(kStep);
        const DrivePlayer* player = session->drivePlayer();
        if (!player || !player->truck()) continue;
        truck = player->truck();
        if (taken < 0.0) taken = Time::timeAsDouble();
        // The camera button, with the test ground's truck as the driving truck (no career holds it).
        if (Time::timeAsDouble() - taken >= kSwitchAt && !switched) {
            switched = true;
            Ref<CameraModeSwitcher> switcher = Object::FindObjectOfType<CameraModeSwitcher>();
            ASSERT_TRUE(switcher);
            switcher->truckObject = truck;
            switcher->cabinAnchor = truck->GetComponent<PlayerTruckController>()->cabinCameraPoint;
            ASSERT_TRUE(switcher->cabinAnchor);
            switcher->CycleMode();
        }
        if (Time::timeAsDouble() - taken >= kSwitchAt + kDriveInCab) break;
    }
    ASSERT_TRUE(truck) << "the drive never took the truck";
    ASSERT_GE(Time::timeAsDouble() - taken, kSwitchAt + kDriveInCab - kStep);
    Ref<CameraModeSwitcher> switcher = Object::FindObjectOfType<CameraModeSwitcher>();
    ASSERT_TRUE(switcher);
    EXPECT_EQ(switcher->GetMode(), CameraModeSwitcher::kCabinMode);
    const float kmh = truck->GetComponent<Rigidbody>()->velocity().magnitude() * 3.6f;
    EXPECT_NEAR(kmh, 20.0f, 4.0f);

    Draw();
    ASSERT_FALSE(HasFatalFailure());
    const std::string png = std::string(LONGHAUL_TEST_OUTPUT_DIR) + "/cab-view.png";
    EXPECT_TRUE(FileUtil::WriteAllBytes(png, EncodeFramePng(frame_, frameWidth_, frameHeight_))) << png;

    // The road as drawn: the view's bottom middle, just in front of the truck, between the
    // instruments drawn in the corners.
    road_ = Pixel(kWidth / 2, kHeight * 85 / 100);
    const Color32 top = Pixel(kWidth / 2, 2);
    EXPECT_GT(std::abs(int(road_.r) - int(top.r)) + std::abs(int(road_.g) - int(top.g)) + std::abs(int(road_.b) - int(top.b)), 60)
        << "the top of the view has the road's colour";
    // The horizon: the top of the road in each column across the middle of the view (between
    // the instruments), as a line.
    std::vector<std::pair<double, double>> edge;
    const int from = kWidth * 35 / 100, to = kWidth * 65 / 100;
    for (int x = from; x < to; x += 2)
        if (std::optional<int> y = RoadTop(x)) edge.emplace_back(double(x), double(*y));
    ASSERT_GE(edge.size(), size_t((to - from) / 2 * 9 / 10)) << "no road across the view";
    double mx = 0, my = 0;
    for (const auto& [x, y] : edge) mx += x, my += y;
    mx /= double(edge.size());
    my /= double(edge.size());
    double sxy = 0, sxx = 0;
    for (const auto& [x, y] : edge) sxy += (x - mx) * (y - my), sxx += (x - mx) * (x - mx);
    const double tilt = std::atan(sxy / sxx) * 180.0 / 3.14159265358979;
    EXPECT_LT(std::fabs(tilt), 1.0) << "the horizon leans " << tilt << " degrees";
    // A level view from the cab sees the horizon near the middle of the picture...
    EXPECT_GT(my, kHeight * 0.3) << "the horizon is high up: the view points down into the road";
    EXPECT_LT(my, kHeight * 0.7) << "the horizon is low down: the view points up";
    // ...with the sky above it and the road below.
    for (int x : {from, kWidth / 2, to - 1}) {
        EXPECT_FALSE(Near(Pixel(x, 2), road_, 10)) << "road at the top of column " << x;
        const std::optional<int> edgeAt = RoadTop(x);
        ASSERT_TRUE(edgeAt) << "no road in column " << x;
        EXPECT_FALSE(Near(Pixel(x, std::max(0, *edgeAt - 3)), road_, 10)) << "road above the horizon in column " << x;
        EXPECT_TRUE(Near(Pixel(x, std::min(kHeight - 1, *edgeAt + 6)), road_, 10)) << "no road below the horizon in column " << x;
    }
}

}  // namespace
}  // namespace longhaul::test
