#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/BackEnds.h"

struct ImGuiContext;
struct ImFont;

namespace engine {

class Texture2D;
struct GUILabelRecord;

// Draws the immediate-mode GUI's records over the scene: after the scene back end's frame, every
// label and texture of the latest GUI pass goes onto the immediate-mode library's foreground draw
// list in drawing order (GUI::commands): labels in their colour, size and alignment, clipped to
// their rectangle, in the style's font file or else the face the headless text measurement uses
// (Font::defaultPath), built at each size the records use; textures over their rectangle's corners
// through the recorded matrix (a negative height reaches upwards from the origin), tinted,
// uploaded again when applied again. A font file that cannot be read is one error line naming
// it; its labels use the library's built-in font. Reading and presenting the frame go to the
// scene back end.
class GuiReplay final : public RenderBackEnd {
public:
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
    // For measuring: CPU seconds the last DrawGui spent turning the records into ImGui's draw
    // lists (without their submission to GL).
    double guiSeconds() const { return guiSeconds_; }

private:
    struct GlTexture {
        uint32_t id = 0;
        int applied = -1;  // the texture's apply count at the upload
    };
    using FontKey = std::pair<std::string, int>;  // file, pixel size
    static FontKey KeyOf(const GUILabelRecord& label);
    ImFont* FontFor(const FontKey& key);
    uint32_t TextureFor(const Texture2D& texture);

    std::unique_ptr<RenderBackEnd> scene_;
    ImGuiContext* context_ = nullptr;
    double guiSeconds_ = 0.0;
    bool ready_ = false;
    std::map<FontKey, ImFont*> fonts_;
    std::vector<FontKey> wanted_;  // fonts the next frame needs built
    std::set<std::string> missing_;  // font files that could not be read
    std::map<int, GlTexture> textures_;  // by the texture's instance id
};

}  // namespace engine
