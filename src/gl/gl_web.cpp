// The drawing layer of the web page: WebGL through emscripten's GL 1.x
// emulation, which has no display lists, no GL_POLYGON, no polygon mode
// and no lines wider than a pixel. A compiled drawing is a record of
// triangle arrays (and of the state it sets), the outline the back faces'
// edges drawn as rectangles on the screen.
#include "gl/gl_layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Triangles as corner positions, and the polygons they were made from.
struct WebRecord {
    std::vector<GLenum> disabled;  // capabilities turned off before drawing, in order
    bool coloured = false;         // colour is set before drawing
    float colour[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> positions;     // 3 per corner, 3 corners per triangle
    std::vector<float> normals;       // of a model's group: 3 per corner of positions
    std::vector<float> lines;         // of a model's group: its faces' edges, 3 per end
    std::vector<float> line_normals;  // 3 per end of lines
    std::vector<float> corners;       // 3 per corner of each polygon, in order
    std::vector<int> counts;          // corners per polygon
};

std::vector<WebRecord> records;
int compiling = -1;  // the record gl_list_begin began, until gl_list_end
constexpr double depth_step = 1.0 / 16777216.0;  // of a 24-bit depth buffer
double outline_factor = 1.0;      // the outline's polygon offset factor, as gl_outline_lines set it
std::vector<float> clip_corners;  // the polygon corners of the outline being drawn, x y z w
std::vector<float> edge_quads;    // its edges as triangles, x y z w, in clip space

// dst = a * b, column-major 4 x 4.
void multiply(const GLfloat a[16], const GLfloat b[16], double dst[16])
{
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            dst[4 * c + r] = (double)a[r] * b[4 * c] + (double)a[4 + r] * b[4 * c + 1] +
                             (double)a[8 + r] * b[4 * c + 2] + (double)a[12 + r] * b[4 * c + 3];
}

// Appends the edge from a to b (clip space) as a rectangle half_pixels wide
// each side (px_x, px_y: normalised device units per pixel), reaching as
// far past each end, pushed back by depth_offset in window depth.
void push_edge(const float *a, const float *b, double px_x, double px_y, double half_pixels,
               double depth_offset)
{
    double ax = a[0] / a[3] / px_x, ay = a[1] / a[3] / px_y;  // pixels
    double bx = b[0] / b[3] / px_x, by = b[1] / b[3] / px_y;
    double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) {
        dx = 1.0;
        dy = 0.0;
    } else {
        dx /= length;
        dy /= length;
    }
    // Along and across, in pixels.
    double tx = dx * half_pixels, ty = dy * half_pixels;
    double nx = -ty, ny = tx;
    const float *ends[2] = {a, b};
    double quad[4][2] = {
        {-tx + nx, -ty + ny}, {-tx - nx, -ty - ny}, {tx - nx, ty - ny}, {tx + nx, ty + ny}};
    float out[4][4];
    for (int i = 0; i < 4; i++) {
        const float *e = ends[i < 2 ? 0 : 1];
        out[i][0] = (float)(e[0] + quad[i][0] * px_x * e[3]);
        out[i][1] = (float)(e[1] + quad[i][1] * px_y * e[3]);
        out[i][2] = (float)(e[2] + 2.0 * depth_offset * e[3]);
        out[i][3] = e[3];
    }
    for (int i : {0, 1, 2, 0, 2, 3})
        edge_quads.insert(edge_quads.end(), out[i], out[i] + 4);
}

