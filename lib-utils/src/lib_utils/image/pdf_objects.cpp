/*
 * Turns PDF bytes into Value trees and back into bytes. Reader::open follows the last startxref to
 * the table and fills a map from object number to offset, and object() then parses an object at
 * its offset on each request, using PdfParser. Importer takes objects from a Reader, renumbers
 * their references through numbers_ and hands the text to a Writer, which appends objects and
 * remembers where each begins. A number must be reserved before it is put, and finish comes last
 * because it turns the recorded offsets into the new table. The Reader and the streams it returns
 * are views, so the input bytes must outlive them.
 */
#include "lib_utils/image/pdf_objects.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace lib_utils::image::pdf {
namespace {

// value() calls itself for every array item, dictionary key and dictionary value, so without this
// cap a long run of "[" would use up the call stack. Depths 0 to 64 are parsed and depth 65 fails.
constexpr int kMaxPdfNesting = 64;

bool pdf_space(std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool pdf_delimiter(std::uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// Reads values from `file` at `at`.
class PdfParser {
public:
    PdfParser(std::span<const std::uint8_t> file, std::size_t at) : file_(file), at_(at) {}

    std::size_t at() const { return at_; }
    // A comment ends before its line break, which the next round then skips as white space, so
    // runs of comments and blank lines are passed in one call.
    void skip_space() {
        while (at_ < file_.size()) {
            if (pdf_space(file_[at_])) {
                ++at_;
            } else if (file_[at_] == '%') {
                while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
    }

    // The next token's text without consuming it (empty at the end).
    std::string_view peek_word() {
        // White space and comments are consumed here although the token is not. That leaves at_ on
        // the token's first byte, so callers can step over it by adding its length. The result is
        // also empty when a delimiter such as "]" comes next.
        skip_space();
        std::size_t end = at_;
        while (end < file_.size() && !pdf_space(file_[end]) && !pdf_delimiter(file_[end])) ++end;
        // The view points into the file's bytes, not into the parser, so it stays usable after the
        // parser moves on.
        return {reinterpret_cast<const char*>(file_.data()) + at_, end - at_};
    }
    // Whole tokens are compared, so "xref" does not match the start of "xrefs". On a mismatch only
    // white space and comments have been passed.
    bool take_word(std::string_view word) {
        if (peek_word() != word) return false;
        at_ += word.size();
        return true;
    }

    // Picks the kind of value from its first byte and recurses for containers. After a failure the
    // position is wherever parsing stopped, so callers give up instead of trying again from there.
    Result<Value> value(int depth = 0) {
        if (depth > kMaxPdfNesting) return fail("the PDF file nests values too deeply");
        skip_space();
        if (at_ >= file_.size()) return fail("the PDF file ends inside a value");
        const std::uint8_t c = file_[at_];
        Value v;
        const std::size_t start = at_;
        if (c == '/') {
            ++at_;
            while (at_ < file_.size() && !pdf_space(file_[at_]) && !pdf_delimiter(file_[at_])) ++at_;
            v.kind = Value::Kind::Name;
            // The slash stays in the text, which is why lookups elsewhere are spelled "/Type" and
            // not "Type".
            v.text = text(start, at_);
            return v;
        }
        if (c == '(') {
            // at_ is still on the opening parenthesis, so the loop's first round raises the count
            // to 1. For "(a(b)c)" it goes 1, 2, 1, 0 and the loop stops just after the last
            // parenthesis.
            int open = 0;
            while (at_ < file_.size()) {
                const std::uint8_t s = file_[at_++];
                if (s == '\\') {
                    // The byte after a backslash is skipped unseen, so an escaped parenthesis does
                    // not change the count. This can step one past the end of the file, but the
                    // string is then still open and the check below fails.
                    ++at_;
                } else if (s == '(') {
                    ++open;
                } else if (s == ')' && --open == 0) {
                    break;
                }
            }
            if (open != 0 || at_ > file_.size()) return fail("the PDF file ends inside a string");
            v.kind = Value::Kind::String;
            v.text = text(start, at_);
            return v;
        }
        // Must be tested before the single "<", or a dictionary would be read as a hexadecimal
        // string.
        if (c == '<' && at_ + 1 < file_.size() && file_[at_ + 1] == '<') {
            at_ += 2;
            v.kind = Value::Kind::Dict;
            while (true) {
                skip_space();
                if (at_ + 1 < file_.size() && file_[at_] == '>' && file_[at_ + 1] == '>') {
                    at_ += 2;
                    return v;
                }
                // At the end of the file this call fails, which is what ends the loop for a
                // dictionary that is never closed.
                auto key = value(depth + 1);
                if (!key) return key;
                if (key->kind != Value::Kind::Name) return fail("a PDF dictionary key that is not a name");
                auto item = value(depth + 1);
                if (!item) return item;
                // Repeated keys are all kept in file order, and find() answers with the first.
                v.entries.emplace_back(std::move(key->text), std::move(*item));
            }
        }
        // Only the closing ">" is looked for. The digits are neither decoded nor checked, because
        // the text is copied as it stands.
        if (c == '<') {
            while (at_ < file_.size() && file_[at_] != '>') ++at_;
            if (at_ >= file_.size()) return fail("the PDF file ends inside a string");
            ++at_;
            v.kind = Value::Kind::String;
            v.text = text(start, at_);
            return v;
        }
        if (c == '[') {
            ++at_;
            v.kind = Value::Kind::Array;
            while (true) {
                skip_space();
                if (at_ < file_.size() && file_[at_] == ']') {
                    ++at_;
                    return v;
                }
                auto item = value(depth + 1);
                if (!item) return item;
                v.items.push_back(std::move(*item));
            }
        }
        const std::string_view word = peek_word();
        // Reached on a delimiter that starts no value, such as a stray ")" or "]". Failing here
        // means every successful call consumes at least one byte, so the loops that call value()
        // cannot stand still.
        if (word.empty()) return fail("an unexpected character in the PDF file");
        at_ += word.size();
        if (is_integer(word)) {
            // "n g R" is a reference.
            const std::size_t after = at_;
            // An integer may begin a reference, so two more tokens are tried. In "[1 2 3]" the 1
            // is followed by 2 but then by 3 instead of "R", so the position goes back to just
            // after the 1 and a plain number is returned.
            const std::string_view generation = peek_word();
            if (is_integer(generation)) {
                at_ += generation.size();
                if (take_word("R")) {
                    v.kind = Value::Kind::Ref;
                    std::uint64_t number = 0;
                    std::uint32_t gen = 0;
                    std::from_chars(word.data(), word.data() + word.size(), number);
                    std::from_chars(generation.data(), generation.data() + generation.size(), gen);
                    // The object number has at most ten digits, so it fits 64 bits and is compared
                    // before being narrowed: 4294967296 is refused here instead of turning into 0.
                    // Number 0 is refused because it heads the table's list of free entries.
                    if (number == 0 || number > 0xFFFF'FFFFu || gen > 0xFFFFu) return fail("a PDF reference out of range");
                    v.ref = {static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(gen)};
                    v.text = text(start, at_);
                    return v;
                }
            }
            at_ = after;
        }
        v.text = std::string(word);
        if (word == "true" || word == "false") {
            v.kind = Value::Kind::Bool;
        } else if (word == "null") {
            v.kind = Value::Kind::Null;
        } else if (is_number(word)) {
            v.kind = Value::Kind::Number;
        } else {
            // Any other word succeeds as a Keyword, so callers have to check the kind or ask for
            // integer(), which gives nothing for it.
            v.kind = Value::Kind::Keyword;
        }
        return v;
    }

private:
    static bool is_integer(std::string_view w) {
        // At most ten digits and no sign, enough for the ten-digit offsets of a cross-reference
        // table. Longer runs of digits still pass is_number but are not tried as references.
        return !w.empty() && w.size() < 11 && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    // Accepts an optional sign, one dot at most and at least one digit: "-.5" and "5." pass, while
    // "+", "." and "1e5" do not.
    static bool is_number(std::string_view w) {
        if (w.empty()) return false;
        std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
        bool digit = false;
        bool dot = false;
        for (; i < w.size(); ++i) {
            if (w[i] >= '0' && w[i] <= '9') {
                digit = true;
            } else if (w[i] == '.' && !dot) {
                dot = true;
            } else {
                return false;
            }
        }
        return digit;
    }
    std::string text(std::size_t begin, std::size_t end) const {
        return {reinterpret_cast<const char*>(file_.data()) + begin, std::min(end, file_.size()) - begin};
    }

    std::span<const std::uint8_t> file_;
    std::size_t at_;
};

void append_value(std::string& out, std::string_view text) { out.append(text); }

}  // namespace

// The pointer leads into this value's own entries, so it lasts only as long as they do. A value
// that is not a dictionary has no entries and gives null.
const Value* Value::find(std::string_view key) const {
    for (const auto& [name, item] : entries) {
        if (name == key) return &item;
    }
    return nullptr;
}

std::optional<long long> Value::integer() const {
    if (kind != Kind::Number) return std::nullopt;
    long long n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole token must be used up. For "12.5" the conversion stops at the dot, so the result
    // is empty instead of 12. A number too large for the type is empty too.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<double> Value::number() const {
    if (kind != Kind::Number) return std::nullopt;
    std::string_view t = text;
    // PDF allows a leading plus but from_chars does not, so it is dropped first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double n = 0.0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
}

Result<Reader> Reader::open(std::span<const std::uint8_t> file) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (!text.starts_with("%PDF-")) return fail("not a PDF file");
    // Searches from the back, since the entry that counts stands at the end of the file and the
    // same word may occur earlier, for instance inside a stream.
    const std::size_t startxref = text.rfind("startxref");
    if (startxref == std::string_view::npos) return fail("the PDF file has no cross-reference table");
    // Skips the nine letters of "startxref" to reach the offset after it.
    PdfParser tail(file, startxref + 9);
    auto offset = tail.value();
    if (!offset) return std::unexpected(offset.error());
    const auto xref_at = offset->integer();
    if (!xref_at || *xref_at < 0 || static_cast<std::size_t>(*xref_at) >= file.size()) {
        return fail("the PDF file has no cross-reference table");
    }
    Reader reader;
    reader.file_ = file;
    PdfParser table(file, static_cast<std::size_t>(*xref_at));
    // A file whose cross-references are kept in a stream has an object at this offset instead of
    // this word, and is refused here.
    if (!table.take_word("xref")) return fail("the PDF file has no cross-reference table");
    // Each section is a first number and a count, then that many entries of offset, generation and
    // "n" or "f". After the header "4 2" the two entries describe objects 4 and 5. A count larger
    // than the entries present fails when an entry cannot be read.
    while (true) {
        if (table.peek_word() == "trailer") break;
        auto first = table.value();
        auto count = table.value();
        if (!first || !count || !first->integer() || !count->integer() || *first->integer() < 0 ||
            *count->integer() < 0 || *count->integer() > 10'000'000) {
            return fail("a damaged PDF cross-reference table");
        }
        for (long long i = 0; i < *count->integer(); ++i) {
            auto where = table.value();
            auto generation = table.value();
            const std::string_view use = table.peek_word();
            if (!where || !generation || !where->integer() || (use != "n" && use != "f")) {
                return fail("a damaged PDF cross-reference table");
            }
            table.take_word(use);
            const long long number = *first->integer() + i;
            // Free entries, object 0 and offsets beyond the file are left out of the map, so
            // asking for such an object later reports it as not in the file. If a number is listed
            // twice, the later entry wins.
            if (use == "n" && number > 0 && *where->integer() >= 0 &&
                static_cast<std::size_t>(*where->integer()) < file.size() && number <= 0xFFFF'FFFFll) {
                reader.offsets_[static_cast<std::uint32_t>(number)] = static_cast<std::size_t>(*where->integer());
            }
        }
    }
    table.take_word("trailer");
    auto trailer = table.value();
    if (!trailer) return std::unexpected(trailer.error());
    if (trailer->kind != Value::Kind::Dict) return fail("a damaged PDF trailer");
    // /Prev leads to an older table with further objects. Only one table is read here, so going on
    // would leave those objects missing.
    if (trailer->find("/Prev") != nullptr) return fail("a PDF file updated after it was written");
    reader.trailer_ = std::move(*trailer);
    return reader;
}

Result<Object> Reader::object(std::uint32_t number) const {
    const auto found = offsets_.find(number);
    if (found == offsets_.end()) return fail("object {} is not in the file", number);
    PdfParser parser(file_, found->second);
    auto listed = parser.value();
    auto generation = parser.value();
    // The object's own number is compared with the one asked for, so an offset that lands on
    // another object is caught. The generation only has to parse.
    if (!listed || !generation || listed->integer() != static_cast<long long>(number) || !parser.take_word("obj")) {
        return fail("object {} is not where the file says", number);
    }
    auto value = parser.value();
    if (!value) return std::unexpected(value.error());
    Object out;
    out.value = std::move(*value);
    if (parser.take_word("stream")) {
        std::size_t at = parser.at();
        // The line break after "stream" is not part of the data. At most one CR and one LF are
        // skipped, so later bytes that look like line breaks stay in the stream.
        if (at < file_.size() && file_[at] == '\r') ++at;
        if (at < file_.size() && file_[at] == '\n') ++at;
        const Value* length = out.value.find("/Length");
        if (length == nullptr) return fail("object {}'s stream has no length", number);
        auto resolved = resolve(*length);
        if (!resolved) return std::unexpected(resolved.error());
        const auto size = resolved->integer();
        // Compared with the bytes left instead of adding the size to the position, which might
        // overflow. The position cannot exceed the file size, so the subtraction does not wrap.
        if (!size || *size < 0 || static_cast<std::size_t>(*size) > file_.size() - at) {
            return fail("object {}'s stream length is out of range", number);
        }
        out.stream = file_.subspan(at, static_cast<std::size_t>(*size));
        out.is_stream = true;
    }
    return out;
}

// Follows one reference only: if the object found is itself a reference, that reference is
// returned. Streams are refused because a Value has no place for their bytes.
Result<Value> Reader::resolve(const Value& value) const {
    if (value.kind != Value::Kind::Ref) return value;
    auto target = object(value.ref.number);
    if (!target) return std::unexpected(target.error());
    if (target->is_stream) return fail("a reference to a stream where a value was wanted");
    return std::move(target->value);
}

Result<std::vector<Ref>> Reader::pages() const {
    const Value* root = trailer_.find("/Root");
    if (root == nullptr) return fail("the PDF file has no catalogue");
    auto catalogue = resolve(*root);
    if (!catalogue) return std::unexpected(catalogue.error());
    const Value* tree = catalogue->find("/Pages");
    if (tree == nullptr || tree->kind != Value::Kind::Ref) return fail("the PDF file has no pages");
    std::vector<Ref> out;
    std::vector<Ref> stack{tree->ref};
    std::size_t visited = 0;
    while (!stack.empty()) {
        // A tree whose /Kids lead back to an ancestor would otherwise be walked without end.
        if (++visited > 1'000'000) return fail("the PDF page tree is too large");
        const Ref node = stack.back();
        stack.pop_back();
        Value reference;
        reference.kind = Value::Kind::Ref;
        reference.ref = node;
        auto value = resolve(reference);
        if (!value) return std::unexpected(value.error());
        const Value* type = value->find("/Type");
        if (type != nullptr && type->text == "/Page") {
            out.push_back(node);
            continue;
        }
        // A node not marked as a page must have /Kids, even if it has no /Type at all.
        const Value* kids = value->find("/Kids");
        if (kids == nullptr || kids->kind != Value::Kind::Array) return fail("a damaged PDF page tree");
        // Pushed in reverse so that the first child is popped first. With kids 4 and 7, 7 is
        // pushed before 4, and everything under 4 is visited before 7, which gives reading order.
        for (auto kid = kids->items.rbegin(); kid != kids->items.rend(); ++kid) {
            if (kid->kind != Value::Kind::Ref) return fail("a damaged PDF page tree");
            stack.push_back(kid->ref);
        }
    }
    return out;
}

namespace {

// The version line and the binary marker line every file starts with.
constexpr std::string_view kPdfHeader = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";

}  // namespace

// Because the header comes first, no object can begin at offset 0, which lets 0 in offsets_ mean
// "not written".
Writer::Writer() : out_(kPdfHeader.begin(), kPdfHeader.end()) {}

std::uint32_t Writer::reserve() {
    offsets_.push_back(0);
    // The size after the push is the new number, so numbering starts at 1 and object 0 is left to
    // the free list. Having the number early lets objects refer to others that are written later.
    return static_cast<std::uint32_t>(offsets_.size());
}

// The number must come from reserve(), since it indexes offsets_ unchecked. The offset is taken
// before anything is appended, as the table must point at the object's first digit.
void Writer::put(std::uint32_t number, std::string_view value) {
    offsets_[number - 1] = out_.size();
    const std::string head = fmt::format("{} 0 obj\n", number);
    out_.insert(out_.end(), head.begin(), head.end());
    out_.insert(out_.end(), value.begin(), value.end());
    static constexpr std::string_view kEnd = "\nendobj\n";
    out_.insert(out_.end(), kEnd.begin(), kEnd.end());
}

// The data is stored as given, so `entries` must name any filter already applied to it. The line
// break before "endstream" is not counted in /Length.
void Writer::put_stream(std::uint32_t number, std::string_view entries, std::span<const std::uint8_t> data) {
    offsets_[number - 1] = out_.size();
    const std::string head = fmt::format("{} 0 obj\n<< {} /Length {} >>\nstream\n", number, entries, data.size());
    out_.insert(out_.end(), head.begin(), head.end());
    out_.insert(out_.end(), data.begin(), data.end());
    static constexpr std::string_view kEnd = "\nendstream\nendobj\n";
    out_.insert(out_.end(), kEnd.begin(), kEnd.end());
}

Bytes Writer::finish(std::uint32_t root, std::uint32_t info) && {
    const std::size_t xref = out_.size();
    // Table entries have a fixed width of 20 bytes: ten digits, a space, five digits, a space, the
    // letter, then a space and a line feed. The count includes entry 0, so three objects give "0
    // 4".
    std::string table = fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets_.size() + 1);
    for (const std::size_t offset : offsets_) {
        // A number that was reserved but never written is listed as free, so the table does not
        // point at bytes that are no object.
        table += offset == 0 ? fmt::format("{:010} 65535 f \n", 0) : fmt::format("{:010} 00000 n \n", offset);
    }
    table += fmt::format("trailer\n<< /Size {} /Root {} 0 R /Info {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                         offsets_.size() + 1, root, info, xref);
    out_.insert(out_.end(), table.begin(), table.end());
    return std::move(out_);
}

// Besides building text, this reserves new numbers and queues the objects referred to, so
// copy_pending() must run afterwards. References are queued and not followed here, so recursion
// goes only as deep as the value itself is nested.
Result<std::string> Importer::written(const Value& value) {
    std::string out;
    switch (value.kind) {
        case Value::Kind::Ref: {
            // The first sight of old object 12 may reserve 5 and queue 12; later sights only write
            // "5 0 R" again. Registering the number before the object is copied is what lets
            // objects refer to each other in circles.
            auto [at, fresh] = numbers_.emplace(value.ref.number, 0);
            if (fresh) {
                at->second = to_.reserve();
                pending_.push_back(value.ref.number);
            }
            return fmt::format("{} 0 R", at->second);
        }
        case Value::Kind::Array: {
            out += '[';
            for (const Value& item : value.items) {
                auto text = written(item);
                if (!text) return text;
                out += ' ';
                out += *text;
            }
            out += " ]";
            return out;
        }
        case Value::Kind::Dict: {
            out += "<<";
            for (const auto& [key, item] : value.entries) {
                auto text = written(item);
                if (!text) return text;
                out += ' ';
                out += key;
                out += ' ';
                out += *text;
            }
            out += " >>";
            return out;
        }
        default: append_value(out, value.text); return out;
    }
}

// Copying an object may queue more, so the loop runs until everything reachable has been written.
// An old number is queued only when first met, so it is copied once.
Status Importer::copy_pending() {
    while (!pending_.empty()) {
        const std::uint32_t old = pending_.back();
        pending_.pop_back();
        auto object = from_.object(old);
        if (!object) return std::unexpected(object.error());
        const std::uint32_t number = numbers_.at(old);
        if (!object->is_stream) {
            auto text = written(object->value);
            if (!text) return std::unexpected(text.error());
            to_.put(number, *text);
            continue;
        }
        std::string entries;
        for (const auto& [key, item] : object->value.entries) {
            // put_stream writes its own /Length. Keeping the old one would give two, and might
            // copy an object that holds nothing but a length.
            if (key == "/Length") continue;
            auto text = written(item);
            if (!text) return std::unexpected(text.error());
            entries += key;
            entries += ' ';
            entries += *text;
            entries += ' ';
        }
        to_.put_stream(number, entries, object->stream);
    }
    return {};
}

Result<std::uint32_t> Importer::page_as_form(const Ref& page) {
    auto object = from_.object(page.number);
    if (!object) return std::unexpected(object.error());
    const Value& dict = object->value;
    const Value* contents = dict.find("/Contents");
    const Value* resources = dict.find("/Resources");
    const Value* box = dict.find("/MediaBox");
    // A form is a single stream, so contents given as an array, or not at all, end here.
    if (contents == nullptr || contents->kind != Value::Kind::Ref) {
        return fail("a page with more than one content stream");
    }
    auto stream = from_.object(contents->ref.number);
    if (!stream) return std::unexpected(stream.error());
    if (!stream->is_stream) return fail("a page whose content is not a stream");
    std::string entries = "/Type /XObject /Subtype /Form";
    if (box != nullptr) {
        auto text = written(*box);
        if (!text) return std::unexpected(text.error());
        entries += " /BBox " + *text;
    }
    if (resources != nullptr) {
        auto text = written(*resources);
        if (!text) return std::unexpected(text.error());
        entries += " /Resources " + *text;
    }
    // The content bytes are copied still encoded, so the entries that say how to decode them, such
    // as /Filter, have to come along.
    for (const auto& [key, item] : stream->value.entries) {
        if (key == "/Length") continue;
        auto text = written(item);
        if (!text) return std::unexpected(text.error());
        entries += ' ' + key + ' ' + *text;
    }
    // The form's number is not entered in numbers_, so importing a page twice gives two forms that
    // share their fonts and pictures.
    const std::uint32_t form = to_.reserve();
    to_.put_stream(form, entries, stream->stream);
    // The texts built above already name new numbers, and this writes the objects behind them.
    if (auto copied = copy_pending(); !copied) return std::unexpected(copied.error());
    return form;
}

// Rounds to a whole count of the smallest decimal unit, then prints whole part and fraction from
// that integer. With three decimals 12.5 becomes 12500, split into 12 and 500, and dropping two
// zeros gives "12.5".
void append_number(std::string& out, double value, int decimals) {
    static constexpr double kScales[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr std::int64_t kUnits[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
    // Both tables have ten entries indexed by this value, so it has to stay within 0 to 9.
    decimals = std::clamp(decimals, 0, 9);
    const double scaled = std::nearbyint(value * kScales[decimals]);
    char text[32];
    // Written as a negated "less than" because comparisons with NaN are false, which sends NaN
    // into this branch. Decimals are dropped here, and what is not finite or does not fit the
    // buffer is written as 0.
    if (!(std::fabs(scaled) < 9.0e15)) {  // NaN, infinities, numbers past exact integers
        const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
        if (error != std::errc() || !std::isfinite(value)) {
            out += '0';
            return;
        }
        out.append(text, end);
        return;
    }
    auto n = static_cast<std::int64_t>(scaled);
    // Tested after rounding and before the sign, so -0.0001 at three decimals gives "0" and not
    // "-0".
    if (n == 0) {
        out += '0';
        return;
    }
    // The sign is written separately because the whole part of -0.5 is 0 and would lose it.
    if (n < 0) {
        out += '-';
        n = -n;
    }
    const std::int64_t unit = kUnits[decimals];
    const auto [end, error] = std::to_chars(text, text + sizeof text, n / unit);
    out.append(text, end);
    std::int64_t fraction = n % unit;
    // Whole numbers get no dot. The loop below also relies on this, as a fraction of 0 would never
    // stop dividing evenly by ten.
    if (fraction == 0) return;
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out += '.';
    // Filled from the last digit backwards so that leading zeros survive: 0.05 at three decimals
    // leaves fraction 5 with two digits, giving "05".
    char* at = text + digits;
    for (char* p = at; p > text;) {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(text, at);
}

}  // namespace lib_utils::image::pdf
