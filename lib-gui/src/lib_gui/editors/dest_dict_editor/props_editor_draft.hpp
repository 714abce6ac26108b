#pragma once
// The properties dialog's data: what it edits (`DestinationPropsEditorInput`: a new
// destination, one or several destinations, one or several groups), the draft of every
// field together with the value all edited items had in common when the dialog opened,
// the membership draft of a single item, the test that enables Apply, and the switch
// of a message field between text and number mode. Writing the draft back:
// props_editor_write_back.hpp.
//
// The rule that runs through it: a field is changed when the user touched it and the
// items had no common value (the field is mixed) or its value differs from that common
// value. Only changed fields are ever written, so every edited item keeps its own value
// of every other field. Common values never change while the draft lives.
//
// The draft holds no reference into the model; building it reads the model under the
// caller's read lock.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/membership_draft.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

using lib_model::LevelKey;
using lib_model::dest_dict::model::AmbiguityOverride;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtomMode;

struct DestinationPropsEditorInput {
    struct NewDestination {
        bool operator==(const NewDestination&) const = default;
    };
    struct Destination {
        DestinationId id;
        bool operator==(const Destination&) const = default;
    };
    struct Group {
        DestinationGroupId id;
        bool operator==(const Group&) const = default;
    };
    // Two or more, ascending, each once (as the selection constructors make them).
    struct Destinations {
        std::vector<DestinationId> ids;
        bool operator==(const Destinations&) const = default;
    };
    struct Groups {
        std::vector<DestinationGroupId> ids;
        bool operator==(const Groups&) const = default;
    };
    using Kind = std::variant<NewDestination, Destination, Group, Destinations, Groups>;
    Kind kind;

    // The ids sorted and each kept once: none for no id, the single variant for one,
    // the list variant for more.
    [[nodiscard]] static std::optional<DestinationPropsEditorInput> group_selection(std::vector<DestinationGroupId> ids);
    [[nodiscard]] static std::optional<DestinationPropsEditorInput> destination_selection(
        std::vector<DestinationId> ids);

    // The edited destinations (groups): the single id or the list; empty otherwise.
    [[nodiscard]] std::vector<DestinationId> destination_ids() const;
    [[nodiscard]] std::vector<DestinationGroupId> group_ids() const;
    // `Group` or `Groups`.
    [[nodiscard]] bool is_group_input() const;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationPropsEditorInput&) const = default;
};

// One editable field: the shown value, the items' common value (none: mixed) and
// whether the user touched it.
template <class T>
struct DraftValue {
    T value{};
    std::optional<T> common;
    bool touched = false;

    // Touched, and mixed or different from the common value (a NaN differs from all).
    [[nodiscard]] bool changed() const { return touched && (!common || !(value == *common)); }
    // A field showing `v` that all items share.
    static DraftValue known(T v) { return DraftValue{v, v, false}; }
    // A mixed field showing `v`.
    static DraftValue mixed(T v) { return DraftValue{std::move(v), std::nullopt, false}; }

    bool operator==(const DraftValue&) const = default;
};

struct MessageFieldDraft {
    // The raw edit buffer (not trimmed); `common`: the main message the items share.
    DraftValue<std::string> text;
    DraftValue<MessageAtomMode> mode;

    // Sets and touches the mode; a known or touched text is converted from the old mode
    // to the new (as the message would be), except on the first choice of a mixed mode.
    void switch_mode(MessageAtomMode new_mode);
    [[nodiscard]] bool changed() const { return text.changed() || mode.changed(); }

    bool operator==(const MessageFieldDraft&) const = default;
};

// A destination's level as the dialog edits it.
struct DestinationLevelDraftValue {
    // On this level (the key may name a level that no longer exists).
    struct Level {
        LevelKey key;
        bool operator==(const Level&) const = default;
    };
    // A level code without a level key (the trimmed code).
    struct Missing {
        std::string code;
        bool operator==(const Missing&) const = default;
    };
    struct Unassigned {
        bool operator==(const Unassigned&) const = default;
    };
    using Kind = std::variant<Level, Missing, Unassigned>;
    Kind kind = Unassigned{};

    // Its `level_key`, else its trimmed non-empty `level_code`, else unassigned.
    [[nodiscard]] static DestinationLevelDraftValue of(const lib_model::dest_dict::model::Destination& destination);

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationLevelDraftValue&) const = default;
};

struct DestinationPropsEditorDraft {
    MessageFieldDraft msg;
    MessageFieldDraft msg_1;
    MessageFieldDraft msg_2;
    // Destinations only; group inputs hold a known Unassigned.
    DraftValue<DestinationLevelDraftValue> level;
    DraftValue<std::uint32_t> weight;
    DraftValue<std::optional<float>> signing_distance_m;
    // Groups only; destination inputs hold a known "no value".
    DraftValue<std::optional<float>> expand_distance_m;
    DraftValue<bool> is_active;
    // Groups only; destination inputs hold a known "no override".
    DraftValue<std::optional<AmbiguityOverride>> expand_on_ambiguity_override;

    bool operator==(const DestinationPropsEditorDraft&) const = default;
};

struct DestinationPropsEditorState {
    DestinationPropsEditorDraft draft;
    DestinationPropsEditorInput input;
    // Only for a single destination or group.
    std::optional<MembershipDraftState> membership;
    // The node picked in the membership section's add control.
    std::optional<DestinationNodeRef> membership_pick;

    // The state for `input`; none when none of its ids exists.
    [[nodiscard]] static std::optional<DestinationPropsEditorState> from_model(DestinationPropsEditorInput input,
                                                                               const lib_model::model::Model& model);
    // Some field is changed (level only for destinations, the expand fields only for
    // groups) or a membership is pending, and every message in number mode holds a
    // valid number draft (blank counts as valid).
    [[nodiscard]] bool can_apply() const;

    bool operator==(const DestinationPropsEditorState&) const = default;
};

// The level as the level row shows it: the level's caption, "level-missing" with the
// key's text for a key without level or with the code, "level-unassigned".
[[nodiscard]] std::string destination_level_label(const lib_model::model::Model& model,
                                                  const DestinationLevelDraftValue& level,
                                                  const lib_i18n::UiContext& ui);

}  // namespace lib_gui::editors::dest_dict_editor
