// The model descriptions of "tobuna-model info", for people and for scripts.
#include "model_prepare.h"
#include "model_tool.h"

#include <cstdint>

namespace {

// Totals that both print functions share: faces summed over every object, and the vertex pool's
// bounds narrowed from double to float.
struct Summary {
    int faces;
    float low[3], high[3];  // bounding box of the vertex pool
};

// Adds up object_face_count along the object list, then takes the bounds from model_bounds as
// doubles and narrows each axis to float, so both outputs show the bounds with float precision.
Summary summarise(const Model *model)
{
    // Value-initialisation zeroes faces, which the loop below only adds to.
    Summary s{};
    for (const ModelObject *o = model->objects; o; o = o->next)
        s.faces += (int)object_face_count(o);
    double low[3], high[3];
    model_bounds(model, low, high);
    for (int axis = 0; axis < 3; axis++) {
        s.low[axis] = (float)low[axis];
        s.high[axis] = (float)high[axis];
    }
    return s;
}

const char *kind_name(int kind)
{
    // Any kind other than pivot or light is named "mesh", including values that match no known
    // kind.
    return kind == OBJECT_PIVOT ? "pivot" : kind == OBJECT_LIGHT ? "light" : "mesh";
}

// The length of the well-formed UTF-8 character at p (1 to 4 bytes), or 0
// when the bytes there are not one: a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate or a value past U+10FFFF.
int utf8_length(const unsigned char *p)
{
    if (p[0] < 0x80)
        return 1;
    // Lead bytes 0xF0 and up claim 4 bytes, 0xE0 and up 3, and 0xC0 and up 2. A byte from 0x80 to
    // 0xBF is a stray continuation byte and gets 0.
    int length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
    if (length == 0 || p[0] > 0xF4)
        return 0;
    // The mask keeps only the lead byte's payload bits: 0x7F >> 2 = 0x1F for a 2-byte form, 0x0F
    // for 3 and 0x07 for 4. For example, 0xC3 & 0x1F = 0x03.
    uint32_t code = p[0] & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        // Bytes are checked one at a time and the loop stops at the first bad one, so a short
        // sequence is never read past the string's terminator.
        if ((p[i] & 0xC0) != 0x80)
            return 0;  // the NUL at the end stops it here too
        // Tracing C3 A9: the lead gives 0x03, and then 0x03 << 6 | (0xA9 & 0x3F) = 0xC0 | 0x29 =
        // 0xE9.
        code = code << 6 | (p[i] & 0x3F);
    }
    // The smallest code each length may carry, indexed by length. For example, C0 80 decodes to 0,
    // which is below 0x80, so it is an overlong form and is refused.
    constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// A JSON string: quotes, backslashes and control bytes escaped, and each
// byte that is not part of a well-formed UTF-8 character written as U+FFFD,
// so that the output is valid JSON whatever the name holds.
void put_json_string(FILE *out, const char *text)
{
    fputc('"', out);
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        int length = utf8_length(p);
        if (length == 0) {
            // Each bad byte becomes one U+FFFD escape, and scanning starts again at the very next
            // byte.
            fputs("\\ufffd", out);
            p++;
            continue;
        }
        if (*p == '"' || *p == '\\')
            fprintf(out, "\\%c", *p);
        else if (*p < 0x20)
            fprintf(out, "\\u%04x", *p);
        else
            fwrite(p, 1, (size_t)length, out);
        p += length;
    }
    fputc('"', out);
}

void put_json_floats(FILE *out, const float *v, int n)
{
    fputc('[', out);
    for (int i = 0; i < n; i++)
        fprintf(out, "%s%.9g", i ? ", " : "", (double)v[i]);
    fputc(']', out);
}

}  // namespace

