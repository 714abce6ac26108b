#pragma once
// Writing CSV text record by record into memory: into a string (`Writer`), or
// straight into bytes (`ByteWriter`) for text that ends up as a file's or an archive
// entry's bytes, so that it is never copied from one into the other.
//
// Fields are separated by the delimiter byte. A field is enclosed in double quotes
// when it holds the delimiter, a double quote, CR or LF (or always, when asked), and a
// quote inside it is written twice; there is no other escape. A record made of one
// empty field is written as "" so that it does not read back as a blank line. Every
// record, the last one included, ends with LF (or CRLF, when asked).
//
// A record is written whole or not at all: `write_record` refuses, leaving the text
// as it was,
// - a field that is not valid UTF-8: "field F of record R is not valid UTF-8";
// - a record without fields: "record R has no fields";
// - a record with another number of fields than the first record: "record R has N
//   fields, the first record has M" ("1 field" for one);
// - any record when the delimiter cannot be used (`check_delimiter`), as `finish`
//   does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::csv {

enum class Quoting : std::uint8_t {
    WhenNeeded,  // only fields holding the delimiter, a quote, CR or LF
    Always,      // every field, empty ones as ""
};

enum class RecordEnd : std::uint8_t { Lf, CrLf };

struct WriterOptions {
    char delimiter = ',';
    Quoting quoting = Quoting::WhenNeeded;
    RecordEnd record_end = RecordEnd::Lf;
    // Start the text with the UTF-8 byte-order mark EF BB BF.
    bool byte_order_mark = false;
};

// `Text` is the buffer the text is built in: std::string or Bytes.
template <class Text>
class BasicWriter {
public:
    explicit BasicWriter(WriterOptions options = {});

    [[nodiscard]] Status write_record(std::span<const std::string_view> fields);
    [[nodiscard]] Status write_record(std::span<const std::string> fields);
    [[nodiscard]] Status write_record(std::initializer_list<std::string_view> fields) {
        return write_record(std::span<const std::string_view>(fields.begin(), fields.size()));
    }

    // Makes room for about `bytes` of text in one allocation (a hint; writing works without).
    void reserve(std::size_t bytes) { text_.reserve(bytes); }

    // The records written so far.
    std::size_t records() const { return records_; }

    // The text not yet handed on: written since the start (the byte-order mark first)
    // or since the last `clear_written`. Text handed on a part at a time (into an
    // archive entry, say) is taken from here while records are still being written;
    // `finish` then gives the rest.
    const Text& written() const { return text_; }
    // Lets the text in `written` go, keeping its room for the next records.
    void clear_written() { text_.clear(); }

    // The finished text: the byte-order mark when asked and every record written.
    [[nodiscard]] Result<Text> finish() &&;

private:
    template <class Field>
    Status write_fields(std::span<const Field> fields);
    // Whether the field holds none of the bytes `careful_byte_` marks.
    bool is_bare(std::string_view field) const;
    void write_field(std::string_view field);
    void append(std::string_view text);
    void append(char c);

    WriterOptions options_;
    Status usable_;
    // For each byte value, whether a field holding it takes the careful way (checked as
    // UTF-8, looked at for quotes): bytes past 0x7F, the delimiter, the quote, CR, LF.
    std::array<bool, 256> careful_byte_{};
    Text text_;
    std::size_t records_ = 0;
    std::size_t fields_per_record_ = 0;
};

using Writer = BasicWriter<std::string>;
using ByteWriter = BasicWriter<Bytes>;

extern template class BasicWriter<std::string>;
extern template class BasicWriter<Bytes>;

}  // namespace lib_utils::csv
