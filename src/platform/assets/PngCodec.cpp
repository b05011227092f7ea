/*
 * Decodes PNG bytes into bottom-up RGBA rows with libpng and encodes such rows back to PNG. Decode
 * checks the signature, lets ReadHeader set up conversion to 8-bit RGBA, tests the pixel budget,
 * then has ReadRows fill the buffer. libpng pulls input through ReadBytes and reports errors
 * through OnError, which stores the text and jumps back to the setjmp of the function then
 * running. Decode reports bad input by returning false with a message, while Encode throws.
 */
#include "platform/assets/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "platform/io/ReadProbe.h"

namespace engine {
namespace {

struct ReadSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

struct ErrorText {
    char message[160] = "";
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap. png_error does not return, so the
    // copy is not reached with too few bytes.
    if (count > src->size - src->pos) png_error(png, "unexpected end of data");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* text = static_cast<ErrorText*>(png_get_error_ptr(png));
    // Copies at most 159 characters into the zeroed 160-byte buffer, so the last byte stays a
    // terminator.
    std::strncpy(text->message, message, sizeof(text->message) - 1);
    // libpng must not get control back after an error. The jump goes to the latest setjmp, so a
    // libpng call that can fail belongs in a function that holds one.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Owns the libpng read structures; lives in Decode's frame, outside the setjmp frames below.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The two functions below hold setjmp: they keep no objects with destructors, so libpng's
// longjmp out of an error skips none. Both return false after an error.
bool ReadHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Set before png_read_info, so an oversized image is refused while its header is read.
    png_set_user_limits(png, PngCodec::kMaxDimension, PngCodec::kMaxDimension);
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // These conversions leave 4 bytes a pixel: 1-bit grey, for example, is widened to 8 bits,
    // spread to RGB and given an alpha of 255. png_read_update_info must follow them, since the
    // row size checked below reflects them only then.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is present
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unsupported pixel layout");
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, info);
    return true;
}

}  // namespace

bool PngCodec::Decode(std::span<const uint8_t> bytes, Image& out, std::string& error, std::size_t pixelBudget) {
    constexpr size_t kSignatureSize = 8;
    if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0) {
        error = "not a PNG image";
        return false;
    }
    ErrorText text;
    // Declared after text, so it is destroyed first, while libpng's error pointer still points at
    // a live object.
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &text, OnError, OnWarning);
    if (structs.png) structs.info = png_create_info_struct(structs.png);
    if (!structs.info) {
        error = "PNG decoder could not start";
        return false;
    }
    // Starts at 0 although the signature was checked, because libpng reads those 8 bytes again
    // itself.
    ReadSource source{bytes.data(), bytes.size(), 0};
    png_set_read_fn(structs.png, &source, ReadBytes);

    png_uint_32 width = 0, height = 0;
    if (!ReadHeader(structs.png, structs.info, width, height)) {
        error = std::string("bad PNG header: ") + text.message;
        return false;
    }
    // Compared with the budget before the buffer is made, so a small file claiming a large image
    // costs no pixel memory. 1000x500 needs 2000000 bytes.
    const size_t pixelBytes = size_t(width) * height * 4;
    if (pixelBytes > pixelBudget) {
        error = "the PNG image is " + std::to_string(width) + "x" + std::to_string(height) + ", " +
                std::to_string(pixelBytes) + " bytes of pixels, above the budget of " + std::to_string(pixelBudget);
        return false;
    }
    Image image;
    image.width = int(width);
    image.height = int(height);
    ReadProbe::NoteAllocation("PngCodec", pixelBytes);
    image.rgba.resize(pixelBytes);
    // PNG rows run top-down; point each at its bottom-up place in the buffer.
    std::vector<png_bytep> rows(height);
    // For an image 2 wide and 3 high, row 0 goes to offset 16, row 1 to 8 and row 2 to 0.
    for (png_uint_32 i = 0; i < height; ++i) rows[i] = image.rgba.data() + size_t(height - 1 - i) * width * 4;
    if (!ReadRows(structs.png, structs.info, rows.data())) {
        error = std::string("bad PNG data: ") + text.message;
        return false;
    }
    // Assigned on success alone, so a failed decode leaves the caller's image untouched.
    out = std::move(image);
    return true;
}

std::vector<uint8_t> PngCodec::Encode(std::span<const uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        rgba.size() != size_t(width) * size_t(height) * 4) {
        throw std::invalid_argument("PngCodec::Encode: pixel buffer does not match " + std::to_string(width) +
                                    "x" + std::to_string(height));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A negative stride tells the writer the bottom row comes first in memory.
    const png_int_32 stride = -png_int_32(width) * 4;
    // Fast filtering and compression: saves encode pictures often, and the files stay small.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // One pass into a buffer of the largest possible size.
    std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
    // size goes in as the capacity and comes back as the bytes written, hence the resize.
    png_alloc_size_t size = out.size();
    if (png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), stride, nullptr)) {
        out.resize(size);
        return out;
    }
    std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("PngCodec::Encode failed: " + message);
}

}  // namespace engine
