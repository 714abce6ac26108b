#include "lib_utils/json/parse.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/json/builder.hpp"
#include "lib_utils/json/store.hpp"
#include "lib_utils/json/text_stream.hpp"
#include "lib_utils/json/well_formed_reader.hpp"

namespace lib_utils::json {
namespace {

using detail::Builder;
using detail::LineCounter;
using detail::NodeAccess;
using detail::TextStream;
using detail::is_number_char;

// What an error message needs to know of the handler.
struct HandlerState {
    const std::string& stop_message;
    bool inside_array;
    bool inside_object;
};

// A digit right after a number ended: the number had a leading zero ("01").
bool leading_zero(std::string_view text, std::size_t offset) {
    return offset > 0 && offset < text.size() && text[offset] >= '0' && text[offset] <= '9' &&
           text[offset - 1] >= '0' && text[offset - 1] <= '9';
}

std::string syntax_message(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset,
                           const HandlerState& builder) {
    using namespace rapidjson;
    const bool at_end = offset >= text.size();
    const char here = at_end ? '\0' : text[offset];
    switch (code) {
    // RapidJSON takes a NUL byte for the end of the text: before the text ends it is a
    // character where a value belongs.
    case kParseErrorDocumentEmpty: return at_end ? "EOF while parsing a value" : "expected value";
    case kParseErrorDocumentRootNotSingular:
        return leading_zero(text, offset) ? "invalid number" : "trailing characters";
    case kParseErrorValueInvalid: {
        if (at_end) return "EOF while parsing a value";
        // "[1,]" and "{"a":1,}": a closing bracket where a value or key belongs.
        if (here == ']' || here == '}') {
            std::size_t before = offset;
            while (before > 0 && std::strchr(" \t\r\n", text[before - 1]) != nullptr) --before;
            if (before > 0 && text[before - 1] == ',') return "trailing comma";
        }
        // "-" without digits.
        if (offset > 0 && text[offset - 1] == '-') return "invalid number";
        return "expected value";
    }
    case kParseErrorObjectMissName:
        if (at_end) return "EOF while parsing an object";
        if (here == '}') return "trailing comma";
        return "key must be a string";
    case kParseErrorObjectMissColon: return at_end ? "EOF while parsing an object" : "expected `:`";
    case kParseErrorObjectMissCommaOrCurlyBracket:
        if (at_end) return "EOF while parsing an object";
        return leading_zero(text, offset) ? "invalid number" : "expected `,` or `}`";
    case kParseErrorArrayMissCommaOrSquareBracket:
        if (at_end) return "EOF while parsing a list";
        return leading_zero(text, offset) ? "invalid number" : "expected `,` or `]`";
    case kParseErrorStringUnicodeEscapeInvalidHex:
        return at_end ? "EOF while parsing a string" : "invalid escape";
    case kParseErrorStringUnicodeSurrogateInvalid: return "lone leading surrogate in hex escape";
    case kParseErrorStringEscapeInvalid:
        if (at_end) return "EOF while parsing a string";
        if (static_cast<unsigned char>(here) < 0x20) {
            return "control character (\\u0000-\\u001F) found while parsing a string";
        }
        return "invalid escape";
    case kParseErrorStringMissQuotationMark:
        if (at_end) return "EOF while parsing a string";
        return "control character (\\u0000-\\u001F) found while parsing a string";
    case kParseErrorStringInvalidEncoding: return "invalid unicode code point";
    case kParseErrorNumberTooBig: return "number out of range";
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent: return at_end ? "EOF while parsing a value" : "invalid number";
    case kParseErrorTermination: return builder.stop_message;
    default: break;
    }
    if (at_end) {
        if (builder.inside_array) return "EOF while parsing a list";
        if (builder.inside_object) return "EOF while parsing an object";
        return "EOF while parsing a value";
    }
    return GetParseError_En(code);
}

// The number that starts at `start`.
std::string_view number_at(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && is_number_char(text[end])) ++end;
    return text.substr(start, end - start);
}

// A number that the reader may refuse although its value is finite: it refuses an
// exponent beyond about 308 before it looks at the digits ("0e309", "0.0e999") and a
// whole part beyond the double range before it sees the exponent ("1", 400 zeros,
// "e-300").
bool reader_may_refuse(std::string_view number) {
    if (number.size() > 300) return true;
    const std::size_t e = number.find_first_of("eE");
    if (e == std::string_view::npos) return false;
    std::size_t p = e + 1;
    if (p < number.size() && (number[p] == '+' || number[p] == '-')) ++p;
    while (p < number.size() && number[p] == '0') ++p;
    return number.size() - p >= 3;
}

// A text of the same length and value as `number` that the reader accepts: the
// shortest digits of the value, with the exponent padded by leading zeros ("0e309"
// becomes "0.0e0"). Nothing when the value is not finite or the text is too short.
std::optional<std::string> same_length_form(std::string_view number) {
    double value = 0;
    if (read_decimal(number, value) != std::errc()) return std::nullopt;
    char shortest[kFloatTextCapacity];
    std::string out(shortest, write_shortest(value, shortest));
    std::size_t digits_at = out.find('e');
    if (digits_at == std::string::npos) {
        out += 'e';
        digits_at = out.size();
    } else {
        ++digits_at;
        if (out[digits_at] == '-') ++digits_at;
    }
    const bool has_exponent_digits = digits_at < out.size();
    if (out.size() + (has_exponent_digits ? 0 : 1) > number.size()) return std::nullopt;
    out.insert(digits_at, number.size() - out.size(), '0');
    return out;
}

// A copy of the text in which every number that the reader may refuse although its
// value is finite has its same-length form. Texts inside strings stay as they are.
std::string with_finite_numbers_in_reader_form(std::string_view text) {
    std::string out(text);
    std::size_t p = 0;
    while (p < out.size()) {
        const char c = out[p];
        if (c == '"') {
            for (++p; p < out.size() && out[p] != '"'; ++p) {
                if (out[p] == '\\') ++p;
            }
            ++p;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::string_view number = number_at(out, p);
            if (reader_may_refuse(number)) {
                if (auto form = same_length_form(number)) out.replace(p, number.size(), *form);
            }
            p += number.size();
        } else {
            ++p;
        }
    }
    return out;
}

struct Attempt {
    ReadResult<Value> result;
    // The reader refused a number whose value is finite.
    bool refused_finite_number = false;
};

// The arena's first chunk: enough for a small document at once.
std::size_t first_chunk(std::string_view text) {
    return std::clamp<std::size_t>(text.size() * 2, 256, std::size_t{1} << 20);
}

// `TextStream`: the fast path (strings decoded straight into the arena, checked by
// the handler). `rapidjson::MemoryStream`: the reader with every check of its own, for
// exact errors.
template <class Stream>
Attempt parse_once(std::string_view text, ParseOptions options) {
    auto store = std::make_unique<detail::Store>(first_chunk(text));
    constexpr bool kFast = std::is_same_v<Stream, TextStream>;
    Stream stream = [&] {
        if constexpr (kFast) {
            return TextStream(text, store->arena);
        } else {
            return rapidjson::MemoryStream(text.data(), text.size());
        }
    }();
    Builder<Stream> builder(text, stream, std::min(options.max_depth, kMaxDepth), *store);
    rapidjson::Reader reader;
    constexpr unsigned kFlags = kFast ? rapidjson::kParseInsituFlag : rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    if (result.IsError()) {
        LineCounter lines(text);
        const std::size_t offset = result.Offset();
        // The position of the offending character itself (or the end of the text);
        // the handler stops just after the character it refused.
        const Position at = result.Code() == rapidjson::kParseErrorTermination
                                ? lines.at(builder.stop_offset())
                                : lines.at(std::min(offset + 1, text.size()));
        double value = 0;
        const bool finite = result.Code() == rapidjson::kParseErrorNumberTooBig &&
                            read_decimal(number_at(text, offset), value) == std::errc();
        const HandlerState state{builder.stop_message(), builder.inside_array(), builder.inside_object()};
        return Attempt{stored::read_error(syntax_message(result.Code(), text, offset, state), at), finite};
    }
    // The reader stops at a NUL byte as if the text ended there.
    if (stream.Tell() < text.size()) {
        LineCounter lines(text);
        return Attempt{stored::read_error("trailing characters", lines.at(stream.Tell() + 1))};
    }
    detail::place(&store->root, builder.root());
    return Attempt{NodeAccess::document(store.release())};
}

// The text read by our own reader of well-formed texts; nothing when it gives up.
std::optional<Value> parse_well_formed(std::string_view text, ParseOptions options) {
    auto store = std::make_unique<detail::Store>(first_chunk(text));
    TextStream stream(text, store->arena);
    Builder<TextStream> builder(text, stream, std::min(options.max_depth, kMaxDepth), *store);
    if (!detail::WellFormedReader(text, stream, builder).read()) return std::nullopt;
    detail::place(&store->root, builder.root());
    return NodeAccess::document(store.release());
}

}  // namespace

ReadResult<Value> parse(std::string_view text, ParseOptions options) {
    // Most texts are well-formed and plain: our own reader takes them.
    if (auto document = parse_well_formed(text, options)) return std::move(*document);
    // Then the general reader, first with strings decoded straight into the arena.
    Attempt fast = parse_once<TextStream>(text, options);
    if (fast.result) return std::move(fast.result);
    // Anything refused is read again with every check the reader has, so that each
    // error keeps its own message and position.
    Attempt attempt = parse_once<rapidjson::MemoryStream>(text, options);
    if (attempt.refused_finite_number) {
        // Read again with such numbers in a form the reader takes; every position and
        // every other character stay as they are.
        const std::string rewritten = with_finite_numbers_in_reader_form(text);
        return parse_once<rapidjson::MemoryStream>(rewritten, options).result;
    }
    return std::move(attempt.result);
}

}  // namespace lib_utils::json
