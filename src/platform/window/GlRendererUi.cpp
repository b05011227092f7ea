// The interface pass of the GL renderer: the frame's interface draw list over the 3D scene, in
// the list's order (canvases by sort order, later siblings on top), as textured quads, screen
// lines as strips of quads and canvas renderers' meshes as their triangles. Text comes
// from one glyph atlas filled on demand from the same face and pixel size the headless
// measurement uses, so drawn and measured widths agree.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/assets/Sprite.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/io/Debug.h"
#include "platform/io/Screen.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/window/GlRenderer.h"


namespace engine {

namespace {

// Positions arrive in screen pixels counted from the bottom left, and the division by uScreen maps
// them onto clip space. On a screen 800 wide, x = 400 becomes 0 and x = 800 becomes 1.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// Glyphs are coverage in the red channel; everything else is a colour texture.
constexpr const char* kUiFragment = R"(#version 330 core
uniform sampler2D uTexture;
uniform int uCoverage;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec4 texel = texture(uTexture, vUv);
    fragColor = uCoverage == 1 ? vec4(vColor.rgb, vColor.a * texel.r) : vColor * texel;
}
)";

// The attribute sizes given to MakeVertexArray must add up to this, and the vertex appends must
// write this many floats, since batch starts are worked out by dividing by it.
constexpr int kUiFloats = 8;  // x y, u v, r g b a
constexpr int kAtlasSize = 1024;

// Two unclipped records match whatever their rectangles hold. Clipped ones must agree exactly, as
// the scissor is set once per batch.
bool SameClip(bool clippedA, const Rect& a, bool clippedB, const Rect& b) {
    return clippedA == clippedB && (!clippedA || (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height));
}

}  // namespace

