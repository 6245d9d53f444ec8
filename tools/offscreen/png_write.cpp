// PNG files of rendered frames, through libpng, written as every output of
// the tools is: under a temporary name, renamed over the file when whole.
#include "offscreen.h"
#include "safe_output.h"

#include <cstdio>
#include <png.h>
#include <zlib.h>

namespace {

// libpng's errors end the write; the file's own error, if any, is the reason.
void on_png_error(png_structp png, png_const_charp message)
{
    *static_cast<std::string *>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Encodes the picture into an open file: true, or false with libpng's
// message in *message.
bool encode_png(FILE *file, int width, int height, const uint8_t *top, ptrdiff_t stride,
                int pixel_bytes, int zlib_level, std::string *message)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *message = "no memory for the picture";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, zlib_level);
    if (zlib_level >= 0 && zlib_level <= 1) {
        // Fast: rendered frames are runs of flat colour, which run-length
        // coding of unfiltered rows packs nearly as well as the default in
        // a fraction of the time.
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_compression_strategy(png, Z_RLE);
    }
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (pixel_bytes == 4)
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // the alpha byte of each pixel, left out
    for (int y = 0; y < height; y++)
        png_write_row(png, top + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int png_write_rgb(const char *path, int width, int height, const uint8_t *rgb, int zlib_level,
                  std::string *why)
{
    return png_write_rows(path, width, height, rgb, (ptrdiff_t)width * 3, 3, zlib_level, why);
}

int png_write_rows(const char *path, int width, int height, const uint8_t *top, ptrdiff_t stride,
                   int pixel_bytes, int zlib_level, std::string *why)
{
    std::string reason;
    std::string &error = why ? *why : reason;
    SafeOutput out;
    if (!output_open(&out, path)) {
        error = out.error;
        return -1;
    }
    std::string message;
    if (!encode_png(out.file, width, height, top, stride, pixel_bytes, zlib_level, &message)) {
        error = out.write_errno ? output_write_error(&out) : message;
        return -1;  // abandoned as out goes
    }
    if (!output_commit(&out)) {
        error = out.error;
        return -1;
    }
    return 0;
}
