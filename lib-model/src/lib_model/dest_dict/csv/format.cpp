/*
 * Turns dictionary values into the words and field texts of the CSV bundle and builds its two file
 * names; the functions share no state, and absent optional values become empty text.
 */
#include "lib_model/dest_dict/csv/format.hpp"

#include <charconv>

#include <fmt/core.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::dest_dict::csv {

std::string_view kind_text(CsvNodeKind kind) { return kind == CsvNodeKind::Destination ? "dest" : "group"; }

std::string_view relation_kind_text(DestinationHierarchyCsvRelationKind kind) {
    return kind == DestinationHierarchyCsvRelationKind::Membership ? "membership" : "override";
}

std::string_view mode_text(model::MessageAtomMode mode) { return mode == model::MessageAtomMode::Text ? "t" : "n"; }

std::string_view active_text(bool active) { return active ? "yes" : "no"; }

std::string_view ambiguity_override_text(const std::optional<model::AmbiguityOverride>& choice) {
    if (!choice) return {};
    return *choice == model::AmbiguityOverride::Collapse ? "Collapse" : "Expand";
}

std::string distance_text(const std::optional<float>& distance_m) {
    // Tests presence, not value, so a stored distance of zero is still written.
    if (!distance_m) return {};
    return lib_utils::plain_text(*distance_m);
}

std::string message_text(const model::MessageAtom& atom) { return atom.main_message().value_or(std::string()); }

// The result borrows from `atom` or `number`, so both must outlive it, and reusing `number` for
// another atom overwrites an earlier numeric result.
std::string_view message_text(const model::MessageAtom& atom, MessageNumberText& number) {
    // Integer mode without a stored integer falls through to the trimmed text.
    if (atom.mode == model::MessageAtomMode::Integer && atom.integer) {
        // No terminator is written, so the length comes from the end pointer: -12 gives 3. The
        // buffer fits the longest number, hence no error check.
        const auto end = std::to_chars(number.data(), number.data() + number.size(), *atom.integer).ptr;
        return {number.data(), static_cast<std::size_t>(end - number.data())};
    }
    return lib_utils::text::trim_white_space(atom.text);
}

std::string destinations_file_name(std::string_view stem, std::string_view suffix) {
    // Nothing separates stem and suffix, so the suffix brings its own hyphen: "plan" and "-dd"
    // give "plan-dd-destinations.csv".
    return fmt::format("{}{}-destinations.csv", stem, suffix);
}

std::string memberships_file_name(std::string_view stem, std::string_view suffix) {
    return fmt::format("{}{}-memberships.csv", stem, suffix);
}

}  // namespace lib_model::dest_dict::csv
