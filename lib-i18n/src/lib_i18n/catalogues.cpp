/*
 * Turns catalogue sources into a validated set, then builds lookup contexts from it. Each source
 * is parsed, its argument contracts are derived, a trial bundle tests that it loads, and its
 * characters are gathered; only then are the contracts of all languages compared with English. The
 * parsed resource, contracts and characters are shared by later contexts, while each context gets
 * a bundle of its own, tied to one regional formatter. Choosing a language needs only the tags
 * that key the map.
 */
#include "lib_i18n/catalogues.hpp"

#include <fmt/format.h>

#include "lib_i18n/bundled_catalogue.hpp"
#include "lib_i18n/fluent/bundle.hpp"
#include "lib_i18n/fluent/parser.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_i18n/locales.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_i18n {

namespace {

constexpr std::string_view kFormatNumber = "FORMAT_NUMBER";

// FORMAT_NUMBER of a lookup context: one number, no options, formatted for display.
fluent::Function format_number(std::shared_ptr<const RegionalFormatter> formatter) {
    // The function holds its own share of the formatter, so the formatter lives at least as long
    // as the function does.
    return [formatter = std::move(formatter)](std::span<const fluent::Value> positional,
                                              std::span<const fluent::NamedValue> named) {
        // Named options are refused rather than ignored, and so are zero or several positional
        // arguments and values that are not numbers.
        if (!named.empty() || positional.size() != 1 || !positional.front().is_number()) {
            return fluent::Value::error();
        }
        std::string text;
        if (!formatter->append_number(positional.front().as_number(), text)) return fluent::Value::error();
        return fluent::Value::text(std::move(text));
    };
}

// The bundle locale of a catalogue tag: its language identifier in canonical form
// ("pl_PL" is "pl-PL"), so that the plural rules are found whatever way the tag is
// written.
std::string bundle_locale(std::string_view tag) {
    auto id = locales::parse_language_identifier(tag);
    // A tag that cannot be read is passed on as it stands; tags from `from_reviewed_sources` have
    // already been read there once.
    return id ? id->tag() : std::string(tag);
}

}  // namespace

Result<std::shared_ptr<const ContextMessages>> Catalogue::context(
    std::shared_ptr<const RegionalFormatter> formatter) const {
    // Each context needs a new bundle because FORMAT_NUMBER is bound to one formatter; the parsed
    // resource itself is shared, so nothing is parsed again.
    auto bundle = std::make_unique<fluent::Bundle>(bundle_locale(language));
    if (auto errors = bundle->add_resource(resource); !errors.empty()) {
        return fail(Error::invalid_catalogue(language, fluent::Bundle::describe(errors)));
    }
    // The formatter is passed as a copy here because the return statement below still has to hand
    // it to the context.
    if (auto status = bundle->add_function(std::string(kFormatNumber), format_number(formatter)); !status) {
        return fail(Error::invalid_catalogue(language, status.error().message));
    }
    return std::make_shared<const ContextMessages>(language, std::move(bundle), std::move(formatter), contracts,
                                                   characters);
}

Result<Catalogues> Catalogues::from_reviewed_sources(std::span<const CatalogueSource> sources) {
    // Filled during the loop and compared after it, since the English source may come at any
    // position.
    std::map<std::string, std::shared_ptr<const contracts::ContractMap>, std::less<>> all_contracts;
    Map catalogues;
    for (const CatalogueSource& source : sources) {
        const std::string tag(source.language);
        const auto id = locales::parse_language_identifier(tag);
        if (!id) return fail(Error::invalid_catalogue(tag, id.error().message));
        fluent::ParseResult parsed = fluent::parse(source.text);
        if (!parsed.errors.empty()) return fail(Error::invalid_catalogue(tag, fluent::describe(parsed.errors)));
        // Shared from here on: the trial bundle, the collector and the finished catalogue all use
        // this one resource.
        auto resource = std::make_shared<const fluent::Resource>(std::move(parsed.resource));

        auto contracts = contracts::arguments(*resource);
        if (!contracts) return fail(Error::invalid_catalogue(tag, contracts.error().message));
        auto shared_contracts = std::make_shared<const contracts::ContractMap>(std::move(*contracts));
        all_contracts[tag] = shared_contracts;

        {
            // Validation bundle: duplicate identifiers and the function name.
            fluent::Bundle validation(id->tag());
            if (auto errors = validation.add_resource(resource); !errors.empty()) {
                return fail(Error::invalid_catalogue(tag, fluent::Bundle::describe(errors)));
            }
            // Only the registration of the name is tested, so a function that gives an error value
            // is enough; the real one needs a formatter, which does not exist yet.
            auto status = validation.add_function(
                std::string(kFormatNumber),
                [](std::span<const fluent::Value>, std::span<const fluent::NamedValue>) { return fluent::Value::error(); });
            if (!status) return fail(Error::invalid_catalogue(tag, status.error().message));
        }

        // Must run before the next statement, which moves `resource` away.
        auto characters = std::make_shared<const characters::CharacterSet>(characters::collect(*resource));
        auto catalogue = std::make_shared<const Catalogue>(
            Catalogue{tag, std::move(resource), std::move(shared_contracts), std::move(characters)});
        // Keys are the tags as written. A repeated tag has already replaced its entry in
        // `all_contracts`, but the whole load fails here before those are compared.
        if (!catalogues.emplace(tag, std::move(catalogue)).second) {
            return fail(Error::invalid_catalogue(tag, "Duplicate language"));
        }
    }

    // An empty list of sources also ends here, as an unavailable English.
    const auto english = catalogues.find(kEnglish);
    if (english == catalogues.end()) return fail(Error::unavailable_language(std::string(kEnglish)));
    const contracts::ContractMap& reference = *english->second->contracts;
    for (const auto& [tag, contracts] : all_contracts) {
        // The sizes are compared first because `std::equal` with three iterators would otherwise
        // run past the end of a shorter reference. Names are then compared pairwise in iteration
        // order.
        const bool same_names =
            contracts->size() == reference.size() &&
            std::equal(contracts->begin(), contracts->end(), reference.begin(),
                       [](const auto& a, const auto& b) { return a.first == b.first; });
        if (!same_names) return fail(Error::invalid_catalogue(tag, "Message identifiers differ from English (UK)"));
        for (const auto& [name, contract] : *contracts) {
            // `at` finds every name, since the name lists have just been shown to be equal.
            if (!(contract == reference.at(name))) {
                return fail(Error::invalid_catalogue(tag, fmt::format("Named arguments differ for {}", name)));
            }
        }
    }
    // Copied out before the call because the same call moves the map, and the order in which
    // arguments are evaluated is not fixed.
    auto english_catalogue = english->second;
    return Catalogues(std::move(english_catalogue), std::move(catalogues));
}