// Needs a current GL context. If the program does not link, the buffer and atlas are still made,
// and DrawInterface stops before it issues any GL drawing.
void GlRenderer::CreateInterfacePass() {
    uiProgram_ = LinkProgram("Interface", kUiVertex, kUiFragment);
    if (uiProgram_) {
        uiScreen_ = glGetUniformLocation(uiProgram_, "uScreen");
        uiCoverage_ = glGetUniformLocation(uiProgram_, "uCoverage");
        glUseProgram(uiProgram_);
        // The sampler reads texture unit 0, the unit DrawInterface makes active before it binds
        // the batches' textures.
        glUniform1i(glGetUniformLocation(uiProgram_, "uTexture"), 0);
        glUseProgram(0);
    }
    MakeVertexArray(uiVao_, uiBuffer_, {2, 2, 4});  // position, uv, colour (kUiFloats in all)
    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // Starting from zeros keeps the gaps between glyphs at no coverage.
    const std::vector<uint8_t> empty(size_t(kAtlasSize) * kAtlasSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, empty.data());
    // Nearest filtering suits glyphs drawn one texel to one pixel, which is why AddInterfaceText
    // rounds their positions to whole pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Must run while the GL context is still current. Names that are still zero are ignored by the
// delete calls.
void GlRenderer::DestroyInterfacePass() {
    if (uiProgram_) glDeleteProgram(uiProgram_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiBuffer_);
    glDeleteTextures(1, &atlasTexture_);
}

// Returns the cached glyph, or renders it and packs it into the atlas on first use. The reference
// is for immediate use, because a later call may clear the map it points into.
const GlRenderer::AtlasGlyph& GlRenderer::GlyphFor(const Font& font, int pixelSize, uint32_t index) {
    const GlyphKey key{&font, pixelSize, index};
    if (auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
    AtlasGlyph glyph;
    Font::GlyphBitmap bitmap;
    // A glyph that fails to render, has no pixels (a space) or is too large for the atlas is
    // cached as well, without a place in the atlas. It is then not rendered again on each draw,
    // and AddInterfaceText skips it.
    if (font.RenderGlyph(index, pixelSize, bitmap)) {
        glyph.width = bitmap.width, glyph.height = bitmap.height, glyph.left = bitmap.left, glyph.top = bitmap.top;
        // The size limit guarantees that a glyph fits an emptied atlas, gap included. Packing goes
        // left to right: with shelfX_ at 1010, a glyph 20 wide would need 1031 columns, so it
        // opens a new shelf at x = 0 above the tallest glyph of the current one.
        if (bitmap.width > 0 && bitmap.height > 0 && bitmap.width + 1 < kAtlasSize && bitmap.height + 1 < kAtlasSize) {
            // Shelves of glyphs; a full atlas starts again (the glyphs placed before are
            // forgotten and placed again when next drawn).
            if (shelfX_ + bitmap.width + 1 > kAtlasSize) shelfX_ = 0, shelfY_ += shelfHeight_ + 1, shelfHeight_ = 0;
            // Checked after the shelf step, since that may just have raised shelfY_.
            if (shelfY_ + bitmap.height + 1 > kAtlasSize) {
                glyphs_.clear();
                shelfX_ = shelfY_ = shelfHeight_ = 0;
            }
            // Rows from the bottom, as every other texture.
            std::vector<uint8_t> flipped(bitmap.coverage.size());
            // The bitmap's first row is its top, while GL takes the first row as the lowest. In a
            // glyph three rows high, row 0 moves to row 2.
            for (int y = 0; y < bitmap.height; ++y)
                std::copy_n(bitmap.coverage.begin() + std::ptrdiff_t(y) * bitmap.width, bitmap.width,
                            flipped.begin() + std::ptrdiff_t(bitmap.height - 1 - y) * bitmap.width);
            glBindTexture(GL_TEXTURE_2D, atlasTexture_);
            // Rows are one byte per texel and tightly packed. With GL's default alignment of 4, a
            // glyph 7 wide would be read as 8 bytes per row and come out skewed.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, bitmap.width, bitmap.height, GL_RED, GL_UNSIGNED_BYTE,
                            flipped.data());
            // Taken before shelfX_ moves on. A glyph 64 wide at shelfX_ 256 gets u = 0.25 and a
            // width of 0.0625.
            glyph.uv = Rect(float(shelfX_) / kAtlasSize, float(shelfY_) / kAtlasSize, float(bitmap.width) / kAtlasSize,
                            float(bitmap.height) / kAtlasSize);
            // The extra texel keeps neighbouring glyphs apart.
            shelfX_ += bitmap.width + 1;
            shelfHeight_ = std::max(shelfHeight_, bitmap.height);
        }
    }
    // Stored last, so that the entry survives when the atlas was cleared above.
    return glyphs_.emplace(key, glyph).first->second;
}

// Call this before appending vertices, because the new batch starts at the current end of the
// array: 96 floats already stored means first vertex 12. Only the last batch can be extended.
// Joining an earlier one with the same texture would break the drawing order.
void GlRenderer::BeginInterfaceBatch(uint32_t texture, bool coverage, const UIDrawRecord& record) {
    if (uiBatches_.empty() || uiBatches_.back().texture != texture || uiBatches_.back().coverage != coverage ||
        !SameClip(uiBatches_.back().clipped, uiBatches_.back().clip, record.clipped, record.clip)) {
        uiBatches_.push_back({texture, coverage, record.clipped, record.clip, int(uiVertices_.size() / kUiFloats), 0});
    }
}

void GlRenderer::AddInterfaceQuad(const Rect& rect, const Rect& uv, const Color& color, uint32_t texture, bool coverage,
                                  const UIDrawRecord& record) {
    BeginInterfaceBatch(texture, coverage, record);
    const float x0 = rect.x, y0 = rect.y, x1 = rect.xMax(), y1 = rect.yMax();
    const float u0 = uv.x, v0 = uv.y, u1 = uv.xMax(), v1 = uv.yMax();
    // Two triangles sharing the diagonal from top left to bottom right, with v rising along with
    // y.
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
                                 {x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}};
    for (const auto& c : corners)
        uiVertices_.insert(uiVertices_.end(), {c[0], c[1], c[2], c[3], color.r, color.g, color.b, color.a});
    uiBatches_.back().vertexCount += 6;
}

