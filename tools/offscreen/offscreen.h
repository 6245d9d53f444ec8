// An OpenGL context that needs no display, for the tools and the pixel
// tests: Mesa's EGL on its surfaceless platform, with a compatibility
// profile (display lists, the fixed-function pipeline), drawing into a
// framebuffer object of a given size. GL calls go through the same library
// as the show's window, so the renderer runs unchanged. With several
// samples a pixel the frame is drawn multisampled and resolved into that
// framebuffer when it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Makes the context current with a width x height colour and depth buffer
// bound and the viewport set to it: 0, or -1 with the reason in
// offscreen_error(). Opening again resizes the buffers. With samples above
// 1 the buffer is multisampled, with at least that many samples a pixel
// where the driver can, else the most it can (offscreen_samples tells).
int offscreen_open(int width, int height, int samples = 1);
// Samples a pixel of the open buffer: 1 when it is not multisampled.
int offscreen_samples();
// The reason the last offscreen_open failed.
const char *offscreen_error();
// The frame as RGB rows from the top.
std::vector<uint8_t> offscreen_read_rgb();
// The frame as RGBA rows from the bottom, as OpenGL holds them, into width x
// height x 4 bytes: one read without conversion or copy, for the capture's
// frames (read the rows from the last with a negative stride).
void offscreen_read_rgba(uint8_t *bottom_up);
// Releases the context.
void offscreen_close();

// Writes RGB rows (from the top) as a PNG file, under a temporary name until
// it is whole: 0, or -1 with the reason in *why (when given) and any file of
// that name as it was. zlib_level is zlib's compression level, 0..9, or -1
// for its default.
int png_write_rgb(const char *path, int width, int height, const uint8_t *rgb, int zlib_level = -1,
                  std::string *why = nullptr);
// Writes rows of RGB or RGBA pixels (pixel_bytes 3 or 4; an RGBA pixel's
// alpha is left out) as an RGB PNG, as png_write_rgb does: the top row at
// top, each next one stride bytes on (negative for rows from the bottom).
int png_write_rows(const char *path, int width, int height, const uint8_t *top, ptrdiff_t stride,
                   int pixel_bytes, int zlib_level, std::string *why);
