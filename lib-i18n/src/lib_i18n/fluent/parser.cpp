/*
 * Parses Fluent catalogue text into a resource tree by recursive descent with one cursor, i_, over
 * the source. The top loop reads one entry at a time. Failures travel up as expected values
 * without exceptions, and the loop turns each into a located error plus a Junk entry, so one bad
 * entry doesn't stop the rest. Patterns are first collected as raw text, indentation and placeable
 * pieces, and are dedented once the smallest indentation is known. Patterns, placeables, variants
 * and call arguments call each other recursively, with a shared depth counter limiting placeables
 * and calls.
 */
#include "lib_i18n/fluent/parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <expected>
#include <limits>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_i18n::fluent {

namespace {

// Holds only a byte offset, as the line number is needed just for errors that get reported; run()
// works it out with line_of().
struct Failure {
    std::size_t offset;
    std::string code;
    std::string message;
};

// Either the parsed part or the first failure met. On failure the cursor stays where reading
// stopped; nothing rewinds it, and run() uses that position to find the next entry.
template <class T>
using Parsed = std::expected<T, Failure>;

// Returns the unexpected wrapper, so that one return statement fits every Parsed<T>, whatever its
// T.
std::unexpected<Failure> failure(std::size_t offset, std::string code, std::string message) {
    return std::unexpected<Failure>(Failure{offset, std::move(code), std::move(message)});
}

// These tests compare plain ASCII ranges and don't depend on the C locale. Bytes of multi-byte
// UTF-8 characters match none of them, whether char is signed or not, so identifiers are ASCII
// only.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }

// Pattern parts before dedentation: text, indentation tokens and placeables.
struct Indent {
    std::string value;  // line breaks followed by the line's indentation
};
using RawElement = std::variant<TextElement, Indent, Placeable>;

// One instance parses one source once: the cursor and the depth counter are never reset. The
// source is only viewed and must outlive the parser, while text taken into the tree is built as
// std::string.
class Parser {
public:
    explicit Parser(std::string_view source) : s_(source) {}

    // Each turn starts at a non-blank position and consumes at least one character, either by a
    // successful entry or by the recovery step, so the loop ends.
    ParseResult run() {
        ParseResult result;
        skip_blank_block();
        // A single-# comment is held back for one turn, because only the next entry shows whether
        // it belongs to a message or term or stands alone.
        std::optional<Comment> last_comment;
        std::size_t blank_lines_after_comment = 0;
        while (!eof()) {
            const std::size_t entry_start = i_;
            Parsed<Entry> entry = get_entry();
            if (entry) {
                if (!at_line_end()) {
                    entry = failure(i_, "E0003", "Expected token: \"\u2424\"");
                } else {
                    skip_line_end();
                }
            }
            // The held comment is settled before the new entry is stored, which keeps the body in
            // source order. It attaches only to a message or term on the very next line; after a
            // blank line, before another comment or before a failed entry it becomes an entry of
            // its own.
            if (last_comment) {
                bool attached = false;
                if (entry && blank_lines_after_comment == 0) {
                    if (auto* message = std::get_if<Message>(&*entry)) {
                        message->comment = std::move(last_comment);
                        attached = true;
                    } else if (auto* term = std::get_if<Term>(&*entry)) {
                        term->comment = std::move(last_comment);
                        attached = true;
                    }
                }
                if (!attached) result.resource.body.emplace_back(std::move(*last_comment));
                last_comment.reset();
            }
            if (entry) {
                // Group and resource comments (## and ###) don't wait here: they go into the body
                // at once and never attach to a message.
                if (auto* comment = std::get_if<Comment>(&*entry);
                    comment && comment->level == Comment::Level::Comment) {
                    last_comment = std::move(*comment);
                } else {
                    result.resource.body.push_back(std::move(*entry));
                }
            } else {
                const Failure& f = entry.error();
                // The error is recorded before the cursor moves on. Its offset is where parsing
                // stopped, which can be lines below the start of the entry.
                result.errors.push_back(ParserError{line_of(f.offset), f.offset, f.code, f.message});
                i_ = std::max(i_, entry_start);
                skip_to_next_entry_start(entry_start);
                // Junk keeps the source text from the failed entry's start up to the next possible
                // entry start, line ends included.
                result.resource.body.emplace_back(Junk{std::string(s_.substr(entry_start, i_ - entry_start))});
            }
            blank_lines_after_comment = skip_blank_block();
        }
        // A comment at the very end of the text has no following entry to settle it.
        if (last_comment) result.resource.body.emplace_back(std::move(*last_comment));
        return result;
    }

private:
    // ---- low-level reading -------------------------------------------------------

