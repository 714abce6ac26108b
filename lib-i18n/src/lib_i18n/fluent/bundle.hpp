#pragma once
// The Fluent bundle: the formatting unit for one locale.
//
// A bundle holds parsed resources, registered functions and the locale's
// cardinal plural rules (built once with the bundle). `format_pattern` resolves a
// pattern with named arguments into text:
// - variables give their argument: a text as it is, a number as its plain
//   shortest round-trip decimal ("1234.5", "0.30000000000000004", "-0"; no
//   grouping, "." as separator) — numbers that a text shows for people go
//   through a function such as FORMAT_NUMBER instead;
// - message references give the referenced message's text; term references the
//   term's text, seeing only the arguments of the term call;
// - a selection picks the variant whose key equals the selector (texts equal,
//   numbers of equal value however they are written: [1.0] matches 1) or, for a
//   number selector and a key naming a plural category
//   (zero, one, two, few, many, other), the variant of the number's category
//   (a number literal's written fraction digits count: in English 1.0 is
//   "other"); otherwise the default variant;
// - with isolation on (the default), a placeable is wrapped in U+2068 … U+2069
//   when its pattern has more than one element and it is not a message
//   reference, a term reference or a string literal;
// - at most 100 placeables are resolved per call; the 101st stops the text with
//   an error ("Too many placeables");
// - a message or term reference may give at most 2500 characters; a longer text is
//   dropped (the reference is written "{id}") and stops the text with an error
//   ("Too many characters in placeable: id"). Argument texts are the caller's and are
//   not limited.
// Problems are reported as error texts (for example "Unknown variable: $code");
// the text is then still produced with the failing part written as "{$code}".

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib_i18n/args.hpp"
#include "lib_i18n/fluent/ast.hpp"
#include "lib_utils/error.hpp"

namespace lib_i18n::fluent {

inline constexpr int kMaxPlaceables = 100;
inline constexpr std::size_t kMaxPlaceableLength = 2500;  // characters a reference may give

// A value during resolution: a text (borrowed or owned), a number, or the error
// value that a function returns to signal failure.
class Value {
public:
    enum class Kind { Text, Number, Error };

    static Value text(std::string owned) {
        Value v(Kind::Text);
        v.owned_ = std::move(owned);
        v.borrowed_ = false;
        return v;
    }
    // The text must outlive the value.
    static Value borrowed_text(std::string_view text) {
        Value v(Kind::Text);
        v.view_ = text;
        v.borrowed_ = true;
        return v;
    }
    static Value number(double value, int fraction_digits = -1) {
        Value v(Kind::Number);
        v.number_ = value;
        v.fraction_digits_ = fraction_digits;
        return v;
    }
    static Value error() { return Value(Kind::Error); }

    Kind kind() const { return kind_; }
    bool is_text() const { return kind_ == Kind::Text; }
    bool is_number() const { return kind_ == Kind::Number; }
    bool is_error() const { return kind_ == Kind::Error; }
    std::string_view as_text() const { return borrowed_ ? view_ : std::string_view(owned_); }
    double as_number() const { return number_; }
    // Fraction digits a number literal was written with; -1 when none were given.
    int fraction_digits() const { return fraction_digits_; }

private:
    explicit Value(Kind kind) : kind_(kind) {}
    Kind kind_ = Kind::Error;
    std::string owned_;
    std::string_view view_;
    bool borrowed_ = false;
    double number_ = 0.0;
    int fraction_digits_ = -1;
};

struct NamedValue {
    std::string_view name;
    Value value;
};

// A function callable from a catalogue: positional and named argument values in,
// a value (or the error value) out.
using Function = std::function<Value(std::span<const Value> positional, std::span<const NamedValue> named)>;

class Bundle {
public:
    struct Options {
        bool use_isolating = true;
    };

    // `locale` is a BCP 47 tag; its cardinal plural rules are loaded here.
    explicit Bundle(std::string locale) : Bundle(std::move(locale), Options{}) {}
    Bundle(std::string locale, Options options);
    Bundle(Bundle&&) noexcept;
    Bundle& operator=(Bundle&&) noexcept;
    ~Bundle();

    const std::string& locale() const { return locale_; }

    // Adds the messages and terms of a resource. An identifier that is already
    // taken (messages, terms and functions share one namespace) keeps its first
    // definition and gives an error text. Returns the errors.
    std::vector<std::string> add_resource(std::shared_ptr<const Resource> resource);

    // Registers a function; fails with "Attempt to override an existing {kind}: \"{name}\"."
    // when the name is taken.
    lib_utils::Status add_function(std::string name, Function function);

    const Message* get_message(std::string_view id) const;
    const Term* get_term(std::string_view id) const;

    // Resolves a pattern. Error texts are appended to `errors`.
    std::string format_pattern(const Pattern& pattern, const FluentArgs* args, std::vector<std::string>& errors) const;

    // The errors as one listing: `[Unknown variable: $code; Too many placeables]`.
    static std::string describe(const std::vector<std::string>& errors);

    class PluralRules;
    struct Resolver;

private:
    struct EntryRef {
        enum class Kind { Message, Term, Function };
        Kind kind;
        const void* entry;  // Message*, Term* or Function*
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::string locale_;
    Options options_;
    std::unique_ptr<PluralRules> plural_rules_;
    std::vector<std::shared_ptr<const Resource>> resources_;
    std::vector<std::pair<std::string, std::unique_ptr<Function>>> functions_;  // also in entries_
    std::unordered_map<std::string, EntryRef, StringHash, std::equal_to<>> entries_;

    friend struct Resolver;
};

}  // namespace lib_i18n::fluent
