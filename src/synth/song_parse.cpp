// Cutting song text into lines and fields, and reading each line kind.
#include "synth/song_local.h"

#include "synth/song.h"

#include <climits>

// Names of the event codes, in code order.
const char *const event_names[SYNTH_NAMES] = {
    "c1", "C1", "d1", "D1", "e1", "f1", "F1", "g1",    "G1",    "a1",   "A1",  "b1",  "c2",
    "C2", "d2", "D2", "e2", "f2", "F2", "g2", "G2",    "a2",    "A2",   "b2",  "c3",  "C3",
    "d3", "D3", "e3", "f3", "F3", "g3", "G3", "a3",    "A3",    "b3",   "c4",  "C4",  "d4",
    "D4", "e4", "f4", "F4", "g4", "G4", "a4", "A4",    "b4",    "c5",   "C5",  "d5",  "D5",
    "e5", "f5", "F5", "g5", "G5", "a5", "A5", "b5",    "c6",    "C6",   "d6",  "D6",  "e6",
    "f6", "F6", "g6", "G6", "a6", "A6", "b6", "echo1", "echo0", "stop", "vol", "sld", "0",
};

LineCursor line_cursor(std::string_view text)
{
    return LineCursor{text, 1};
}

// Empty lines are skipped but still counted, so "a\n\nb" gives ("a", 1) then ("b", 3); a last line
// without a newline is returned too.
bool next_line(LineCursor *cursor, SongLine *line)
{
    while (!cursor->rest.empty()) {
        size_t end = cursor->rest.find('\n');
        std::string_view text = cursor->rest.substr(0, end);
        int number = cursor->number;
        if (end == std::string_view::npos) {
            cursor->rest = {};
        } else {
            cursor->rest.remove_prefix(end + 1);
            cursor->number++;
        }
        if (!text.empty()) {
            *line = SongLine{text, number};
            return true;
        }
    }
    return false;
}

// A '#' makes a comment only as the very first character; leading colons are skipped before the
// keyword, so "::t1:p0" gives keyword "t1" and rest "p0", and a line of colons alone is ignored.
LineParts split_keyword(std::string_view line)
{
    if (line.empty() || line[0] == '#')
        return {};
    size_t start = line.find_first_not_of(':');
    if (start == std::string_view::npos)
        return {};
    line.remove_prefix(start);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return LineParts{line, {}};
    return LineParts{line.substr(0, colon), line.substr(colon + 1)};
}

// Empty fields are skipped, so "p0,,p1" gives "p0" then "p1"; rest is left at the comma after the
// field, and the next call skips it.
bool next_field(std::string_view *rest, std::string_view *field)
{
    size_t start = rest->find_first_not_of(',');
    if (start == std::string_view::npos) {
        *rest = {};
        return false;
    }
    rest->remove_prefix(start);
    size_t end = rest->find(',');
    *field = rest->substr(0, end);
    rest->remove_prefix(end == std::string_view::npos ? rest->size() : end);
    return true;
}

