#include "lib_utils/csv/writer.hpp"

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::csv {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

Writer::Writer(WriterOptions options) : options_(options), usable_(check_delimiter(options.delimiter)) {
    if (options_.byte_order_mark) text_.append(kByteOrderMark);
}

void Writer::write_field(std::string_view field) {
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
        text_.append(field);
        return;
    }
    text_.push_back(kQuote);
    std::size_t start = 0;
    for (std::size_t quote_at = field.find(kQuote); quote_at != std::string_view::npos;
         quote_at = field.find(kQuote, quote_at + 1)) {
        text_.append(field, start, quote_at + 1 - start);
        text_.push_back(kQuote);
        start = quote_at + 1;
    }
    text_.append(field, start);
    text_.push_back(kQuote);
}

template <class Text>
Status Writer::write_fields(std::span<const Text> fields) {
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
        text_.append("\"\"");
    } else {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text_.push_back(options_.delimiter);
            write_field(fields[i]);
        }
    }
    text_.append(options_.record_end == RecordEnd::CrLf ? "\r\n" : "\n");
    if (records_ == 0) fields_per_record_ = fields.size();
    ++records_;
    return ok();
}

Status Writer::write_record(std::span<const std::string_view> fields) { return write_fields(fields); }

Status Writer::write_record(std::span<const std::string> fields) { return write_fields(fields); }

Result<std::string> Writer::finish() && {
    if (!usable_) return std::unexpected(usable_.error());
    return std::move(text_);
}

}  // namespace lib_utils::csv
