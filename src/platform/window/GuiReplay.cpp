/*
 * Wraps another render back end and draws the frame's immediate-mode labels and textures over its
 * picture with Dear ImGui. Each frame the wrapped scene goes first, then the recorded GUI commands
 * are replayed into ImGui's foreground draw list and rendered through its OpenGL back end. Fonts a
 * frame needs for the first time join the atlas before the ImGui frame begins, while textures are
 * uploaded as the commands reach them. Both are kept between frames, so a steady GUI uploads
 * nothing new. Construction, drawing and destruction all need the GL context to be current.
 */
#include "platform/window/GuiReplay.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cmath>

#include "platform/assets/Texture2D.h"
#include "platform/io/Debug.h"
#include "platform/io/Screen.h"
#include "platform/ui/Font.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

// Clamping comes first because a channel beyond 255 would spill into its neighbour's bits. A value
// of 0.5 becomes 128.
ImU32 Packed(const Color& c) {
    const auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// Used for the font key and for drawing alike, so a label is drawn at the size its font was built
// for.
int SizeOf(const GUILabelRecord& label) { return label.fontSize > 0 ? label.fontSize : GUI::kDefaultFontSize; }


}  // namespace

// Takes ownership of the scene back end. If the ImGui back end does not start, ready_ stays false
// and the scene is still drawn, without a GUI.
GuiReplay::GuiReplay(std::unique_ptr<RenderBackEnd> scene) : scene_(std::move(scene)) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    // The OpenGL back end keeps its data in the current context, so this has to come before its
    // start.
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI library's own is saved
    io.LogFilename = nullptr;
    ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!ready_) Debug::LogError("The GUI drawing did not start; labels are not drawn");
}

