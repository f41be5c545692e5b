/*
 * Walks a JSON value recursively and appends its text to one shared string; PrintJson starts the
 * walk at depth 0 and adds the closing newline.
 */
#include "JsonPrint.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

// True for an empty array too; one nested array or object, even an empty one, makes it false.
bool IsFlat(const json& j) {
    return j.is_array() && std::ranges::none_of(j, [](const json& e) { return e.is_structured(); });
}

void Print(const json& j, int depth, std::string& out) {
    const std::string pad(static_cast<size_t>(depth + 1), ' ');
    const std::string closePad(static_cast<size_t>(depth), ' ');
    if (j.is_object() && !j.empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, value] : j.items()) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            // Dumping the key as a JSON string quotes and escapes it.
            out += pad + json(key).dump() + ": ";
            Print(value, depth + 1, out);
        }
        out += "\n" + closePad + "}";
    } else if (j.is_array() && !j.empty() && !IsFlat(j)) {
        out += "[\n";
        bool first = true;
        for (const json& value : j) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            out += pad;
            Print(value, depth + 1, out);
        }
        out += "\n" + closePad + "]";
    } else if (j.is_array()) {
        out += j.dump(-1, ' ', false);
    } else {
        // Plain values end up here, and so does the empty object, printed as {}.
        out += j.dump();
    }
}

} // namespace

std::string PrintJson(const json& j) {
    std::string out;
    Print(j, 0, out);
    out += '\n';
    return out;
}
