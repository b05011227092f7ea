#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/BackEnds.h"

struct ImGuiContext;
struct ImFont;

namespace engine {

// Draws the immediate-mode GUI's records over the scene: after the scene back end's frame, every
// label of the latest GUI pass goes onto the immediate-mode library's foreground draw list in
// call order, in its colour and size, clipped to its rectangle, in a DejaVu Sans font built at
// each size the records use. Reading and presenting the frame go to the scene back end.
class GuiReplay final : public RenderBackEnd {
public:
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Needs the OpenGL context the scene draws into current.
    explicit GuiReplay(std::unique_ptr<RenderBackEnd> scene);
    ~GuiReplay() override;
    GuiReplay(const GuiReplay&) = delete;
    GuiReplay& operator=(const GuiReplay&) = delete;

    void DrawFrame() override;
    void Present() override { scene_->Present(); }
    bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override {
        return scene_->ReadFrame(rgba, width, height);
    }
    RenderBackEnd& scene() { return *scene_; }

    // Draws the records of the latest GUI pass into the current framebuffer of that size.
    void DrawGui(int width, int height);

private:
    ImFont* FontFor(int size);

    std::unique_ptr<RenderBackEnd> scene_;
    ImGuiContext* context_ = nullptr;
    bool ready_ = false;
    bool fontMissing_ = false;
    std::map<int, ImFont*> fonts_;  // by pixel size
    std::vector<int> wanted_;       // sizes the next frame needs built
};

}  // namespace engine
