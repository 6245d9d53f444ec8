// What the tool checks on files that the Open Asset Import Library reads,
// since the library takes much damage without a word: before the import,
// a PLY file's header and a text STL file's end, which the library would
// loop on or read in part; after it, the model it made (indices within the
// pools, finite coordinates, faces with an area, more than one point); and
// after the options, that --scale has not shrunk the model to a point.
#include "input_file.h"
#include "model_prepare.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The bytes of one value of a PLY property type; 0 for a name it lacks.
int ply_type_bytes(std::string_view type)
{
    constexpr struct {
        std::string_view name;
        int bytes;
    } types[] = {{"char", 1},  {"int8", 1},    {"uchar", 1},  {"uint8", 1},
                 {"short", 2}, {"int16", 2},   {"ushort", 2}, {"uint16", 2},
                 {"int", 4},   {"int32", 4},   {"uint", 4},   {"uint32", 4},
                 {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
    for (const auto &t : types)
        if (t.name == type)
            return t.bytes;
    return 0;
}

// One element of a PLY header: its name, count and the least bytes one
// instance takes in a binary file.
struct PlyElement {
    std::string name;
    double count;
    int least_bytes;
};

// A PLY file's header against its body: empty when they agree, else why not.
std::string ply_problem(const std::string &text)
{
    size_t end = text.find("end_header");
    if (end == std::string::npos)
        return "its header has no end_header line (the file is cut short, or is not PLY)";
    size_t body = text.find('\n', end);
    body = body == std::string::npos ? text.size() : body + 1;
    std::string_view header(text.data(), end);
    bool ascii = false;
    std::vector<PlyElement> elements;
    for (size_t at = 0; at < header.size();) {
        size_t eol = header.find('\n', at);
        std::string_view line = header.substr(at, eol == std::string_view::npos ? eol : eol - at);
        at = eol == std::string_view::npos ? header.size() : eol + 1;
        std::vector<std::string_view> w = words_of(line);
        if (w.size() >= 2 && w[0] == "format")
            ascii = w[1] == "ascii";
        if (w.size() >= 3 && w[0] == "element")
            elements.push_back({std::string(w[1]), strtod(std::string(w[2]).c_str(), nullptr), 0});
        if (w.size() >= 3 && w[0] == "property" && !elements.empty())
            elements.back().least_bytes += ply_type_bytes(w[1] == "list" ? w[2] : w[1]);
    }
    std::string declared;
    double needed = 0.0;
    for (size_t i = 0; i < elements.size(); i++) {
        const PlyElement &e = elements[i];
        declared += std::string(i == 0                     ? ""
                                : i + 1 == elements.size() ? " and "
                                                           : ", ") +
                    std::to_string((long long)e.count) + " " + e.name;
        needed += ascii ? e.count : e.count * e.least_bytes;
    }
    double held = 0.0;
    if (ascii) {
        // One line an element, as the format writes them.
        for (size_t at = body; at < text.size();) {
            size_t eol = text.find('\n', at);
            size_t next = eol == std::string::npos ? text.size() : eol + 1;
            if (text.find_first_not_of(" \t\r\n", at) < next)
                held++;
            at = next;
        }
    } else {
        held = (double)(text.size() - body);
    }
    if (held >= needed)
        return {};
    char why[400];
    snprintf(why, sizeof why,
             "its header declares %s elements (%s%.0f %s), and %.0f follow it: the file is cut "
             "short",
             declared.c_str(), ascii ? "" : "at least ", needed, ascii ? "lines" : "bytes", held);
    return why;
}

// A text STL file's end: empty when it ends with its endsolid line.
std::string stl_problem(const std::string &text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text.compare(start, 5, "solid") != 0)
        return {};
    // A binary file may begin with "solid" too: its size tells it apart.
    if (text.size() >= 84) {
        uint32_t triangles = (uint8_t)text[80] | (uint8_t)text[81] << 8 | (uint8_t)text[82] << 16 |
                             (uint32_t)(uint8_t)text[83] << 24;
        if (text.size() == 84 + 50 * (uint64_t)triangles)
            return {};
    }
    size_t last = text.find_last_not_of(" \t\r\n");
    size_t line = text.rfind('\n', last);
    line = line == std::string::npos ? 0 : line + 1;
    std::vector<std::string_view> w =
        words_of(std::string_view(text).substr(line, last + 1 - line));
    if (!w.empty() && w[0] == "endsolid")
        return {};
    return "the file ends before its endsolid line: it is cut short";
}

// Twice the area of a face, from the cross products of its corners.
double face_area2(const Model *model, const ModelFace *f)
{
    double n[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < f->corner_count; c++) {
        const float *a = model->vertices + 3 * f->vertex_indices[c];
        const float *b = model->vertices + 3 * f->vertex_indices[(c + 1) % f->corner_count];
        n[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
        n[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
        n[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
    }
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

}  // namespace

int precheck_import(const char *path, const std::string &format)
{
    std::string ext = path;
    ext = ext.substr(ext.find_last_of('.') + 1);
    for (char &c : ext)
        c = (char)tolower((unsigned char)c);
    if (ext != "ply" && ext != "stl")
        return 0;
    std::string text, why;
    if (!read_regular_file(path, &text, &why)) {
        fprintf(stderr, "%s: cannot open: %s\n", path, why.c_str());
        return -1;
    }
    std::string problem = ext == "ply" ? ply_problem(text) : stl_problem(text);
    if (problem.empty())
        return 0;
    fprintf(stderr, "%s: cannot be read as %s: %s\n", path, format.c_str(), problem.c_str());
    return -1;
}

int check_imported(const Model *model, const char *path)
{
    for (int i = 0; i < 3 * model->vertex_count; i++) {
        if (!std::isfinite(model->vertices[i])) {
            fprintf(stderr, "%s: vertex %d has a coordinate that is not a finite number\n", path,
                    i / 3 + 1);
            return -1;
        }
    }
    long faces = 0, flat = 0;
    double low[3], high[3];
    model_bounds(model, low, high);
    double extent = std::fmax(high[0] - low[0], std::fmax(high[1] - low[1], high[2] - low[2]));
    for (const ModelObject *o = model->objects; o; o = o->next) {
        for (const ModelGroup *g = o->groups; g; g = g->next) {
            for (const ModelFace *f = g->faces; f; f = f->next) {
                for (int c = 0; c < f->corner_count; c++) {
                    int v = f->vertex_indices[c], n = f->normal_indices[c];
                    if (v < 0 || v >= model->vertex_count || n < -1 || n >= model->normal_count) {
                        fprintf(stderr,
                                "%s: object \"%s\" has a face whose corner indices (vertex %d, "
                                "normal %d) lie outside its %d vertices and %d normals\n",
                                path, o->name, v, n, model->vertex_count, model->normal_count);
                        return -1;
                    }
                }
                if (o->kind != OBJECT_MESH)
                    continue;
                faces++;
                // Below a millionth of a millionth of the model's square.
                if (face_area2(model, f) <= 1e-12 * extent * extent)
                    flat++;
            }
        }
    }
    if (model->vertex_count > 0 && extent == 0.0) {
        fprintf(stderr,
                "%s: its vertices (%d) all lie at one point (%g, %g, %g): nothing of it would be "
                "seen (the file is damaged, or scales its model to nothing)\n",
                path, model->vertex_count, low[0], low[1], low[2]);
        return -1;
    }
    if (faces > 0 && flat == faces) {
        fprintf(stderr,
                "%s: none of its %ld faces has an area (their corners meet at one point or lie "
                "on a line): nothing of it would be seen; the file is damaged\n",
                path, faces);
        return -1;
    }
    if (flat > 0)
        fprintf(stderr,
                "%s: note: %ld of its %ld faces have no area (their corners meet at one point or "
                "lie on a line): the file may be damaged\n",
                path, flat, faces);
    return 0;
}

int check_scaled(const Model *model, const char *path, double scale)
{
    if (scale == 1.0 || model->vertex_count == 0)
        return 0;
    double low[3], high[3];
    model_bounds(model, low, high);
    double extent = 0.0, largest = 0.0;
    for (int a = 0; a < 3; a++) {
        extent = std::fmax(extent, high[a] - low[a]);
        largest = std::fmax(largest, std::fmax(std::fabs(low[a]), std::fabs(high[a])));
    }
    // The step between two values a dump file holds for such a model.
    double resolution = 1.0 / std::floor((double)(DUMP_MAX_MAGNITUDE + 1) / (largest + 1.0));
    if (extent >= resolution || extent / scale < resolution)
        return 0;  // not shrunk by the option to a point

    fprintf(stderr,
            "%s: --scale %g leaves the model %g units across, less than the %g a dump file "
            "tells apart: it would be one point (give a larger --scale)\n",
            path, scale, extent, resolution);
    return -1;
}