// A polyline as one quad per segment, its width centred on the points. Welded joins share the
// mitred corner of the two segments (a closed line, whose last point repeats its first, is
// welded there too); unwelded segments end square at their points. The texture runs along the
// line, textureScale repeats per line width of length.
void GlRenderer::AddInterfaceLine(const UIDrawRecord& record, uint32_t texture) {
    // Points within 0.0001 of the one before are dropped, as a segment without length has no
    // direction to build a normal from. The vector is static so that its storage is reused between
    // lines.
    static std::vector<Vector2> points;  // the record's points without repeats in a row
    points.clear();
    for (const Vector2& p : *record.linePoints)
        if (points.empty() || (p - points.back()).sqrMagnitude() > 1e-8f) points.push_back(p);
    const float half = record.lineWidth * 0.5f;
    // The width test also protects the division by lineWidth further down.
    if (points.size() < 2 || half <= 0.0f) return;
    const size_t n = points.size();
    // The smallest closed line is a triangle, which takes four points. Three points with equal
    // ends only run out and back.
    const bool closed = n > 3 && (points.front() - points.back()).sqrMagnitude() <= 1e-8f;
    // The segment's direction turned a quarter to the left: (1, 0) gives (0, 1).
    auto normal = [&](size_t segment) {
        const Vector2 d = (points[segment + 1] - points[segment]).normalized();
        return Vector2(-d.y, d.x);
    };
    // The offset from point i to the line's left edge, for the segment `segment` that meets it.
    auto offset = [&](size_t i, size_t segment) {
        const Vector2 own = normal(segment);
        if (!record.lineWelded) return own * half;
        // Finds the segment on the far side of point i. At a segment's start that is the previous
        // one, at its end the next one, and on a closed line the first and last segments are each
        // other's neighbours. An open end finds none and stays square.
        size_t other = segment;
        if (i == segment) {
            if (i > 0) other = i - 1;
            else if (closed) other = n - 2;
        } else {
            if (i + 1 < n) other = i;
            else if (closed) other = 0;
        }
        if (other == segment) return own * half;
        const Vector2 sum = own + normal(other);
        // When the line folds straight back, the two normals cancel and leave no mitre direction.
        if (sum.sqrMagnitude() < 1e-6f) return own * half;
        // The mitre is longer than half the width so that both edges stay parallel to their
        // segments. For a width of 4 and a right-angled turn, the dot product is about 0.707 and
        // the offset 2 / 0.707, about 2.83.
        const Vector2 mitre = sum.normalized();
        // A very sharp turn keeps its mitre within four half widths.
        return mitre * (half / std::max(Vector2::Dot(mitre, own), 0.25f));
    };
    BeginInterfaceBatch(texture, false, record);
    const Color& c = record.color;
    auto vertex = [&](Vector2 p, float u, float v) { uiVertices_.insert(uiVertices_.end(), {p.x, p.y, u, v, c.r, c.g, c.b, c.a}); };
    // With a texture scale of 1 and a width of 4, a segment 20 long spans u from 0 to 5.
    const float perLength = record.lineTextureScale / record.lineWidth;
    float along = 0.0f;
    for (size_t j = 0; j + 1 < n; ++j) {
        const Vector2 a = points[j], b = points[j + 1];
        const Vector2 oa = offset(j, j), ob = offset(j + 1, j);
        const float ua = along * perLength;
        // The length carries over from segment to segment, so the texture runs on through the
        // joins instead of starting again.
        along += (b - a).magnitude();
        const float ub = along * perLength;
        vertex(a - oa, ua, 0), vertex(b - ob, ub, 0), vertex(a + oa, ua, 1);
        vertex(a + oa, ua, 1), vertex(b - ob, ub, 0), vertex(b + ob, ub, 1);
        uiBatches_.back().vertexCount += 6;
    }
}

