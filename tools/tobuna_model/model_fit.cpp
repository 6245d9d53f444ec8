// Fitting a model to the show's units: a scale, and the bounding box moved
// to the origin or onto the floor.
#include "model_prepare.h"

void fit_model(Model *model, double scale, bool center, bool floor)
{
    if (scale != 1.0)
        for (int i = 0; i < 3 * model->vertex_count; i++)
            model->vertices[i] = (float)(model->vertices[i] * scale);
    if (center && model->vertex_count > 0) {
        double low[3], high[3];
        model_bounds(model, low, high);
        double shift[3];
        for (int axis = 0; axis < 3; axis++)
            shift[axis] = -(low[axis] + high[axis]) / 2.0;
        if (floor)
            shift[1] = -low[1];
        for (int i = 0; i < model->vertex_count; i++)
            for (int axis = 0; axis < 3; axis++)
                model->vertices[3 * i + axis] =
                    (float)(model->vertices[3 * i + axis] + shift[axis]);
    }
    model_link_pivots(model);
}
