#include "lib_utils/json/parse.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "lib_utils/float_text.hpp"

namespace lib_utils::json {
namespace {

// Line and column bookkeeping: positions are computed from stream offsets by
// scanning forward for line feeds, once over the whole text.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}

    // The position after `offset` bytes were consumed: the line of the last consumed
    // byte and the number of bytes consumed on that line.
    Position at(std::size_t offset) {
        offset = std::min(offset, text_.size());
        if (offset < scanned_) rewind();
        while (scanned_ < offset) {
            const void* nl = std::memchr(text_.data() + scanned_, '\n', offset - scanned_);
            if (nl == nullptr) {
                scanned_ = offset;
                break;
            }
            ++line_;
            line_start_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) + 1;
            scanned_ = line_start_;
        }
        return Position{clamp(line_), clamp(offset - line_start_)};
    }

private:
    static std::uint32_t clamp(std::size_t v) {
        return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
    }
    void rewind() {
        scanned_ = 0;
        line_ = 1;
        line_start_ = 0;
    }

    std::string_view text_;
    std::size_t scanned_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
};

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

// The SAX handler that builds the document. Arrays start in the compact byte layout
// and switch to generic elements at the first element that is not an integer 0..255.
class Builder {
public:
    Builder(std::string_view text, rapidjson::MemoryStream& stream, std::uint32_t max_depth)
        : text_(text), stream_(stream), lines_(text), max_depth_(max_depth) {
        stack_.reserve(max_depth + 1);
    }