// The back end is shut down before the context that holds its data is destroyed. The wrapped scene
// outlives this body, as members are destroyed after it.
GuiReplay::~GuiReplay() {
    for (const auto& [id, texture] : textures_) glDeleteTextures(1, &texture.id);
    ImGui::SetCurrentContext(context_);
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

void GuiReplay::DrawFrame() {
    scene_->DrawFrame();
    DrawGui(Screen::width(), Screen::height());
}

// An empty font name and the default path written out give the same key, so they share one atlas
// font.
GuiReplay::FontKey GuiReplay::KeyOf(const GUILabelRecord& label) {
    return {label.font.empty() ? Font::defaultPath() : label.font, SizeOf(label)};
}

ImFont* GuiReplay::FontFor(const FontKey& key) {
    const auto found = fonts_.find(key);
    return found != fonts_.end() ? found->second : nullptr;
}

// Returns the GL texture for the image, uploading again only when its apply count has changed. The
// result is 0 when the pixel data is empty or does not match width times height, and the caller
// then skips the draw.
uint32_t GuiReplay::TextureFor(const Texture2D& texture) {
    GlTexture& gl = textures_[texture.GetInstanceID()];
    if (gl.id && gl.applied == texture.applyCount()) return gl.id;
    const std::span<const Color32> pixels = texture.pixelData();
    if (pixels.size() != std::size_t(texture.width()) * std::size_t(texture.height()) || pixels.empty()) return 0;
    if (!gl.id) glGenTextures(1, &gl.id);
    // The caller's binding is saved and put back, so an upload does not disturb other drawing
    // state.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, gl.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows from the bottom, as the texture keeps them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    gl.applied = texture.applyCount();
    return gl.id;
}

void GuiReplay::DrawGui(int width, int height) {
    const auto start = std::chrono::steady_clock::now();
    // Reset before the early return, so a frame without a GUI reports no time.
    guiSeconds_ = 0.0;
    const std::vector<GUILabelRecord>& labels = GUI::labels();
    const std::vector<GUITextureRecord>& textures = GUI::textures();
    if (!ready_ || (labels.empty() && textures.empty()) || width <= 0 || height <= 0) return;
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();

    // New sizes go into the font atlas before the frame begins (it is locked during one).
    wanted_.clear();
    for (const GUILabelRecord& label : labels) {
        FontKey key = KeyOf(label);
        // Several labels sharing a new font and size ask for it once.
        if (!fonts_.contains(key) && std::find(wanted_.begin(), wanted_.end(), key) == wanted_.end())
            wanted_.push_back(std::move(key));
    }
    if (!wanted_.empty()) {
        for (const FontKey& key : wanted_) {
            const auto& [file, size] = key;
            ImFont* font = nullptr;
            // The face is opened by the text measurement first: a file that is no font must not
            // reach the atlas, whose build would then fail for every size. That measurement
            // names a file it cannot read once.
            if (!missing_.contains(file) && Font::Load(file)) {
                font = io.Fonts->AddFontFromFileTTF(file.c_str(), float(size));
                if (!font) Debug::LogError("The GUI cannot use the font " + file + "; its labels use the built-in font");
            }
            // One failure marks the file for all sizes, so its other sizes go straight to the
            // built-in font. The fallback is stored under the requested key, which keeps later
            // frames from trying again.
            if (!font) {
                missing_.insert(file);
                ImFontConfig config;
                config.SizePixels = float(size);
                font = io.Fonts->AddFontDefault(&config);
            }
            fonts_[key] = font;
        }
        // The atlas texture holds all the fonts together, so it is rebuilt whole, but only in
        // frames that bring a new key.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // A fixed step: ImGui expects a positive time, and nothing drawn here depends on its length.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The foreground list can be drawn to without opening an ImGui window.
    ImDrawList* list = ImGui::GetForegroundDrawList();
    // In drawing order: higher depths first, call order within a depth.
    for (const GUIDrawCommand& command : GUI::commands()) {
        Vector2 corners[4];
        command.ScreenCorners(corners);
        if (command.kind == GUIDrawCommand::Kind::Label) {
            // Text is placed through the matrix but not turned by it.
            const GUILabelRecord& record = command.label();
            const int size = SizeOf(record);
            // A rectangle of negative size reaches left or up from its origin.
            const ImVec2 origin(corners[0].x, corners[0].y);
            // With an origin at x = 100 and a width of -40, the box runs from 60 to 100.
            const ImVec2 min(std::min(origin.x, origin.x + record.rect.width),
                             std::min(origin.y, origin.y + record.rect.height));
            const ImVec2 max(std::max(origin.x, origin.x + record.rect.width),
                             std::max(origin.y, origin.y + record.rect.height));
            const float boxWidth = max.x - min.x, boxHeight = max.y - min.y;
            ImFont* font = FontFor(KeyOf(record));
            const char* begin = record.text.c_str();
            const char* end = begin + record.text.size();
            ImVec2 at = min;
            // Upper left needs no measuring, as the text already starts at the box's corner.
            if (record.alignment != TextAnchor::UpperLeft && font) {
                const ImVec2 extent = font->CalcTextSizeA(float(size), FLT_MAX, 0.0f, begin, end);
                const int column = int(record.alignment) % 3, row = int(record.alignment) / 3;
                // Moves by no, half or all of the spare room. For text 60 wide in a box of 100
                // that is 0, 20 or 40. Text larger than the box gets a negative shift and is cut
                // by the clip rectangle.
                at.x += (boxWidth - extent.x) * 0.5f * float(column);
                at.y += (boxHeight - extent.y) * 0.5f * float(row);
            }
            list->PushClipRect(min, max, true);
            list->AddText(font, float(size), at, Packed(record.color), begin, end);
            list->PopClipRect();
        } else {
            const GUITextureRecord& record = command.texture();
            const uint32_t id = record.texture ? TextureFor(*record.texture) : 0;
            if (!id) continue;
            // Rows from the bottom: v runs upwards. The corners keep the rectangle's own order, so a
            // negative height puts the texture's top row at the origin and its bottom above it.
            list->AddImageQuad(ImTextureID(std::intptr_t(id)), ImVec2(corners[0].x, corners[0].y),
                               ImVec2(corners[1].x, corners[1].y), ImVec2(corners[2].x, corners[2].y),
                               ImVec2(corners[3].x, corners[3].y), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 1.0f),
                               ImVec2(1.0f, 0.0f), ImVec2(0.0f, 0.0f), Packed(record.color));
        }
    }
    ImGui::Render();
    // Measured before the draw data goes to GL, so it covers building the GUI and not its draw
    // calls.
    guiSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