// atoi's white space: what isspace() accepts in the C locale.
static bool is_atoi_space(char c)
{
    // The range '\t'..'\r' covers tab, newline, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads up to the first non-digit and gives 0 without digits. The value is held at INT_MAX + 1 so
// a minus sign can still reach INT_MIN: "-99999999999" gives INT_MIN and "99999999999" gives
// INT_MAX.
int song_atoi(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && is_atoi_space(text[i]))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i++;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + (text[i] - '0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return (int)value;
}

// The keyword must not be empty; "i12" gives 12, and "p" or "px" give 0.
int keyword_number(std::string_view keyword)
{
    return song_atoi(keyword.substr(1));
}

// The index into event_names is the code; the final "0" is left out of the search, so "0", like
// any unknown token, becomes a rest.
int event_code_of(std::string_view token)
{
    for (int code = 0; code < SYNTH_NAMES - 1; code++)
        if (token == event_names[code])
            return code;
    return PATTERN_REST;
}

// A "bpm" rest of ":120:x" skips the colon and reads up to the next one, giving 120; any other
// non-colon rest, numeric or not, returns true.
bool read_tempo(std::string_view rest, int *tempo)
{
    size_t start = rest.find_first_not_of(':');
    if (start == std::string_view::npos)
        return false;
    rest.remove_prefix(start);
    *tempo = song_atoi(rest.substr(0, rest.find(':')));
    return true;
}

// The waveform number of a name, -1 for none of the four.
static int waveform_of(std::string_view name)
{
    if (name == "kantti")
        return WAVE_SQUARE;
    if (name == "sini")
        return WAVE_SINE;
    if (name == "saha")
        return WAVE_SAW;
    if (name == "kohina")
        return WAVE_NOISE;
    return -1;
}

// Required fields come in order (waveform, attack, decay, sustain, release, ring) and counting
// stops at the first missing one; an unknown waveform name still counts. Sweep, pan and filter are
// optional, and an absent one stays 0 with its flag false.
InstrumentFields read_instrument(std::string_view rest)
{
    InstrumentFields fields{};
    fields.waveform = -1;
    std::string_view field;
    if (!next_field(&rest, &field))
        return fields;
    fields.waveform = waveform_of(field);
    fields.required = 1;
    int *numbers[5] = {&fields.length[0], &fields.length[1], &fields.length[2], &fields.length[3],
                       &fields.ring};
    for (int *number : numbers) {
        if (!next_field(&rest, &field))
            return fields;
        *number = song_atoi(field);
        fields.required++;
    }
    if (next_field(&rest, &field))
        fields.sweep = song_atoi(field);
    if (next_field(&rest, &field)) {
        fields.has_pan = true;
        fields.pan = song_atoi(field);
    }
    if (next_field(&rest, &field)) {
        fields.has_filter = true;
        fields.filter = song_atoi(field);
    }
    return fields;
}

// Counts a field that does not fit the list's 99 entries.
static bool list_full(ListRead *read)
{
    // One slot of SYNTH_LIST_LENGTH is kept for LIST_END.
    if (read->entries < SYNTH_LIST_LENGTH - 1)
        return false;
    read->dropped++;
    return true;
}

ListRead read_pattern(std::string_view rest, int32_t *out)
{
    ListRead read{};
    // Once a pair is dropped, every later field is dropped too, even single codes that would fit,
    // so nothing plays out of order.
    bool full = false;  // a code with its parameter did not fit: drop the rest
    std::string_view field;
    while (next_field(&rest, &field)) {
        if (full) {
            read.dropped++;
            continue;
        }
        if (list_full(&read))
            continue;
        int code = event_code_of(field);
        if (code == PATTERN_VOL || code == PATTERN_SLD) {
            std::string_view param;
            // A "vol" or "sld" with no field after it is stored as a rest; no fields remain, so
            // the loop ends.
            if (!next_field(&rest, &param)) {
                read.missing_params++;
                out[read.entries++] = PATTERN_REST;
                break;
            }
            // The code and its parameter fit together or not at all.
            if (read.entries + 2 > SYNTH_LIST_LENGTH - 1) {
                read.dropped += 2;
                full = true;
                continue;
            }
            out[read.entries++] = code;
            out[read.entries++] = song_atoi(param);
            continue;
        }
        out[read.entries++] = code;
    }
    out[read.entries] = LIST_END;
    return read;
}

ListRead read_track(std::string_view rest, int32_t *out)
{
    ListRead read{};
    std::string_view field;
    while (next_field(&rest, &field)) {
        if (list_full(&read))
            continue;
        if (field == "loop") {
            out[read.entries++] = TRACK_LOOP;
            continue;
        }
        // The first character is not checked: "p12" and "x12" both give pattern 12.
        int number = song_atoi(field.substr(1));
        if (number < 0 || number >= SYNTH_PATTERNS) {
            // Every out-of-range number is counted, but only the first one is kept for the report.
            if (read.bad_numbers++ == 0)
                read.first_bad = number;
            continue;
        }
        out[read.entries++] = number;
    }
    out[read.entries] = LIST_END;
    return read;
}

// "vol" and "sld" take their parameter row with them as one step: "c1,vol,5,d1" holds 4 entries
// but takes 3 steps.
int pattern_steps(const int32_t *pattern)
{
    int steps = 0;
    for (int row = 0; row < SYNTH_LIST_LENGTH && pattern[row] != LIST_END; row++) {
        if (pattern[row] == PATTERN_VOL || pattern[row] == PATTERN_SLD)
            row++;
        steps++;
    }
    return steps;
}

// Repeats render_instrument's position and speed arithmetic with the same float rounding, testing
// each position before the step as the renderer reads the table before advancing.
bool sweep_goes_negative(int sweep, int table_length, int note_length, int *sample)
{
    if (sweep >= 0)
        return false;
    float g = (float)((double)(float)sweep * 0.001 / (double)(float)table_length);
    float p = 0.0f, s = 1.0f;
    for (int i = 0; i < note_length; i++) {
        if (p < 0.0f) {
            *sample = i;
            return true;
        }
        p += s;
        s += g;
    }
    return false;
}

// The text must already be blank-stripped. The last tempo line that reads sets the tempo, one that
// fails leaves the one before, and for each voice the last instrument line's whole text is kept.
SongLines song_lines(std::string_view text)
{
    SongLines lines{};
    LineCursor cursor = line_cursor(text);
    SongLine line;
    for (int count = 0; count < SYNTH_SONG_LINES && next_line(&cursor, &line); count++) {
        LineParts parts = split_keyword(line.text);
        if (parts.keyword == "bpm") {
            read_tempo(parts.rest, &lines.tempo);
        } else if (!parts.keyword.empty() && parts.keyword[0] == 'i') {
            int n = keyword_number(parts.keyword);
            if (n >= 0 && n < SYNTH_VOICES)
                lines.instrument[n] = line.text;
        }
    }
    return lines;
}
