#include "game/world/NavLane.h"

#include <unordered_set>

#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/LanePolyline.h"
#include "game/world/NavigationManager.h"
#include "platform/io/Debug.h"

namespace longhaul {
namespace {
const std::vector<Vector3>& NoPoints() {
    static const std::vector<Vector3> none;
    return none;
}
}  // namespace

void NavLane::Start() {
    CollectSourceLanes();
    LinkToLaneTable();
}

const std::vector<Vector3>& NavLane::points() const { return points_ ? *points_ : NoPoints(); }

void NavLane::SetPoints(std::vector<Vector3> points) {
    points_ = std::make_shared<const std::vector<Vector3>>(std::move(points));
}

int NavLane::GetNearestPoint(int stride, const Vector3& position) const {
    return polyline::NearestPoint(points(), stride, position);
}

Vector3 NavLane::GetNearestPointPosition(int stride, const Vector3& position) const {
    return polyline::PointAt(points(), GetNearestPoint(stride, position));
}

int NavLane::GetNearestPoint3D(int stride, const Vector3& position) const {
    return polyline::NearestPoint3D(points(), stride, position);
}

int NavLane::GetNearestPointFrom(int startIndex, const Vector3& position) const {
    return polyline::NearestPointFrom(points(), startIndex, position);
}

Vector3 NavLane::GetDirectionAt(int index) const { return polyline::DirectionAt(points(), index); }

Vector3 NavLane::GetNearestPointAndDirection(const Vector3& position) const {
    return GetDirectionAt(GetNearestPoint(1, position));
}

int NavLane::IndexAtDistance(float distance) const {
    return polyline::IndexAtDistance(points(), GetPointSpacing(), distance);
}

float NavLane::GetAverageLength() {
    if (averageLength_ != -1.0f) return averageLength_;
    float sum = 0.0f;
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane) continue;
        for (size_t i = 1; i < lane->waypoints.size(); ++i)
            if (lane->waypoints[i - 1] && lane->waypoints[i])
                sum += Vector3::Distance(lane->waypoints[i - 1]->position(), lane->waypoints[i]->position());
    }
    averageLength_ = sourceLanes.empty() ? 0.0f : sum / float(sourceLanes.size());
    return averageLength_;
}

void NavLane::SetContainer(const Ref<TrafficArea>& value) {
    if (value) container = value;
}

Ref<TrafficLane> NavLane::GetSecondSourceLane() const {
    if (sourceLanes.size() < 2) {
        Debug::LogWarning("NavLane: fewer than two source lanes", this);
        return nullptr;
    }
    return sourceLanes[1];
}

void NavLane::CollectSourceLanes() {
    container = gameObject()->GetComponentInParent<TrafficArea>(true);
    sourceLanes = gameObject()->GetComponentsInChildren<TrafficLane>(true);
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        lane->navLane = MakeRef(this);
        lane->CollectWaypoints();
    }
}

void NavLane::LinkToLaneTable() {
    if (groupKey != 0) return;
    if (record) {
        if (std::shared_ptr<LaneRecord> entry = NavigationManager::LaneEntry(record->id)) {
            record = std::move(entry);
            record->component = MakeRef(this);
        }
    }
    CheckUsable();
    if (record) {
        if (record->costBias == 0.0f && !usable) record->costBias = 3000.0f;
        record->enabled = usable;
    }
}

void NavLane::CheckUsable() {
    for (const Ref<TrafficWaypoint>& w : gameObject()->GetComponentsInChildren<TrafficWaypoint>(true))
        if (w->isActive) return;
    usable = false;
    ClearVisitMarks();
}

void NavLane::ClearVisitMarks() {
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane) continue;
        if (!usable) lane->visitMark = false;
        lane->ClearVisitMarks();
    }
}

void NavLane::BuildPoints() {
    const float spacing = GetPointSpacing();
    std::vector<Vector3> sums;
    std::vector<int> counts;
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane) continue;
        const float length = lane->GetLength();
        size_t j = 0;
        for (float s = 0.0f; s < length + spacing; s += spacing, ++j) {
            if (j == sums.size()) {
                sums.push_back(Vector3());
                counts.push_back(0);
            }
            sums[j] += lane->GetPositionAtDistance(s);
            ++counts[j];
        }
    }
    for (size_t i = 0; i < sums.size(); ++i) sums[i] = sums[i] / float(counts[i]);
    for (int d = int(sums.size()) - 2; d >= 1; --d) {
        const Vector3 a = (sums[size_t(d)] - sums[size_t(d - 1)]).normalized();
        const Vector3 b = (sums[size_t(d + 1)] - sums[size_t(d)]).normalized();
        if (Vector3::Dot(b, a) < 0.3f) sums.erase(sums.begin() + d);
    }
    SetPoints(std::move(sums));
}

void NavLane::BuildMapPoints() {
    if (!record) return;
    record->mapPoints.clear();
    if (densePoints) {
        record->mapPoints.push_back(transform()->position());
        return;
    }
    const std::vector<Vector3>& p = points();
    for (size_t i = 0; i < p.size(); i += 20) record->mapPoints.push_back(p[i]);
    if (!p.empty()) record->mapPoints.push_back(p.back());
}

std::vector<Ref<TrafficArea>> NavLane::FindReachableJunctions() const {
    std::vector<Ref<TrafficArea>> result;
    std::unordered_set<const NavLane*> walked{this};
    std::vector<const NavLane*> pending{this};
    while (!pending.empty()) {
        const NavLane* lane = pending.back();
        pending.pop_back();
        for (const Ref<TrafficLane>& source : lane->sourceLanes) {
            if (!source) continue;
            Ref<TrafficWaypoint> last = source->GetLastWaypoint();
            if (!last) continue;
            for (const Ref<TrafficWaypoint>& next : last->next) {
                if (!next || !next->lane || !next->lane->navLane) continue;
                NavLane* reached = next->lane->navLane.get();
                Ref<TrafficArea> area = reached->container;
                if (area && dynamic_cast<JunctionArea*>(area.get())) {
                    if (std::find(result.begin(), result.end(), area) == result.end()) result.push_back(area);
                } else if (walked.insert(reached).second) {
                    pending.push_back(reached);
                }
            }
        }
    }
    return result;
}

ENGINE_REFLECT_DEFINE(NavLane, "NavLane", Base<MonoBehaviour>(), Field("groupKey", &NavLane::groupKey),
                      Field("densePoints", &NavLane::densePoints), Field("linkedNavLanes", &NavLane::linkedNavLanes),
                      Field("snapDistance", &NavLane::snapDistance), Field("costBias", &NavLane::costBias),
                      Field("usable", &NavLane::usable));

}  // namespace longhaul
