// The material libraries an OBJ file names, where they are looked for, and
// the white stand-ins for the materials of the ones that cannot be opened.
#include "input_file.h"
#include "model_tool.h"

#include <string_view>

namespace {

// The words of a line after its keyword, when the keyword is that one.
std::vector<std::string> words_after(std::string_view line, std::string_view keyword)
{
    std::vector<std::string> words;
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string_view::npos || line.substr(a, keyword.size()) != keyword)
        return words;
    line.remove_prefix(a + keyword.size());
    if (!line.empty() && line[0] != ' ' && line[0] != '\t')
        return words;  // a longer keyword
    for (std::string_view word : words_of(line)) {
        if (word[0] == '#')
            break;  // a comment to the line's end
        words.emplace_back(word);
    }
    return words;
}

// Calls fn with each line of a text file and its 1-based number; a file
// that is not a regular one, or cannot be read, has none (its reader names
// the reason).
template <typename LineFn>
void each_line(const std::string &path, LineFn fn)
{
    std::string text, why;
    if (!read_regular_file(path.c_str(), &text, &why))
        return;
    std::string_view rest = text;
    int number = 1;
    for (;;) {
        size_t end = rest.find_first_of("\r\n");
        fn(rest.substr(0, end), number);
        if (end == std::string_view::npos)
            break;
        // A CR LF pair ends one line.
        end += rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
        rest.remove_prefix(end);
        number++;
    }
}

}  // namespace

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    for (;;) {
        size_t start = line.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            break;
        size_t end = line.find_first_of(" \t\r\n", start);
        words.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        line.remove_prefix(end);
    }
    return words;
}

std::vector<ObjLibrary> obj_libraries(const std::string &obj_path)
{
    std::vector<ObjLibrary> libraries;
    size_t slash = obj_path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : obj_path.substr(0, slash + 1);
    each_line(obj_path, [&](std::string_view line, int number) {
        for (const std::string &name : words_after(line, "mtllib")) {
            ObjLibrary library{name, number, {name}};
            if (!folder.empty() && name[0] != '/')
                library.places.push_back(folder + name);
            libraries.push_back(library);
        }
    });
    return libraries;
}

bool obj_library_found(const ObjLibrary &library)
{
    for (const std::string &place : library.places)
        if (can_open_for_reading(place.c_str()))
            return true;
    return false;
}

std::string obj_stand_in_materials(const std::string &obj_path,
                                   const std::vector<ObjLibrary> &libraries)
{
    std::string text;
    std::vector<std::string> defined;
    std::string missing;
    for (const ObjLibrary &library : libraries) {
        bool read = false;
        for (const std::string &place : library.places) {
            if (read || !can_open_for_reading(place.c_str()))
                continue;
            read = true;
            each_line(place, [&](std::string_view line, int) {
                text.append(line);
                text += '\n';
                for (const std::string &name : words_after(line, "newmtl"))
                    defined.push_back(name);
            });
        }
        if (!read)
            missing += (missing.empty() ? "\"" : ", \"") + library.name + "\"";
    }
    std::vector<std::string> named;
    each_line(obj_path, [&](std::string_view line, int) {
        std::vector<std::string> words = words_after(line, "usemtl");
        if (!words.empty())
            named.push_back(words[0]);
    });
    for (const std::string &name : named) {
        bool known = false;
        for (const std::string &d : defined)
            known = known || d == name;
        if (known)
            continue;
        fprintf(stderr,
                "%s: warning: material \"%s\" is in no library that could be opened (%s); "
                "it is drawn white\n",
                obj_path.c_str(), name.c_str(), missing.c_str());
        text += "newmtl " + name + "\nKa 0.2 0.2 0.2\nKd 1 1 1\nKs 0 0 0\n";
        defined.push_back(name);
    }
    return text;
}
