#include "lib_utils/csv/writer.hpp"

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/utf8.hpp"

#include <type_traits>

namespace lib_utils::csv {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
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
