#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/BackEnds.h"

struct ImGuiContext;
struct ImFont;

namespace engine {

class Texture2D;

// Draws the immediate-mode GUI's records over the scene: after the scene back end's frame, every
// label and texture of the latest GUI pass goes onto the immediate-mode library's foreground draw
// list in call order: labels in their colour and size, clipped to their rectangle, in a DejaVu
// Sans font built at each size the records use; textures stretched over their rectangle, tinted,
// uploaded again when applied again. Reading and presenting the frame go to the scene back end.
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
    struct GlTexture {
        uint32_t id = 0;
        int applied = -1;  // the texture's apply count at the upload
    };
    ImFont* FontFor(int size);
    uint32_t TextureFor(const Texture2D& texture);

    std::unique_ptr<RenderBackEnd> scene_;
    ImGuiContext* context_ = nullptr;
    bool ready_ = false;
    bool fontMissing_ = false;
    std::map<int, ImFont*> fonts_;  // by pixel size
    std::vector<int> wanted_;       // sizes the next frame needs built
    std::map<int, GlTexture> textures_;  // by the texture's instance id
};

}  // namespace engine
