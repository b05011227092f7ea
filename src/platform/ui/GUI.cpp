/*
 * Records GUI calls into one static GuiPass instead of drawing them. Each call snapshots the
 * current GUI state into a label or texture record and appends a command that refers to it by
 * index. Only the command list is ever sorted, so those indices stay valid and the record lists
 * keep call order. The pass hooks clear everything at the start of a pass; after its end the
 * records stay readable until the next start or a reset.
 */
#include "platform/ui/GUI.h"

#include <algorithm>

#include "platform/assets/Texture2D.h"
#include "platform/core/Reset.h"
#include "platform/time/GuiPassHooks.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

struct GuiPass {
    std::vector<GUILabelRecord> labels;
    std::vector<GUITextureRecord> textures;
    std::vector<GUIDrawCommand> commands;
    // False once a command is added after the last sort.
    bool sorted = true;
    bool inPass = false;
    int passes = 0;
    float layoutY = 0.0f;

    static GuiPass& Get() {
        static GuiPass pass;
        return pass;
    }
    // Resets the public GUI state alone. The records and layoutY stay, so this can run between
    // scripts within a pass.
    static void ScriptDefaults() {
        GUI::color = Color::white;
        GUI::fontSize = 0;
        GUI::matrix = Matrix4x4::identity;
        GUI::depth = 0;
    }
    void Clear() {
        labels.clear();
        textures.clear();
        commands.clear();
        sorted = true;
        layoutY = 0.0f;
        ScriptDefaults();
    }
    static void Begin() {
        GuiPass& pass = Get();
        pass.Clear();
        pass.inPass = true;
        ++pass.passes;
    }
    static void End() { Get().inPass = false; }

    // Labels and textures share this numbering: a label, a texture and a label get orders 0, 1, 2
    // but indices 0, 0, 1.
    int Next() const { return int(commands.size()); }
    void Add(GUILabelRecord record) {
        record.order = Next();
        record.matrix = GUI::matrix;
        record.depth = GUI::depth;
        // Pushed before the record, while labels.size() is still the index the record will get.
        commands.push_back({GUIDrawCommand::Kind::Label, int(labels.size()), record.depth, record.order});
        labels.push_back(std::move(record));
        sorted = false;
    }
    void Add(GUITextureRecord record) {
        // Texture records take their tint here, whereas labels arrive with a colour already set,
        // since a style may have changed it.
        record.color = GUI::color;
        record.order = Next();
        record.matrix = GUI::matrix;
        record.depth = GUI::depth;
        commands.push_back({GUIDrawCommand::Kind::Texture, int(textures.size()), record.depth, record.order});
        textures.push_back(std::move(record));
        sorted = false;
    }
    // Sorts in place on first read after an addition. Depths 0, 5, 0 come out as calls 1, 0, 2.
    // Adding and sorting again keeps call order within a depth, because new commands are appended
    // behind the older ones.
    const std::vector<GUIDrawCommand>& Sorted() {
        if (!sorted) {
            // Higher depths first, so that lower ones end on top; call order within a depth.
            std::stable_sort(commands.begin(), commands.end(),
                             [](const GUIDrawCommand& a, const GUIDrawCommand& b) { return a.depth > b.depth; });
            sorted = true;
        }
        return commands;
    }
};

// Fills what a style may override; order, matrix and depth are left to Add.
GUILabelRecord PlainLabel(const Rect& rect, std::string text, bool automatic) {
    GUILabelRecord record;
    record.rect = rect;
    record.text = std::move(text);
    record.automatic = automatic;
    record.color = GUI::color;
    record.fontSize = GUI::fontSize;
    return record;
}

// Initialising this constant is what registers the hooks, before any pass can run them.
[[maybe_unused]] const bool g_hooked = [] {
    SetGuiPassHooks({&GuiPass::Begin, &GuiPass::ScriptDefaults, &GuiPass::End});
    return true;
}();

ResetHook g_reset([] {
    GuiPass& pass = GuiPass::Get();
    // Clear leaves inPass and the pass counter alone, so both are reset separately.
    pass.Clear();
    pass.inPass = false;
    pass.passes = 0;
});

}  // namespace

