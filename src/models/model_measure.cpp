// A model's measures: its faces, vertices and normals, and its bounding box.
#include "models/model.h"

long group_face_count(const ModelGroup *group)
{
    long n = 0;
    for (const ModelFace *f = group->faces; f; f = f->next)
        n++;
    return n;
}

long object_face_count(const ModelObject *object)
{
    long n = 0;
    for (const ModelGroup *g = object->groups; g; g = g->next)
        n += group_face_count(g);
    return n;
}

ModelCounts model_counts(const Model *model)
{
    // The face total starts at 0 and is summed over every object; vertex and normal counts are
    // taken straight from the pool sizes.
    ModelCounts counts{0, model->vertex_count, model->normal_count};
    for (const ModelObject *o = model->objects; o; o = o->next)
        counts.faces += object_face_count(o);
    return counts;
}

void model_bounds(const Model *model, double low[3], double high[3])
{
    // With no vertices the box stays at the origin, both corners zero.
    for (int axis = 0; axis < 3; axis++)
        low[axis] = high[axis] = 0.0;
    for (int i = 0; i < model->vertex_count; i++) {
        for (int axis = 0; axis < 3; axis++) {
            double v = model->vertices[3 * i + axis];
            // The first vertex seeds low and high on every axis, so the zero start cannot bias the
            // box: vertices with x of 5 and 9 give low x 5, not 0.
            if (i == 0 || v < low[axis])
                low[axis] = v;
            if (i == 0 || v > high[axis])
                high[axis] = v;
        }
    }
}