    bool eof() const { return i_ >= s_.size(); }
    bool eof_at(std::size_t p) const { return p >= s_.size(); }
    // Reads past the end give a NUL, which equals no syntax character, so lookahead such as at(i_
    // + 1) needs no bounds check. A NUL can also occur in the source, so only eof() tells where
    // the text ends.
    char at(std::size_t p) const { return p < s_.size() ? s_[p] : '\0'; }
    char cur() const { return at(i_); }
    // "\n" or "\r\n" starting at p: its length, else 0.
    std::size_t eol_length(std::size_t p) const {
        if (at(p) == '\n' && !eof_at(p)) return 1;
        if (at(p) == '\r' && at(p + 1) == '\n' && !eof_at(p + 1)) return 2;
        return 0;
    }
    // The end of the text counts as a line end, so a last line without a line break is accepted.
    // skip_line_end() then moves by 0.
    bool at_line_end() const { return eof() || eol_length(i_) > 0; }
    void skip_line_end() { i_ += eol_length(i_); }

    // The 1-based line of a byte offset, from a table of line starts built at the first
    // error (so a text with an error on every line costs one pass, not one per error).
    std::size_t line_of(std::size_t offset) {
        if (line_starts_.empty()) {
            // The first line starts at offset 0 even in an empty text. The table is therefore
            // never empty once built, and emptiness can mean "not built yet".
            line_starts_.push_back(0);
            for (std::size_t p = s_.find('\n'); p != std::string_view::npos; p = s_.find('\n', p + 1)) {
                line_starts_.push_back(p + 1);
            }
        }
        offset = std::min(offset, s_.size());
        return static_cast<std::size_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) -
                                        line_starts_.begin());
    }

    // Only the space character counts as inline blank; a tab is ordinary text, or an error where
    // syntax is expected.
    std::size_t skip_blank_inline() {
        const std::size_t start = i_;
        while (!eof() && s_[i_] == ' ') ++i_;
        return i_ - start;
    }
    std::size_t peek_blank_inline(std::size_t p) const {
        while (!eof_at(p) && s_[p] == ' ') ++p;
        return p;
    }

    // Spaces and line ends.
    void skip_blank() {
        while (!eof()) {
            if (s_[i_] == ' ') {
                ++i_;
            } else if (std::size_t n = eol_length(i_)) {
                i_ += n;
            } else {
                break;
            }
        }
    }

    // Whole blank lines (spaces only); a last line of spaces at the end of the text
    // counts too. Returns how many line ends were passed.
    std::size_t skip_blank_block() {
        // The cursor stops at column 1 of the first non-blank line, before its indentation. The
        // count tells run() whether a comment touches the next entry: 0 means that no blank line
        // lies between them.
        std::size_t count = 0;
        while (!eof()) {
            const std::size_t p = peek_blank_inline(i_);
            if (std::size_t n = eol_length(p)) {
                i_ = p + n;
                ++count;
            } else if (eof_at(p)) {
                i_ = p;
                break;
            } else {
                break;
            }
        }
        return count;
    }

    // From p (at a line end), the blank lines that follow: their count of line
    // ends (the first included) and the start of the first non-blank line.
    std::pair<std::size_t, std::size_t> peek_blank_block(std::size_t p) const {
        std::size_t count = 0;
        while (true) {
            const std::size_t line_start = p;
            p = peek_blank_inline(p);
            if (std::size_t n = eol_length(p)) {
                p += n;
                ++count;
                continue;
            }
            if (eof_at(p)) return {count, p};
            // Gives the start of the line and not its first non-space character, because callers
            // still have to check and measure the indentation.
            return {count, line_start};
        }
    }

    void skip_to_next_entry_start(std::size_t entry_start) {
        // When parsing stopped on a later line than the entry's first, that line may
        // start the next entry: look from its start. Otherwise always move past the
        // failing entry's first character.
        const std::size_t newline = s_.rfind('\n', i_);
        if (newline != std::string_view::npos && newline > entry_start) {
            i_ = newline + 1;
        } else if (i_ == entry_start && !eof()) {
            ++i_;
        }
        while (!eof()) {
            const bool line_start = i_ == 0 || s_[i_ - 1] == '\n';
            const char c = s_[i_];
            // An entry can only start in column 1, with a letter (message), "-" (term) or "#"
            // (comment). Indented lines and lines starting with other characters are passed over
            // as part of the junk.
            if (line_start && (is_alpha(c) || c == '-' || c == '#')) break;
            ++i_;
        }
    }

    // Moves past the character only when it matches; on failure the cursor stays on the unexpected
    // character, so the reported offset points at it.
    Parsed<char> expect(char c) {
        if (cur() == c && !eof()) {
            ++i_;
            return c;
        }
        return failure(i_, "E0003", fmt::format("Expected token: \"{}\"", c));
    }

    // ---- entries -------------------------------------------------------------------

    Parsed<Entry> get_entry() {
        // The first character alone decides the kind of entry. Whatever is neither "#" nor "-" is
        // tried as a message, so a stray character or an indented line fails in get_identifier()
        // with E0004.
        switch (cur()) {
            case '#': {
                auto comment = get_comment();
                if (!comment) return std::unexpected(comment.error());
                return Entry{std::move(*comment)};
            }
            case '-': {
                auto term = get_term();
                if (!term) return std::unexpected(term.error());
                return Entry{std::move(*term)};
            }
            default: {
                auto message = get_message();
                if (!message) return std::unexpected(message.error());
                return Entry{std::move(*message)};
            }
        }
    }

    // The number of "#" (at most three) at p.
    int hashes_at(std::size_t p) const {
        int hashes = 0;
        while (hashes < 3 && !eof_at(p) && s_[p] == '#') {
            ++hashes;
            ++p;
        }
        return hashes;
    }

    // One or more comment lines of the same level. Ends before the last line end.
    Parsed<Comment> get_comment() {
        // The first line fixes the level for the whole comment. Counting stops at three, so "####"
        // is read as level 3 followed by "#", which fails for want of a space.
        const int level = hashes_at(i_);
        std::string content;
        while (true) {
            i_ += static_cast<std::size_t>(level);
            // A line of bare "#" signs is valid and adds an empty line. Otherwise exactly one
            // space is dropped after the signs, and further spaces stay in the content.
            if (!at_line_end()) {
                if (cur() != ' ') return failure(i_, "E0003", "Expected token: \" \"");
                ++i_;
                const std::size_t start = i_;
                while (!at_line_end()) ++i_;
                content.append(s_.substr(start, i_ - start));
            }
            if (eof()) break;
            // The next line continues the comment when it has the same level.
            const std::size_t next = i_ + eol_length(i_);
            const std::size_t after = next + static_cast<std::size_t>(level);
            // The character after the signs is checked here so that a malformed line such as "#x"
            // ends this comment instead of failing it. That line is then read as its own entry and
            // only it becomes junk.
            const bool continues = hashes_at(next) == level &&
                                   (eof_at(after) || s_[after] == ' ' || eol_length(after) > 0);
            if (!continues) break;
            // Lines are joined with a plain "\n", even when the source uses "\r\n".
            content.push_back('\n');
            i_ = next;
        }
        Comment comment;
        comment.level = level == 1   ? Comment::Level::Comment
                        : level == 2 ? Comment::Level::Group
                                     : Comment::Level::Resource;
        comment.content = std::move(content);
        return comment;
    }

    // Reads identifier, "=", then an optional value and optional attributes. A missing value is no
    // error by itself, since a message may consist of attributes only; the check at the end
    // rejects a message with neither.
    Parsed<Message> get_message() {
        Message message;
        auto id = get_identifier();
        if (!id) return std::unexpected(id.error());
        message.id = std::move(*id);
        skip_blank_inline();
        if (auto r = expect('='); !r) return std::unexpected(r.error());
        auto value = maybe_get_pattern();
        if (!value) return std::unexpected(value.error());
        message.value = std::move(*value);
        auto attributes = get_attributes();
        if (!attributes) return std::unexpected(attributes.error());
        message.attributes = std::move(*attributes);
        if (!message.value && message.attributes.empty()) {
            return failure(i_, "E0005",
                           fmt::format("Expected message \"{}\" to have a value or attributes", message.id));
        }
        return message;
    }

    // Unlike a message, a term must have a value, so the check comes right after the pattern and
    // attributes alone don't satisfy it. No space is allowed between "-" and the identifier.
    Parsed<Term> get_term() {
        Term term;
        if (auto r = expect('-'); !r) return std::unexpected(r.error());
        auto id = get_identifier();
        if (!id) return std::unexpected(id.error());
        term.id = std::move(*id);
        skip_blank_inline();
        if (auto r = expect('='); !r) return std::unexpected(r.error());
        auto value = maybe_get_pattern();
        if (!value) return std::unexpected(value.error());
        if (!*value) return failure(i_, "E0006", fmt::format("Expected term \"-{}\" to have a value", term.id));
        term.value = std::move(**value);
        auto attributes = get_attributes();
        if (!attributes) return std::unexpected(attributes.error());
        term.attributes = std::move(*attributes);
        return term;
    }

    // Attributes on the following lines: line end, blank, "." identifier "=" pattern.
    Parsed<std::vector<Attribute>> get_attributes() {
        std::vector<Attribute> attributes;
        while (true) {
            // Looks ahead with p and moves the cursor only once a "." is found. When no attribute
            // follows, the cursor thus stays at the end of the last pattern, where run() expects a
            // line end. Blank lines before an attribute are allowed.
            std::size_t p = i_;
            // blank: spaces and line ends
            while (!eof_at(p) && (s_[p] == ' ' || eol_length(p) > 0)) p += s_[p] == ' ' ? 1 : eol_length(p);
            if (p == i_ || at(p) != '.' || eof_at(p)) break;
            // An attribute must begin on a new line.
            bool crossed_line = false;
            for (std::size_t q = i_; q < p; ++q) crossed_line = crossed_line || s_[q] == '\n';
            if (!crossed_line) break;
            i_ = p + 1;
            Attribute attribute;
            auto id = get_identifier();
            if (!id) return std::unexpected(id.error());
            attribute.id = std::move(*id);
            skip_blank_inline();
            if (auto r = expect('='); !r) return std::unexpected(r.error());
            auto value = maybe_get_pattern();
            if (!value) return std::unexpected(value.error());
            if (!*value) return failure(i_, "E0012", "Expected value");
            attribute.value = std::move(**value);
            attributes.push_back(std::move(attribute));
        }
        return attributes;
    }

    // The first character must be a letter; digits, "_" and "-" are accepted only after it. The
    // cursor doesn't move on failure.
    Parsed<std::string> get_identifier() {
        if (eof() || !is_alpha(cur())) return failure(i_, "E0004", "Expected a character from range: \"a-zA-Z\"");
        const std::size_t start = i_;
        ++i_;
        while (!eof() && is_identifier_char(s_[i_])) ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    // ---- patterns ------------------------------------------------------------------

    // Is the line starting at p (column 1) a continuation of the current pattern?
    bool is_value_continuation(std::size_t p) const {
        // Decides where a multi-line pattern ends. A line starting with "{" continues it even from
        // column 1; other text needs at least one space before it. After the indentation, "}",
        // ".", "[" and "*" end the pattern, as they close a placeable, start an attribute or start
        // a variant. Callers pass the start of a non-blank line or the end of the text.
        const std::size_t q = peek_blank_inline(p);
        if (eof_at(q)) return false;
        if (s_[q] == '{') return true;
        if (q == p) return false;
        const char c = s_[q];
        return c != '}' && c != '.' && c != '[' && c != '*';
    }

    // A pattern on the same line after "=" (or "]"), or starting on one of the next
    // lines; none when neither is there.
    Parsed<std::optional<Pattern>> maybe_get_pattern() {
        // Three outcomes: text on the same line gives an inline pattern without its leading
        // spaces, an indented or "{" line further down gives a block pattern, and otherwise the
        // result is empty with the cursor unmoved. The empty result isn't a failure; callers
        // decide whether a value is required.
        const std::size_t p = peek_blank_inline(i_);
        if (!eof_at(p) && eol_length(p) == 0) {
            i_ = p;
            auto pattern = get_pattern(false);
            if (!pattern) return std::unexpected(pattern.error());
            return std::optional<Pattern>(std::move(*pattern));
        }
        if (eol_length(p) > 0) {
            const auto [lines, line_start] = peek_blank_block(p);
            (void)lines;
            if (is_value_continuation(line_start)) {
                i_ = line_start;
                auto pattern = get_pattern(true);
                if (!pattern) return std::unexpected(pattern.error());
                return std::optional<Pattern>(std::move(*pattern));
            }
        }
        return std::optional<Pattern>();
    }

    // Reads up to the line end after which no continuation follows, and leaves the cursor on that
    // line end so that attributes and variants can be looked for from there.
    Parsed<Pattern> get_pattern(bool is_block) {
        std::vector<RawElement> elements;
        // Stays at the maximum until a line with indentation is seen. The first line of an inline
        // pattern has none to compare and doesn't take part in the minimum.
        std::size_t common_indent = std::numeric_limits<std::size_t>::max();
        if (is_block) {
            const std::size_t indent = skip_blank_inline();
            // The line breaks before a block pattern aren't part of its text, so this token holds
            // spaces only.
            elements.emplace_back(Indent{std::string(indent, ' ')});
            common_indent = indent;
        }
        while (!eof()) {
            if (std::size_t n = eol_length(i_)) {
                (void)n;
                const auto [lines, line_start] = peek_blank_block(i_);
                if (!is_value_continuation(line_start)) break;
                i_ = line_start;
                const std::size_t indent = skip_blank_inline();
                common_indent = std::min(common_indent, indent);
                // The count includes the break that ends the current line, so blank lines inside a
                // pattern survive: one blank line between two text lines gives "\n\n". Spaces on
                // the blank lines themselves are lost.
                std::string value(lines, '\n');
                value.append(indent, ' ');
                elements.emplace_back(Indent{std::move(value)});
                continue;
            }
            const char c = s_[i_];
            if (c == '{') {
                auto placeable = get_placeable();
                if (!placeable) return std::unexpected(placeable.error());
                elements.emplace_back(std::move(*placeable));
                continue;
            }
            // A "}" can't stand in plain text. This also means that the last variant of a
            // selection can't share its line with the closing brace: in "*[other] x }" the brace
            // fails here.
            if (c == '}') return failure(i_, "E0027", "Unbalanced closing brace in TextElement.");
            const std::size_t start = i_;
            while (!eof() && s_[i_] != '{' && s_[i_] != '}' && eol_length(i_) == 0) ++i_;
            // Text runs up to a brace or a line end. A "\r" without "\n" after it isn't a line end
            // and stays in the text.
            elements.emplace_back(TextElement{std::string(s_.substr(start, i_ - start))});
        }
        return dedent(std::move(elements), common_indent);
    }

    // Second pass, possible only when all lines are known. For "key =\n    a\n      b" the common
    // indentation is 4: the tokens "    " and "\n      " become "" and "\n  ", and the text is
    // "a\n  b".
    static Pattern dedent(std::vector<RawElement> elements, std::size_t common_indent) {
        Pattern pattern;
        auto& out = pattern.elements;
        for (RawElement& element : elements) {
            if (auto* placeable = std::get_if<Placeable>(&element)) {
                out.emplace_back(std::move(*placeable));
                continue;
            }
            std::string text;
            if (auto* indent = std::get_if<Indent>(&element)) {
                std::string& value = indent->value;
                const std::size_t cut = std::min(common_indent, value.size());
                // Cuts from the end, where the spaces are; the line breaks in front stay, because
                // the common indentation is never larger than the indentation of a single line.
                value.resize(value.size() - cut);
                if (value.empty()) continue;
                text = std::move(value);
            } else {
                text = std::move(std::get<TextElement>(element).value);
            }
            // Joins neighbouring text, so that a pattern never holds two text elements in a row
            // and its element count reflects real text and placeable parts.
            if (!out.empty()) {
                if (auto* previous = std::get_if<TextElement>(&out.back())) {
                    previous->value += text;
                    continue;
                }
            }
            out.emplace_back(TextElement{std::move(text)});
        }
        // Trailing spaces and line ends are dropped only when the pattern ends in text. After a
        // final placeable, a text of spaces alone is removed as a whole: "{ $a }  " keeps one
        // element.
        if (!out.empty()) {
            if (auto* last = std::get_if<TextElement>(&out.back())) {
                const std::size_t end = last->value.find_last_not_of(" \n\r");
                last->value.resize(end == std::string::npos ? 0 : end + 1);
                if (last->value.empty()) out.pop_back();
            }
        }
        return pattern;
    }

    // ---- placeables and expressions --------------------------------------------------

    // Placeables and call arguments nest: each level costs stack, so the depth is capped.
    struct Nesting {
        // Counts a level for the lifetime of the object, so the counter is restored on every
        // return path, failures included.
        explicit Nesting(std::size_t& depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        // Tested after the increment, so exactly kMaxNesting levels are still accepted.
        bool too_deep() const { return depth_ > kMaxNesting; }

    private:
        std::size_t& depth_;
    };
    // Called before the opening "{" or "(" is consumed, so the offset points at the bracket that
    // goes one level too far.
    Failure too_deep_failure() const {
        return Failure{i_, std::string(kNestingErrorCode),
                       fmt::format("Placeables and calls are nested deeper than {} levels", kMaxNesting)};
    }

    // Line breaks are allowed inside the braces. The nesting guard comes before any reading,
    // because both nested placeables and patterns in variants come back through here.
    Parsed<Placeable> get_placeable() {
        const Nesting nesting(depth_);
        if (nesting.too_deep()) return std::unexpected(too_deep_failure());
        if (auto r = expect('{'); !r) return std::unexpected(r.error());
        skip_blank();
        auto expression = get_expression();
        if (!expression) return std::unexpected(expression.error());
        skip_blank();
        if (auto r = expect('}'); !r) return std::unexpected(r.error());
        return Placeable{std::make_unique<Expression>(std::move(*expression))};
    }

    // Reads an inline expression first; only a following "->" makes it the selector of a
    // selection. Strings, numbers, variables, function calls and term attributes can be selectors.
    Parsed<Expression> get_expression() {
        auto selector = get_inline_expression();
        if (!selector) return std::unexpected(selector.error());
        skip_blank();
        // Refers into selector, so all checks on node have to come before selector is moved into
        // the result.
        const auto& node = selector->node;
        if (cur() == '-' && at(i_ + 1) == '>') {
            if (const auto* message = std::get_if<MessageReference>(&node)) {
                if (!message->attribute) return failure(i_, "E0016", "Message references cannot be used as selectors");
                return failure(i_, "E0018", "Attributes of messages cannot be used as selectors");
            }
            if (const auto* term = std::get_if<TermReference>(&node); term && !term->attribute) {
                return failure(i_, "E0017", "Terms cannot be used as selectors");
            }
            if (std::holds_alternative<Placeable>(node)) {
                return failure(i_, "E0029", "Expected simple expression as selector");
            }
            i_ += 2;
            skip_blank_inline();
            if (eol_length(i_) == 0) return failure(i_, "E0003", "Expected token: \"\u2424\"");
            auto variants = get_variants();
            if (!variants) return std::unexpected(variants.error());
            return Expression{SelectExpression{std::move(*selector), std::move(*variants)}};
        }
        // A term attribute is allowed only as a selector, so it is rejected once it is clear that
        // no "->" follows.
        if (const auto* term = std::get_if<TermReference>(&node); term && term->attribute) {
            return failure(i_, "E0019", "Attributes of terms cannot be used as placeables");
        }
        return Expression{std::move(*selector)};
    }

    // A "*" counts only with "[" directly after it; with a space between them the variant list
    // ends.
    bool is_variant_start() const { return cur() == '[' || (cur() == '*' && at(i_ + 1) == '['); }

    // Reads variants until something else than "[" or "*[" follows. Exactly one default is
    // required: a second is refused on sight, a missing one after the loop. Duplicate keys aren't
    // checked here.
    Parsed<std::vector<Variant>> get_variants() {
        std::vector<Variant> variants;
        bool has_default = false;
        skip_blank();
        while (!eof() && is_variant_start()) {
            Variant variant;
            if (cur() == '*') {
                if (has_default) return failure(i_, "E0015", "Only one variant can be marked as default (*)");
                ++i_;
                variant.is_default = true;
                has_default = true;
            }
            if (auto r = expect('['); !r) return std::unexpected(r.error());
            skip_blank();
            if (eof()) return failure(i_, "E0013", "Expected variant key");
            // A digit or "-" selects a number key, so "-" without a digit fails instead of being
            // tried as an identifier.
            if (is_digit(cur()) || cur() == '-') {
                auto number = get_number();
                if (!number) return std::unexpected(number.error());
                variant.key.key = std::move(*number);
            } else {
                auto id = get_identifier();
                if (!id) return std::unexpected(id.error());
                variant.key.key = std::move(*id);
            }
            skip_blank();
            if (auto r = expect(']'); !r) return std::unexpected(r.error());
            auto value = maybe_get_pattern();
            if (!value) return std::unexpected(value.error());
            if (!*value) return failure(i_, "E0012", "Expected value");
            variant.value = std::move(**value);
            variants.push_back(std::move(variant));
            if (!at_line_end()) return failure(i_, "E0003", "Expected token: \"\u2424\"");
            // The value pattern stops before its line end. That and any blank lines and
            // indentation are skipped here to bring the cursor to the next variant or to the
            // closing brace.
            skip_line_end();
            skip_blank();
        }
        if (variants.empty()) return failure(i_, "E0011", "Expected at least one variant after \"->\"");
        if (!has_default) return failure(i_, "E0010", "Expected one of the variants to be marked as default (*)");
        return variants;
    }

    // Tells "-5" from the term reference "-brand" by the character after the sign.
    // get_inline_expression() has to ask this before it treats "-" as the start of a term.
    bool is_number_start() const { return is_digit(cur()) || (cur() == '-' && is_digit(at(i_ + 1))); }

    // Chooses the kind of expression from the first characters. Rules about where a kind may be
    // used are left to the callers, because call arguments, selectors and placeables accept
    // different ones.
    Parsed<InlineExpression> get_inline_expression() {
        if (eof()) return failure(i_, "E0028", "Expected an inline expression");
        const char c = cur();
        if (c == '{') {
            auto placeable = get_placeable();
            if (!placeable) return std::unexpected(placeable.error());
            return InlineExpression{std::move(*placeable)};
        }
        if (is_number_start()) {
            auto number = get_number();
            if (!number) return std::unexpected(number.error());
            return InlineExpression{std::move(*number)};
        }
        if (c == '"') {
            auto string = get_string();
            if (!string) return std::unexpected(string.error());
            return InlineExpression{std::move(*string)};
        }
        if (c == '$') {
            ++i_;
            auto id = get_identifier();
            if (!id) return std::unexpected(id.error());
            return InlineExpression{VariableReference{std::move(*id)}};
        }
        if (c == '-') {
            ++i_;
            TermReference term;
            auto id = get_identifier();
            if (!id) return std::unexpected(id.error());
            term.id = std::move(*id);
            // The attribute comes before the arguments, as in -brand.case(a: 1). The dot must
            // follow the name directly, while blanks may precede the "(".
            if (cur() == '.') {
                ++i_;
                auto attribute = get_identifier();
                if (!attribute) return std::unexpected(attribute.error());
                term.attribute = std::move(*attribute);
            }
            if (peek_call_start()) {
                auto arguments = get_call_arguments();
                if (!arguments) return std::unexpected(arguments.error());
                term.arguments = std::move(*arguments);
            }
            return InlineExpression{std::move(term)};
        }
        if (is_alpha(c)) {
            const std::size_t id_start = i_;
            auto id = get_identifier();
            if (!id) return std::unexpected(id.error());
            // The "(" alone makes an identifier a function call; the name is checked afterwards.
            // "NUMBER($n)" passes, while "Number($n)" is an error at the start of the name and
            // isn't taken as a message reference.
            if (peek_call_start()) {
                const bool callee = std::all_of(id->begin(), id->end(), [](char ch) {
                    return (ch >= 'A' && ch <= 'Z') || is_digit(ch) || ch == '_' || ch == '-';
                });
                if (!callee) return failure(id_start, "E0008", "The callee has to be an upper-case identifier or a term");
                auto arguments = get_call_arguments();
                if (!arguments) return std::unexpected(arguments.error());
                return InlineExpression{FunctionReference{std::move(*id), std::move(*arguments)}};
            }
            MessageReference message{std::move(*id), std::nullopt};
            if (cur() == '.') {
                ++i_;
                auto attribute = get_identifier();
                if (!attribute) return std::unexpected(attribute.error());
                message.attribute = std::move(*attribute);
            }
            return InlineExpression{std::move(message)};
        }
        return failure(i_, "E0028", "Expected an inline expression");
    }

    // Blank then "(": moves to the "(" and returns true; otherwise stays.
    bool peek_call_start() {
        std::size_t p = i_;
        while (!eof_at(p) && (s_[p] == ' ' || eol_length(p) > 0)) p += s_[p] == ' ' ? 1 : eol_length(p);
        if (at(p) == '(' && !eof_at(p)) {
            i_ = p;
            return true;
        }
        return false;
    }

    // Reads "(", positional arguments, then named ones, and ")". In FN($n, digits: 2) the variable
    // goes to positional, and digits with the literal 2 goes to named.
    Parsed<CallArguments> get_call_arguments() {
        const Nesting nesting(depth_);
        if (nesting.too_deep()) return std::unexpected(too_deep_failure());
        CallArguments arguments;
        std::set<std::string> names;
        if (auto r = expect('('); !r) return std::unexpected(r.error());
        skip_blank();
        while (!eof() && cur() != ')') {
            const std::size_t argument_start = i_;
            auto expression = get_inline_expression();
            if (!expression) return std::unexpected(expression.error());
            skip_blank();
            // A name looks like a message reference until the ":" is seen, so it is parsed as one
            // and reinterpreted here. Anything else before ":", including a reference with an
            // attribute, can't be a name.
            if (cur() == ':') {
                auto* message = std::get_if<MessageReference>(&expression->node);
                if (!message || message->attribute) {
                    return failure(argument_start, "E0009", "The argument name has to be a simple identifier");
                }
                ++i_;
                skip_blank();
                InlineExpression value;
                if (is_number_start()) {
                    auto number = get_number();
                    if (!number) return std::unexpected(number.error());
                    value.node = std::move(*number);
                } else if (cur() == '"') {
                    auto string = get_string();
                    if (!string) return std::unexpected(string.error());
                    value.node = std::move(*string);
                } else {
                    return failure(i_, "E0014", "Expected literal");
                }
                // The set also serves the next branch: once it holds a name, a positional argument
                // is refused.
                if (!names.insert(message->id).second) {
                    return failure(argument_start, "E0022", "Named arguments must be unique");
                }
                arguments.named.push_back(NamedArgument{message->id, std::move(value)});
            } else if (!names.empty()) {
                return failure(argument_start, "E0021", "Positional arguments must not follow named arguments");
            } else {
                arguments.positional.push_back(std::move(*expression));
            }
            skip_blank();
            // The loop condition is tested again after the comma, so a trailing comma before ")"
            // is accepted. Without a comma the loop ends and the ")" becomes mandatory.
            if (cur() == ',') {
                ++i_;
                skip_blank();
                continue;
            }
            break;
        }
        if (auto r = expect(')'); !r) return std::unexpected(r.error());
        return arguments;
    }

    // Needs at least one digit and keeps the digits as text, so leading and trailing zeros
    // survive.
    Parsed<std::string> get_digits() {
        const std::size_t start = i_;
        while (!eof() && is_digit(s_[i_])) ++i_;
        if (i_ == start) return failure(i_, "E0004", "Expected a character from range: \"0-9\"");
        return std::string(s_.substr(start, i_ - start));
    }

    // Keeps the written text, its value and the count of fraction digits: "1.50" has the value 1.5
    // and 2 fraction digits. Digits are needed on both sides of the dot, so "5." fails. Without a
    // dot fraction_digits keeps its default.
    Parsed<NumberLiteral> get_number() {
        NumberLiteral number;
        if (cur() == '-') {
            ++i_;
            number.text = "-";
        }
        auto whole = get_digits();
        if (!whole) return std::unexpected(whole.error());
        number.text += *whole;
        if (cur() == '.' && !eof()) {
            ++i_;
            auto fraction = get_digits();
            if (!fraction) return std::unexpected(fraction.error());
            number.text += '.';
            number.text += *fraction;
            number.fraction_digits = static_cast<int>(fraction->size());
        }
        number.value = number_literal_value(number.text);
        return number;
    }

public:
    // The value of a number literal's text; infinite when it is too large.
    static double number_literal_value(std::string_view text) {
        double value = 0.0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        const bool negative = !text.empty() && text.front() == '-';
        auto [ptr, ec] = std::from_chars(first, last, value);
        (void)ptr;
        // std::from_chars leaves value unchanged when the result is out of range, for overflow and
        // underflow alike, so the two cases are told apart here.
        if (ec == std::errc::result_out_of_range) {
            // Either too large or too small: decide by the whole digits.
            const std::size_t dot = text.find('.');
            const std::string_view whole = text.substr(negative ? 1 : 0, dot == std::string_view::npos
                                                                              ? std::string_view::npos
                                                                              : dot - (negative ? 1 : 0));
            // A nonzero digit before the dot rules out a value near zero, so the number was too
            // large. With "-0." and a very long run of zeros before the first nonzero digit, the
            // whole part is "0" and the result is -0.0.
            const bool large = whole.find_first_not_of('0') != std::string_view::npos;
            value = large ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative) value = -value;
        }
        return value;
    }

private:
    // Copies bytes up to the closing quote and decodes escapes. A string can't span lines: a line
    // end stops the loop just like the end of the text and is reported as unterminated. Braces
    // have no special meaning inside.
    Parsed<StringLiteral> get_string() {
        if (auto r = expect('"'); !r) return std::unexpected(r.error());
        StringLiteral literal;
        while (!eof() && cur() != '"' && eol_length(i_) == 0) {
            const char c = s_[i_];
            if (c != '\\') {
                literal.value.push_back(c);
                ++i_;
                continue;
            }
            ++i_;
            const char next = cur();
            if (!eof() && (next == '\\' || next == '"')) {
                literal.value.push_back(next);
                ++i_;
            } else if (!eof() && (next == 'u' || next == 'U')) {
                const int digits = next == 'u' ? 4 : 6;
                ++i_;
                std::uint32_t cp = 0;
                for (int k = 0; k < digits; ++k) {
                    if (eof() || lib_utils::text::hex_digit_value(cur()) < 0) {
                        std::string sequence = "\\" + std::string(1, next) +
                                               std::string(s_.substr(i_ - static_cast<std::size_t>(k), k));
                        if (!eof() && eol_length(i_) == 0) sequence.push_back(cur());
                        return failure(i_, "E0026", fmt::format("Invalid Unicode escape sequence: {}.", sequence));
                    }
                    cp = cp * 16 + static_cast<std::uint32_t>(lib_utils::text::hex_digit_value(cur()));
                    ++i_;
                }
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
                lib_utils::append_utf8(literal.value, static_cast<char32_t>(cp));
            } else {
                std::string shown = eof() || eol_length(i_) > 0 ? std::string() : std::string(1, next);
                return failure(i_, "E0025", fmt::format("Unknown escape sequence: \\{}.", shown));
            }
        }
        if (eof() || eol_length(i_) > 0) return failure(i_, "E0020", "Unterminated string expression");
        ++i_;  // closing quote
        return literal;
    }

    std::string_view s_;
    // Byte offset of the next unread character. Methods named peek_ with a position parameter
    // leave it alone, while peek_call_start() moves it when it finds a "(".
    std::size_t i_ = 0;
    std::size_t depth_ = 0;                 // open placeables and call argument lists
    std::vector<std::size_t> line_starts_;  // offsets where lines begin, once an error needs them
};

}  // namespace

// Always returns a result: a source with errors gives both the entries that parsed and the error
// list, so callers have to look at errors themselves. The returned tree doesn't depend on source
// staying alive.
ParseResult parse(std::string_view source) { return Parser(source).run(); }

std::string describe(const std::vector<ParserError>& errors) {
    std::string out = "[";
    for (std::size_t k = 0; k < errors.size(); ++k) {
        if (k > 0) out += "; ";
        out += fmt::format("line {}: {} {}", errors[k].line, errors[k].code, errors[k].message);
    }
    out += "]";
    return out;
}

}  // namespace lib_i18n::fluent
