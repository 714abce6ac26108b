#include "lib_utils/stored.hpp"

#include <fmt/format.h>

namespace lib_utils::stored {

std::string ReadError::text() const {
    if (!position.known()) return message;
    return fmt::format("{} at line {} column {}", message, position.line, position.column);
}

std::string one_of(const std::string_view* names, std::size_t count) {
    switch (count) {
    case 0: return "nothing";
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += fmt::format("\\u{{{:x}}}", c);
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace lib_utils::stored
