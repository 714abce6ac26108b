/*
 * Builds CSV text in one growing buffer, a std::string or Bytes. The constructor marks in
 * careful_byte_ the bytes that rule out a plain copy; write_fields() sorts the fields by that
 * table, then copies the record in one go or passes fields to write_field() for quoting. The first
 * record written fixes the number of fields for those after it. A record is checked in full before
 * its first byte is added, so a refused one leaves the text and the count unchanged.
 */
#include "lib_utils/csv/writer.hpp"

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/utf8.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace lib_utils::csv {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

// An unusable delimiter does not stop construction: it is kept in usable_, and both writing and
// finish() return it.
template <class Text>
BasicWriter<Text>::BasicWriter(WriterOptions options) : options_(options), usable_(check_delimiter(options.delimiter)) {
    // Bytes from 0x80 up need no quotes, but a field holding one must have its UTF-8 checked.
    for (std::size_t byte = 0x80; byte < careful_byte_.size(); ++byte) careful_byte_[byte] = true;
    for (const char c : {options_.delimiter, kQuote, '\n', '\r'}) careful_byte_[static_cast<unsigned char>(c)] = true;
    // Assigned, not appended: the text is empty here, and GCC 12 at -O3 takes the
    // insertion at the end of an empty byte vector for an overflow.
    if (options_.byte_order_mark) text_.assign(kByteOrderMark.begin(), kByteOrderMark.end());
}

template <class Text>
void BasicWriter<Text>::append(std::string_view text) {
    if constexpr (std::is_same_v<Text, std::string>) {
        text_.append(text);
    } else {
        text_.insert(text_.end(), text.begin(), text.end());
    }
}

template <class Text>
void BasicWriter<Text>::append(char c) {
    text_.push_back(static_cast<typename Text::value_type>(c));
}

template <class Text>
void BasicWriter<Text>::write_field(std::string_view field) {
    bool quote = options_.quoting == Quoting::Always;
    if (!quote) {
        for (const char c : field) {
            if (c == options_.delimiter || c == kQuote || c == '\n' || c == '\r') {
                quote = true;
                break;
            }
        }
    }
    if (!quote) {
        append(field);
        return;
    }
    append(kQuote);
    std::size_t start = 0;
    // Each piece runs through its quote and a second quote follows: a"b is added as a", then ",
    // then b, which between the outer quotes gives "a""b".
    for (std::size_t quote_at = field.find(kQuote); quote_at != std::string_view::npos;
         quote_at = field.find(kQuote, quote_at + 1)) {
        append(field.substr(start, quote_at + 1 - start));
        append(kQuote);
        start = quote_at + 1;
    }
    append(field.substr(start));
    append(kQuote);
}

// True for an empty field too. The cast matters: a negative char would index outside the table.
template <class Text>
bool BasicWriter<Text>::is_bare(std::string_view field) const {
    for (const char c : field) {
        if (careful_byte_[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

template <class Text>
template <class Field>
Status BasicWriter<Text>::write_fields(std::span<const Field> fields) {
    if (!usable_) return usable_;
    const std::size_t record = records_ + 1;
    if (fields.empty()) return fail("record {} has no fields", record);
    if (records_ > 0 && fields.size() != fields_per_record_) {
        return fail("record {} has {} field{}, the first record has {}", record, fields.size(),
                    fields.size() == 1 ? "" : "s", fields_per_record_);
    }
    // A field of ASCII bytes other than the delimiter, the quote, CR and LF is valid
    // UTF-8 and is written bare; only the other fields are checked and looked at for
    // quotes (so are all fields past the 64th).
    constexpr std::size_t kMarkedFields = 64;
    std::uint64_t careful_fields = 0;
    // One delimiter fewer than fields, plus two bytes for CRLF, makes size + 1. For a and bc that
    // is 3 + 3 = 6, exactly "a,bc\r\n"; with LF alone one byte is left over and cut off below.
    std::size_t bytes = fields.size() + 1;  // the delimiters and the record end
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field(fields[i]);
        bytes += field.size();
        if (i < kMarkedFields && is_bare(field)) continue;
        // The test on i also keeps the shift below 64, past which it would be undefined.
        if (i < kMarkedFields) careful_fields |= std::uint64_t{1} << i;
        if (!is_valid_utf8(field)) return fail("field {} of record {} is not valid UTF-8", i + 1, record);
    }
    // Written bare, this record would be a blank line, which a reader with skip_blank_lines passes
    // over; it is written as "" instead.
    const bool one_empty_field = fields.size() == 1 && std::string_view(fields[0]).empty();
    const bool bare = careful_fields == 0 && fields.size() <= kMarkedFields &&
                      options_.quoting == Quoting::WhenNeeded && !one_empty_field;
    if (bare) {
        // Every field bare: the record is copied in at once.
        const std::size_t at = text_.size();
        // Reserving just the bytes needed could reallocate at each record, so the capacity at
        // least doubles.
        if (at + bytes > text_.capacity()) text_.reserve(std::max(at + bytes, 2 * text_.capacity()));
        text_.resize(at + bytes);
        auto* out = reinterpret_cast<char*>(text_.data()) + at;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view field(fields[i]);
            if (i > 0) *out++ = options_.delimiter;
            // An empty view may hold a null pointer, which memcpy must not be given even for size
            // 0.
            if (!field.empty()) std::memcpy(out, field.data(), field.size());
            out += field.size();
        }
        if (options_.record_end == RecordEnd::CrLf) *out++ = '\r';
        *out++ = '\n';
        text_.resize(static_cast<std::size_t>(out - reinterpret_cast<char*>(text_.data())));
    } else if (one_empty_field) {
        append(std::string_view("\"\""));
    } else {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) append(options_.delimiter);
            // Fields past the 64th have no mark, so write_field() looks through them itself.
            if (i < kMarkedFields && (careful_fields >> i & 1) == 0 && options_.quoting == Quoting::WhenNeeded) {
                append(std::string_view(fields[i]));
            } else {
                write_field(fields[i]);
            }
        }
    }
    // The bare branch has already written its record end.
    if (!bare) append(std::string_view(options_.record_end == RecordEnd::CrLf ? "\r\n" : "\n"));
    if (records_ == 0) fields_per_record_ = fields.size();
    ++records_;
    return ok();
}

template <class Text>
Status BasicWriter<Text>::write_record(std::span<const std::string_view> fields) {
    return write_fields(fields);
}

template <class Text>
Status BasicWriter<Text>::write_record(std::span<const std::string> fields) {
    return write_fields(fields);
}

// Called on an rvalue, as in std::move(writer).finish(), because it moves the text out of the
// writer.
template <class Text>
Result<Text> BasicWriter<Text>::finish() && {
    if (!usable_) return std::unexpected(usable_.error());
    return std::move(text_);
}

// The member templates are defined in this source file, so another Text type needs its own
// instantiation here to link.
template class BasicWriter<std::string>;
template class BasicWriter<Bytes>;

}  // namespace lib_utils::csv
