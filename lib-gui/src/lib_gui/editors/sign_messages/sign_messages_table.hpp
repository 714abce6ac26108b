#pragma once
// `SignInspectorMessages`: the data source of the sign inspector's message table, for
// a whole sign (the level viewport's inspector windows) or one face (the sign-face
// pane). Each frame it has the rows of the model as it stands (message_rows.hpp; built
// again only when the model's revision, the scope or the texts' language moved), keeps
// the selection and the pointer, drag and dialog state between frames, and changes
// the model only by sending commands on its own messenger.
//
// Columns (created once): 0 Face, 1 State, 2 Message, 3 Distance, 4 Direction,
// 5 Weight; shown as State, Direction, Message, Weight, Distance. No column sorts on
// a click: columns taking part in the project's automatic message sorting carry a
// badge with their priority. The CSV export and the TSV copy are the message schedule
// of the scope's sign (all of its faces, also in the one-face view); the suggested
// file name is the sign's (or face's) display code with the user's suffix, made safe
// as one file name part ("sign-messages.csv" / "signface-messages.csv" when the code
// cannot be built).
//
// Locks: the sorted table write-locks the source; the source takes the settings read
// lock before the model read lock, each only for one operation, never across drawing.

#include <cstdint>
#include <map>
#include <memory>
#include <array>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/editors/sign_messages/manual_message_dialog_state.hpp"
#include "lib_gui/editors/sign_messages/message_rows.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/sorted_table/data_source.hpp"
#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"
#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_gui/views/walking_distance.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui::editors::sign_messages {

using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;
using lib_model::messenger::Messenger;
using sorted_table::ColumnDef;
using sorted_table::ColumnSortBadge;

// Column indexes.
inline constexpr std::size_t kFaceColumn = 0;
inline constexpr std::size_t kStateColumn = 1;
inline constexpr std::size_t kMessageColumn = 2;
inline constexpr std::size_t kDistanceColumn = 3;
inline constexpr std::size_t kDirectionColumn = 4;
inline constexpr std::size_t kWeightColumn = 5;

// A face header row drawn this frame, painted over by the overlays.
struct FaceSeparatorOverlay {
    std::string face_label;
    std::string face_capacity_text;
    lib_geometry::Rect rect;
    SignFaceRef face;
    bool sign_has_several_faces = false;
};

// The capacity look of one message row for one frame.
struct RowCapacityVisual {
    bool hidden = false;
    bool step_boundary = false;
    bool hidden_boundary = false;

    bool operator==(const RowCapacityVisual&) const = default;
};

struct MessageOrderDrag {
    SignFaceRef face;
    SignMsgKey message_key;
};
struct MessageOrderDrop {
    SignFaceRef face;
    std::size_t index = 0;
};
struct InsertionLine {
    SignFaceRef face;
    float y = 0.0f;
};

struct MessageOrderingUiState {
    bool can_reset_order = false;
    bool regeneration_unresolved = false;
    bool auto_update_sign_msgs = false;

    bool operator==(const MessageOrderingUiState&) const = default;
};

struct SelectedMessageOrderContext {
    SignMsgKey message_key;
    SignFaceRef face;
    const std::vector<SignMsgKey>* authoritative_order = nullptr;
};

// Which items of a message row's context menu are shown and enabled.
struct MessageMenuItems {
    bool selection_menu = false;  // several messages selected: the four selection items
    // Selection menu.
    bool selection_visible = false;
    bool selection_hidden = false;
    // Both menus.
    bool reset_override = false;
    bool reset_order = false;
    // Single-message menu.
    bool edit_manual_shown = false;
    bool message_present = false;  // toggle and reset override shown
    bool move_up = false;
    bool move_down = false;

    bool operator==(const MessageMenuItems&) const = default;
};

class SignInspectorMessages : public sorted_table::SortedTableDataSource<DataRow> {
public:
    SignInspectorMessages(ModelHandle model, SettingsHandle settings, Messenger messenger,
                          std::optional<SignMessageTableScope> scope);

