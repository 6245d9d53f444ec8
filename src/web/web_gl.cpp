// The web page's GL layer: recorded triangle arrays and the outline shell.
#include "web/web_gl.h"

#include "models/models.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Triangles as corner positions, and the polygons they were made from.
struct WebRecord {
    std::vector<float> positions;     // 3 per corner, 3 corners per triangle
    std::vector<float> normals;       // of a model's group: 3 per corner of positions
    std::vector<float> lines;         // of a model's group: its faces' edges, 3 per end
    std::vector<float> line_normals;  // 3 per end of lines
    std::vector<float> corners;       // 3 per corner of each polygon, in order
    std::vector<int> counts;          // corners per polygon
};

std::vector<WebRecord> records;
constexpr double depth_step = 1.0 / 16777216.0;  // of a 24-bit depth buffer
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

}  // namespace

int web_record_new()
{
    records.emplace_back();
    return (int)records.size() - 1;
}

void web_record_polygon(int record, const float *corners, int count)
{
    records[record].corners.insert(records[record].corners.end(), corners, corners + 3 * count);
    records[record].counts.push_back(count);
    std::vector<float> &p = records[record].positions;
    for (int i = 1; i + 1 < count; i++)  // a fan from the first corner
        for (int c : {0, i, i + 1})
            p.insert(p.end(), corners + 3 * c, corners + 3 * c + 3);
}

int web_group_record(const Model *model, const ModelGroup *group, const float offset[3])
{
    int r = web_record_new();
    WebRecord &rec = records[r];
    std::vector<float> corners;
    for (const ModelFace *f = group->faces; f; f = f->next) {
        corners.clear();
        for (int i = 0; i < f->corner_count; i++) {
            const float *v = model->vertices + 3 * f->vertex_indices[i];
            for (int k = 0; k < 3; k++)
                corners.push_back(v[k] - offset[k]);
        }
        web_record_polygon(r, corners.data(), f->corner_count);
        // The corners' own normals, for the lit fill (a fan, as the
        // positions) and the lit edges.
        auto normal_of = [&](int i) { return model->normals + 3 * f->normal_indices[i]; };
        for (int i = 1; i + 1 < f->corner_count; i++)
            for (int c : {0, i, i + 1})
                rec.normals.insert(rec.normals.end(), normal_of(c), normal_of(c) + 3);
        for (int i = 0; i < f->corner_count; i++) {
            for (int c : {i, (i + 1) % f->corner_count}) {
                rec.lines.insert(rec.lines.end(), &corners[3 * c], &corners[3 * c] + 3);
                rec.line_normals.insert(rec.line_normals.end(), normal_of(c), normal_of(c) + 3);
            }
        }
    }
    return r;
}

void web_record_draw_lit(int record, int filled)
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
        // Lines 2 pixels wide, as 1-pixel lines at each pixel of a 2 x 2
        // pen: the projection shifted by whole pixels right and up.
        GLfloat projection[16];
        GLint viewport[4];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_PROJECTION);
        for (int pixel = 0; pixel < 4; pixel++) {
            glLoadIdentity();
            glTranslatef((float)(pixel & 1) * 2.0f / (float)viewport[2],
                         (float)(pixel >> 1) * 2.0f / (float)viewport[3], 0.0f);
            glMultMatrixf(projection);
            glDrawArrays(GL_LINES, 0, (int)p.size() / 3);
        }
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void web_record_draw(int record)
{
    const WebRecord &rec = records[record];
    draw_triangles(rec.positions.data(), (int)rec.positions.size() / 3);
}

void web_record_draw_back_edges(int record, float width)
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
        // The offset glPolygonOffset(1, 1) gives the polygon's lines: its
        // steepest depth slope per pixel, plus the depth buffer's step.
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
        double offset = std::min(slope, 1.0) + depth_step;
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
