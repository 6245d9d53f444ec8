// The web page's GL layer: recorded triangle arrays and the outline shell.
#include "web/web_gl.h"

#include "models/models.h"

#include <cmath>
#include <vector>

namespace {

// Triangles as corner positions, and for a model's group the unit normal of
// each corner's vertex (the mean of the faces around it).
struct WebRecord {
    std::vector<float> positions;  // 3 per corner, 3 corners per triangle
    std::vector<float> normals;    // 3 per corner, or none
};

std::vector<WebRecord> records;
std::vector<float> shell_scratch;  // the pushed-out corners of the shell just drawn

// A polygon's normal by Newell's method, not normalised.
void newell_normal(const float *corners, int count, double n[3])
{
    n[0] = n[1] = n[2] = 0.0;
    for (int i = 0; i < count; i++) {
        const float *a = corners + 3 * i;
        const float *b = corners + 3 * ((i + 1) % count);
        n[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
        n[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
        n[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
    }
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
    std::vector<float> &p = records[record].positions;
    for (int i = 1; i + 1 < count; i++)  // a fan from the first corner
        for (int c : {0, i, i + 1})
            p.insert(p.end(), corners + 3 * c, corners + 3 * c + 3);
}

int web_group_record(const Model *model, const ModelGroup *group, const float offset[3])
{
    int r = web_record_new();
    // Each vertex's normal: the sum of its faces' normals, normalised.
    std::vector<double> sums(3 * (size_t)model->vertex_count, 0.0);
    std::vector<float> corners;
    for (const ModelFace *f = group->faces; f; f = f->next) {
        corners.clear();
        for (int i = 0; i < f->corner_count; i++) {
            const float *v = model->vertices + 3 * f->vertex_indices[i];
            for (int k = 0; k < 3; k++)
                corners.push_back(v[k] - offset[k]);
        }
        double n[3];
        newell_normal(corners.data(), f->corner_count, n);
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0)
            for (int i = 0; i < f->corner_count; i++)
                for (int k = 0; k < 3; k++)
                    sums[3 * (size_t)f->vertex_indices[i] + k] += n[k] / length;
        web_record_polygon(r, corners.data(), f->corner_count);
    }
    std::vector<float> &normals = records[r].normals;
    for (const ModelFace *f = group->faces; f; f = f->next) {
        for (int i = 1; i + 1 < f->corner_count; i++) {
            for (int c : {0, i, i + 1}) {
                const double *s = &sums[3 * (size_t)f->vertex_indices[c]];
                double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                for (int k = 0; k < 3; k++)
                    normals.push_back(length > 0.0 ? (float)(s[k] / length) : 0.0f);
            }
        }
    }
    return r;
}

void web_record_draw(int record)
{
    const WebRecord &rec = records[record];
    draw_triangles(rec.positions.data(), (int)rec.positions.size() / 3);
}

void web_record_draw_shell(int record, float pixels)
{
    const WebRecord &rec = records[record];
    if (rec.normals.size() != rec.positions.size()) {
        web_record_draw(record);
        return;
    }
    GLfloat m[16], p[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Eye units per pixel at clip w = 1, vertically.
    double unit = 2.0 / ((double)viewport[3] * std::fabs((double)p[5]));
    shell_scratch.resize(rec.positions.size());
    for (size_t i = 0; i < rec.positions.size(); i += 3) {
        const float *v = &rec.positions[i];
        const float *n = &rec.normals[i];
        double eye[3], turned[3];
        for (int k = 0; k < 3; k++) {
            eye[k] = m[k] * v[0] + m[4 + k] * v[1] + m[8 + k] * v[2] + m[12 + k];
            turned[k] = m[k] * n[0] + m[4 + k] * n[1] + m[8 + k] * n[2];
        }
        double w = p[3] * eye[0] + p[7] * eye[1] + p[11] * eye[2] + p[15];
        double scale =
            std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
        double push = scale > 0.0 ? pixels * unit * std::fabs(w) / scale : 0.0;
        for (int k = 0; k < 3; k++)
            shell_scratch[i + k] = (float)(v[k] + n[k] * push);
    }
    draw_triangles(shell_scratch.data(), (int)shell_scratch.size() / 3);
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
