/*
 * Checks a 2D texture through its PNG encoding and loading, its pixel access and its storage
 * formats. The helpers write and read PNG files with libpng alone, so a row-order or conversion
 * mistake made in both directions by the texture cannot cancel itself out. Texture rows count from
 * the bottom and file rows from the top, so a test that compares the two has to flip y. Tests of
 * refused input take the pixels first and compare them afterwards, together with the number of
 * errors logged.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Texture2D.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

using test::PlatformTest;
using Bytes = std::vector<uint8_t>;

bool Same(Color32 a, Color32 b) { return a == b; }

// Writes a PNG with libpng directly (rows top-down, as in the file), independent of the
// texture code.
Bytes WritePng(int width, int height, uint32_t format, const void* pixels, const void* colormap = nullptr,
               int colormapEntries = 0) {
    // Zeroing clears the error state and libpng's private pointer; the version must then be set,
    // because libpng refuses a struct whose version does not match.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    image.colormap_entries = png_uint_32(colormapEntries);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the number of bytes needed, and the second call writes
    // into a buffer of that size. The first 0 keeps 16-bit samples from being reduced to 8 bits;
    // the second, the row stride, means rows packed without gaps.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap)) << image.message;
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap)) << image.message;
    // The write call updates the size to the bytes really written, so this trims whatever the
    // buffer had to spare.
    out.resize(size);
    return out;
}

// Reads a PNG with libpng directly: RGBA8 rows top-down.
std::vector<Color32> ReadPngTopDown(const Bytes& png, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    // Set after the header is read, because that call fills in the file's own format; changing it
    // here asks libpng to convert whatever the file holds to RGBA.
    image.format = PNG_FORMAT_RGBA;
    width = int(image.width);
    height = int(image.height);
    // libpng writes four bytes per pixel straight into this array, so Color32 must be laid out as
    // r, g, b, a with no padding.
    std::vector<Color32> pixels(size_t(width) * height);
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    return pixels;
}

// Appends the highest byte first, the order PNG uses for its integers: 13 becomes 0, 0, 0, 13.
void Put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A PNG holding only a signature and an IHDR chunk with a correct CRC.
Bytes HeaderOnlyPng(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The type sits in the same buffer as the data because the CRC covers both, but not the length
    // field before them.
    Bytes chunk = {'I', 'H', 'D', 'R'};
    Put32(chunk, width);
    Put32(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    // The length counts the data alone: 4 bytes of width, 4 of height and the 5 settings bytes
    // make 13, without the type or the CRC.
    Put32(png, 13);
    png.insert(png.end(), chunk.begin(), chunk.end());
    Put32(png, uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))));
    return png;
}

// A texture whose every pixel differs, alpha included (pixel 0 has colour under zero alpha).
std::unique_ptr<Texture2D> Patterned(int width, int height) {
    auto texture = std::make_unique<Texture2D>(width, height);
    std::vector<Color32> pixels;
    // The casts keep the low 8 bits, so values wrap: pixel 1 is (7, 252, 18, 29), and pixel 9 has
    // alpha 261 - 256 = 5.
    for (int i = 0; i < width * height; ++i)
        pixels.emplace_back(uint8_t(i * 7), uint8_t(255 - i * 3), uint8_t(i * 13 + 5), uint8_t(i * 29));
    texture->SetPixels32(pixels);
    return texture;
}

// Offset of the first byte of image data in a PNG file.
size_t ImageDataOffset(const Bytes& png) {
    const char* type = "IDAT";
    auto it = std::search(png.begin(), png.end(), type, type + 4);
    EXPECT_NE(it, png.end());
    // The data follows the four letters of the chunk type directly, hence the added 4.
    return size_t(it - png.begin()) + 4;
}

class Texture2DTest : public PlatformTest {};

TEST_F(Texture2DTest, EncodeThenLoadRoundTripsEveryPixel) {
    const struct { int width, height; } sizes[] = {{1, 1}, {5, 3}, {2, 7}, {33, 17}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto source = Patterned(w, h);
        // Starts at a size that no case uses, so the size checks fail unless loading resizes the
        // texture.
        Texture2D loaded(4, 4);
        ASSERT_TRUE(loaded.LoadImage(source->EncodeToPNG()));
        EXPECT_EQ(loaded.width(), w);
        EXPECT_EQ(loaded.height(), h);
        EXPECT_EQ(loaded.GetPixels32(), source->GetPixels32());
    }
}

// The encoded file is kept between saves; every kind of pixel change must make a new one.
TEST_F(Texture2DTest, EveryPixelChangeIsSeenByTheNextEncoding) {
    const struct {
        const char* change;
        void (*apply)(Texture2D&);
    } changes[] = {
        {"SetPixel", [](Texture2D& t) { t.SetPixel(1, 1, Color(1, 0, 0, 1)); }},
        {"SetPixels", [](Texture2D& t) { t.SetPixels(std::vector<Color>(t.width() * t.height(), Color(1, 0, 0, 1))); }},
        {"SetPixels block", [](Texture2D& t) { t.SetPixels(1, 1, 1, 1, std::vector<Color>{Color(1, 0, 0, 1)}); }},
        {"SetPixels32", [](Texture2D& t) { t.SetPixels32(std::vector<Color32>(t.width() * t.height(), Color32(255, 0, 0, 255))); }},
        {"Reinitialize", [](Texture2D& t) { t.Reinitialize(2, 2); }},
        {"LoadImage", [](Texture2D& t) { t.LoadImage(Patterned(3, 2)->EncodeToPNG()); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        auto texture = Patterned(4, 4);
        // Encoding before the change gives the texture a file to keep; without this call, an
        // outdated copy returned later could not be noticed.
        const Bytes before = texture->EncodeToPNG();
        EXPECT_EQ(texture->EncodeToPNG(), before);
        // Read after both encodings, so the rise checked below comes from the change itself.
        const uint64_t version = texture->pixelVersion();
        c.apply(*texture);
        EXPECT_GT(texture->pixelVersion(), version);
        Texture2D decoded(1, 1);
        // Decoding the new file and comparing pixels shows that it holds the changed image, not
        // merely that its bytes differ from the earlier ones.
        ASSERT_TRUE(decoded.LoadImage(texture->EncodeToPNG()));
        EXPECT_EQ(decoded.width(), texture->width());
        EXPECT_EQ(decoded.GetPixels32(), texture->GetPixels32());
    }
}

TEST_F(Texture2DTest, BottomLeftPixelIsTheLastRowOfThePngFile) {
    Texture2D texture(3, 2);
    texture.SetPixel(0, 0, Color::red);
    texture.SetPixel(0, 1, Color::blue);
    int w = 0, h = 0;
    std::vector<Color32> topDown = ReadPngTopDown(texture.EncodeToPNG(), w, h);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    // File row 0 is y = 1 and file row 1 is y = 0. With 3 pixels to a row, the bottom-left pixel
    // is therefore at index 1 * 3 + 0 = 3.
    EXPECT_TRUE(Same(topDown[0], Color32(0, 0, 255, 255)));  // top-left
    EXPECT_TRUE(Same(topDown[3], Color32(255, 0, 0, 255)));  // bottom-left
}

TEST_F(Texture2DTest, LoadsEveryPngColourType) {
    // 3 x 2 images, rows top-down as written; expected RGBA also top-down.
    const uint8_t gray[] = {0, 40, 80, 120, 160, 255};
    // The first pixel has gray 10 under alpha 0 and is expected back as 10, so loading must not
    // multiply colour by alpha.
    const uint8_t grayAlpha[] = {10, 0, 20, 50, 30, 100, 40, 150, 50, 200, 60, 255};
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const uint16_t gray16[] = {0, 0xFFFF, 0x8080, 0x1234, 0x00FF, 0xFF00};
    // Each index picks a four-byte RGBA entry of the palette below. Entry 2 is blue with alpha 0,
    // and its colour must survive loading too.
    const uint8_t indices[] = {0, 1, 2, 2, 1, 0};
    const uint8_t palette[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
    auto grey = [](int v) { return Color32(uint8_t(v), uint8_t(v), uint8_t(v), 255); };
    // Scales 16 bits to 8 with rounding: 0x00FF gives (65025 + 32767) / 65535 = 1, where plain
    // division or taking the high byte would give 0. No gamma is applied, so 0x8080 must load as
    // 128.
    auto scaled = [](uint16_t v) { return uint8_t((v * 255 + 32767) / 65535); };
    const struct Case {
        const char* name;
        Bytes png;
        std::vector<Color32> expected;
    } cases[] = {
        {"gray", WritePng(3, 2, PNG_FORMAT_GRAY, gray),
         {grey(0), grey(40), grey(80), grey(120), grey(160), grey(255)}},
        {"gray+alpha", WritePng(3, 2, PNG_FORMAT_GA, grayAlpha),
         {{10, 10, 10, 0}, {20, 20, 20, 50}, {30, 30, 30, 100}, {40, 40, 40, 150}, {50, 50, 50, 200}, {60, 60, 60, 255}}},
        {"rgb", WritePng(3, 2, PNG_FORMAT_RGB, rgb),
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}, {13, 14, 15, 255}, {16, 17, 18, 255}}},
        {"16-bit gray", WritePng(3, 2, PNG_FORMAT_LINEAR_Y, gray16),
         {grey(0), grey(255), grey(scaled(0x8080)), grey(scaled(0x1234)), grey(scaled(0x00FF)), grey(scaled(0xFF00))}},
        {"palette with alpha", WritePng(3, 2, PNG_FORMAT_RGBA_COLORMAP, indices, palette, 3),
         {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 128}, {255, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D texture(1, 1);
        ASSERT_TRUE(texture.LoadImage(c.png));
        ASSERT_EQ(texture.width(), 3);
        ASSERT_EQ(texture.height(), 2);
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 3; ++x) {
                // The expected list starts at the top row while GetPixel counts y from the bottom,
                // so file row 0 is read at y = 1.
                const Color32 got = Color32(texture.GetPixel(x, 1 - row));
                const Color32 want = c.expected[size_t(row * 3 + x)];
                EXPECT_TRUE(Same(got, want)) << "pixel " << x << "," << (1 - row) << ": got " << int(got.r) << " "
                                             << int(got.g) << " " << int(got.b) << " " << int(got.a);
            }
        }
    }
}

TEST_F(Texture2DTest, BadImageReturnsFalseAndLeavesTheTextureAsItWas) {
    const Bytes good = Patterned(6, 5)->EncodeToPNG();
    const long imageData = long(ImageDataOffset(good));
    Bytes flipped = good;
    flipped[size_t(imageData) + 3] ^= 0x55;  // the chunk's CRC no longer matches
    // The header's data takes bytes 16 to 28, so a cut after 20 bytes ends inside it. The last 12
    // bytes of a PNG are the whole end chunk: length, type and CRC with no data. The header-only
    // files carry a correct CRC, so a checksum mismatch is not what gets them refused.
    const struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"not a PNG", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut inside the image data", Bytes(good.begin(), good.begin() + imageData + 6)},
        {"no end chunk", Bytes(good.begin(), good.end() - 12)},
        {"damaged image data", flipped},
        {"huge header", HeaderOnlyPng(100000, 100000)},
        {"width just over the limit", HeaderOnlyPng(Texture2D::kMaxSize + 1, 1)},
        {"zero width", HeaderOnlyPng(0, 4)},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = Patterned(2, 3);
        const auto before = texture->GetPixels32();
        const int applies = texture->applyCount();
        // Made anew for each case and after the texture is set up, so the single expected error
        // belongs to this load alone.
        LogCapture capture;
        EXPECT_FALSE(texture->LoadImage(c.bytes));
        EXPECT_EQ(capture.Count(LogType::Error), 1);
        EXPECT_EQ(texture->width(), 2);
        EXPECT_EQ(texture->height(), 3);
        EXPECT_EQ(texture->GetPixels32(), before);
        // A failed load must not count as an apply either, or the renderer could be told of a
        // change that did not happen.
        EXPECT_EQ(texture->applyCount(), applies);
    }
}

TEST_F(Texture2DTest, LoadImageAppliesAndCanMarkNonReadable) {
    // Starts in a format without alpha, so the check for RGBA32 shows that loading replaces the
    // format as well as the size.
    Texture2D texture(1, 1, TextureFormat::RGB24);
    ASSERT_TRUE(texture.LoadImage(Patterned(4, 2)->EncodeToPNG(), true));
    EXPECT_EQ(texture.format(), TextureFormat::RGBA32);
    EXPECT_EQ(texture.applyCount(), 1);
    EXPECT_FALSE(texture.isReadable());
    EXPECT_EQ(texture.GetPixel(0, 0), Color::clear);
    EXPECT_TRUE(texture.EncodeToPNG().empty());
    // The refused GetPixel and EncodeToPNG calls above make up the two errors; asking isReadable
    // logs nothing.
    EXPECT_EQ(CountLog(LogType::Error, "not readable"), 2);
    EXPECT_EQ(texture.pixelData().size(), 8u);  // the renderer still has the pixels
}

TEST_F(Texture2DTest, GetPixelOutsideTheTextureFollowsTheWrapMode) {
    // A 3 x 2 texture whose pixel (x, y) has red = 10 * x + y.
    Texture2D texture(3, 2);
    // Red holds both coordinates, so one channel tells which pixel was read: 21 can only be (2,
    // 1).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) texture.SetPixel(x, y, Color32(uint8_t(10 * x + y), 0, 0, 255));
    // Repeat needs a remainder that is not negative: x = -4 in width 3 gives 2, where C++'s %
    // gives -1. Mirror has a period of twice the size, with its second half reversed: x = 4 in
    // width 3 gives 6 - 1 - 4 = 1, and x = -7 becomes 5 in the period and then 0. Edge pixels
    // therefore appear twice in a row, as at x = 2 and x = 3.
    const struct Case {
        TextureWrapMode mode;
        int x, y;
        int expectX, expectY;
    } cases[] = {
        {TextureWrapMode::Repeat, 1, 1, 1, 1},  {TextureWrapMode::Repeat, 3, 0, 0, 0},
        {TextureWrapMode::Repeat, -1, -1, 2, 1}, {TextureWrapMode::Repeat, 7, 5, 1, 1},
        {TextureWrapMode::Repeat, -4, -3, 2, 1}, {TextureWrapMode::Clamp, -5, 1, 0, 1},
        {TextureWrapMode::Clamp, 9, -9, 2, 0},   {TextureWrapMode::Clamp, 2, 2, 2, 1},
        {TextureWrapMode::Mirror, -1, 0, 0, 0},  {TextureWrapMode::Mirror, 3, 0, 2, 0},
        {TextureWrapMode::Mirror, 4, 2, 1, 1},   {TextureWrapMode::Mirror, 6, -3, 0, 1},
        {TextureWrapMode::Mirror, -7, 3, 0, 0},  {TextureWrapMode::Mirror, -4, -2, 2, 1},
    };
    for (const Case& c : cases) {
        texture.wrapMode = c.mode;
        EXPECT_EQ(Color32(texture.GetPixel(c.x, c.y)).r, 10 * c.expectX + c.expectY)
            << "mode " << int(c.mode) << " at " << c.x << "," << c.y;
    }
}

TEST_F(Texture2DTest, GetPixelBilinearBlendsTexelCentres) {
    Texture2D texture(2, 1);
    texture.SetPixel(0, 0, Color::black);
    texture.SetPixel(1, 0, Color::white);
    texture.wrapMode = TextureWrapMode::Clamp;
    // Texel centres lie at (i + 0.5) / width, here 0.25 and 0.75, where a single texel counts in
    // full. Halfway between them, at 0.5, both weigh the same.
    EXPECT_EQ(texture.GetPixelBilinear(0.25f, 0.5f), Color::black);
    EXPECT_EQ(texture.GetPixelBilinear(0.75f, 0.5f), Color::white);
    EXPECT_EQ(texture.GetPixelBilinear(0.5f, 0.5f), Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(texture.GetPixelBilinear(0.0f, 0.0f), Color::black);  // clamped beyond the centre
    texture.wrapMode = TextureWrapMode::Repeat;
    // u = 0 lies half a texel before the first centre, so it blends texels -1 and 0 equally.
    // Repeat turns -1 into the white texel 1, while Clamp above turned it into the black texel 0.
    EXPECT_EQ(texture.GetPixelBilinear(0.0f, 0.0f), Color(0.5f, 0.5f, 0.5f, 1.0f));  // blends with the far edge
    // Converting a NaN or a float beyond the range of int to int is undefined in C++, so such
    // coordinates must be caught before they become an index.
    EXPECT_EQ(texture.GetPixelBilinear(1e30f, std::nanf("")), texture.GetPixel(0, 0));  // defined for any input
}

TEST_F(Texture2DTest, PixelListsRunFromTheBottomRowAndRoundTrip) {
    auto owned = Patterned(3, 2);
    Texture2D& texture = *owned;
    std::vector<Color> pixels = texture.GetPixels();
    ASSERT_EQ(pixels.size(), 6u);
    EXPECT_EQ(pixels[1], texture.GetPixel(1, 0));
    // A pixel's place in the list is y * width + x, so (1, 1) is at 1 * 3 + 1 = 4.
    EXPECT_EQ(pixels[4], texture.GetPixel(1, 1));
    const auto before = texture.GetPixels32();
    texture.SetPixels(pixels);
    EXPECT_EQ(texture.GetPixels32(), before);  // float copies write back the same bytes

    EXPECT_EQ(texture.GetPixels(1, 1, 2, 1), (std::vector<Color>{texture.GetPixel(1, 1), texture.GetPixel(2, 1)}));
    // A block one wide and two high is also listed from its bottom row: red goes to y = 0 and
    // green to y = 1.
    texture.SetPixels(2, 0, 1, 2, std::vector<Color>{Color::red, Color::green});
    EXPECT_EQ(texture.GetPixel(2, 0), Color::red);
    EXPECT_EQ(texture.GetPixel(2, 1), Color::green);
}

TEST_F(Texture2DTest, MisfitPixelListsAreRefusedWithoutChange) {
    auto owned = Patterned(3, 2);
    Texture2D& texture = *owned;
    const auto before = texture.GetPixels32();
    texture.SetPixels(std::vector<Color>(5, Color::red));
    texture.SetPixels32(std::vector<Color32>(7, Color32(1, 2, 3, 4)));
    // The list has the right length for this block; it is refused because x = 2 plus a width of 2
    // passes the texture's width of 3.
    texture.SetPixels(2, 1, 2, 1, std::vector<Color>(2, Color::red));
    texture.SetPixels(-1, 0, 1, 1, std::vector<Color>(1, Color::red));
    EXPECT_TRUE(texture.GetPixels(0, 0, 4, 1).empty());
    texture.SetPixel(3, 0, Color::red);  // off the edge: dropped
    texture.SetPixel(0, -1, Color::red);
    EXPECT_EQ(texture.GetPixels32(), before);
    // The four refused list writes and the refused block read log one error each; the two SetPixel
    // calls off the edge are dropped silently.
    EXPECT_EQ(CountLog(LogType::Error), 5);
}

TEST_F(Texture2DTest, FormatDropsWhatItCannotHold) {
    const Color32 in(200, 100, 50, 25);
    // Channels a format lacks read back as fixed values: alpha as 255, the colour of Alpha8 as
    // white, and green and blue of R8 as 0. RGB565 keeps the high 5, 6 and 5 bits and widens them
    // by repeating their top bits: 200 >> 3 is 25, and 25 << 3 | 25 >> 2 is 206. Likewise 100
    // becomes 101 and 50 becomes 49.
    const struct Case {
        TextureFormat format;
        Color32 stored;
    } cases[] = {
        {TextureFormat::RGBA32, in},
        {TextureFormat::RGB24, {200, 100, 50, 255}},
        {TextureFormat::Alpha8, {255, 255, 255, 25}},
        {TextureFormat::R8, {200, 0, 0, 255}},
        {TextureFormat::RGB565, {206, 101, 49, 255}},
    };
    for (const Case& c : cases) {
        Texture2D texture(1, 1, c.format);
        texture.SetPixels32(std::vector<Color32>{in});
        EXPECT_TRUE(Same(texture.GetPixels32()[0], c.stored)) << "format " << int(c.format);
    }
}

TEST_F(Texture2DTest, SizeLimitsAndMipChain) {
    EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
    EXPECT_THROW(Texture2D(4, Texture2D::kMaxSize + 1), std::invalid_argument);
    EXPECT_EQ(Texture2D(1, 1).mipmapCount(), 1);
    // The larger side decides: 256 halves eight times before reaching 1, which makes nine levels
    // with the full-size one.
    EXPECT_EQ(Texture2D(256, 100).mipmapCount(), 9);
    EXPECT_EQ(Texture2D(256, 100, TextureFormat::RGBA32, false).mipmapCount(), 1);

    Texture2D texture(2, 2);
    texture.SetPixel(1, 1, Color::red);
    // A bad size throws in the constructor, but here it returns false, logs an error and keeps the
    // texture as it was.
    EXPECT_FALSE(texture.Reinitialize(-1, 8));
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(CountLog(LogType::Error, "Reinitialize"), 1);
    ASSERT_TRUE(texture.Resize(5, 3));
    EXPECT_EQ(texture.width(), 5);
    EXPECT_EQ(texture.height(), 3);
    // The red pixel set before the resize must be gone too: the new size starts as transparent
    // black throughout, with nothing carried over.
    EXPECT_EQ(texture.GetPixels32(), std::vector<Color32>(15, Color32(0, 0, 0, 0)));
}

}  // namespace
}  // namespace engine
