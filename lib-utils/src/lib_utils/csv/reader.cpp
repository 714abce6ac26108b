/*
 * Splits CSV text into records in one forward pass. next() calls read_record(), which first
 * collects field ranges in spans_, then makes views of them in fields_, checks their UTF-8 and
 * trims them. pos_, line_ and row_ carry the place from one call to the next, while spans_,
 * fields_ and unescaped_ are cleared and refilled for a new record, which ends the life of the
 * views given out before. A fault found by a constructor waits in setup_error_ and comes out as
 * the sole record.
 */
#include "lib_utils/csv/reader.hpp"

#include <cstring>

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/csv/header_line.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::csv {
namespace {
constexpr std::string_view kLeadingByteOrderMark = "\xEF\xBB\xBF";

// Most fields begin and end with a visible ASCII character and need no trimming.
std::string_view trimmed(std::string_view field) {
    const auto visible_ascii = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
    // A byte from 0x80 up may belong to a Unicode space, so such fields take the full trim. The
    // cast keeps the test right where char is signed.
    if (field.empty() || (visible_ascii(field.front()) && visible_ascii(field.back()))) return field;
    return text::trim_white_space(field);
}

// Why the text cannot be CSV text at all, if it cannot: it is UTF-16 (it starts with
// a UTF-16 byte-order mark, or its first KiB reads as ASCII text written as UTF-16,
// where one byte of most pairs is zero, always the same one of the two), or it holds
// a zero byte among its first KiB otherwise (no text file in UTF-8 has one).
std::optional<Error> not_csv_text(std::string_view text) {
    const Error utf16("the file is UTF-16 text: save it as CSV UTF-8");
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return utf16;
    const std::string_view head = text.substr(0, 1024);
    if (head.find('\0') == std::string_view::npos) return std::nullopt;
    const auto ascii = [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; };
    std::size_t zero_second = 0;  // little-endian: "i\0d\0"
    std::size_t zero_first = 0;   // big-endian: "\0i\0d"
    const std::size_t pairs = head.size() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        const char first = head[2 * i];
        const char second = head[2 * i + 1];
        if (second == '\0' && ascii(first)) ++zero_second;
        if (first == '\0' && ascii(second)) ++zero_first;
    }
    // "i\0d\0" has 2 pairs and zero_second 2, and 4 > 2 makes it UTF-16. "ab\0c" has 2 pairs and
    // zero_first 1, and 2 > 2 fails, so it is merely not text.
    if (2 * zero_second > pairs || 2 * zero_first > pairs) return utf16;
    return Error("the file is not a text file: save it as CSV UTF-8");
}

bool all_empty(Fields fields) {
    for (const std::string_view field : fields) {
        if (!field.empty()) return false;
    }
    return true;
}

}  // namespace

// Used by header_line, which the other constructor calls: ignoring detect_delimiter here keeps the
// two from calling each other without end.
Reader::Reader(std::string_view text, ReaderOptions options, Unchecked) : text_(text), options_(options) {
    if (auto usable = check_delimiter(options_.delimiter); !usable) setup_error_ = usable.error();
}

Reader::Reader(std::string_view text, ReaderOptions options) : text_(text), options_(options) {
    // Must come before detection, because header_line leaves the byte-order mark to its caller.
    if (options_.skip_byte_order_mark && text_.starts_with(kLeadingByteOrderMark)) pos_ = kLeadingByteOrderMark.size();
    if (options_.detect_delimiter) {
        const HeaderLine header = header_line(text_.substr(pos_), options_.max_fields);
        // The offset counts from the current pos_: after a 3-byte mark, an offset of 5 gives pos_
        // 8.
        pos_ += header.offset;
        line_ = header.line;
        options_.delimiter = header.delimiter;
    }
    if (auto usable = check_delimiter(options_.delimiter); !usable) {
        setup_error_ = usable.error();
    } else {
        // Looks from byte 0, not from pos_, so a mark or zero byte in lines that detection passed
        // over still counts.
        setup_error_ = not_csv_text(text_);
    }
}

void Reader::skip_line_ends() {
    const std::size_t n = text_.size();
    while (pos_ < n) {
        if (text_[pos_] == '\n') {
            ++pos_;
        } else if (text_[pos_] == '\r') {
            ++pos_;
            if (pos_ < n && text_[pos_] == '\n') ++pos_;
        } else {
            return;
        }
        ++line_;
    }
}

// A CR directly before an LF is left for the LF to count, so "a\r\nb\rc" adds 2 lines.
void Reader::count_lines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) ++line_;
    }
}