    bool Null() { return add(Value(), here()); }
    bool Bool(bool b) { return add(Value::boolean(b), here()); }
    bool Int(int i) { return signed_value(i); }
    bool Int64(std::int64_t i) { return signed_value(i); }
    bool Uint(unsigned u) {
        if (u <= 255 && fill_ != fill_end_) {
            *fill_++ = static_cast<std::uint8_t>(u);
            return true;
        }
        if (u <= 255 && top_bytes() != nullptr) {
            grow_bytes();
            *fill_++ = static_cast<std::uint8_t>(u);
            return true;
        }
        return add(Value::unsigned_integer(u), here());
    }
    bool Uint64(std::uint64_t u) { return add(Value::unsigned_integer(u), here()); }
    bool Double(double d) {
        std::size_t start = 0;
        const double exact = exact_double(d, start);
        // The reader lets some numbers beyond the double range through as infinities
        // ("1844674406845355e308"); a document never holds one, as it could not be
        // written again.
        if (!std::isfinite(exact)) return stop_at("number out of range", start + 1);
        return add(Value::floating(exact), here());
    }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        if (!check_surrogates(s, length)) return false;
        return add(Value::string(std::string(s, length)), here());
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        if (!check_surrogates(s, length)) return false;
        Frame& top = stack_.back();
        top.key.assign(s, length);
        top.key_position = here();
        return true;
    }
    bool StartObject() { return open(Value::object({}, here())); }
    bool StartArray() {
        if (!open(Value::bytes({}, here()))) return false;
        scan_bytes();
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    Value take_root() { return std::move(root_); }
    // The handler's own error, when it stopped the parse.
    const std::string& stop_message() const { return stop_message_; }
    std::size_t stop_offset() const { return stop_offset_; }
    // What the innermost open container is, for "EOF while parsing a list/an object".
    bool inside_array() const { return !stack_.empty() && stack_.back().value.is_array(); }
    bool inside_object() const { return !stack_.empty() && stack_.back().value.is_object(); }

private:
    struct Frame {
        Value value;
        std::string key;
        Position key_position;
    };

    // When a compact array outgrows this many elements, its final size is estimated
    // from the text so that a large byte array is allocated once.
    static constexpr std::size_t kEstimateFrom = 4096;

    Position here() { return lines_.at(stream_.Tell()); }

    bool signed_value(std::int64_t i) {
        // The reader reports only negative integers as signed; a signed zero is "-0",
        // which is read as the float -0.0 (an integer could not keep its sign).
        if (i == 0) return add(Value::floating(-0.0), here());
        return add(Value::signed_integer(i), here());
    }

    // The reader's double, replaced by a correctly rounded conversion of the text
    // (which starts at `start`). Out of range, the reader's value stands: zero for a
    // number too small, an infinity for one too large.
    double exact_double(double fallback, std::size_t& start) const {
        const std::size_t end = stream_.Tell();
        start = end;
        while (start > 0 && is_number_char(text_[start - 1])) --start;
        double d = 0;
        const std::errc read = read_decimal(text_.substr(start, end - start), d);
        if (read == std::errc::result_out_of_range) {
            return std::copysign(std::numeric_limits<double>::infinity(), fallback);
        }
        if (read != std::errc()) return fallback;
        return d;
    }

    // Escaped surrogates (\ud800-\udfff) that were not part of a pair come out as
    // the three bytes ED A0..BF xx, which are not UTF-8.
    bool check_surrogates(const char* s, std::size_t length) {
        const char* p = s;
        const char* end = s + length;
        while (p < end) {
            const void* hit = std::memchr(p, 0xED, static_cast<std::size_t>(end - p));
            if (hit == nullptr) return true;
            p = static_cast<const char*>(hit);
            if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) {
                return stop("lone leading surrogate in hex escape");
            }
            ++p;
        }
        return true;
    }

    bool stop(std::string message) { return stop_at(std::move(message), stream_.Tell()); }
    // `offset`: just after the character the error is about.
    bool stop_at(std::string message, std::size_t offset) {
        stop_message_ = std::move(message);
        stop_offset_ = offset;
        return false;
    }

    // The compact storage of the innermost open array, or nullptr.
    Value::Bytes* top_bytes() {
        if (stack_.empty()) return nullptr;
        return std::get_if<Value::Bytes>(&stack_.back().value.data_);
    }

    // While the innermost array is compact, its vector is sized ahead and filled
    // through `fill_`; `trim_bytes` gives it its true size again.
    void trim_bytes() {
        if (fill_ == nullptr) return;
        Value::Bytes* bytes = top_bytes();
        bytes->resize(static_cast<std::size_t>(fill_ - bytes->data()));
        fill_ = fill_end_ = nullptr;
    }

    void grow_bytes() { grow_bytes_at(stream_.Tell()); }

    void grow_bytes_at(std::size_t text_offset) {
        Value::Bytes* bytes = top_bytes();
        const std::size_t count = fill_ == nullptr ? bytes->size() : static_cast<std::size_t>(fill_ - bytes->data());
        std::size_t size = std::max<std::size_t>(count * 2, 64);
        if (count >= kEstimateFrom && count < 2 * kEstimateFrom) {
            size = std::max(size, count + estimate_rest(text_offset));
        }
        bytes->resize(size);
        fill_ = bytes->data() + count;
        fill_end_ = bytes->data() + size;
    }

    bool open(Value container) {
        if (stack_.size() >= max_depth_) return stop("recursion limit exceeded");
        trim_bytes();
        stack_.push_back(Frame{std::move(container), {}, {}});
        return true;
    }

    bool close() {
        trim_bytes();
        Value done = std::move(stack_.back().value);
        stack_.pop_back();
        if (done.is_bytes()) {
            auto& bytes = std::get<Value::Bytes>(done.data_);
            if (bytes.capacity() - bytes.size() > bytes.size() / 8 + 64) bytes.shrink_to_fit();
        }
        const Position at = done.position_;
        return add(std::move(done), at);
    }

    bool add(Value value, Position at) {
        value.position_ = at;
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& top = stack_.back();
        if (top.value.is_object()) {
            std::get<Value::Object>(top.value.data_)
                .push_back(Member{std::move(top.key), std::move(value), top.key_position});
            top.key.clear();
            return true;
        }
        if (auto* bytes = std::get_if<Value::Bytes>(&top.value.data_)) {
            // The first element that is not a byte: switch to generic elements.
            trim_bytes();
            Value::Array elements;
            elements.reserve(bytes->size() + 1);
            for (std::uint8_t b : *bytes) elements.push_back(Value::unsigned_integer(b));
            top.value.data_ = std::move(elements);
        }
        std::get<Value::Array>(top.value.data_).push_back(std::move(value));
        return true;
    }

    // The fast path for byte arrays, right after an array opened: reads the leading
    // run of plain integers 0..255 straight from the text and moves the stream past
    // them, to the next element (or the closing bracket). Anything else (another kind
    // of element, a malformed one, a trailing comma) is left to the reader, which
    // carries on from there as if the array had just opened.
    void scan_bytes() {
        const char* const begin = text_.data();
        const char* const end = begin + text_.size();
        const char* p = begin + stream_.Tell();
        const char* resume = p;          // where the reader carries on
        const char* last_start = nullptr;  // where the last element taken began
        auto skip_space = [end](const char* q) {
            while (q < end && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t')) ++q;
            return q;
        };
        while (true) {
            const char* start = skip_space(p);
            const char* q = start;
            if (q == end || static_cast<unsigned>(*q - '0') > 9) break;
            unsigned value = static_cast<unsigned>(*q++ - '0');
            if (value != 0) {
                while (q < end && static_cast<unsigned>(*q - '0') <= 9 && q - start < 4) {
                    value = value * 10 + static_cast<unsigned>(*q++ - '0');
                }
            }
            if (value > 255) break;
            if (q < end && (static_cast<unsigned>(*q - '0') <= 9 || *q == '.' || *q == 'e' || *q == 'E')) break;
            q = skip_space(q);
            if (q == end || (*q != ',' && *q != ']')) break;
            if (fill_ == fill_end_) grow_bytes_at(static_cast<std::size_t>(q - begin));
            *fill_++ = static_cast<std::uint8_t>(value);
            last_start = start;
            if (*q == ']') {
                resume = q;
                break;
            }
            p = q + 1;
            resume = p;
        }
        // After a comma there must be another element: for a trailing comma or the
        // end of the text, give the last element back so that the reader reports it.
        if (last_start != nullptr && resume > last_start && *(resume - 1) == ',') {
            const char* next = skip_space(resume);
            if (next == end || *next == ']') {
                --fill_;
                resume = last_start;
            }
        }
        stream_.src_ = resume;
    }

    // The number of elements still to come, counted as the commas up to the next
    // closing bracket: exact for a flat array of numbers, an over- or underestimate
    // otherwise (it only sizes the storage).
    std::size_t estimate_rest(std::size_t from) const {
        const char* begin = text_.data() + from;
        const void* close = std::memchr(begin, ']', text_.size() - from);
        if (close == nullptr) return 0;
        const auto* end = static_cast<const char*>(close);
        return static_cast<std::size_t>(std::count(begin, end, ',')) + 1;
    }

    std::string_view text_;
    rapidjson::MemoryStream& stream_;
    LineCounter lines_;
    std::uint32_t max_depth_;
    std::vector<Frame> stack_;
    std::uint8_t* fill_ = nullptr;
    std::uint8_t* fill_end_ = nullptr;
    Value root_;
    std::string stop_message_;
    std::size_t stop_offset_ = 0;
};