// A canvas renderer's triangles in its record's colour, over its UVs when it has a texture.
void GlRenderer::AddInterfaceMesh(const UIDrawRecord& record, uint32_t texture) {
    const std::vector<Vector2>& points = *record.meshPoints;
    const std::vector<int>& triangles = *record.meshTriangles;
    // UVs count only when there is one for each point. Otherwise every vertex samples the middle
    // of the texture.
    const bool withUv = record.meshUVs && record.meshUVs->size() == points.size();
    BeginInterfaceBatch(texture, false, record);
    const Color& c = record.color;
    // One or two indices left over at the end are ignored: eight indices make two triangles.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        // The three indices are checked before any vertex is written, so a bad one drops its whole
        // triangle and the vertex count stays a multiple of three.
        bool inside = true;
        for (size_t k = i; k < i + 3; ++k) inside = inside && triangles[k] >= 0 && size_t(triangles[k]) < points.size();
        if (!inside) continue;
        for (size_t k = i; k < i + 3; ++k) {
            const size_t v = size_t(triangles[k]);
            const Vector2 uv = withUv ? (*record.meshUVs)[v] : Vector2(0.5f, 0.5f);
            uiVertices_.insert(uiVertices_.end(), {points[v].x, points[v].y, uv.x, uv.y, c.r, c.g, c.b, c.a});
        }
        uiBatches_.back().vertexCount += 3;
    }
}

// Lays the text out line by line, breaking only at newlines, and adds one atlas quad per visible
// glyph. The glyphs are rendered at the scaled size rather than stretched: font size 14 on a
// canvas scaled by 1.5 uses 21 pixels.
void GlRenderer::AddInterfaceText(const UIDrawRecord& record, const Text& text) {
    const std::shared_ptr<Font> font = Font::Load(text.font);
    if (!font) return;  // the load reported it
    const Ref<Canvas> canvas = text.gameObject()->GetComponentInParent<Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const int pixelSize = int(std::lround(float(text.fontSize) * scale));
    if (pixelSize <= 0) return;
    const std::u32string shown = DecodeUtf8(*record.text);
    std::vector<std::u32string_view> lines;
    // Empty lines are kept, including one after a final newline, and count towards the height of
    // the block. Empty text gives one empty line.
    for (size_t start = 0;;) {
        const size_t end = shown.find(U'\n', start);
        lines.push_back(std::u32string_view(shown).substr(start, end == std::u32string::npos ? std::u32string::npos : end - start));
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    const float lineHeight = font->LineHeight(pixelSize), ascent = font->Ascent(pixelSize);
    const float block = lineHeight * float(lines.size());
    const Rect& r = record.rect;
    const int anchor = int(text.alignment);
    // The alignment counts along the rows, so 5 is column 2 (right) of row 1 (middle).
    const int column = anchor % 3, row = anchor / 3;  // left, centre, right; upper, middle, lower
    // The upper edge of the block, with y upwards. In a rectangle from 0 to 100, a block 40 high
    // in the middle row starts at 70 and ends at 30.
    const float top = row == 0 ? r.yMax() : row == 1 ? r.y + (r.height + block) * 0.5f : r.y + block;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Layout fills placed_ for this line, replacing the previous line's glyphs, and returns
        // the width used for the alignment.
        const float width = font->Layout(lines[i], pixelSize, placed_);
        const float left = column == 0 ? r.x : column == 1 ? r.x + (r.width - width) * 0.5f : r.xMax() - width;
        const float baseline = std::round(top - ascent - lineHeight * float(i));
        for (const Font::PlacedGlyph& g : placed_) {
            // Index 0 is the font's own glyph for missing characters. Remembering the code limits
            // the warning to one per character rather than one per frame.
            if (g.index == 0 && reportedGlyphs_.insert(g.code).second) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unsigned(g.code));
                Debug::LogWarning(std::string("The interface font has no glyph for ") + code +
                                  "; its replacement glyph is drawn");
            }
            const AtlasGlyph& glyph = GlyphFor(*font, pixelSize, g.index);
            if (glyph.width <= 0 || glyph.uv.width <= 0.0f) continue;
            const float x = std::round(left + g.x) + float(glyph.left);
            // The bitmap's top is measured up from the baseline and the quad needs its lower edge:
            // baseline 100, top 12 and height 15 give y = 97.
            const float y = baseline + float(glyph.top) - float(glyph.height);
            AddInterfaceQuad(Rect(x, y, float(glyph.width), float(glyph.height)), glyph.uv, record.color, atlasTexture_,
                             true, record);
        }
    }
}

