// The drawing layer of the native program: display lists and plain
// OpenGL 1.x calls.
#include "gl/gl_layer.h"

// The display list is recorded with GL_COMPILE, so nothing is drawn. Every GL call until
// gl_list_end goes into it.
int gl_list_begin()
{
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    return (int)list;
}

void gl_list_disable(GLenum capability)
{
    glDisable(capability);
}

void gl_list_colour(float r, float g, float b)
{
    glColor3f(r, g, b);
}

void gl_list_polygon(const float *corners, int count)
{
    // Each corner is three floats in a row, so corner c starts at corners[3 * c].
    glBegin(GL_POLYGON);
    for (int c = 0; c < count; c++)
        glVertex3fv(corners + 3 * c);
    glEnd();
}

void gl_list_face(const GlFace &face)
{
    // No normals are given here, unlike gl_lit_face, so a compiled face keeps whatever normal is
    // current when it is drawn.
    glBegin(GL_POLYGON);
    for (int i = 0; i < face.count; i++) {
        const float *v = face.vertices + 3 * face.vertex_indices[i];
        glVertex3f(v[0] - face.offset[0], v[1] - face.offset[1], v[2] - face.offset[2]);
    }
    glEnd();
}

void gl_list_end()
{
    glEndList();
}

void gl_list_draw(int list)
{
    glCallList((GLuint)list);
}

void gl_outline_lines(float factor)
{
    glPolygonMode(GL_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(factor, 1.0f);
}

// Natively the width is ignored; the outline comes from the state set by gl_outline_lines before
// this call.
void gl_list_draw_outline(int list, float)
{
    glCallList((GLuint)list);
}

// Always 1, so the caller gives every face, and *list is never touched.
int gl_lit_begin(int *)
{
    return 1;
}

void gl_lit_face(const GlFace &face, int filled)
{
    glBegin(filled ? GL_POLYGON : GL_LINE_LOOP);
    for (int i = 0; i < face.count; i++) {
        glNormal3fv(face.normals + 3 * face.normal_indices[i]);
        const float *v = face.vertices + 3 * face.vertex_indices[i];
        glVertex3f(v[0] - face.offset[0], v[1] - face.offset[1], v[2] - face.offset[2]);
    }
    glEnd();
}

void gl_lit_end(int, int, float)
{
}

// 0: native lit draws are immediate, never compiled.
int gl_lit_lists()
{
    return 0;
}

void gl_polygon_begin()
{
    glBegin(GL_POLYGON);
}