namespace {

// A digit right after a number ended: the number had a leading zero ("01").
bool leading_zero(std::string_view text, std::size_t offset) {
    return offset > 0 && offset < text.size() && text[offset] >= '0' && text[offset] <= '9' &&
           text[offset - 1] >= '0' && text[offset - 1] <= '9';
}

std::string syntax_message(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset,
                           const Builder& builder) {
    using namespace rapidjson;
    const bool at_end = offset >= text.size();
    const char here = at_end ? '\0' : text[offset];
    switch (code) {
    case kParseErrorDocumentEmpty: return "EOF while parsing a value";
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
    case kParseErrorTermination: return builder.stop_message();
    default: break;
    }
    if (at_end) {
        if (builder.inside_array()) return "EOF while parsing a list";
        if (builder.inside_object()) return "EOF while parsing an object";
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

Attempt parse_once(std::string_view text, ParseOptions options) {
    rapidjson::MemoryStream stream(text.data(), text.size());
    Builder builder(text, stream, std::min(options.max_depth, kMaxDepth));
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag;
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
        return Attempt{stored::read_error(syntax_message(result.Code(), text, offset, builder), at), finite};
    }
    // The reader stops at a NUL byte as if the text ended there.
    if (stream.Tell() < text.size()) {
        LineCounter lines(text);
        return Attempt{stored::read_error("trailing characters", lines.at(stream.Tell() + 1))};
    }
    return Attempt{builder.take_root()};
}

}  // namespace

ReadResult<Value> parse(std::string_view text, ParseOptions options) {
    Attempt attempt = parse_once(text, options);
    if (attempt.refused_finite_number) {
        // Read again with such numbers in a form the reader takes; every position and
        // every other character stay as they are.
        const std::string rewritten = with_finite_numbers_in_reader_form(text);
        return parse_once(rewritten, options).result;
    }
    return std::move(attempt.result);
}

}  // namespace lib_utils::json
