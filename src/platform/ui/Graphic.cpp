/*
 * Builds the interface's draw list each frame and answers pointer hits from it. Enabling a canvas
 * registers it in the shared DrawPass and installs the Render hook, which calls UIDrawList::Build.
 * Build picks and sorts the root canvases, fits them to the screen, runs the pending layout, and
 * then has a Walk descend each hierarchy and append the records. Raycast reads the same records
 * from last to first. Records hold raw pointers into their graphics, which is why a graphic
 * removes its own when it is disabled or destroyed.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/assets/Texture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/kits/ScreenLine.h"
#include "platform/kits/Tween.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace engine {

namespace {

struct DrawPass {
    std::vector<UIDrawRecord> records;
    std::vector<Canvas*> canvases;
    // Disabling a canvas does not remove it; Build filters by the current state and drops
    // references that have become empty.
    std::vector<Ref<Canvas>> enabled;  // canvases enabled since the last reset
    int hookId = 0;
    // Never destroyed: graphics leave it in their destructors, down to the registry's last
    // objects at exit.
    static DrawPass& Get() {
        static DrawPass* pass = new DrawPass;
        return *pass;
    }
    void Ensure() {
        // An id of 0 means no hook is installed, so many canvases share one.
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::Render, [] { UIDrawList::Build(); });
    }
};

ResetHook g_reset([] {
    DrawPass& pass = DrawPass::Get();
    pass.records.clear();
    pass.canvases.clear();
    pass.enabled.clear();
    // Makes the next canvas to be enabled install the hook again.
    pass.hookId = 0;
});

// Carries what stays constant for one canvas; what changes with depth travels as Visit's
// arguments. `half` is half the canvas size in canvas units.
struct Walk {
    DrawPass& pass;
    const Canvas& canvas;
    const Transform& canvasTransform;
    float scale;
    Vector2 half;

    // Takes two opposite corners into canvas space, whose origin is treated as the screen's
    // centre, moves the origin to the bottom left and scales to pixels. On a 1920x1080 screen at
    // scale 2, `half` is (480, 270), so local (-480, -270) becomes (0, 0) and local (0, 0) becomes
    // (960, 540). The min and max keep the rectangle upright when a negative scale swaps the
    // corners.
    Rect ToScreen(const RectTransform& rect) const {
        Vector3 corners[4];
        rect.GetWorldCorners(corners);
        const Vector3 a = canvasTransform.InverseTransformPoint(corners[0]);
        const Vector3 b = canvasTransform.InverseTransformPoint(corners[2]);
        return Rect::MinMaxRect((std::min(a.x, b.x) + half.x) * scale, (std::min(a.y, b.y) + half.y) * scale,
                                (std::max(a.x, b.x) + half.x) * scale, (std::max(a.y, b.y) + half.y) * scale);
    }

    // Alpha, blocking and clip are passed by value, so what an object changes reaches its own
    // graphic and its descendants but not its siblings.
    void Visit(const Transform& t, float alpha, bool blocks, bool clipped, Rect clip) {
        const Ref<GameObject> object = t.gameObject();
        // Prunes the whole subtree, while a disabled graphic further down loses just its own
        // record.
        if (!object->activeSelf()) return;
        if (Ref<CanvasGroup> group = object->GetComponent<CanvasGroup>(); group && group->enabled()) {
            // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. Blocking can only be switched
            // off on the way down, never back on.
            alpha *= group->alpha;
            blocks = blocks && group->blocksRaycasts;
        }
        RectTransform* rect = object->GetComponent<RectTransform>().get();
        if (rect) {
            if (Ref<RectMask> mask = object->GetComponent<RectMask>(); mask && mask->enabled()) {
                const Rect own = ToScreen(*rect);
                // Nested masks intersect: x from 0 to 100 with x from 50 to 200 leaves 50 to 100.
                // As this runs before the record is made, a mask also clips the graphic on its own
                // object.
                clip = clipped ? Rect::MinMaxRect(std::max(clip.xMin(), own.xMin()), std::max(clip.yMin(), own.yMin()),
                                                  std::min(clip.xMax(), own.xMax()), std::min(clip.yMax(), own.yMax()))
                               : own;
                clipped = true;
            }
            // One graphic per object, as the interface is authored.
            const Ref<Graphic> graphic = object->GetComponent<Graphic>();
            auto* line = graphic ? dynamic_cast<ScreenLine*>(graphic.get()) : nullptr;
            auto* meshRenderer = graphic && !line ? dynamic_cast<CanvasRenderer*>(graphic.get()) : nullptr;
            // Lines and meshes have a further condition of their own for being drawn. Failing it
            // skips the record, but the children are still visited.
            if (graphic && graphic->enabled() && (!line || line->active) && (!meshRenderer || meshRenderer->drawable())) {
                UIDrawRecord record;
                record.graphic = graphic.get();
                record.rect = ToScreen(*rect);
                record.color = graphic->color;
                record.color.a *= alpha;
                record.raycast = graphic->raycastTarget && blocks;
                // A mesh can opt out of clipping; its record then ignores every mask above it, in
                // raycasts too.
                record.clipped = clipped && (!meshRenderer || meshRenderer->hasRectClipping());
                record.clip = clip;
                record.canvasSortOrder = canvas.sortOrder;
                // Picks the payload by concrete type. A graphic matching none of these keeps the
                // Rect kind without sprite or texture and is drawn as a plain coloured rectangle.
                if (auto* image = dynamic_cast<Image*>(graphic.get())) {
                    record.sprite = image->sprite.get();
                    // Other image types count as full, whatever fill amount they store.
                    record.fillAmount = image->type == Image::Type::Filled ? image->fillAmount() : 1.0f;
                } else if (auto* raw = dynamic_cast<RawImage*>(graphic.get())) {
                    record.texture = raw->texture.get();
                    record.uvRect = raw->uvRect;
                } else if (auto* text = dynamic_cast<Text*>(graphic.get())) {
                    record.kind = UIDrawKind::Text;
                    // Points at the string rather than copying it, as the line and mesh data below
                    // do with their vectors, so the record must not outlive the graphic.
                    record.text = &text->shownTextForDraw();
                } else if (line) {
                    record.kind = UIDrawKind::Line;
                    record.linePoints = &line->ScreenPoints(record.rect.min(), scale);
                    record.lineWidth = line->lineWidth * scale;
                    record.lineWelded = line->joins == ScreenLine::Joins::Weld;
                    record.texture = line->texture.get();
                    record.lineTextureScale = line->textureScale;
                } else if (meshRenderer) {
                    record.kind = UIDrawKind::Mesh;
                    // Mesh space to world first, then world to canvas; ScreenVertices receives
                    // `half` and the scale for the step to pixels.
                    const Matrix4x4 toCanvas = canvasTransform.worldToLocalMatrix() * t.localToWorldMatrix();
                    record.meshPoints = &meshRenderer->ScreenVertices(toCanvas, half, scale);
                    record.meshUVs = &meshRenderer->UVs();
                    record.meshTriangles = &meshRenderer->Triangles();
                    record.texture = meshRenderer->texture().get();
                    const Color tint = meshRenderer->materialColor();
                    // Applied on top of the graphic's colour and the groups' alpha already in the
                    // record.
                    record.color.r *= tint.r, record.color.g *= tint.g, record.color.b *= tint.b, record.color.a *= tint.a;
                }
                pass.records.push_back(record);
            }
        }
        // Children come after their parent's record, and later siblings after earlier ones, which
        // puts them on top.
        for (const Transform* child : t.children()) Visit(*child, alpha, blocks, clipped, clip);
    }
};

}  // namespace

Graphic::~Graphic() { LeaveDrawList(); }

void Graphic::OnComponentDisable() { LeaveDrawList(); }

void Graphic::OnComponentDestroy() { LeaveDrawList(); }

// Runs on disable, destroy and destruction; a repeated call finds nothing left to erase. It
// shrinks the live list, so code iterating over records() must not disable graphics on the way.
void Graphic::LeaveDrawList() {
    std::erase_if(DrawPass::Get().records, [this](const UIDrawRecord& record) { return record.graphic == this; });
}

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>().get(); }

void Graphic::CrossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale) {
    const Ref<Graphic> self = MakeRef(this);
    // Starts from the current alpha. The callback holds its own reference and tests it on each
    // step, since the graphic may be destroyed before the fade ends.
    Tweens::Value(self, color.a, alpha, seconds, [self](float a) {
        if (self) self->color.a = a;
    }).SetIgnoreTimeScale(ignoreTimeScale);
}

float Canvas::scaleFactor() const {
    return CanvasScaleFactor(scaler, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// Gives the rectangle the screen size divided by the scale factor: 1920x1080 at scale 2 becomes
// 960x540. Adds a RectTransform if the object has none.
void Canvas::FitToScreen() {
    Ref<RectTransform> rect = gameObject()->GetComponent<RectTransform>();
    if (!rect) rect = gameObject()->AddComponent<RectTransform>();
    const float s = scaleFactor();
    const Vector2 size(static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s);
    // Layout is marked only on a change; otherwise this per-frame call would force a rebuild every
    // frame. The exact comparison works because the same screen and scale give the same floats.
    if (rect->sizeDelta().x != size.x || rect->sizeDelta().y != size.y) {
        rect->SetSizeDelta(size);
        LayoutRebuilder::MarkLayoutForRebuild(*gameObject()->transform());
    }
}

void Canvas::OnComponentEnable() {
    DrawPass& pass = DrawPass::Get();
    pass.Ensure();
    // A canvas that is enabled again is usually still listed, and a second entry would draw it
    // twice.
    for (const Ref<Canvas>& c : pass.enabled) {
        if (c.get() == this) return;
    }
    pass.enabled.push_back(MakeRef(this));
}

void UIDrawList::Build() {
    DrawPass& pass = DrawPass::Get();
    pass.records.clear();
    pass.canvases.clear();
    // Must come before the loop, which dereferences each reference.
    std::erase_if(pass.enabled, [](const Ref<Canvas>& c) { return !c; });
    for (const Ref<Canvas>& canvas : pass.enabled) {
        // Nested canvases draw as part of their root canvas.
        bool nested = false;
        // Starts at the parent, so a canvas does not count itself as its own ancestor.
        for (Transform* p = canvas->gameObject()->transform()->parentRaw(); p; p = p->parentRaw()) {
            if (p->gameObject()->GetComponent<Canvas>()) nested = true;
        }
        if (!nested && canvas->isActiveAndEnabled()) pass.canvases.push_back(canvas.get());
    }
    // By sort order, stable; an insertion sort (a handful of canvases) allocates no buffer.
    for (size_t i = 1; i < pass.canvases.size(); ++i) {
        // The strict comparison leaves canvases of equal sort order in the order they were first
        // enabled.
        for (size_t j = i; j > 0 && pass.canvases[j]->sortOrder < pass.canvases[j - 1]->sortOrder; --j) {
            std::swap(pass.canvases[j], pass.canvases[j - 1]);
        }
    }
    // All canvases are fitted before the rebuild because fitting can mark layout dirty, and the
    // walks come last so that they read final rectangles.
    for (Canvas* canvas : pass.canvases) canvas->FitToScreen();
    LayoutRebuilder::RebuildDirty();
    for (Canvas* canvas : pass.canvases) {
        const float scale = canvas->scaleFactor();
        const Transform& t = *canvas->gameObject()->transform();
        const Vector2 half(static_cast<float>(Screen::width()) / scale / 2.0f, static_cast<float>(Screen::height()) / scale / 2.0f);
        Walk walk{pass, *canvas, t, scale, half};
        // A root starts fully opaque, blocking raycasts and unclipped; the empty Rect is unused
        // until a mask sets one.
        walk.Visit(t, 1.0f, true, false, Rect());
    }
}

const std::vector<UIDrawRecord>& UIDrawList::records() { return DrawPass::Get().records; }

// Scans backwards, so the record drawn last wins. Where a button's label overlaps its background,
// the label is hit first unless its raycastTarget is off. Answers come from the last build, less
// the graphics that have left since.
Graphic* UIDrawList::Raycast(Vector2 p) {
    const auto& records = DrawPass::Get().records;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (!it->raycast || !it->rect.Contains(p)) continue;
        // The part of a graphic that a mask hides cannot be hit; the search goes on to what lies
        // beneath.
        if (it->clipped && !it->clip.Contains(p)) continue;
        return it->graphic;
    }
    return nullptr;
}

ENGINE_REFLECT_DEFINE(Graphic, "Graphic", Base<Behaviour>(), Field("color", &Graphic::color),
                      Field("raycastTarget", &Graphic::raycastTarget));
ENGINE_REFLECT_DEFINE(CanvasGroup, "CanvasGroup", Base<Behaviour>(), Field("alpha", &CanvasGroup::alpha),
                      Field("interactable", &CanvasGroup::interactable), Field("blocksRaycasts", &CanvasGroup::blocksRaycasts));
ENGINE_REFLECT_DEFINE(Canvas, EngineType("Canvas"), Base<Behaviour>(), Field("sortOrder", &Canvas::sortOrder));
ENGINE_REFLECT_DEFINE(RectMask, "RectMask", Base<Behaviour>());

}  // namespace engine
