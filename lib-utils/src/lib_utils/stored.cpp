#include "lib_utils/stored.hpp"

#include <fmt/format.h>

#include "lib_utils/fatal.hpp"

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

ReadResult<std::size_t> variant_index(std::span<const std::string_view> names, std::string_view given,
                                      Position at) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == given) return i;
    }
    if (names.empty()) return read_error(fmt::format("unknown variant `{}`, there are no variants", given), at);
    return read_error(fmt::format("unknown variant `{}`, expected {}", given, one_of(names.data(), names.size())),
                      at);
}

std::unexpected<ReadError> untagged_mismatch(std::string_view enum_name, Position at) {
    return read_error(fmt::format("data did not match any variant of untagged enum {}", enum_name), at);
}

namespace detail {

void too_many_fields(std::string_view name) {
    fatal_error(fmt::format("a stored record lists more than {} fields (at \"{}\")", kMaxFields, name));
}

ReadError duplicate_field(std::string_view name, Position at) {
    return ReadError{fmt::format("duplicate field `{}`", name), at};
}

ReadError missing_field(std::string_view name, Position at) {
    return ReadError{fmt::format("missing field `{}`", name), at};
}

}  // namespace detail

void append_debug_quoted(std::string& out, std::string_view text) {
    out += '"';
    const char* run = text.data();  // the start of the characters not yet copied
    const char* const end = text.data() + text.size();
    for (const char* p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // A C1 control character, U+0080-U+009F: C2 80 .. C2 9F.
        if (c == 0xC2 && p + 1 < end) {
            const auto next = static_cast<unsigned char>(p[1]);
            if (next >= 0x80 && next <= 0x9F) {
                out.append(run, static_cast<std::size_t>(p - run));
                out += fmt::format("\\u{{{:x}}}", next);
                ++p;
                run = p + 1;
            }
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
        out.append(run, static_cast<std::size_t>(p - run));
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default: out += fmt::format("\\u{{{:x}}}", c);
        }
        run = p + 1;
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out += '"';
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_debug_quoted(out, text);
    return out;
}

}  // namespace lib_utils::stored