    // --- The table's data source --------------------------------------------------------
    const std::vector<ColumnDef<DataRow>>& columns() const { return column_defs_; }
    std::vector<std::size_t> column_order() const { return visible_columns_; }
    std::size_t row_count() const { return rows_.size(); }
    const DataRow* row(std::size_t index) const { return index < rows_.size() ? &rows_[index] : nullptr; }
    bool take_data_changed() { return std::exchange(rows_changed_, false); }
    bool show_toolbar() const { return true; }
    bool show_export_controls() const { return false; }
    sorted_table::HAlign column_halign(std::size_t column) const;
    std::optional<lib_i18n::MessageId> column_title_id(std::size_t column) const;
    std::optional<lib_i18n::MessageId> column_hint_id(std::size_t column) const;
    std::optional<ColumnSortBadge> column_sort_badge(std::size_t column, const lib_i18n::UiContext& ui) const;
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t> display_order,
                                                                    std::optional<char> delimiter) const;
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::optional<char> delimiter) const;
    std::string csv_file_name() const;
    bool has_exportable_data(std::span<const std::size_t> display_order = {}) const;
    void prepare_data_to_display(Context& ctx);
    void toolbar_ui(Context& ctx);
    // The width the toolbar's row needed in its last frame, from the row's start: its
    // buttons side by side, the last one keeping its gap from the right edge.
    float toolbar_width() const { return toolbar_width_; }
    void table_body(Context& ctx, std::span<const std::size_t> display_order, sorted_table::TableBody& body);
    void paint_table_overlays(Context& ctx);

    // --- Rows -----------------------------------------------------------------------
    void rebuild_rows();
    void rebuild_rows_in_context(const lib_i18n::UiContext& ui);
    const std::vector<DataRow>& rows() const { return rows_; }
    const std::optional<SignMessageTableScope>& scope() const { return scope_; }
    // The sign-face pane's reset for a new face: scope, selection, pointer and drag
    // state, the announced hover (sending "no message"), the dialog; then a rebuild.
    void reset_for_scope(std::optional<SignMessageTableScope> scope);
    const std::map<SignFaceRef, std::vector<SignMsgKey>>& authoritative_orders() const { return authoritative_orders_; }
    const std::map<SignFaceRef, FaceMessageCapacity>& face_capacities() const { return face_capacities_; }
    bool offers_face_choice() const { return offers_face_choice_; }
    bool is_fingerpost() const { return is_fingerpost_; }
    bool shows_face_headers() const { return shows_face_headers_; }

    // --- Selection ------------------------------------------------------------------
    const std::set<SignMsgKey>& selection() const { return selection_; }
    bool handle_row_primary_click(const SignMsgKey& key, bool toggle, bool already_handled);
    std::vector<SignMsgKey> message_keys_for_face(const SignFaceRef& face) const;
    std::vector<SignMsgKey> message_keys_for_sign(const SignKey& sign) const;
    std::vector<SignMsgKey> displayed_order_for_face(const SignFaceRef& face,
                                                     std::span<const std::size_t> row_order) const;
    std::set<SignFaceRef> reorderable_faces_with_authoritative_rows(std::span<const std::size_t> row_order) const;
    void select_messages_for_destination_ref(const lib_model::dest_dict::model::DestinationNodeRef& ref);
    void select_destination_node_for_message(const SignMsgKey& key) const;
    // The selection becomes the messages in scope that lead to `target`: matched to
    // the face's plan for that target, or naming it (or a destination bound to it)
    // themselves.
    void select_messages_for_target(const lib_model::PathPointId& target);

    // --- Commands -------------------------------------------------------------------
    void dispatch_model_command(lib_utils::Result<lib_model::commands::model::ModelCmd> command,
                                std::string_view context) const;
    void send_sign_command(lib_model::commands::sign::SignCmd command) const;

    // --- Reordering -----------------------------------------------------------------
    MessageOrderingUiState message_ordering_ui_state() const;
    std::optional<SelectedMessageOrderContext> selected_message_order_context() const;
    // Ends a drag: on `released` drops (or cancels), when the button is up without a
    // release cancels; while held keeps the drag.
    void finish_message_order_drag(bool released, bool held);
    void move_selected_message(bool down);
    void reset_selected_message_order();
    const std::optional<MessageOrderDrag>& message_order_drag() const { return message_order_drag_; }
    const std::optional<MessageOrderDrop>& message_order_drop() const { return message_order_drop_; }
    const std::optional<InsertionLine>& insertion_line_y() const { return insertion_line_y_; }

    // --- Menus ----------------------------------------------------------------------
    MessageMenuItems message_menu_items(const SignMsgKey& key, bool is_manual) const;
    bool can_reset_visibility_overrides(const std::vector<SignMsgKey>& keys) const;
    void reset_visibility_overrides(const std::vector<SignMsgKey>& keys) const;
    void set_selected_messages_visibility(bool visible) const;
    void show_sign_actions_menu(Context& ctx, const SignKey& sign);
    void show_face_actions_menu(Context& ctx, const SignFaceRef& face);
    void show_message_context_menu(Context& ctx, const SignMsgKey& key, bool is_manual);
    void export_csv(Context& ctx) const;
    void copy_tsv() const;

    // --- Manual message dialog -------------------------------------------------------
    void open_new_manual_message_dialog(std::optional<SignFaceRef> face = std::nullopt);
    void open_manual_message_dialog_for_existing(const SignMsgKey& key);
    const std::optional<ManualMessageDialogState>& manual_message_dialog() const { return manual_message_dialog_; }
    // The dialog's buttons: Create or Save (`confirm`), Delete, and closing; each closes it.
    void confirm_manual_message_dialog();
    void delete_manual_message_in_dialog();

    // --- Pointer state ----------------------------------------------------------------
    const std::optional<SignMsgKey>& hovered_message() const { return hovered_message_; }
    const std::optional<SignMsgKey>& announced_hovered_message() const { return announced_hovered_message_; }
    std::map<std::size_t, RowCapacityVisual> row_capacity_visuals(std::span<const std::size_t> row_order) const;

    const ModelHandle& model() const { return model_; }
    const Messenger& messenger() const { return messenger_; }

