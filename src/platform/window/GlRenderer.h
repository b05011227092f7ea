#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/window/BackEnds.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class RenderTexture;
class SdlWindow;

// Draws the render records with OpenGL 3.3 core: every enabled camera in depth order, cleared by
// its clear flags, into the window or into its target texture (a framebuffer object, read back
// into the texture's pixels), with the mesh renderers its culling mask sees. Materials pick one
// of the built-in shaders by their shader's name: "Unlit..." unlit, anything else lit by the
// render settings' sun and ambient light. Needs the window's context current.
class GlRenderer final : public RenderBackEnd {
public:
    // Without a window the renderer draws into the context current at the time (tests).
    explicit GlRenderer(SdlWindow* window);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void DrawFrame() override;
    void Present() override;
    bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // Draws one camera now (Camera::Render goes through here while the renderer exists).
    void RenderCamera(Camera& camera);
    // Draw calls of the last DrawFrame.
    int drawCalls() const { return drawCalls_; }

private:
    struct MeshBuffers {
        uint32_t vao = 0, vbo = 0, ebo = 0;
        uint64_t version = 0;
        std::vector<std::pair<int, int>> submeshes;  // first index, index count
    };
    struct Target {
        uint32_t framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    struct Program {
        uint32_t id = 0;
        int model = -1, viewProjection = -1, color = -1, sunDirection = -1, sunColor = -1, ambient = -1;
    };
    enum ProgramKind { kUnlit, kLit, kProgramCount };

    const MeshBuffers* Upload(const Mesh& mesh);
    Target& TargetFor(const RenderTexture& texture);
    const Program& ProgramFor(const Material* material, bool& missing) const;
    void DrawRenderers(const Camera& camera, float aspect);

    SdlWindow* window_;
    Program programs_[kProgramCount];
    std::unordered_map<int, MeshBuffers> meshes_;   // by the mesh's instance id
    std::unordered_map<int, Target> targets_;       // by the texture's instance id
    std::vector<uint8_t> readBack_;
    int drawCalls_ = 0;
};

}  // namespace engine
