#pragma once
// A flat ribbon laid behind a moving object into a separate (usually still) mesh filter: a
// cross-section every minSegmentDistance, the oldest dropped at an interval or past a length.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Mesh;
class MeshFilter;
}  // namespace engine

namespace longhaul {

class RibbonTrail : public MonoBehaviour {
public:
    float minSegmentDistance = 0.1f;
    float width = 0.75f;  // across the object's forward axis
    float segmentInterval = 0.25f;
    float maxVertices = 100.0f;
    Ref<MeshFilter> meshFilter;
    Ref<Transform> meshTransform;
    Ref<Mesh> mesh;
    std::vector<Vector3> vertices;  // in meshTransform space
    std::vector<int> triangles;
    Vector3 lastPoint;
    Vector3 currentPoint;
    float timer = 0.0f;

    void Start() override;
    void Update() override;
    void AddSegment();
    void AddQuad(int a, int b, int c, int d);
    void TrimOldest();
    void ApplyMesh();
};

ENGINE_REFLECT_DECLARE(RibbonTrail);

}  // namespace longhaul
