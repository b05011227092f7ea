#pragma once
// The lane-level route search over the sensor-driven traffic's lanes: a node follows its lane to
// the open next lanes, moves sideways to the other open lanes of its group within a budget of lane
// changes, and at a dead end of a two-lane no-overtaking group may take the other lane. Nodes and
// edges belong to the context that made them and stay valid until its next ReleaseAll.
#include <memory>
#include <unordered_map>
#include <vector>

#include "game/traffic/cars/TrafficCarLane.h"
#include "game/world/RouteSearch.h"

namespace longhaul::cars {

class CarLaneSearchContext;

class CarLaneSearchNode : public SearchNode<TrafficCarLane> {
public:
    static constexpr float kSamePlaceDistance = 35.0f;
    static constexpr float kDistanceWeight = 0.7f;

    Vector3 goal{};
    float laneChangeStep = 0.0f;
    bool allowLaneChanges = true;
    bool allowOtherLaneAtEnd = false;
    int laneChanges = 0;
    int maxLaneChanges = 2;
    bool limitLaneChanges = false;
    CarLaneSearchContext* context = nullptr;

    void Expand() override;
    bool IsSame(const SearchNode& other) const override;
    int PayloadIndex() const override;

private:
    CarLaneSearchNode* Child(const TrafficCarLane& lane, float score, float linkCost);
};

using CarLanePath = std::vector<SearchEdge<TrafficCarLane>*>;

class CarLaneSearchContext {
public:
    // A node on `lane` with `score` and `goal`, every other field at its default.
    CarLaneSearchNode* Make(const TrafficCarLane& lane, float score, const Vector3& goal);
    SearchEdge<TrafficCarLane>* MakeEdge();
    // The dense index of a lane, given on first sight.
    int IndexOf(const TrafficCarLane* lane);
    // Forgets every node, edge and index.
    void ReleaseAll();

    void FindPath(CarLanePath& path, const std::vector<SearchNode<TrafficCarLane>*>& starts,
                  const std::vector<SearchNode<TrafficCarLane>*>& goals, int stepLimit, bool allowPartial) {
        RouteSearch::FindPath(path, starts, goals, stepLimit, allowPartial, scratch);
    }

    SearchScratch<TrafficCarLane> scratch;

private:
    std::vector<std::unique_ptr<CarLaneSearchNode>> nodes_;
    std::vector<std::unique_ptr<SearchEdge<TrafficCarLane>>> edges_;
    std::unordered_map<const TrafficCarLane*, int> indices_;
};

}  // namespace longhaul::cars