// Prints a header with counts and bounds, then each object with its pivot and groups, then the
// materials, each list in its stored order.
void print_model_info(FILE *out, const char *path, Model *model)
{
    Summary s = summarise(model);
    fprintf(out, "%s\n", path);
    fprintf(out, "  %d vertices, %d normals, %d faces%s\n", model->vertex_count,
            model->normal_count, s.faces, model->has_lights ? ", has lights" : "");
    fprintf(out, "  bounds (%g, %g, %g) to (%g, %g, %g)\n", (double)s.low[0], (double)s.low[1],
            (double)s.low[2], (double)s.high[0], (double)s.high[1], (double)s.high[2]);
    fprintf(out, "objects, in list order:\n");
    for (const ModelObject *o = model->objects; o; o = o->next) {
        fprintf(out, "  %s: %s, %d faces", o->name, kind_name(o->kind), (int)object_face_count(o));
        if (o->pivot)
            fprintf(out, ", turns about %s", o->pivot->name);
        fputc('\n', out);
        // Only pivot objects have their point and axis printed.
        if (o->kind == OBJECT_PIVOT)
            fprintf(out, "    point (%g, %g, %g), axis (%g, %g, %g)\n", (double)o->pivot_point[0],
                    (double)o->pivot_point[1], (double)o->pivot_point[2], (double)o->axis[0],
                    (double)o->axis[1], (double)o->axis[2]);
        for (const ModelGroup *g = o->groups; g; g = g->next)
            fprintf(out, "    group %s: material %s, %d faces\n", g->name,
                    g->material ? g->material->name : "(none)", (int)group_face_count(g));
    }
    fprintf(out, "materials, in list order:\n");
    for (const Material *m = model->materials; m; m = m->next) {
        fprintf(out,
                "  %s: ambient (%g, %g, %g), diffuse (%g, %g, %g), specular (%g, %g, %g),"
                " shininess %g, dissolve %g\n",
                m->name, (double)m->ambient[0], (double)m->ambient[1], (double)m->ambient[2],
                (double)m->diffuse[0], (double)m->diffuse[1], (double)m->diffuse[2],
                (double)m->specular[0], (double)m->specular[1], (double)m->specular[2],
                (double)m->shininess, (double)m->dissolve);
    }
}

// Writes the same facts as print_model_info as a single JSON object ending in one newline. Each
// array gets a comma only before elements other than the list head, so an empty list becomes [].
void print_model_info_json(FILE *out, const char *path, Model *model)
{
    Summary s = summarise(model);
    fprintf(out, "{\"file\": ");
    put_json_string(out, path);
    fprintf(out, ", \"vertices\": %d, \"normals\": %d, \"faces\": %d, \"has_lights\": %s",
            model->vertex_count, model->normal_count, s.faces,
            model->has_lights ? "true" : "false");
    fprintf(out, ", \"bounds\": {\"min\": ");
    put_json_floats(out, s.low, 3);
    fprintf(out, ", \"max\": ");
    put_json_floats(out, s.high, 3);
    fprintf(out, "}, \"objects\": [");
    for (const ModelObject *o = model->objects; o; o = o->next) {
        fprintf(out, "%s{\"name\": ", o == model->objects ? "" : ", ");
        put_json_string(out, o->name);
        fprintf(out, ", \"kind\": \"%s\", \"faces\": %d, \"pivot\": ", kind_name(o->kind),
                (int)object_face_count(o));
        if (o->pivot)
            put_json_string(out, o->pivot->name);
        else
            fputs("null", out);
        // The pivot_point and axis keys appear only on pivot objects, so readers must treat them
        // as optional.
        if (o->kind == OBJECT_PIVOT) {
            fprintf(out, ", \"pivot_point\": ");
            put_json_floats(out, o->pivot_point, 3);
            fprintf(out, ", \"axis\": ");
            put_json_floats(out, o->axis, 3);
        }
        fprintf(out, ", \"groups\": [");
        for (const ModelGroup *g = o->groups; g; g = g->next) {
            fprintf(out, "%s{\"name\": ", g == o->groups ? "" : ", ");
            put_json_string(out, g->name);
            fprintf(out, ", \"material\": ");
            if (g->material)
                put_json_string(out, g->material->name);
            else
                fputs("null", out);
            fprintf(out, ", \"faces\": %d}", (int)group_face_count(g));
        }
        fprintf(out, "]}");
    }
    fprintf(out, "], \"materials\": [");
    for (const Material *m = model->materials; m; m = m->next) {
        fprintf(out, "%s{\"name\": ", m == model->materials ? "" : ", ");
        put_json_string(out, m->name);
        fprintf(out, ", \"ambient\": ");
        // In JSON each colour is written with four values, while the text listing prints only the
        // first three.
        put_json_floats(out, m->ambient, 4);
        fprintf(out, ", \"diffuse\": ");
        put_json_floats(out, m->diffuse, 4);
        fprintf(out, ", \"specular\": ");
        put_json_floats(out, m->specular, 4);
        fprintf(out, ", \"shininess\": %.9g, \"dissolve\": %.9g}", (double)m->shininess,
                (double)m->dissolve);
    }
    fprintf(out, "]}\n");
}