// Looks the index up in the live pass, so a command copied from an earlier pass would name a
// different record or make at() throw.
const GUILabelRecord& GUIDrawCommand::label() const { return GuiPass::Get().labels.at(std::size_t(index)); }

const GUITextureRecord& GUIDrawCommand::texture() const { return GuiPass::Get().textures.at(std::size_t(index)); }

const Rect& GUIDrawCommand::rect() const { return kind == Kind::Label ? label().rect : texture().rect; }

const Matrix4x4& GUIDrawCommand::matrix() const { return kind == Kind::Label ? label().matrix : texture().matrix; }

void GUIDrawCommand::ScreenCorners(Vector2 (&corners)[4]) const {
    const Rect& r = rect();
    const Matrix4x4& m = matrix();
    const Vector3 points[4] = {{r.xMin(), r.yMin(), 0.0f}, {r.xMax(), r.yMin(), 0.0f}, {r.xMax(), r.yMax(), 0.0f},
                               {r.xMin(), r.yMax(), 0.0f}};
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = m.MultiplyPoint3x4(points[i]);
        corners[i] = Vector2(p.x, p.y);
    }
}

void GUI::Label(const Rect& rect, std::string text) { GuiPass::Get().Add(PlainLabel(rect, std::move(text), false)); }

void GUI::Label(const Rect& rect, std::string text, const Ref<GUIStyle>& style) {
    GUILabelRecord record = PlainLabel(rect, std::move(text), false);
    if (style) {
        record.color = style->textColor * GUI::color;
        if (style->fontSize > 0) record.fontSize = style->fontSize;
        record.font = style->font;
        record.alignment = style->alignment;
        record.style = style;
    }
    GuiPass::Get().Add(std::move(record));
}

void GUI::DrawTexture(const Rect& rect, const Ref<Texture2D>& texture) {
    // A null texture takes no order number either. Add fills the fields left at their defaults
    // here.
    if (texture) GuiPass::Get().Add(GUITextureRecord{rect, texture});
}

void GUI::RotateMatrixAboutPivot(float angle, Vector2 pivot) {
    const Vector3 p(pivot.x, pivot.y, 0.0f);
    // The rightmost factor acts first: the pivot moves to the origin, the rotation applies, the
    // pivot moves back, and then the previous matrix applies. A pivot of (100, 50) goes to (0, 0)
    // and returns to (100, 50), so it stays fixed. Repeated calls accumulate.
    matrix = matrix * Matrix4x4::Translate(p) * Matrix4x4::Rotate(Quaternion::Euler(0.0f, 0.0f, angle)) *
             Matrix4x4::Translate(-p);
}

GUIEventType GUI::eventType() { return GuiPass::Get().inPass ? GUIEventType::Repaint : GUIEventType::None; }

int GUI::passCount() { return GuiPass::Get().passes; }

const std::vector<GUILabelRecord>& GUI::labels() { return GuiPass::Get().labels; }

const std::vector<GUITextureRecord>& GUI::textures() { return GuiPass::Get().textures; }

const std::vector<GUIDrawCommand>& GUI::commands() { return GuiPass::Get().Sorted(); }

// An empty prefix matches the first label. The pointer goes into the label list, so adding a label
// or starting a pass can invalidate it.
const GUILabelRecord* GUI::FindLabel(std::string_view prefix) {
    for (const GUILabelRecord& label : labels()) {
        if (label.text.starts_with(prefix)) return &label;
    }
    return nullptr;
}

void GUILayout::Label(std::string text) {
    GuiPass& pass = GuiPass::Get();
    const Rect rect(0.0f, pass.layoutY, kWidth, kLineHeight);
    // Successive labels land at y = 0, 20, 40. The position returns to 0 per pass, not per script,
    // so the labels of several scripts form one column.
    pass.layoutY += kLineHeight;
    pass.Add(PlainLabel(rect, std::move(text), true));
}

ENGINE_REFLECT_DEFINE(GUIStyle, "GUIStyle", Base<ScriptableObject>(), Field("font", &GUIStyle::font),
                      Field("fontSize", &GUIStyle::fontSize), Field("textColor", &GUIStyle::textColor),
                      Field("alignment", &GUIStyle::alignment));

}  // namespace engine
