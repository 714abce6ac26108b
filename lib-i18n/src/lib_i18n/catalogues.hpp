#pragma once
// The message catalogues.
//
// `Catalogues` is the validated set of catalogues, keyed by BCP 47 language tag,
// with English (UK) ("en-GB") as the reference every other catalogue must match
// identifier for identifier and argument for argument. It is built once and never
// changed; contexts made from it share the parsed catalogues.
//
//     const auto catalogues = lib_i18n::Catalogues::bundled();
//     const lib_i18n::UiContext ui = catalogues.ui("en-GB");
//     auto german_numbers = catalogues.ui_with_locale("en-GB", "de-DE");

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_i18n/characters.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/contracts.hpp"
#include "lib_i18n/error.hpp"

namespace lib_i18n {

namespace fluent {
struct Resource;
}

inline constexpr std::string_view kEnglish = "en-GB";

// A language tag and its catalogue text in the Fluent syntax.
struct CatalogueSource {
    std::string_view language;
    std::string_view text;
};

// One parsed and validated catalogue; immutable and shared.
struct Catalogue {
    std::string language;                                      // the source's tag, unchanged
    std::shared_ptr<const fluent::Resource> resource;          // parsed once
    std::shared_ptr<const contracts::ContractMap> contracts;   // of every message value
    std::shared_ptr<const characters::CharacterSet> characters;

    // A new lookup context with this catalogue and the formatter.
    Result<std::shared_ptr<const ContextMessages>> context(std::shared_ptr<const RegionalFormatter> formatter) const;
};

class Catalogues {
public:
    using Map = std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>>;

    // Parses and validates every source; the first failure is returned.
    static Result<Catalogues> from_reviewed_sources(std::span<const CatalogueSource> sources);
    // The built-in English (UK) catalogue. A failure stops the process.
    static Catalogues bundled();

    // `ui_with_locale(language, "en-GB")`; a failure stops the process.
    UiContext ui(std::string_view language) const;
    // English fallback with the formatting locale; a language without a catalogue
    // gives English.
    Result<UiContext> ui_with_locale(std::string_view language, std::string_view formatting_locale) const;
    // The language must have a catalogue (UnavailableLanguage otherwise).
    Result<ReportContext> report_with_locale(std::string_view language, std::string_view formatting_locale) const;
    // The catalogue tag that suits the preferences best (exact tag, then equal
    // likely language, script, region and variants, then equal language and
    // script), or "en-GB".
    std::string_view negotiate_language(std::span<const std::string> preferences) const;

    const std::shared_ptr<const Catalogue>& english() const { return english_; }
    const Map& catalogues() const { return catalogues_; }
    // The catalogue tags in ascending order.
    std::vector<std::string> languages() const;

private:
    Catalogues(std::shared_ptr<const Catalogue> english, Map catalogues)
        : english_(std::move(english)), catalogues_(std::move(catalogues)) {}

    std::shared_ptr<const Catalogue> english_;
    Map catalogues_;
};

}  // namespace lib_i18n
