#pragma once
// The project's message display settings: the priority of the four sort fields (each
// ascending or descending), the order of the fourteen travel directions with the arrow
// icon each shows, and the universal fallback font order of dictionary texts. The
// collation locale travels with them but is never edited here (the project properties'
// presentation row picks it).
//
// The editor keeps an editable copy (`MessageDisplayDraft`) and sends nothing until
// Apply, which sends one model command ("Update project message display"), optionally
// resetting the manual message order of every sign face. The "Message display" dialog
// and the new-project configurator's tab both show it; closing the dialog drops the
// editor and its unapplied edits.
//
// The draft's baseline follows the model every frame: after an undo, a redo or an
// Apply the baseline is replaced; pending edits survive and are compared against the
// new baseline, and when there are none the edited lists follow the model too.
// Main thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "lib_i18n/message_id.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/presentation/text_render.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::project_editor {

using lib_model::commands::ModelHandle;
using lib_model::message_sorting::Direction;
using lib_model::message_sorting::DirectionIcon;
using lib_model::message_sorting::DirectionPresentation;
using lib_model::message_sorting::MessageSortField;
using lib_model::message_sorting::MessageSortRule;
using lib_model::message_sorting::ProjectMessageSorting;
using lib_model::message_sorting::SortDirection;
using lib_model::messenger::Messenger;
using lib_model::messenger::MsgDispatcher;
using lib_model::text_render::UniversalFallbackFont;

// The labels of the editor's values.
lib_i18n::MessageId sort_field_label(MessageSortField field);
lib_i18n::MessageId direction_icon_label(DirectionIcon icon);
lib_i18n::MessageId fallback_font_label(UniversalFallbackFont font);

// The edited copy and the baseline it is compared with. Every change keeps the lists in
// normal form: the sort rules one per field (Direction ascending), the direction entries
// one per direction, the font order without repeats.
struct MessageDisplayDraft {
    ProjectMessageSorting current;
    std::vector<UniversalFallbackFont> current_font_order;
    std::vector<MessageSortRule> sort_rules;
    std::vector<DirectionPresentation> direction_entries;
    std::vector<UniversalFallbackFont> font_order;
    bool reset_manual_order = false;

    // A draft without edits over the model's values.
    static MessageDisplayDraft from(const ProjectMessageSorting& sorting,
                                    const std::vector<UniversalFallbackFont>& font_order);

    // Swap the entry at `index` with the one at `index + delta` when both exist.
    void move_sort_rule(std::size_t index, int delta);
    void move_direction(std::size_t index, int delta);
    void move_font(std::size_t index, int delta);
    void set_sort_direction(std::size_t index, SortDirection direction);
    // False when the icon is the one shown already (nothing changes).
    bool set_direction_icon(std::size_t index, DirectionIcon icon);
    // Listed: appended at the end when missing; unlisted: removed.
    void set_font_listed(UniversalFallbackFont font, bool listed);
    // The default rules and entries and an empty font order; the reset box stays.
    void reset_defaults();

    // The settings the edits make, the locale the baseline's.
    ProjectMessageSorting proposed() const;
    bool settings_changed() const;
    bool apply_enabled(bool can_reset) const;
    // Takes the model's values as the new baseline (see the banner); `can_reset` false
    // clears the reset box.
    void resync(const ProjectMessageSorting& model_sorting, const std::vector<UniversalFallbackFont>& model_fonts,
                bool can_reset);
};

class MessageDisplayEditor {
public:
    MessageDisplayEditor(ModelHandle model, MsgDispatcher& dispatcher);

    // The dialog's body: item spacing 9 and the dialog's gaps.
    void show_modal_ui(Context& ctx);
    // Resynchronises with the model, then draws the font order and the sorting sections.
    void show_with_group_gap(Context& ctx, bool group_gap, float gap = 9.0f);
    // Apply: sends the command when the draft changes something (or, with `allow_reset`,
    // the reset box is ticked); a command that cannot be built is logged.
    void dispatch_message_sorting_update(bool allow_reset);
    // Takes the model's values (what every `show_with_group_gap` starts with); gives
    // whether a manual order exists to reset.
    bool resync();

    MessageDisplayDraft& draft() { return draft_; }
    const MessageDisplayDraft& draft() const { return draft_; }

private:
    void show_universal_font_order_controls(Context& ctx, bool group_gap, float gap);
    void show_message_sorting_controls(Context& ctx, bool can_reset, bool group_gap, float gap);

    Messenger messenger_;
    MessageDisplayDraft draft_;
    ModelHandle model_;
};

// The "Message display" dialog around an editor: true while it stays open.
bool show_message_display_dialog(Context& ctx, MessageDisplayEditor& editor);

}  // namespace lib_gui::editors::project_editor
