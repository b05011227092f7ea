#pragma once
// Screen lines: a polyline over a canvas, on a list of 2-D points in canvas pixels measured from
// the bottom-left corner of the line's own rectangle. A line lives on its own object, a child of
// the object it belongs to, so the draw list takes it at that place in the sibling order: after
// the owner's own graphic and earlier children, before later siblings and anything above them.
// Point edits reach the draw list at the next Draw. The kit also writes rounded rectangles into
// point lists and builds fill meshes from them.
#include <string>
#include <vector>

#include "platform/assets/Mesh.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"

namespace engine {

class ScreenLine : public Graphic {
public:
    enum class Joins { None = 0, Weld = 1 };

    // The points of the next Draw.
    std::vector<Vector2> points;
    // Canvas pixels.
    float lineWidth = 1.0f;
    Joins joins = Joins::None;
    // Drawn along the line when set; textureScale repeats it per line width of length.
    Ref<Object> texture;
    float textureScale = 1.0f;
    // An inactive line draws nothing.
    bool active = true;

    ScreenLine() { raycastTarget = false; }

    // A line on a new object named `name`, the last child of `owner`, its rectangle stretched over
    // the owner's.
    static Ref<ScreenLine> Create(const std::string& name, const Ref<GameObject>& owner, float width,
                                  Joins joins = Joins::None);

    // Takes the current points into the draw list.
    void Draw();
    // The points the draw list shows (those of the last Draw).
    const std::vector<Vector2>& drawnPoints() const { return drawn_; }

    // Writes a closed rounded rectangle with the corners a and b into `points` from index `first`,
    // growing the list where needed: four arcs of `segments` steps each, starting at the bottom
    // edge's right end and turning anticlockwise, closed by repeating the first point
    // (4 × (segments + 1) + 1 points). The radius is limited to half the shorter side. Returns the
    // index after the last point written.
    static int MakeRoundedRect(std::vector<Vector2>& points, Vector2 a, Vector2 b, float radius, int segments, int first = 0);
    // A triangle fan over the points around their mean, every vertex at `depth`; a closing point
    // equal to the first is not repeated. Fewer than three points give an empty mesh.
    static Ref<Mesh> MakeFillMesh(const std::vector<Vector2>& points, float depth);

    // The drawn points in screen pixels for a rectangle origin and canvas scale (the draw list's
    // use); the result stays valid until the next call.
    const std::vector<Vector2>& ScreenPoints(Vector2 origin, float scale);

private:
    std::vector<Vector2> drawn_;
    std::vector<Vector2> screen_;
};

ENGINE_REFLECT_DECLARE(ScreenLine);
ENGINE_REFLECT_DECLARE(ScreenLine::Joins);

}  // namespace engine
