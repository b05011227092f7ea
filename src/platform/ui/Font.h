#pragma once
// A TrueType face read with FreeType, for measuring interface text headless. Faces are read once
// per path and kept until the platform reset. A missing or unreadable file is one error line
// naming the path; such a face measures every text as 0 wide and 0 high.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Font {
public:
    // DejaVu Sans where Debian's fonts-dejavu-core installs it, unless set.
    static const std::string& defaultPath();
    static void SetDefaultPath(std::string path);

    // The face of the file (an empty path: the default); null when it cannot be read.
    static std::shared_ptr<Font> Load(std::string_view path);

    // The width in pixels of one line of UTF-8 text at a pixel size: the glyphs' advances plus
    // the kerning between neighbours, unhinted.
    float LineWidth(std::string_view text, int pixelSize) const;
    // The line height in pixels at a pixel size.
    float LineHeight(int pixelSize) const;
    // The distance in pixels from a line's top to its baseline at a pixel size.
    float Ascent(int pixelSize) const;

    // One glyph of a laid-out line: its index in the face (0, the face's replacement glyph, for
    // a character the face lacks) and its pen position from the line's start.
    struct PlacedGlyph {
        char32_t code = 0;
        std::uint32_t index = 0;
        float x = 0.0f;
    };
    // Places the glyphs of one line as LineWidth measures it; returns the line's width.
    float Layout(std::u32string_view line, int pixelSize, std::vector<PlacedGlyph>& out) const;

    // A glyph's coverage bitmap (rows from the top), placed by its offset from the pen position
    // on the baseline: `left` to the right, `top` upwards.
    struct GlyphBitmap {
        int width = 0, height = 0, left = 0, top = 0;
        std::vector<std::uint8_t> coverage;
    };
    bool RenderGlyph(std::uint32_t index, int pixelSize, GlyphBitmap& out) const;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    struct Face;
    explicit Font(std::unique_ptr<Face> face);
    std::unique_ptr<Face> face_;
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace engine
