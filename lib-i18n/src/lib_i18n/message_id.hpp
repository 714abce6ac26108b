#pragma once
// Message identifiers.
//
// Every visible text is looked up by a `MessageId`. A string literal converts to
// one implicitly and is checked at compile time (lower-case ASCII letters, digits
// and hyphens, optionally followed by "." and an attribute name), so a typo in the
// shape of an id, or a plain sentence, fails to compile:
//
//     ui.text("level-caption", args);      // fine
//     ui.text("Level caption");            // does not compile
//
// Ids that arrive at run time (for example in a notice) must be wrapped on purpose
// with `MessageId::dynamic(text)`; the text must outlive the lookup.

#include <cstddef>
#include <string_view>

namespace lib_i18n {

class MessageId {
public:
    template <std::size_t N>
    consteval MessageId(const char (&literal)[N]) : id_(literal, N - 1) {  // NOLINT: implicit on purpose
        if (!well_formed(id_)) invalid_message_id();
    }

    // An id known only at run time. Not checked: a malformed id simply finds no message.
    static constexpr MessageId dynamic(std::string_view id) { return MessageId(id, Dynamic{}); }

    constexpr std::string_view view() const { return id_; }

    // Lower-case words of letters and digits joined by hyphens, then optionally
    // "." and an attribute name of the same shape.
    static constexpr bool well_formed(std::string_view id) {
        if (id.empty()) return false;
        bool at_start = true;
        bool seen_dot = false;
        for (char c : id) {
            const bool word_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            if (word_char) {
                at_start = false;
            } else if (c == '-') {
                if (at_start) return false;
                at_start = true;
            } else if (c == '.') {
                if (at_start || seen_dot) return false;
                seen_dot = true;
                at_start = true;
            } else {
                return false;
            }
        }
        return !at_start && id.front() >= 'a' && id.front() <= 'z';
    }

    friend constexpr bool operator==(MessageId a, MessageId b) { return a.id_ == b.id_; }

private:
    struct Dynamic {};
    constexpr MessageId(std::string_view id, Dynamic) : id_(id) {}
    // Not constexpr: calling it in a constant evaluation is the compile-time error.
    static void invalid_message_id() {}

    std::string_view id_;
};

}  // namespace lib_i18n
