#pragma once
// Collation: comparing texts in the order people of a language sort them.
//
// `Collator::root_numeric()` is the root collation (CLDR locale "und") at its default
// settings (tertiary strength) with numeric ordering switched on, so that a run of
// decimal digits compares by its numeric value ("D2" before "D10" before "D100"). It
// is built once, on first use, from the collation data compiled into ICU; comparing
// with it is safe from any thread. ICU stays inside collation.cpp.
//
// A collator made with `create` honours the collation keywords of its tag ("-u-co-
// stroke", "-u-kf-upper"); the options set on top of them override the tag.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"

namespace lib_i18n::collation {

class Collator {
public:
    // Which differences count: base letters only (primary), accents too (secondary),
    // letter case too (tertiary).
    enum class Strength : std::uint8_t { Primary, Secondary, Tertiary };

    struct Options {
        // Compare runs of decimal digits by their numeric value.
        bool numeric = false;
        Strength strength = Strength::Tertiary;
        // Whether spaces and punctuation are skipped at the first levels (true) or count
        // as characters (false); none keeps the locale's default.
        std::optional<bool> alternate_shifted = std::nullopt;
        // Whether letter case is an extra level of its own; none keeps the locale's default.
        std::optional<bool> case_level = std::nullopt;
    };

    // A collator for a BCP 47 locale tag ("und" or "" for the root collation) with the
    // given options; fails with ICU's error name when the collator cannot be built.
    static lib_utils::Result<Collator> create(std::string_view locale, Options options);

    // The shared root collator with numeric ordering (see the banner).
    static const Collator& root_numeric();

    // Compares two UTF-8 texts (ill-formed bytes compare as U+FFFD). Texts that the
    // collation finds equal give `equivalent` even when their bytes differ.
    std::weak_ordering compare(std::string_view a, std::string_view b) const;

    // The collation key of a UTF-8 text (ill-formed bytes as U+FFFD, as in `compare`):
    // comparing two keys byte by byte (as unsigned bytes, a prefix first) orders their
    // texts exactly as `compare` does, equal keys meaning equivalent texts. A key costs
    // about one comparison to make; sorting many texts, or the same texts again and
    // again, is cheaper by keys made once per text.
    std::string sort_key(std::string_view text) const;

private:
    struct Impl;
    explicit Collator(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace lib_i18n::collation