// Without doubled quotes the span points into the text and nothing is copied. The first doubled
// quote switches to unescaped_: for "a""b" the first piece appended is a with one quote, the
// second is b, and the span has size 3. On failure pos_ and line_ stay as they were, and the
// caller ends the reading.
bool Reader::read_quoted(Span& span) {
    const std::size_t n = text_.size();
    const std::size_t content = pos_ + 1;
    std::size_t segment = content;
    bool buffered = false;
    while (true) {
        const auto* hit = static_cast<const char*>(std::memchr(text_.data() + segment, kQuote, n - segment));
        if (hit == nullptr) return false;
        const auto quote = static_cast<std::size_t>(hit - text_.data());
        const bool doubled = quote + 1 < n && text_[quote + 1] == kQuote;
        if (doubled || buffered) {
            if (!buffered) {
                buffered = true;
                // An offset, not a pointer, because later appends may move the buffer.
                span.begin = unescaped_.size();
            }
            // A doubled quote keeps one of its two quotes.
            unescaped_.append(text_, segment, quote - segment + (doubled ? 1 : 0));
        }
        if (doubled) {
            segment = quote + 2;
            continue;
        }
        if (buffered) {
            span.size = unescaped_.size() - span.begin;
            span.unescaped = true;
        } else {
            span.begin = content;
            span.size = quote - content;
        }
        count_lines(content, quote);
        pos_ = quote + 1;
        return true;
    }
}

// Stops at the delimiter or line end without consuming it; read_record() looks at that byte to
// decide whether the record goes on.
void Reader::read_unquoted(Span& span) {
    const std::size_t n = text_.size();
    const char delimiter = options_.delimiter;
    std::size_t end = pos_;
    while (end < n) {
        const char c = text_[end];
        if (c == delimiter || c == '\n' || c == '\r') break;
        ++end;
    }
    span.begin = pos_;
    span.size = end - pos_;
    pos_ = end;
}

// Records that carry an error pass the filter, as only readable fields can be judged empty. Only
// the row number is taken back for a skipped record; line_ keeps counting.
std::optional<Record> Reader::next() {
    while (true) {
        std::optional<Record> record = read_record();
        if (!record || !options_.skip_empty_records || !record->fields || !all_empty(*record->fields)) return record;
        --row_;  // no row number, as for a blank line
    }
}

std::optional<Record> Reader::read_record() {
    if (finished_) return std::nullopt;
    if (setup_error_) {
        finished_ = true;
        return Record{.row = 1, .line = 1, .fields = std::unexpected(*setup_error_)};
    }
    if (options_.skip_blank_lines) skip_line_ends();
    const std::size_t n = text_.size();
    // A line end closing the text starts no further record: "a\n" gives one record, not two.
    if (pos_ >= n) {
        finished_ = true;
        return std::nullopt;
    }

    Record record{.row = ++row_, .line = line_, .fields = Fields{}};
    const std::size_t start = pos_;
    spans_.clear();
    unescaped_.clear();
    std::optional<Error> error;
    while (true) {
        Span span;
        // Blanks are stepped over only to look for an opening quote. If there is none, the field
        // is read from pos_ with its blanks, and trimming comes at the end.
        std::size_t first = pos_;
        if (options_.trim) {
            while (first < n && is_blank(text_[first])) ++first;
        }
        if (first < n && text_[first] == kQuote) {
            pos_ = first;
            const std::size_t quote_line = line_;
            if (!read_quoted(span)) {
                finished_ = true;
                pos_ = n;
                record.fields = fail("unterminated quoted field starting on line {}", quote_line);
                return record;
            }
            if (options_.trim) {
                while (pos_ < n && is_blank(text_[pos_])) ++pos_;
            }
            if (pos_ < n && text_[pos_] != options_.delimiter && text_[pos_] != '\n' && text_[pos_] != '\r') {
                // The first error is kept and the record is still read to its end, so that the
                // next call starts at a true record start. Only an unterminated quote later in the
                // record replaces it.
                if (!error) {
                    error = Error(fmt::format("unexpected text after the closing quote of field {} on line {}",
                                              spans_.size() + 1, line_));
                }
                // Read over and dropped, so that pos_ stands at a delimiter, a line end or the end
                // of the text again.
                Span rest;
                read_unquoted(rest);
            }
        } else {
            read_unquoted(span);
        }
        if (options_.max_fields == 0 || spans_.size() < options_.max_fields) {
            spans_.push_back(span);
        } else if (!error) {
            error = Error(fmt::format("the record has more than {} fields", options_.max_fields));
        }
        if (pos_ >= n) break;
        const char c = text_[pos_++];
        // Going round again even at the end of the text gives "a," its second, empty field.
        if (c == options_.delimiter) continue;
        if (c == '\r' && pos_ < n && text_[pos_] == '\n') ++pos_;
        ++line_;
        break;
    }
    if (error) {
        record.fields = std::unexpected(std::move(*error));
        return record;
    }

    fields_.clear();
    // Views are made only now that all fields are read: while unescaped_ was still growing, it
    // could have moved and left earlier views dangling.
    for (const Span& span : spans_) {
        const std::string_view source = span.unescaped ? std::string_view(unescaped_) : text_;
        fields_.push_back(source.substr(span.begin, span.size));
    }
    // One check over the whole record spares a check per field in the usual case. The delimiter is
    // ASCII, so a broken sequence lies within a field, and the loop finds which.
    if (!is_valid_utf8(text_.substr(start, pos_ - start))) {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!is_valid_utf8(fields_[i])) {
                record.fields = fail("invalid UTF-8 in field {}: the file must be saved as CSV UTF-8", i + 1);
                return record;
            }
        }
    }
    if (options_.trim) {
        for (std::string_view& field : fields_) field = trimmed(field);
    }
    record.fields = Fields(fields_);
    return record;
}

}  // namespace lib_utils::csv
