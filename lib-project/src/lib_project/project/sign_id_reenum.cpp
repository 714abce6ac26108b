/*
 * Renumbers the signs in a chosen scope and reports which id code became which. The dialog's
 * choice is first resolved to a scope; the old codes are then copied out of the model, the
 * renumbering command runs, and the new codes are read back and paired with the old ones by sign
 * key. The keys carry the link between the two readings, so the old codes must be collected before
 * the command runs.
 */
#include "lib_project/project/sign_id_reenum.hpp"

#include <algorithm>
#include <vector>

#include "lib_i18n/context.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_project::sign_id_reenum {

// Returns nothing when a key the chosen kind needs is missing; a key it doesn't need is ignored.
// PerLevel with a sign type but no level gives no scope, while Project succeeds with neither.
std::optional<SignIdReenumerationScope> resolve_scope(SignIdReenumScopeUi kind,
                                                      const std::optional<lib_model::SignTypeKey>& sign_type,
                                                      const std::optional<lib_model::LevelKey>& level) {
    using S = SignIdReenumerationScope;
    switch (kind) {
    case SignIdReenumScopeUi::PerSignTypeAndLevel:
        if (!sign_type || !level) return std::nullopt;
        return S{S::PerSignTypeAndLevel{*sign_type, *level}};
    case SignIdReenumScopeUi::PerSignType:
        if (!sign_type) return std::nullopt;
        return S{S::PerSignType{*sign_type}};
    case SignIdReenumScopeUi::PerLevel:
        if (!level) return std::nullopt;
        return S{S::PerLevel{*level}};
    case SignIdReenumScopeUi::Project: return S{S::Project{}};
    }
    // Reached only by a value outside the listed kinds; without it, such a value would run off the
    // end of the function.
    return std::nullopt;
}

// Copies the codes instead of pointing at them, because the command is about to overwrite them.
OldIdMap collect_old_map(const lib_model::model::Model& model, const SignIdReenumerationScope& scope) {
    OldIdMap old_ids;
    for (const auto& [key, sign] : model.signs) {
        // The level the model finds for the sign takes precedence, and the one recorded in its id
        // is the fallback, so a sign without a level of its own is still tested against the scope.
        const lib_model::LevelKey level = model.sign_level_key(key).value_or(sign.id.lk);
        if (scope.includes(sign.id.stk, level)) old_ids.emplace(key, sign.id_code);
    }
    return old_ids;
}

lib_utils::Result<Mapping> mapping_text(const lib_model::model::Model& model, const OldIdMap& old_ids) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(old_ids.size());
    for (const auto& [key, old_code] : old_ids) {
        // A sign that no longer exists is left out, so there can be fewer pairs than old codes.
        if (const auto* sign = model.signs.get(key)) pairs.emplace_back(old_code, sign->id_code);
    }
    // Sorts by new code as text, not by number: "A10" comes before "A2". Signs with equal new
    // codes keep the order of the map.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    lib_utils::csv::Writer writer(lib_utils::csv::WriterOptions{'\t'});
    if (auto header = writer.write_record({"Old ID", "New ID"}); !header) return std::unexpected(header.error());
    for (const auto& [old_code, new_code] : pairs) {
        if (auto written = writer.write_record({std::string_view(old_code), std::string_view(new_code)}); !written) {
            return std::unexpected(written.error());
        }
    }
    auto text = std::move(writer).finish();
    if (!text) return std::unexpected(text.error());
    // The count covers the pairs only, without the header row.
    return Mapping{std::move(*text), pairs.size()};
}

// A type or level that the model no longer has is shown by its key's debug text, so a label can be
// made for an outdated scope too.
std::string sign_id_reenum_scope_label(const lib_model::model::Model& model, const SignIdReenumerationScope& scope,
                                       const lib_i18n::UiContext& ui) {
    const auto type_name = [&](const lib_model::SignTypeKey& key) {
        if (const auto* type = model.sign_types.get(key)) return type->name_short();
        return lib_model::debug_text(key);
    };
    const auto level_code = [&](const lib_model::LevelKey& key) {
        if (const auto* level = model.levels.find(key)) return level->code;
        return lib_model::debug_text(key);
    };
    using S = SignIdReenumerationScope;
    return std::visit(lib_utils::overloaded{
                          [&](const S::PerSignTypeAndLevel& s) {
                              return ui.text("reenumeration-scope-type-level",
                                             lib_i18n::FluentArgs{{"sign_type", type_name(s.stk)},
                                                                  {"level", level_code(s.lk)}});
                          },
                          [&](const S::PerSignType& s) {
                              return ui.text("reenumeration-scope-type",
                                             lib_i18n::FluentArgs{{"sign_type", type_name(s.stk)}});
                          },
                          [&](const S::PerLevel& s) {
                              return ui.text("reenumeration-scope-level",
                                             lib_i18n::FluentArgs{{"level", level_code(s.lk)}});
                          },
                          [&](const S::Project&) { return ui.text("reenumeration-scope-project"); },
                      },
                      scope.kind);
}

lib_utils::Result<std::optional<Mapping>> run(const lib_model::commands::ModelHandle& model,
                                              const SignIdReenumerationScope& scope,
                                              const lib_model::sign_enumeration::SignEnumerationSettings& settings,
                                              const lib_model::commands::UserSettings& user_settings) {
    // The read lock is a temporary that ends with this statement. Holding it longer would block
    // the command as soon as it needed to write to the same model.
    const OldIdMap old_ids = collect_old_map(*model.read(), scope);
    using lib_model::commands::sign::SignCmd;
    if (auto done = SignCmd::exec(SignCmd{SignCmd::SignIdReEnumerateWithSettings{scope, settings}}, model,
                                  user_settings);
        !done) {
        return std::unexpected(done.error());
    }
    // Checked after the command, which therefore runs even when the scope holds no signs. An empty
    // optional means there is nothing to list, not that something failed.
    if (old_ids.empty()) return std::optional<Mapping>();
    auto mapping = mapping_text(*model.read(), old_ids);
    // By now the command has succeeded, so an error from here concerns only the mapping text; the
    // new ids are already in the model.
    if (!mapping) return std::unexpected(mapping.error());
    return std::optional<Mapping>(std::move(*mapping));
}

}  // namespace lib_project::sign_id_reenum
