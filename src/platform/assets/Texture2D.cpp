/*
 * Holds an image as one row-by-row list of 8-bit RGBA pixels and converts it to and from PNG.
 * Pixel calls first pass the readable check, block calls then check their bounds, and pixel writes
 * go through Stored, which cuts colours down to the declared format. Changes to the pixels raise
 * pixelVersion_, by which EncodeToPNG knows whether its kept file is still current. Apply leaves
 * the pixels alone: it raises a counter and can close pixel access, which a successful image load
 * opens again.
 */
#include "platform/assets/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/assets/PngCodec.h"
#include "platform/io/Debug.h"
#include "platform/render/RenderTexture.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

// Ties the two size limits together, so changing one without the other stops the build.
static_assert(Texture2D::kMaxSize == PngCodec::kMaxDimension);

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Keeps the top bits of an 8-bit channel, refilling the low bits from them.
uint8_t Quantise(uint8_t value, int bits) {
    // With 5 bits, 200 gives top = 25; 25 << 3 is 200 and 25 >> 2 is 6, so the result is 206. The
    // refill keeps 255 at 255 instead of 248. Both shifts need bits to be in 4..8.
    const int top = value >> (8 - bits);
    return uint8_t((top << (8 - bits)) | (top >> (2 * bits - 8)));
}

// Splits a sample coordinate into a texel index and the fraction towards the next texel.
// Far-off and non-finite coordinates are pinned where the conversion to int is defined.
void SplitCoordinate(float f, int& index, float& fraction) {
    constexpr float kLimit = 1e8f;
    // The negated less-than also catches NaN, since comparing NaN with < is false. The limit
    // leaves room in int for the neighbour at index + 1.
    if (!(std::fabs(f) < kLimit)) {
        index = std::isnan(f) ? 0 : int(std::copysign(kLimit, f));
        fraction = 0.0f;
        return;
    }
    // Floor, not a plain cast, keeps the fraction in the direction of the next texel below zero:
    // -0.25 gives index -1 and fraction 0.75.
    const float floor = std::floor(f);
    index = int(floor);
    fraction = f - floor;
}

