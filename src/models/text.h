// Glyph text: a string drawn as a row of the font model's objects.
#pragma once

// Draws the glyph of a character at the current origin; a space, or a
// character the font lacks, draws nothing.
void draw_glyph(int c);
// Draws a string along +x, 1.1 units a character, centred on the origin
// when centre is non-zero.
void draw_text(const char *text, int centre);
// Builds what drawing the string would build (model_compile), drawing
// nothing.
void compile_text(const char *text);