// Draws count corners of positions as triangles from client memory.
void draw_triangles(const float *positions, int count)
{
    if (count == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Adds a convex polygon to the record as a fan of triangles from its first
// corner.
void record_polygon(WebRecord &rec, const float *corners, int count)
{
    rec.corners.insert(rec.corners.end(), corners, corners + 3 * count);
    rec.counts.push_back(count);
    std::vector<float> &p = rec.positions;
    for (int i = 1; i + 1 < count; i++)
        for (int c : {0, i, i + 1})
            p.insert(p.end(), corners + 3 * c, corners + 3 * c + 3);
}

// Adds a model's face: its polygon, and its corners' own normals for the
// lit fill (a fan, as the positions) and the lit edges.
void record_face(WebRecord &rec, const GlFace &f)
{
    std::vector<float> corners;
    for (int i = 0; i < f.count; i++) {
        const float *v = f.vertices + 3 * f.vertex_indices[i];
        for (int k = 0; k < 3; k++)
            corners.push_back(v[k] - f.offset[k]);
    }
    record_polygon(rec, corners.data(), f.count);
    auto normal_of = [&](int i) { return f.normals + 3 * f.normal_indices[i]; };
    for (int i = 1; i + 1 < f.count; i++)
        for (int c : {0, i, i + 1})
            rec.normals.insert(rec.normals.end(), normal_of(c), normal_of(c) + 3);
    for (int i = 0; i < f.count; i++) {
        for (int c : {i, (i + 1) % f.count}) {
            rec.lines.insert(rec.lines.end(), &corners[3 * c], &corners[3 * c] + 3);
            rec.line_normals.insert(rec.line_normals.end(), normal_of(c), normal_of(c) + 3);
        }
    }
}

// Draws the record lit, with its corners' normals: filled as triangles,
// else its faces' edges as lines width pixels wide.
void record_draw_lit(int record, int filled, float width)
{
    const WebRecord &rec = records[record];
    const std::vector<float> &p = filled ? rec.positions : rec.lines;
    const std::vector<float> &n = filled ? rec.normals : rec.line_normals;
    if (p.empty() || n.size() != p.size())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, p.data());
    glNormalPointer(GL_FLOAT, 0, n.data());
    if (filled) {
        glDrawArrays(GL_TRIANGLES, 0, (int)p.size() / 3);
    } else {
        // Wide lines as 1-pixel lines at each pixel of a square pen as wide:
        // the projection shifted by whole pixels right and up.
        GLfloat projection[16];
        GLint viewport[4];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_PROJECTION);
        int pen = std::max(1, (int)std::lround(width));
        for (int pixel = 0; pixel < pen * pen; pixel++) {
            const int column = pixel % pen, row = pixel / pen;  // of the pen
            glLoadIdentity();
            glTranslatef((float)column * 2.0f / (float)viewport[2],
                         (float)row * 2.0f / (float)viewport[3], 0.0f);
            glMultMatrixf(projection);
            glDrawArrays(GL_LINES, 0, (int)p.size() / 3);
        }
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Draws the edges of the record's polygons that face away at the current
// matrices and viewport, as lines width pixels wide (rectangles on the
// screen), in the current colour and state.
void record_draw_back_edges(int record, float width)
{
    const WebRecord &rec = records[record];
    GLfloat m[16], p[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    double pm[16];
    multiply(p, m, pm);
    // Normalised device units per pixel.
    double px_x = 2.0 / viewport[2], px_y = 2.0 / viewport[3];

    clip_corners.resize(rec.corners.size() / 3 * 4);
    for (size_t i = 0, j = 0; i < rec.corners.size(); i += 3, j += 4) {
        const float *v = &rec.corners[i];
        for (int k = 0; k < 4; k++)
            clip_corners[j + k] =
                (float)(pm[k] * v[0] + pm[4 + k] * v[1] + pm[8 + k] * v[2] + pm[12 + k]);
    }
    edge_quads.clear();
    size_t first = 0;
    for (int count : rec.counts) {
        const float *c = &clip_corners[4 * first];
        first += (size_t)count;
        // Only polygons wholly in front of the eye, turning clockwise on the
        // screen: the back faces.
        bool in_front = true;
        double area = 0.0;
        for (int i = 0; i < count; i++) {
            const float *a = c + 4 * i, *b = c + 4 * ((i + 1) % count);
            in_front = in_front && a[3] > 1e-6f;
            if (in_front)
                area += (double)a[0] / a[3] * b[1] / b[3] - (double)b[0] / b[3] * a[1] / a[3];
        }
        if (!in_front || area >= 0.0)
            continue;
        // The offset glPolygonOffset(factor, 1) gives the polygon's lines:
        // factor times its steepest depth slope per pixel, plus the depth
        // buffer's step.
        double n[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < count; i++) {
            const float *a = c + 4 * i, *b = c + 4 * ((i + 1) % count);
            double ax = a[0] / a[3] / px_x, ay = a[1] / a[3] / px_y, az = 0.5 * a[2] / a[3];
            double bx = b[0] / b[3] / px_x, by = b[1] / b[3] / px_y, bz = 0.5 * b[2] / b[3];
            n[0] += (ay - by) * (az + bz);
            n[1] += (az - bz) * (ax + bx);
            n[2] += (ax - bx) * (ay + by);
        }
        double slope = std::fabs(n[2]) > 1e-12
                           ? std::max(std::fabs(n[0]), std::fabs(n[1])) / std::fabs(n[2])
                           : 1.0;
        double offset = outline_factor * std::min(slope, 1.0) + depth_step;
        for (int i = 0; i < count; i++)
            push_edge(c + 4 * i, c + 4 * ((i + 1) % count), px_x, px_y, width * 0.5, offset);
    }
    if (edge_quads.empty())
        return;
    // Drawn in clip space, both matrices the identity for the while, and
    // without culling (the rectangles turn either way).
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, edge_quads.data());
    glDrawArrays(GL_TRIANGLES, 0, (int)edge_quads.size() / 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_CULL_FACE);
}

}  // namespace

int gl_list_begin()
{
    records.emplace_back();
    compiling = (int)records.size() - 1;
    return compiling;
}

void gl_list_disable(GLenum capability)
{
    records[compiling].disabled.push_back(capability);
}

void gl_list_colour(float r, float g, float b)
{
    WebRecord &rec = records[compiling];
    rec.coloured = true;
    rec.colour[0] = r;
    rec.colour[1] = g;
    rec.colour[2] = b;
}

void gl_list_polygon(const float *corners, int count)
{
    record_polygon(records[compiling], corners, count);
}

void gl_list_face(const GlFace &face)
{
    record_face(records[compiling], face);
}

void gl_list_end()
{
    compiling = -1;
}

void gl_list_draw(int list)
{
    const WebRecord &rec = records[list];
    for (GLenum capability : rec.disabled)
        glDisable(capability);
    if (rec.coloured)
        glColor3f(rec.colour[0], rec.colour[1], rec.colour[2]);
    draw_triangles(rec.positions.data(), (int)rec.positions.size() / 3);
}

void gl_outline_lines(float factor)
{
    outline_factor = factor;
}

void gl_list_draw_outline(int list, float width)
{
    record_draw_back_edges(list, width);
}

int gl_lit_begin(int *list)
{
    if (*list != -1)
        return 0;
    *list = gl_list_begin();
    return 1;
}

void gl_lit_face(const GlFace &face, int)
{
    gl_list_face(face);
}

void gl_lit_end(int list, int filled, float width)
{
    gl_list_end();
    record_draw_lit(list, filled, width);
}

int gl_lit_lists()
{
    return 1;
}

void gl_polygon_begin()
{
    glBegin(GL_TRIANGLE_FAN);
}

// Emscripten's GL emulation has no glLightf. The show sets only the values
// every light starts with (attenuation 1, 0, 0; no spot cone), which the
// emulation's lights already have, so this stands in for it and keeps them.
extern "C" void glLightf(GLenum light, GLenum name, GLfloat value)
{
    (void)light;
    (void)name;
    (void)value;
}

// Nor glMaterialf: the one value goes through glMaterialfv, which reads it.
extern "C" void glMaterialf(GLenum face, GLenum name, GLfloat value)
{
    glMaterialfv(face, name, &value);
}
