#pragma once
// PDF files at the level of their objects: reading one of the files cairo writes (a
// classic cross-reference table, no object streams, one trailer), writing a new one,
// and carrying pages of the first into the second as form XObjects with everything
// they refer to (fonts, pictures, patterns, ...).
//
// The reader takes what PDF's syntax allows in objects: null, booleans, numbers, names,
// literal and hexadecimal strings, arrays, dictionaries, references and streams (their
// length given directly or by a reference), comments between tokens. Values keep the
// text they were written with (numbers, names and strings are copied byte for byte),
// so that a copied object means exactly what it meant. It trusts nothing in the file:
// offsets, lengths and references are checked, and nesting is capped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::image::pdf {

struct Ref {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    bool operator==(const Ref&) const = default;
};

struct Value {
    enum class Kind : std::uint8_t { Null, Bool, Number, Name, String, Array, Dict, Ref, Keyword };
    Kind kind = Kind::Null;
    std::string text;  // the token as written: "12.5", "/Font", "(a\)b)", "<0a1b>", "true"
    std::vector<Value> items;                         // an array's
    std::vector<std::pair<std::string, Value>> entries;  // a dictionary's, keys as written ("/Font")
    Ref ref;

    // The entry `key` ("/Type") of a dictionary, or null.
    const Value* find(std::string_view key) const;
    std::optional<long long> integer() const;
    std::optional<double> number() const;
};

struct Object {
    Value value;
    std::span<const std::uint8_t> stream;  // a stream's bytes as stored (still filtered)
    bool is_stream = false;
};

class Reader {
public:
    // Errors: "not a PDF file", "the PDF file has no cross-reference table", and a
    // description of the first fault met while reading the table and trailer.
    static Result<Reader> open(std::span<const std::uint8_t> file);

    const Value& trailer() const { return trailer_; }
    // Object `number` (generation as listed). Errors: "object {} is not in the file",
    // and a description of a fault in its text.
    Result<Object> object(std::uint32_t number) const;
    // The value a reference leads to, or the value itself when it is none.
    Result<Value> resolve(const Value& value) const;
    // The pages in order.
    Result<std::vector<Ref>> pages() const;

private:
    std::span<const std::uint8_t> file_;
    std::unordered_map<std::uint32_t, std::size_t> offsets_;
    Value trailer_;
};

// A new file built object by object; written with its cross-reference table at the end.
class Writer {
public:
    Writer();
    // A number for an object written later.
    std::uint32_t reserve();
    // Writes object `number`: its value text, or its dictionary's entries (the text
    // between "<<" and ">>", without /Length) and the stream's bytes.
    void put(std::uint32_t number, std::string_view value);
    void put_stream(std::uint32_t number, std::string_view entries, std::span<const std::uint8_t> data);
    // The file, with `root` as catalogue and `info` as document information.
    Bytes finish(std::uint32_t root, std::uint32_t info) &&;

private:
    Bytes out_;
    std::vector<std::size_t> offsets_;  // by number - 1; 0 while not written
};

// Carries pages of a read file into a file being written, as form XObjects.
class Importer {
public:
    Importer(const Reader& from, Writer& to) : from_(from), to_(to) {}
    // A form drawing what page `page` draws (its content in the page's own coordinates,
    // bounded by its media box), and every object it needs copied over once (objects
    // shared by several pages are shared in the new file too). Errors: the reader's,
    // "a page with more than one content stream".
    Result<std::uint32_t> page_as_form(const Ref& page);

private:
    Result<std::string> written(const Value& value);
    Status copy_pending();

    const Reader& from_;
    Writer& to_;
    std::unordered_map<std::uint32_t, std::uint32_t> numbers_;  // old → new
    std::vector<std::uint32_t> pending_;                        // old numbers not copied yet
};

// The text of a number as PDF writes it: at most `decimals` decimals, no trailing zeros,
// no exponent ("12.5", "-3", "0").
void append_number(std::string& out, double value, int decimals);

}  // namespace lib_utils::image::pdf