// Works in two steps: the records are first turned into vertices and batches, then everything is
// uploaded once and drawn batch by batch. It expects the scene to be drawn already, since it
// blends over what the window holds.
void GlRenderer::DrawInterface() {
    const auto start = std::chrono::steady_clock::now();
    uiVertices_.clear();
    uiBatches_.clear();
    for (const UIDrawRecord& record : UIDrawList::records()) {
        if (!record.graphic) continue;
        // Text is handled before the texture lookup because its quads use the glyph atlas.
        if (record.kind == UIDrawKind::Text || record.text) {
            if (const auto* text = dynamic_cast<const Text*>(record.graphic)) AddInterfaceText(record, *text);
            continue;
        }
        uint32_t texture = white_;
        Rect uv = record.uvRect;
        const Texture* image = record.sprite ? record.sprite->texture().get() : dynamic_cast<const Texture*>(record.texture);
        if (record.sprite || record.texture) {
            // A sprite without a texture also ends up with 0 and is skipped here, before its
            // texture's size is read below.
            texture = image ? TextureFor(image) : 0;
            if (!texture) {
                if (reportedGraphics_.insert(record.graphic->GetInstanceID()).second)
                    Debug::LogError("The interface graphic '" + record.graphic->gameObject()->name() +
                                    "' has a texture that cannot be drawn; it is left out");
                continue;
            }
            if (record.sprite) {
                const Rect s = record.sprite->rect();
                const float w = float(record.sprite->texture()->width()), h = float(record.sprite->texture()->height());
                // The sprite's pixel rectangle as a share of its texture: 64 pixels from x = 128
                // in a texture 512 wide give u = 0.25 and a width of 0.125.
                uv = Rect(s.x / w, s.y / h, s.width / w, s.height / h);
            }
        }
        if (record.kind == UIDrawKind::Line) {
            if (record.linePoints) AddInterfaceLine(record, texture);
            continue;
        }
        if (record.kind == UIDrawKind::Mesh) {
            if (record.meshPoints && record.meshTriangles) AddInterfaceMesh(record, texture);
            continue;
        }
        Rect rect = record.rect;
        // Filled images show their share from the left.
        const float fill = std::clamp(record.fillAmount, 0.0f, 1.0f);
        // Both widths shrink together, so the image is cut off rather than squeezed. A fill of
        // 0.25 turns a width of 200 into 50 and shows the left quarter of the texture.
        if (fill < 1.0f) {
            rect.width *= fill;
            uv.width *= fill;
        }
        if (rect.width <= 0.0f || rect.height <= 0.0f) continue;
        AddInterfaceQuad(rect, uv, record.color, texture, false, record);
    }
    // Covers building the batches, including glyph and texture uploads, but not the draw calls
    // below.
    stats_.interfaceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (uiBatches_.empty() || !uiProgram_) return;
    const int width = Screen::width(), height = Screen::height();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending does not thin the window's alpha: 0.5 over an
    // opaque 1 stays 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(uiScreen_, float(width), float(height));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices_.size() * sizeof(float)), uiVertices_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const InterfaceBatch& batch : uiBatches_) {
        // Scissor state carries over between draws, so each batch either sets it or turns it off.
        if (batch.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(int(std::floor(batch.clip.x)), int(std::floor(batch.clip.y)), int(std::ceil(batch.clip.width)),
                      int(std::ceil(batch.clip.height)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glUniform1i(uiCoverage_, batch.coverage ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawArrays(GL_TRIANGLES, batch.firstVertex, batch.vertexCount);
        ++drawCalls_;
        stats_.triangles += batch.vertexCount / 3;
    }
    // The state is put back for later passes. A scissor left on would limit the next clear, and a
    // depth mask left off would stop the depth buffer from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace engine
