// The page around the canvas: the URL's options, the cards and the
// canvas's size, through the browser's own calls.
#include "web/web.h"

#include "gl/gl_view.h"

#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

// The bodies below are JavaScript, left as written.
// clang-format off

// The option's value: a whole number 0..limit gives the number, a value
// that is not one -2, no value -1.
EM_JS(double, web_query_number_js, (const char *name, double limit), {
    const text = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (text === null)
        return -1;
    if (!/^[0-9]{1,10}$/.test(text) || Number(text) > limit)
        return -2;
    return Number(text);
});

EM_JS(void, web_card_show_js, (int card, const char *message), {
    tobunaShowCard(card, message ? UTF8ToString(message) : "");
});

// ?aspect=4:3: 1; another value: 0; none: -1.
EM_JS(int, web_query_aspect_js, (), {
    const text = new URLSearchParams(location.search).get("aspect");
    return text === null ? -1 : text === "4:3" ? 1 : 0;
});

EM_JS(void, web_canvas_letterbox_js, (), {
    Module.canvas.classList.add("letterbox");
});

// The canvas's size on the page in device pixels, width and height in one
// number (width * 65536 + height), each at most most, the shape kept.
EM_JS(int, web_canvas_size_js, (int most), {
    const box = Module.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    let width = Math.max(1, box.width * ratio), height = Math.max(1, box.height * ratio);
    const over = Math.max(width / most, height / most, 1);
    width = Math.max(4, Math.round(width / over));
    height = Math.max(3, Math.round(height / over));
    return width * 65536 + height;
});

// clang-format on

// Reads one option into its QUERY_* and value.
static void read_option(const char *name, double limit, int *given, double *value)
{
    double v = web_query_number_js(name, limit);
    *given = v == -1.0 ? QUERY_ABSENT : v == -2.0 ? QUERY_BAD : QUERY_NUMBER;
    *value = v < 0.0 ? 0.0 : v;
}

WebQuery web_query_read()
{
    WebQuery q{};
    double seed, still;
    read_option("seed", 4294967295.0, &q.seed_given, &seed);
    read_option("still", 86400000.0, &q.still_given, &still);
    int aspect = web_query_aspect_js();
    q.aspect_given = aspect < 0 ? QUERY_ABSENT : aspect == 1 ? QUERY_NUMBER : QUERY_BAD;
    q.seed = (unsigned)seed;
    q.still_ms = (int)still;
    return q;
}

void web_card_show(int card, const char *message)
{
    web_card_show_js(card, message);
}

void web_canvas_letterbox()
{
    web_canvas_letterbox_js();
}

void web_canvas_fit(int *width, int *height)
{
    int size = web_canvas_size_js(WEB_CANVAS_MOST_PIXELS);
    *width = size / 65536;
    *height = size % 65536;
}

int web_canvas_follow()
{
    int width, height, now_width, now_height;
    web_canvas_fit(&width, &height);
    emscripten_get_canvas_element_size("#canvas", &now_width, &now_height);
    if (width == now_width && height == now_height)
        return 0;
    emscripten_set_canvas_element_size("#canvas", width, height);
    glViewport(0, 0, width, height);
    gl_view_fill(width, height);
    return 1;
}
