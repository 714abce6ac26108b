#pragma once
// The pure parts of the sign id re-enumeration dialog: the scope chosen with the radio
// buttons and its two choices, the signs a scope covers with their id codes before a
// run, the old-to-new mapping as tab-separated text, the scope's label, and the run.
//
// A sign's level is the level of the path point carrying it when the model finds that
// point, otherwise the level recorded in its id.
//
// The mapping's text: the header "Old ID" TAB "New ID", then one record per sign of the
// scope (also those whose code did not change), sorted by the new code (bytes,
// stable); every record ends with LF. It is written as CSV text with a tab delimiter, so
// a code holding a tab, a quote or a line break is quoted and cannot break the table.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "lib_model/commands/sign.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/error.hpp"

namespace lib_i18n {
class UiContext;
}

namespace lib_project::sign_id_reenum {

using lib_model::sign::SignIdReenumerationScope;

// The scope kind without its keys, in the order of the dialog's radio buttons.
enum class SignIdReenumScopeUi : std::uint8_t { PerSignTypeAndLevel, PerSignType, PerLevel, Project };

// None when the kind needs a choice that is absent.
std::optional<SignIdReenumerationScope> resolve_scope(SignIdReenumScopeUi kind,
                                                      const std::optional<lib_model::SignTypeKey>& sign_type,
                                                      const std::optional<lib_model::LevelKey>& level);

using OldIdMap = std::map<lib_model::SignKey, std::string>;

// Every sign of the scope with its id code now (the caller holds the model lock).
OldIdMap collect_old_map(const lib_model::model::Model& model, const SignIdReenumerationScope& scope);

struct Mapping {
    std::string text;
    std::size_t count = 0;
    bool operator==(const Mapping&) const = default;
};

// The pairs of the signs still present, as text (the caller holds the model lock).
lib_utils::Result<Mapping> mapping_text(const lib_model::model::Model& model, const OldIdMap& old_ids);

// "reenumeration-scope-…" with the sign type's short name and the level's code (the
// key's text form for one the model lacks).
std::string sign_id_reenum_scope_label(const lib_model::model::Model& model, const SignIdReenumerationScope& scope,
                                       const lib_i18n::UiContext& ui);

// Renumbers the scope at once, without the undo history, and gives the mapping of the
// run: none when the scope held no sign. A failure of the command is its error, and no
// mapping comes of it.
lib_utils::Result<std::optional<Mapping>> run(const lib_model::commands::ModelHandle& model,
                                              const SignIdReenumerationScope& scope,
                                              const lib_model::sign_enumeration::SignEnumerationSettings& settings,
                                              const lib_model::commands::UserSettings& user_settings);

}  // namespace lib_project::sign_id_reenum