// Brings a texel index into 0..size - 1. Needs size to be at least 1, because it divides by size
// and clamps to size - 1.
int WrapCoordinate(int i, int size, TextureWrapMode mode) {
    switch (mode) {
        case TextureWrapMode::Clamp: return std::clamp(i, 0, size - 1);
        case TextureWrapMode::Mirror: {
            const int period = 2 * size;
            // The remainder takes the sign of i, so period is added before the second one. With
            // size 4, index 4 maps to 3, 5 to 2, and -1 becomes 7 and then 0, so the edge texel
            // shows twice in a row.
            const int m = ((i % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
        case TextureWrapMode::Repeat: break;
    }
    return ((i % size) + size) % size;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(width, height), format_(format), mipChain_(mipChain) {
    // Must come before the assign below, where a negative size would turn into a huge size_t.
    if (!ValidSize(width, height)) {
        throw std::invalid_argument("Texture2D: size " + SizeText(width, height) + " is outside 1.." +
                                    std::to_string(kMaxSize));
    }
    pixels_.assign(size_t(width) * size_t(height), Color32(0, 0, 0, 0));
}

// Halves the longer side, rounding down, until it reaches 1: 256 x 64 has 9 levels, 5 x 3 has 3
// (5, 2, 1). This is a count only, as pixels_ holds just the base level.
int Texture2D::mipmapCount() const {
    if (!mipChain_) return 1;
    int levels = 1;
    for (int size = std::max(width_, height_); size > 1; size /= 2) ++levels;
    return levels;
}

// Gate for the pixel calls; `operation` is the method name shown in the log. Reinitialize,
// TryLoadImage and pixelData do not ask it, so they work on a non-readable texture.
bool Texture2D::CheckReadable(const char* operation) const {
    if (readable_) return true;
    Debug::LogError(std::string("Texture2D.") + operation + ": texture '" + name() + "' is not readable", this);
    return false;
}

bool Texture2D::CheckBlock(const char* operation, int x, int y, int blockWidth, int blockHeight,
                           std::optional<size_t> count) const {
    // Comparing with width_ - x avoids the int overflow that x + blockWidth could cause; x >= 0 is
    // tested first, so the subtraction cannot overflow. An empty block on the far edge, x ==
    // width_ with blockWidth 0, counts as inside.
    const bool inside = x >= 0 && y >= 0 && blockWidth >= 0 && blockHeight >= 0 && blockWidth <= width_ - x &&
                        blockHeight <= height_ - y;
    const size_t expected = inside ? size_t(blockWidth) * size_t(blockHeight) : 0;
    if (inside && (!count || *count == expected)) return true;
    std::string what = std::string("Texture2D.") + operation + ": block " + SizeText(blockWidth, blockHeight) +
                       " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // A block that is inside and still gets here must have a count that differs, so the else
    // branch can read *count.
    if (!inside) what += " is outside texture '" + name() + "' of " + SizeText(width_, height_);
    else what += " needs " + std::to_string(expected) + " colours, got " + std::to_string(*count);
    Debug::LogError(what, this);
    return false;
}

// Gives the colour as format_ would hold it, with fixed values for missing channels: R8 turns (10,
// 20, 30, 40) into (10, 0, 0, 255). A new way of writing pixels must call it too, or reads would
// return detail the format cannot keep.
Color32 Texture2D::Stored(Color32 c) const {
    switch (format_) {
        case TextureFormat::Alpha8: return {255, 255, 255, c.a};
        case TextureFormat::RGB24:
        case TextureFormat::DXT1: return {c.r, c.g, c.b, 255};
        case TextureFormat::RGB565: return {Quantise(c.r, 5), Quantise(c.g, 6), Quantise(c.b, 5), 255};
        case TextureFormat::R8:
        case TextureFormat::RFloat: return {c.r, 0, 0, 255};
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
        case TextureFormat::RGBAFloat:
        case TextureFormat::DXT5: break;
    }
    return c;
}

// Both axes follow the public wrapMode, read on each call, so a change of mode shows at the next
// read.
size_t Texture2D::WrappedIndex(int x, int y) const {
    return size_t(WrapCoordinate(y, height_, wrapMode)) * size_t(width_) + size_t(WrapCoordinate(x, width_, wrapMode));
}

Color Texture2D::GetPixel(int x, int y) const {
    if (!CheckReadable("GetPixel")) return Color(0, 0, 0, 0);
    return pixels_[WrappedIndex(x, y)];
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (!CheckReadable("GetPixelBilinear")) return Color(0, 0, 0, 0);
    int x, y;
    float tx, ty;
    // Texel centres lie half a texel in, hence the - 0.5. With width 4, u = 0.5 gives 1.5: index 1
    // and fraction 0.5, an even mix of texels 1 and 2. At u = 0 the left neighbour is texel -1,
    // which wrapMode resolves.
    SplitCoordinate(u * float(width_) - 0.5f, x, tx);
    SplitCoordinate(v * float(height_) - 0.5f, y, ty);
    auto at = [&](int dx, int dy) { return Color(pixels_[WrappedIndex(x + dx, y + dy)]); };
    const Color bottom = Color::LerpUnclamped(at(0, 0), at(1, 0), tx);
    const Color top = Color::LerpUnclamped(at(0, 1), at(1, 1), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, width_, height_); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight) const {
    std::vector<Color> colors;
    if (!CheckReadable("GetPixels") || !CheckBlock("GetPixels", x, y, blockWidth, blockHeight, std::nullopt))
        return colors;
    colors.reserve(size_t(blockWidth) * size_t(blockHeight));
    for (int row = y; row < y + blockHeight; ++row)
        for (int col = x; col < x + blockWidth; ++col) colors.emplace_back(pixels_[size_t(row) * width_ + col]);
    return colors;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    if (!CheckReadable("GetPixels32")) return {};
    return pixels_;
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (!CheckReadable("SetPixel")) return;
    // Unlike GetPixel, writes do not wrap; a dropped one logs nothing and leaves pixelVersion_
    // alone.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * width_ + x] = Stored(Color32(color));
    ++pixelVersion_;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps) {
    (void)recalculateMipMaps;  // mip levels are made when the pixels are applied
    if (!CheckReadable("ReadPixels")) return;
    const RenderTexture* from = RenderTexture::active.get();
    if (!from) {
        Debug::LogError("Texture2D.ReadPixels: no render texture is active", this);
        return;
    }
    const int x = int(std::floor(source.x)), y = int(std::floor(source.y));
    const int w = int(std::floor(source.width)), h = int(std::floor(source.height));
    if (!(std::isfinite(source.x) && std::isfinite(source.y) && std::isfinite(source.width) &&
          std::isfinite(source.height)) ||
        x < 0 || y < 0 || w < 0 || h < 0 || x + w > from->width() || y + h > from->height()) {
        Debug::LogError("Texture2D.ReadPixels: the block (" + std::to_string(source.x) + ", " + std::to_string(source.y) +
                            ", " + std::to_string(source.width) + ", " + std::to_string(source.height) +
                            ") is not inside the active render texture of " + std::to_string(from->width()) + " x " +
                            std::to_string(from->height()),
                        this);
        return;
    }
    // Clipping skips single pixels, so source and target stay in step: with destX = -2, columns 0
    // and 1 are dropped and column 2, read from x + 2, lands at 0.
    for (int row = 0; row < h; ++row) {
        const int ty = destY + row;
        if (ty < 0 || ty >= height_) continue;
        for (int column = 0; column < w; ++column) {
            const int tx = destX + column;
            if (tx < 0 || tx >= width_) continue;
            pixels_[size_t(ty) * width_ + tx] = Stored(from->GetPixel(x + column, y + row));
        }
    }
    ++pixelVersion_;
}

void Texture2D::SetPixels(std::span<const Color> colors) { SetPixels(0, 0, width_, height_, colors); }

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors) {
    if (!CheckReadable("SetPixels") || !CheckBlock("SetPixels", x, y, blockWidth, blockHeight, colors.size())) return;
    // CheckBlock has matched colors.size() to the block, so this iterator cannot run past the end.
    auto next = colors.begin();
    for (int row = y; row < y + blockHeight; ++row)
        for (int col = x; col < x + blockWidth; ++col) pixels_[size_t(row) * width_ + col] = Stored(Color32(*next++));
    ++pixelVersion_;
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
    if (!CheckReadable("SetPixels32") || !CheckBlock("SetPixels32", 0, 0, width_, height_, colors.size())) return;
    std::transform(colors.begin(), colors.end(), pixels_.begin(), [this](Color32 c) { return Stored(c); });
    ++pixelVersion_;
}

// Passing false does not reopen a closed texture. pixelVersion_ stays the same, so a kept PNG
// remains valid.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    (void)updateMipmaps;  // mip levels are made by the renderer from the base level
    ++applyCount_;
    if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool hasMipMap) {
    // Checked before any member changes, so a refused size leaves the texture intact. On success
    // readable_ and applyCount_ keep their values.
    if (!ValidSize(width, height)) {
        Debug::LogError("Texture2D.Reinitialize: size " + SizeText(width, height) + " for texture '" + name() +
                            "' is outside 1.." + std::to_string(kMaxSize),
                        this);
        return false;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    mipChain_ = hasMipMap;
    pixels_.assign(size_t(width) * size_t(height), Color32(0, 0, 0, 0));
    ++pixelVersion_;
    return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> data, bool markNonReadable, std::size_t pixelBudget) {
    std::string error;
    if (TryLoadImage(data, error, markNonReadable, pixelBudget)) return true;
    Debug::LogError("Texture2D.LoadImage: texture '" + name() + "': " + error, this);
    return false;
}

bool Texture2D::TryLoadImage(std::span<const uint8_t> data, std::string& error, bool markNonReadable,
                             std::size_t pixelBudget) {
    PngCodec::Image image;
    // Tests for the JPEG signature first, so the error names the format instead of reporting a bad
    // PNG. The size test guards the three reads.
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        error = "JPEG images are not supported";
    } else if (PngCodec::Decode(data, image, error, pixelBudget)) {
        width_ = image.width;
        height_ = image.height;
        format_ = TextureFormat::RGBA32;
        pixels_.resize(size_t(width_) * size_t(height_));
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const uint8_t* p = &image.rgba[i * 4];
            pixels_[i] = Color32(p[0], p[1], p[2], p[3]);
        }
        ++pixelVersion_;
        // Must precede Apply, which sets it back to false when markNonReadable is true.
        readable_ = true;
        Apply(true, markNonReadable);
        return true;
    }
    return false;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    if (!CheckReadable("EncodeToPNG")) return {};
    // Both versions start at 0, so it is the empty test that forces the first encode.
    if (encodedVersion_ != pixelVersion_ || encodedPng_.empty()) {
        encodedPng_ = EncodePixels();
        encodedVersion_ = pixelVersion_;
    }
    return encodedPng_;
}

std::vector<uint8_t> Texture2D::EncodePixels() const {
    std::vector<uint8_t> rgba(pixels_.size() * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        rgba[i * 4 + 0] = pixels_[i].r;
        rgba[i * 4 + 1] = pixels_[i].g;
        rgba[i * 4 + 2] = pixels_[i].b;
        rgba[i * 4 + 3] = pixels_[i].a;
    }
    return PngCodec::Encode(rgba, width_, height_);
}

ENGINE_REFLECT_DEFINE(Texture2D, EngineType("Texture2D"), Base<Texture>());

}  // namespace engine
