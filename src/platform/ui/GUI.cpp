#include "platform/ui/GUI.h"

#include "platform/assets/Texture2D.h"
#include "platform/core/Reset.h"
#include "platform/time/PlayerLoop.h"

namespace engine {

namespace {

struct GuiPass {
    std::vector<GUILabelRecord> labels;
    std::vector<GUITextureRecord> textures;
    float layoutY = 0.0f;
    int hookId = 0;

    static GuiPass& Get() {
        static GuiPass pass;
        return pass;
    }
    void Begin() {
        labels.clear();
        textures.clear();
        layoutY = 0.0f;
        GUI::color = Color::white;
        GUI::fontSize = 0;
    }
    void Hook() {
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::GUI, [] { Get().Begin(); });
    }
    int Next() const { return int(labels.size() + textures.size()); }
    void Add(GUILabelRecord record) {
        Hook();
        record.color = GUI::color;
        record.fontSize = GUI::fontSize;
        record.order = Next();
        labels.push_back(std::move(record));
    }
    void Add(GUITextureRecord record) {
        Hook();
        record.color = GUI::color;
        record.order = Next();
        textures.push_back(std::move(record));
    }
};

ResetHook g_reset([] {
    GuiPass& pass = GuiPass::Get();
    pass.Begin();
    pass.hookId = 0;
});

}  // namespace

void GUI::Label(const Rect& rect, std::string text) { GuiPass::Get().Add({rect, std::move(text), false}); }

void GUI::DrawTexture(const Rect& rect, const Ref<Texture2D>& texture) {
    if (texture) GuiPass::Get().Add(GUITextureRecord{rect, texture});
}

const std::vector<GUILabelRecord>& GUI::labels() { return GuiPass::Get().labels; }

const std::vector<GUITextureRecord>& GUI::textures() { return GuiPass::Get().textures; }

const GUILabelRecord* GUI::FindLabel(std::string_view prefix) {
    for (const GUILabelRecord& label : labels()) {
        if (label.text.starts_with(prefix)) return &label;
    }
    return nullptr;
}

void GUILayout::Label(std::string text) {
    GuiPass& pass = GuiPass::Get();
    const Rect rect(0.0f, pass.layoutY, kWidth, kLineHeight);
    pass.layoutY += kLineHeight;
    pass.Add({rect, std::move(text), true});
}

}  // namespace engine
