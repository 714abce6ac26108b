#pragma once
// The field editors ("rows") of the dictionary's properties dialog: the three message
// slots, the level, the weight, the signing distance, the active flag and, for groups,
// the expand threshold and the ambiguity override. Each row edits its field's draft in
// place (its value and its touched flag) and never writes the model.
//
// With markers on (the dialog edits several destinations or groups) a row also tells
// which fields are mixed and which will be written: a mixed field nobody touched shows
// the small "Mixed" button (a click touches it, so the value on show is written to
// every item), a touched field that is mixed or differs from the common value shows a
// weak "Changed" label. With markers off neither is shown.
//
// Widget ids: the editor's widget base salted with ("destination_props_editor", field
// key[, part]).

#include <optional>
#include <span>
#include <string_view>

#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_i18n/message_id.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

class DestinationDictionaryEditor;

enum class PropsFieldMarker : std::uint8_t { None, Mixed, Changed };

// The marker of one field: Mixed when it has no common value and is untouched, Changed
// when it is touched and mixed or different from the common value, else none.
template <class T>
[[nodiscard]] PropsFieldMarker props_field_marker(const DraftValue<T>& draft) {
    if (!draft.common && !draft.touched) return PropsFieldMarker::Mixed;
    if (draft.changed()) return PropsFieldMarker::Changed;
    return PropsFieldMarker::None;
}

// The hint of a message row's empty text field.
[[nodiscard]] lib_i18n::MessageId props_message_field_hint(const MessageFieldDraft& draft, bool markers,
                                                           bool optional);
// The text of a message row's mode menu: "common-mixed", or the short name of the mode.
[[nodiscard]] lib_i18n::MessageId props_message_mode_label(const MessageFieldDraft& draft, bool markers);
// A number-mode draft whose text is no whole number (a blank text is valid).
[[nodiscard]] bool props_message_number_invalid(const MessageFieldDraft& draft);
// Whether a message row shows its marker line (markers on only).
[[nodiscard]] bool props_message_shows_markers(const MessageFieldDraft& draft, bool markers);

// The widget id of ("destination_props_editor", key[, part]) under the editor.
[[nodiscard]] Id props_editor_widget_id(const DestinationDictionaryEditor& editor, std::string_view key,
                                        std::string_view part = {});

// Rows. `aligned`: the message preview lines up with the text field (the aligned
// destination layout).
void show_props_editor_message_row(Context& ctx, const DestinationDictionaryEditor& editor, std::string_view key,
                                   MessageFieldDraft& draft, bool markers, bool optional, bool aligned);
void show_props_editor_level_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                 DraftValue<DestinationLevelDraftValue>& draft, bool markers);
void show_props_editor_weight_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                  DraftValue<std::uint32_t>& draft, bool markers);
void show_props_editor_signing_distance_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                            DraftValue<std::optional<float>>& draft, bool markers,
                                            float default_signing_distance_m, float distance_step_m);
void show_props_editor_expand_distance_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                           DraftValue<std::optional<float>>& draft, bool markers,
                                           float default_disclosure_distance_m);
void show_props_editor_active_row(Context& ctx, const DestinationDictionaryEditor& editor, DraftValue<bool>& draft,
                                  bool markers);
void show_props_editor_ambiguity_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                     DraftValue<std::optional<AmbiguityOverride>>& draft, bool markers);
// Draws a marker: the small Mixed button with its hover text (true when it was clicked;
// the caller touches the field) or the weak Changed label.
bool show_props_editor_selection_status(Context& ctx, PropsFieldMarker marker);
void show_props_editor_changed_status(Context& ctx);

}  // namespace lib_gui::editors::dest_dict_editor
