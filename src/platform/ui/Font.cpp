/*
 * Loads font faces through FreeType, measures and rasterises their glyphs, and converts between
 * UTF-8 and code points. One process-wide Library holds the FreeType handle, the faces cached by
 * path and the paths that failed; Load is what fills all three. LineWidth decodes its text and
 * hands it to Layout, whose glyph indices are what RenderGlyph takes. Both Layout and RenderGlyph
 * set the pixel size on the shared face before using it, so neither depends on the size an earlier
 * call left there. A face must be used by one thread at a time.
 */
#include "platform/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <set>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

namespace engine {

struct Font::Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

namespace {

struct Library {
    FT_Library library = nullptr;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> faces;
    std::set<std::string, std::less<>> failed;  // paths already reported
    std::string defaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    static Library& Get() {
        static Library lib;
        return lib;
    }
    // The cached fonts go first: FT_Done_FreeType also destroys the faces of its library, and
    // ~Face would then release a dead handle. Without the explicit clear, the map would be
    // destroyed only after this body.
    ~Library() {
        faces.clear();
        if (library) FT_Done_FreeType(library);
    }
};

// The FreeType handle and the default path survive a reset. A font that a caller still holds stays
// alive through its shared_ptr, while a path that failed is tried, and reported, again.
ResetHook g_reset([] {
    Library& lib = Library::Get();
    lib.faces.clear();
    lib.failed.clear();
});

}  // namespace

const std::string& Font::defaultPath() { return Library::Get().defaultPath; }

void Font::SetDefaultPath(std::string path) { Library::Get().defaultPath = std::move(path); }

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}
// Defaulted here, where Face is a complete type; the unique_ptr could not delete it from the
// header.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(std::string_view requested) {
    Library& lib = Library::Get();
    // Resolved before the lookup, so an empty request and the default path spelled out share one
    // cache entry.
    const std::string path = requested.empty() ? lib.defaultPath : std::string(requested);
    if (auto found = lib.faces.find(path); found != lib.faces.end()) return found->second;
    if (lib.failed.contains(path)) return nullptr;
    // FreeType starts with the first load. If that fails the handle stays null, so a load of
    // another path tries to start it again.
    if (!lib.library && FT_Init_FreeType(&lib.library) != 0) {
        lib.library = nullptr;
        lib.failed.insert(path);
        Debug::LogError("Font: FreeType could not start; text measures 0 (font '" + path + "')");
        return nullptr;
    }
    auto face = std::make_unique<Face>();
    if (FT_New_Face(lib.library, path.c_str(), 0, &face->face) != 0) {
        face->face = nullptr;
        lib.failed.insert(path);
        Debug::LogError("Font: cannot read the font file '" + path + "'; text measures 0");
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Font> font(new Font(std::move(face)));
    lib.faces.emplace(path, font);
    return font;
}

float Font::LineWidth(std::string_view text, int pixelSize) const {
    if (pixelSize <= 0 || text.empty()) return 0.0f;
    // Kept between calls to save an allocation per measurement; Layout empties it first.
    thread_local std::vector<PlacedGlyph> glyphs;
    return Layout(DecodeUtf8(text), pixelSize, glyphs);
}

// Walks a pen along the line in 1/64 pixel units and converts to float only on output, so rounding
// does not build up: a pen at 672 gives x = 10.5. An early return leaves `out` empty.
float Font::Layout(std::u32string_view line, int pixelSize, std::vector<PlacedGlyph>& out) const {
    out.clear();
    if (pixelSize <= 0 || line.empty()) return 0.0f;
    FT_Face face = face_->face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return 0.0f;
    const bool kerning = FT_HAS_KERNING(face);
    FT_UInt previous = 0;
    FT_Pos width = 0;  // 26.6 fixed point
    for (char32_t c : line) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // Kerning moves the pen before the glyph is placed, so it shows in this glyph's x. Index 0
        // on either side, a missing character or the line's start, gets none.
        if (kerning && previous && index) {
            FT_Vector delta;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta) == 0) width += delta.x;
        }
        out.push_back({c, index, static_cast<float>(width) / 64.0f});
        // A glyph that fails to load keeps its place in `out` but adds no width.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) width += face->glyph->advance.x;
        previous = index;
    }
    return static_cast<float>(width) / 64.0f;
}

bool Font::RenderGlyph(std::uint32_t index, int pixelSize, GlyphBitmap& out) const {
    out = {};
    if (pixelSize <= 0) return false;
    FT_Face face = face_->face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0) return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // The copy below takes one byte as one pixel, which holds for the 8-bit grey mode.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        // Source rows are `pitch` bytes apart, which can exceed the width, while `coverage` is
        // packed. With width 5 and pitch 8, row 2 is read from byte 16 and written at 10.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return true;
}

float Font::Ascent(int pixelSize) const {
    if (pixelSize <= 0) return 0.0f;
    FT_Face face = face_->face;
    // Font units scaled by pixels per em: an ascender of 1900 in a 2048-unit em at 16 pixels gives
    // about 14.84. The result is not rounded.
    return static_cast<float>(face->ascender) * static_cast<float>(pixelSize) / static_cast<float>(face->units_per_EM);
}

float Font::LineHeight(int pixelSize) const {
    if (pixelSize <= 0) return 0.0f;
    FT_Face face = face_->face;
    return static_cast<float>(face->height) * static_cast<float>(pixelSize) / static_cast<float>(face->units_per_EM);
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t c = b;
        if (b >= 0x80) {
            // The lead byte's high bits tell how many continuation bytes follow, and its low bits
            // start the value. E2 82 AC has two: 0x2, then 0x82, then 0x20AC.
            if ((b & 0xE0) == 0xC0) extra = 1, c = b & 0x1F;
            else if ((b & 0xF0) == 0xE0) extra = 2, c = b & 0x0F;
            else if ((b & 0xF8) == 0xF0) extra = 3, c = b & 0x07;
            else extra = 99;
        }
        // Also rejects a sequence cut off by the end of the text, before the loop reads past it.
        bool ok = extra != 99 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Skips just the one byte, so valid text right after a broken sequence survives: E2 82
            // 41 yields U+FFFD twice, then 'A'.
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    // Exact for ASCII; longer sequences make the string grow.
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace engine
