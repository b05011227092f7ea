#include "platform/ui/GUI.h"

#include "platform/core/Reset.h"
#include "platform/time/PlayerLoop.h"

namespace engine {

namespace {

struct GuiPass {
    std::vector<GUILabelRecord> labels;
    float layoutY = 0.0f;
    int hookId = 0;

    static GuiPass& Get() {
        static GuiPass pass;
        return pass;
    }
    void Begin() {
        labels.clear();
        layoutY = 0.0f;
        GUI::color = Color::white;
        GUI::fontSize = 0;
    }
    void Add(GUILabelRecord record) {
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::GUI, [] { Get().Begin(); });
        record.color = GUI::color;
        record.fontSize = GUI::fontSize;
        labels.push_back(std::move(record));
    }
};

ResetHook g_reset([] {
    GuiPass& pass = GuiPass::Get();
    pass.Begin();
    pass.hookId = 0;
});

}  // namespace

void GUI::Label(const Rect& rect, std::string text) { GuiPass::Get().Add({rect, std::move(text), false}); }

const std::vector<GUILabelRecord>& GUI::labels() { return GuiPass::Get().labels; }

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
