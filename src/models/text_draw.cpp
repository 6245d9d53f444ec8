// Text as a row of glyph objects from the font model.
#include "models/model_draw.h"
#include "models/text.h"
#include "models/model_slots.h"

#include <GL/gl.h>
#include <cstring>

void draw_glyph(int c)
{
    if (c == ' ')
        return;
    // Each glyph is an object named by its single character; c & 0xFF keeps that character's byte.
    const char name[2] = {(char)(c & 0xFF), '\0'};
    if (ModelObject *glyph = model_find_object(&font_model, name))
        model_draw_object(&font_model, glyph, DRAW_OUTLINED);
}

void draw_text(const char *text, int centre)
{
    glPushMatrix();
    if (centre)
        glTranslatef((float)(-((double)strlen(text) * 0.55)), 0.0f, 0.0f);
    for (const char *p = text; *p; p++) {
        // The cast keeps bytes above 127 positive before draw_glyph masks them.
        draw_glyph((unsigned char)*p);
        glTranslatef(1.1f, 0.0f, 0.0f);
    }
    // Popping the matrix restores it, so the caller's origin is unchanged.
    glPopMatrix();
}

// Builds what drawing the glyph would build.
static void compile_glyph(int c)
{
    if (c == ' ')
        return;
    const char name[2] = {(char)(c & 0xFF), '\0'};
    if (ModelObject *glyph = model_find_object(&font_model, name))
        model_compile_object(&font_model, glyph, DRAW_OUTLINED);
}

void compile_text(const char *text)
{
    for (const char *p = text; *p; p++)
        compile_glyph((unsigned char)*p);
}
