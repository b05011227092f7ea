#include "platform/window/GuiReplay.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/io/Debug.h"
#include "platform/io/Screen.h"
#include "platform/ui/GUI.h"

namespace engine {

namespace {

ImU32 Packed(const Color& c) {
    const auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

int SizeOf(const GUILabelRecord& label) { return label.fontSize > 0 ? label.fontSize : GUI::kDefaultFontSize; }

}  // namespace

GuiReplay::GuiReplay(std::unique_ptr<RenderBackEnd> scene) : scene_(std::move(scene)) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI library's own is saved
    io.LogFilename = nullptr;
    ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!ready_) Debug::LogError("The GUI drawing did not start; labels are not drawn");
    fontMissing_ = !std::filesystem::exists(kFontFile);
    if (fontMissing_) Debug::LogError(std::string("The font ") + kFontFile + " is missing; labels use the built-in font");
}

GuiReplay::~GuiReplay() {
    ImGui::SetCurrentContext(context_);
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

void GuiReplay::DrawFrame() {
    scene_->DrawFrame();
    DrawGui(Screen::width(), Screen::height());
}

ImFont* GuiReplay::FontFor(int size) {
    const auto found = fonts_.find(size);
    return found != fonts_.end() ? found->second : nullptr;
}

void GuiReplay::DrawGui(int width, int height) {
    const std::vector<GUILabelRecord>& labels = GUI::labels();
    if (!ready_ || labels.empty() || width <= 0 || height <= 0) return;
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();

    // New sizes go into the font atlas before the frame begins (it is locked during one).
    wanted_.clear();
    for (const GUILabelRecord& label : labels) {
        const int size = SizeOf(label);
        if (!fonts_.contains(size) && std::find(wanted_.begin(), wanted_.end(), size) == wanted_.end())
            wanted_.push_back(size);
    }
    if (!wanted_.empty()) {
        for (int size : wanted_) {
            ImFont* font = nullptr;
            if (!fontMissing_) font = io.Fonts->AddFontFromFileTTF(kFontFile, float(size));
            if (!font) {
                ImFontConfig config;
                config.SizePixels = float(size);
                font = io.Fonts->AddFontDefault(&config);
            }
            fonts_[size] = font;
        }
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    for (const GUILabelRecord& label : labels) {
        const int size = SizeOf(label);
        const ImVec2 min(label.rect.x, label.rect.y);
        const ImVec2 max(label.rect.x + label.rect.width, label.rect.y + label.rect.height);
        list->PushClipRect(min, max, true);
        list->AddText(FontFor(size), float(size), min, Packed(label.color), label.text.c_str(),
                      label.text.c_str() + label.text.size());
        list->PopClipRect();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
