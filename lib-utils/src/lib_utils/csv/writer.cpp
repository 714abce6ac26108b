#include "lib_utils/csv/writer.hpp"

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace lib_utils::csv {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::uint64_t kCsvWriterOnes = 0x0101010101010101ull;
constexpr std::uint64_t kCsvWriterHighBits = 0x8080808080808080ull;

// Whether one of the eight bytes of `chunk` is `byte`.
bool csv_chunk_holds(std::uint64_t chunk, char byte) {
    const std::uint64_t x = chunk ^ (kCsvWriterOnes * static_cast<unsigned char>(byte));
    return ((x - kCsvWriterOnes) & ~x & kCsvWriterHighBits) != 0;
}

// Whether the field holds the delimiter, a double quote, CR or LF (eight bytes at a time).
bool csv_field_needs_quotes(std::string_view field, char delimiter) {
    std::size_t i = 0;
    for (; i + 8 <= field.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, field.data() + i, 8);
        if (csv_chunk_holds(chunk, delimiter) || csv_chunk_holds(chunk, kQuote) || csv_chunk_holds(chunk, '\n') ||
            csv_chunk_holds(chunk, '\r')) {
            return true;
        }
    }
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == delimiter || c == kQuote || c == '\n' || c == '\r') return true;
    }
    return false;
}
}  // namespace

template <class Text>
BasicWriter<Text>::BasicWriter(WriterOptions options) : options_(options), usable_(check_delimiter(options.delimiter)) {
    if (options_.byte_order_mark) append(kByteOrderMark);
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
    const bool quote = options_.quoting == Quoting::Always || csv_field_needs_quotes(field, options_.delimiter);
    if (!quote) {
        append(field);
        return;
    }
    append(kQuote);
    std::size_t start = 0;
    for (std::size_t quote_at = field.find(kQuote); quote_at != std::string_view::npos;
         quote_at = field.find(kQuote, quote_at + 1)) {
        append(field.substr(start, quote_at + 1 - start));
        append(kQuote);
        start = quote_at + 1;
    }
    append(field.substr(start));
    append(kQuote);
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
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!is_valid_utf8(fields[i])) return fail("field {} of record {} is not valid UTF-8", i + 1, record);
    }
    if (fields.size() == 1 && std::string_view(fields[0]).empty()) {
        append(std::string_view("\"\""));
    } else {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) append(options_.delimiter);
            write_field(fields[i]);
        }
    }
    append(std::string_view(options_.record_end == RecordEnd::CrLf ? "\r\n" : "\n"));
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

template <class Text>
Result<Text> BasicWriter<Text>::finish() && {
    if (!usable_) return std::unexpected(usable_.error());
    return std::move(text_);
}

template class BasicWriter<std::string>;
template class BasicWriter<Bytes>;

}  // namespace lib_utils::csv
