#include "platform/window/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/io/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/window/SdlWindow.h"

namespace engine {

namespace {

GlRenderer* s_current = nullptr;

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
void main() {
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
    vNormal = transpose(inverse(mat3(uModel))) * aNormal;
    vUv = aUv;
}
)";

constexpr const char* kUnlitFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

constexpr const char* kLitFragment = R"(#version 330 core
uniform vec4 uColor;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
in vec3 vNormal;
out vec4 fragColor;
void main() {
    float facing = length(vNormal) > 0.0 ? max(dot(normalize(vNormal), -uSunDirection), 0.0) : 0.0;
    fragColor = vec4(uColor.rgb * (uAmbient + uSunColor * facing), uColor.a);
}
)";

// The driver's log of a shader or program.
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// A linked program, or 0 after one error line with the driver's log.
GLuint Link(const char* name, const char* vertexSource, const char* fragmentSource) {
    auto compile = [name](GLenum kind, const char* source) -> GLuint {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            Debug::LogError(std::string("The shader ") + name + " did not compile: " + InfoLog(shader, false));
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            Debug::LogError(std::string("The shader ") + name + " did not link: " + InfoLog(program, true));
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

// Column-major, as OpenGL reads it.
void Columns(const Matrix4x4& m, float out[16]) {
    const float values[16] = {m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31,
                              m.m02, m.m12, m.m22, m.m32, m.m03, m.m13, m.m23, m.m33};
    std::copy(values, values + 16, out);
}

// From the camera's own space (x right, y up, z forward) to clip space; depth runs -1 at the
// near plane to 1 at the far plane.
Matrix4x4 Projection(const Camera& camera, float aspect) {
    const float n = camera.nearClipPlane, f = camera.farClipPlane;
    Matrix4x4 p = Matrix4x4::zero;
    if (camera.orthographic) {
        const float h = std::max(camera.orthographicSize, 1e-6f);
        p.m00 = 1.0f / (h * aspect);
        p.m11 = 1.0f / h;
        p.m22 = 2.0f / (f - n);
        p.m23 = -(f + n) / (f - n);
        p.m33 = 1.0f;
    } else {
        const float focal = 1.0f / std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
        p.m00 = focal / aspect;
        p.m11 = focal;
        p.m22 = (f + n) / (f - n);
        p.m23 = -2.0f * f * n / (f - n);
        p.m32 = 1.0f;
    }
    return p;
}

bool Named(const Material* material, std::string_view prefix) {
    return material && material->shader && material->shader->name().starts_with(prefix);
}

// Fully saturated magenta: what a material whose program is missing shows.
constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

GlRenderer::GlRenderer(SdlWindow* window) : window_(window) {
    const char* fragments[kProgramCount] = {kUnlitFragment, kLitFragment};
    const char* names[kProgramCount] = {"Unlit", "Lit"};
    for (int i = 0; i < kProgramCount; ++i) {
        Program& program = programs_[i];
        program.id = Link(names[i], kVertexShader, fragments[i]);
        if (!program.id) continue;
        program.model = glGetUniformLocation(program.id, "uModel");
        program.viewProjection = glGetUniformLocation(program.id, "uViewProjection");
        program.color = glGetUniformLocation(program.id, "uColor");
        program.sunDirection = glGetUniformLocation(program.id, "uSunDirection");
        program.sunColor = glGetUniformLocation(program.id, "uSunColor");
        program.ambient = glGetUniformLocation(program.id, "uAmbient");
    }
    s_current = this;
    Camera::renderHook = [](Camera& camera) {
        if (s_current) s_current->RenderCamera(camera);
    };
}

GlRenderer::~GlRenderer() {
    if (s_current == this) {
        s_current = nullptr;
        Camera::renderHook = nullptr;
    }
    for (auto& [id, buffers] : meshes_) {
        glDeleteVertexArrays(1, &buffers.vao);
        glDeleteBuffers(1, &buffers.vbo);
        glDeleteBuffers(1, &buffers.ebo);
    }
    for (auto& [id, target] : targets_) {
        glDeleteFramebuffers(1, &target.framebuffer);
        glDeleteTextures(1, &target.color);
        glDeleteRenderbuffers(1, &target.depth);
    }
    for (Program& program : programs_)
        if (program.id) glDeleteProgram(program.id);
}

void GlRenderer::DrawFrame() {
    drawCalls_ = 0;
    std::vector<Ref<Camera>> cameras = Object::FindObjectsOfType<Camera>();
    std::erase_if(cameras, [](const Ref<Camera>& camera) { return !camera->enabled(); });
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Ref<Camera>& a, const Ref<Camera>& b) { return a->depth < b->depth; });
    // Cameras drawing into textures first, so that the window's cameras see this frame's pixels.
    std::stable_partition(cameras.begin(), cameras.end(), [](const Ref<Camera>& camera) { return bool(camera->targetTexture); });
    for (const Ref<Camera>& camera : cameras) RenderCamera(*camera);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Present() {
    if (window_) window_->Swap();
}

void GlRenderer::RenderCamera(Camera& camera) {
    RenderTexture* texture = camera.targetTexture.get();
    const int fullWidth = texture ? texture->width() : Screen::width();
    const int fullHeight = texture ? texture->height() : Screen::height();
    glBindFramebuffer(GL_FRAMEBUFFER, texture ? TargetFor(*texture).framebuffer : 0);
    const int x = int(std::lround(camera.rect.x * float(fullWidth)));
    const int y = int(std::lround(camera.rect.y * float(fullHeight)));
    const int width = camera.pixelWidth(), height = camera.pixelHeight();
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:  // no sky is drawn yet: the background colour stands in
        case CameraClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth:
            glClearDepth(1.0);
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing: break;
    }
    DrawRenderers(camera, float(width) / float(height));
    glDisable(GL_SCISSOR_TEST);
    if (texture) {
        const int w = texture->width(), h = texture->height();
        readBack_.resize(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
        texture->StorePixels(readBack_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void GlRenderer::DrawRenderers(const Camera& camera, float aspect) {
    const Ref<Transform>& eye = camera.transform();
    const Matrix4x4 view = Matrix4x4::TRS(eye->position(), eye->rotation(), Vector3::one).inverse();
    float viewProjection[16], model[16];
    Columns(Projection(camera, aspect) * view, viewProjection);
    const Vector3 sun = RenderSettings::sunDirection.normalized();
    const Color sunColor = RenderSettings::sunColor * RenderSettings::sunIntensity;
    const Color ambient = RenderSettings::ambientLight;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    for (const Ref<MeshRenderer>& renderer : Object::FindObjectsOfType<MeshRenderer>()) {
        if (!renderer->enabled()) continue;
        const Ref<GameObject>& object = renderer->gameObject();
        const int layer = object->layer();
        if (layer < 0 || layer > 31 || !(unsigned(camera.cullingMask) & (1u << unsigned(layer)))) continue;
        const Ref<MeshFilter> filter = object->GetComponent<MeshFilter>();
        const Ref<Mesh> mesh = filter ? filter->sharedMesh() : Ref<Mesh>();
        if (!mesh) continue;
        const MeshBuffers* buffers = Upload(*mesh);
        if (!buffers) continue;
        Columns(renderer->transform()->localToWorldMatrix(), model);
        const auto& materials = renderer->sharedMaterials();
        glBindVertexArray(buffers->vao);
        for (size_t i = 0; i < buffers->submeshes.size(); ++i) {
            const auto [first, count] = buffers->submeshes[i];
            const Material* material = i < materials.size() ? materials[i].get() : nullptr;
            if (!material || count == 0) continue;
            bool missing = false;
            const Program& program = ProgramFor(material, missing);
            if (!program.id) continue;
            glUseProgram(program.id);
            glUniformMatrix4fv(program.model, 1, GL_FALSE, model);
            glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, viewProjection);
            const Color c = material->color();
            const float color[4] = {c.r, c.g, c.b, c.a};
            glUniform4fv(program.color, 1, missing ? kMagenta : color);
            if (program.sunDirection >= 0) glUniform3f(program.sunDirection, sun.x, sun.y, sun.z);
            if (program.sunColor >= 0) glUniform3f(program.sunColor, sunColor.r, sunColor.g, sunColor.b);
            if (program.ambient >= 0) glUniform3f(program.ambient, ambient.r, ambient.g, ambient.b);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(uintptr_t(first) * 4));
            ++drawCalls_;
        }
    }
    glBindVertexArray(0);
}

const GlRenderer::Program& GlRenderer::ProgramFor(const Material* material, bool& missing) const {
    const ProgramKind kind = Named(material, "Unlit") ? kUnlit : kLit;
    // A program that failed to build falls back to unlit, drawn magenta.
    missing = !programs_[kind].id;
    return missing ? programs_[kUnlit] : programs_[kind];
}

const GlRenderer::MeshBuffers* GlRenderer::Upload(const Mesh& mesh) {
    auto found = meshes_.find(mesh.GetInstanceID());
    if (found != meshes_.end() && found->second.version == mesh.version()) return &found->second;
    const auto& vertices = mesh.vertices();
    if (vertices.empty()) return nullptr;
    MeshBuffers& buffers = meshes_[mesh.GetInstanceID()];
    if (!buffers.vao) {
        glGenVertexArrays(1, &buffers.vao);
        glGenBuffers(1, &buffers.vbo);
        glGenBuffers(1, &buffers.ebo);
    }
    buffers.version = mesh.version();
    const auto& normals = mesh.normals();
    const auto& uv = mesh.uv();
    std::vector<float> interleaved;
    interleaved.reserve(vertices.size() * 8);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vector3 n = i < normals.size() ? normals[i] : Vector3::zero;
        const Vector2 t = i < uv.size() ? uv[i] : Vector2::zero;
        interleaved.insert(interleaved.end(), {vertices[i].x, vertices[i].y, vertices[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    std::vector<uint32_t> indices;
    buffers.submeshes.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<int> triangles = mesh.GetTriangles(s);
        buffers.submeshes.emplace_back(int(indices.size()), int(triangles.size()));
        indices.insert(indices.end(), triangles.begin(), triangles.end());
    }
    glBindVertexArray(buffers.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    return &buffers;
}

GlRenderer::Target& GlRenderer::TargetFor(const RenderTexture& texture) {
    Target& target = targets_[texture.GetInstanceID()];
    if (target.framebuffer && target.width == texture.width() && target.height == texture.height()) return target;
    if (!target.framebuffer) {
        glGenFramebuffers(1, &target.framebuffer);
        glGenTextures(1, &target.color);
        glGenRenderbuffers(1, &target.depth);
    }
    target.width = texture.width();
    target.height = texture.height();
    glBindTexture(GL_TEXTURE_2D, target.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.width, target.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Debug::LogError("The render texture " + texture.name() + " could not be made a framebuffer");
    return target;
}

bool GlRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    width = Screen::width();
    height = Screen::height();
    if (width <= 0 || height <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t row = size_t(width) * 4;
    readBack_.resize(row * size_t(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
    rgba.resize(readBack_.size());
    // OpenGL's rows run from the bottom; images from the top.
    for (int y = 0; y < height; ++y)
        std::copy_n(readBack_.data() + size_t(height - 1 - y) * row, row, rgba.data() + size_t(y) * row);
    return true;
}

}  // namespace engine