Catalogues Catalogues::bundled() {
    const CatalogueSource source{kEnglish, embedded::en_gb_catalogue()};
    auto catalogues = from_reviewed_sources(std::span(&source, 1));
    if (!catalogues) lib_utils::fatal_error(fmt::format("validated bundled catalogues: {}", catalogues.error().debug()));
    return std::move(*catalogues);
}

UiContext Catalogues::ui(std::string_view language) const {
    auto context = ui_with_locale(language, locales::kDefaultLocale);
    if (!context) lib_utils::fatal_error(fmt::format("validated UI catalogue: {}", context.error().debug()));
    return std::move(*context);
}

Result<UiContext> Catalogues::ui_with_locale(std::string_view language, std::string_view formatting_locale) const {
    auto formatter = RegionalFormatter::create_shared(formatting_locale);
    if (!formatter) return fail(formatter.error());
    auto english = english_->context(*formatter);
    if (!english) return fail(english.error());
    const auto it = catalogues_.find(language);
    // English itself, or a language without a catalogue, uses one context in both roles, so no
    // second bundle is built.
    if (it == catalogues_.end() || language == kEnglish) return UiContext(*english, *english);
    auto active = it->second->context(*formatter);
    if (!active) return fail(active.error());
    return UiContext(std::move(*active), std::move(*english));
}

Result<ReportContext> Catalogues::report_with_locale(std::string_view language,
                                                     std::string_view formatting_locale) const {
    // The language is looked up before the formatter is made, so an unknown language is reported
    // even when the formatting locale is bad too.
    const auto it = catalogues_.find(language);
    if (it == catalogues_.end()) return fail(Error::unavailable_language(std::string(language)));
    auto formatter = RegionalFormatter::create_shared(formatting_locale);
    if (!formatter) return fail(formatter.error());
    auto messages = it->second->context(std::move(*formatter));
    if (!messages) return fail(messages.error());
    return ReportContext(std::move(*messages));
}

// Preferences are tried strictly in order: a match on script alone for the first one beats an
// exact match for the second. The result views a key of the map or `kEnglish`, so it must not
// outlive this object.
std::string_view Catalogues::negotiate_language(std::span<const std::string> preferences) const {
    for (const std::string& preference : preferences) {
        const auto locale = locales::parse_preference(preference);
        if (!locale) continue;
        const auto exact = catalogues_.find(locale->id.tag());
        if (exact != catalogues_.end()) return exact->first;

        // Likely subtags let tags of different length meet. With a catalogue "pl", the preference
        // "pl-PL" has no exact match, but both expand to "pl-Latn-PL" and "pl" is returned.
        const locales::LanguageIdentifier wanted = locales::add_likely_subtags(locale->id);
        std::string_view same_script;
        for (const auto& [tag, catalogue] : catalogues_) {
            const auto id = locales::parse_language_identifier(tag);
            if (!id) continue;
            const locales::LanguageIdentifier expanded = locales::add_likely_subtags(*id);
            if (expanded == wanted) return tag;
            // Keeps the first such tag in ascending order, and the loop goes on because a later
            // tag may still match fully. "en-US" expands to "en-Latn-US" and so settles for
            // "en-GB", whereas "zh-TW" (Hant) never takes "zh-CN" (Hans).
            if (same_script.empty() && expanded.language == wanted.language && expanded.script == wanted.script) {
                same_script = tag;
            }
        }
        if (!same_script.empty()) return same_script;
    }
    return kEnglish;
}

std::vector<std::string> Catalogues::languages() const {
    std::vector<std::string> out;
    for (const auto& [tag, catalogue] : catalogues_) out.push_back(tag);
    return out;
}

}  // namespace lib_i18n