private:
    void create_column_defs();
    void draw_cell(Context& ctx, const DataRow& row, std::size_t column, const RowCapacityVisual* visual,
                   bool draggable, std::optional<Response>& badge_response);
    void draw_state_cell(Context& ctx, const DataRow& row, bool draggable, std::optional<Response>& badge_response);
    void show_ordering_notices(Context& ctx);
    void show_manual_message_modal(Context& ctx);
    void hover_explanation(Context& ctx, const SignMsgKey& key);
    void widen_right_aligned_columns();
    void announce_hovered(std::optional<SignMsgKey> key);

    ModelHandle model_;
    SettingsHandle settings_;
    Messenger messenger_;
    std::optional<SignMessageTableScope> scope_;
    std::vector<DataRow> rows_;
    // What `rows_` were built from: the model's revision, the scope and the texts'
    // language and formatting; a frame with the same rebuilds nothing.
    struct RowsBuiltFrom {
        std::uint64_t revision = 0;
        std::optional<SignMessageTableScope> scope;
        std::shared_ptr<const lib_i18n::ContextMessages> texts;
        std::shared_ptr<const lib_i18n::RegionalFormatter> formatter;
    };
    std::optional<RowsBuiltFrom> rows_built_from_;
    std::vector<ColumnDef<DataRow>> column_defs_;
    std::vector<std::size_t> visible_columns_;
    std::vector<FaceSeparatorOverlay> face_separators_;
    std::set<SignMsgKey> selection_;
    std::map<SignFaceRef, FaceMessageCapacity> face_capacities_;
    std::map<SignFaceRef, std::vector<SignMsgKey>> authoritative_orders_;
    bool offers_face_choice_ = false;
    bool is_fingerpost_ = false;
    bool shows_face_headers_ = false;
    bool rows_changed_ = false;
    float toolbar_width_ = 0.0f;
    std::optional<ManualMessageDialogState> manual_message_dialog_;
    // Pointer and drag state of the table body.
    std::optional<MessageOrderDrag> message_order_drag_;
    std::optional<MessageOrderDrop> message_order_drop_;
    std::optional<InsertionLine> insertion_line_y_;
    std::optional<SignMsgKey> hovered_message_;
    std::optional<double> hover_started_at_;
    std::optional<SignMsgKey> announced_hovered_message_;
    // The explained message's overlay row, built once per message and model revision.
    struct HoverExplanation {
        SignMsgKey key;
        std::uint64_t model_revision = 0;
        std::optional<lib_gui::views::inspection::SignOverlayRow> row;
        views::WalkingDistanceFormat distances;  // the project's units, no formatter
    };
    std::optional<HoverExplanation> explanation_;
    // The widest Distance and Weight texts drawn in this frame.
    std::array<float, 2> widest_right_aligned_text_{};
};

using SignInspectorTable = sorted_table::SortedTable<SignInspectorMessages, DataRow>;

// The whole-sign table (the level viewport's inspector windows) and the one-face table
// (the sign-face pane), with their display settings.
[[nodiscard]] SignInspectorTable new_table_view(ModelHandle model, SettingsHandle settings, Messenger messenger,
                                                SignKey sign);
[[nodiscard]] SignInspectorTable new_face_table_view(ModelHandle model, SettingsHandle settings, Messenger messenger,
                                                     std::optional<SignFaceRef> face);

// The extension-step thresholds of a face with `shown` shown messages.
[[nodiscard]] std::vector<std::uint64_t> capacity_step_thresholds(const FaceMessageCapacity& capacity,
                                                                  std::uint64_t shown);

}  // namespace lib_gui::editors::sign_messages
