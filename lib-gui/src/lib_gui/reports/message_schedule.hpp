#pragma once
// The message schedule pane ("pane-message-schedule"): one row per sign face (its sign's
// display code, category, side, and in a tall last cell the face's shown messages, one
// line each with a direction icon), a sortable table source.
//
// Columns: 0 "Sign ID", 1 "Category", 2 "Side", 3 "Messages" (not sortable), 4 the face's
// sort key (not shown); sorted by category, sign id, then face key at first. A row is
// `line_count` lines high (0 for a face without shown messages; such a row still counts
// for selection and the CSV); the body finds the rows in view through prefix sums.
//
// The rows follow the level filter (set by the dock: none = every level, an empty list
// = nothing) and the toolbar's filter on the sign id (trimmed, ASCII letters in any
// case). They are rebuilt once per drain of the bus when signs, texts or the message
// order changed; a fingerpost face without shown messages has no row. A face whose
// messages cannot be ordered keeps its row without messages, and a rebuild logs one
// warning for all such faces. The faces are ordered a batch at a time, the batches
// shared out over a few threads that live for the rebuild (each its own ordering state);
// the rows come out in face order, the same however the faces are split.
//
// Built at once (`RowBuilding::AtOnce`: each change rebuilds the rows before it returns)
// or off the frame (`RowBuilding::OffTheFrame`, the dock's pane: a change asks for a
// build on a thread of its own under the model's read lock, the frames show the rows
// they had until the frame that finds the build finished takes its rows; only the
// latest request's rows are taken). Either way the rows are those of `build_schedule_rows`.
//
// Selection: a sign selected elsewhere selects its preferred face here, a face
// selection that face; a click or an arrow key selects a row and announces the face
// (the pane never answers the bus's own selections). Arrow keys, when no keyboard scope
// is active and no text field has focus: Up one row back (from the end when nothing is
// selected), Down one row on (to the second row when nothing is selected), stopping at
// the ends; Up wins when both were pressed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/toolkit/sorted_table/data_source.hpp"
#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_settings/settings.hpp"
#include "lib_gui/toolkit/repaint.hpp"
#include "lib_utils/latest_build.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::reports::message_schedule {

using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;
using lib_model::SignFaceRef;

// One message line of a face.
struct MessageData {
    std::string text;
    bool missing_target = false;
    std::optional<lib_model::sign::sign_type::enums::Direction> direction;

    bool operator==(const MessageData&) const = default;
};

// One listed face.
struct DataRow {
    std::string sign_id;
    std::string category;  // English, for sorting
    std::string side;
    std::string face_sort_key;
    std::vector<MessageData> messages;
    lib_i18n::MessageId category_id = "category-navigation";
    std::uint32_t line_count = 0;
    bool is_fingerpost = false;
    SignFaceRef face;
};

inline constexpr std::size_t kScheduleSignColumn = 0;
inline constexpr std::size_t kScheduleCategoryColumn = 1;
inline constexpr std::size_t kScheduleSideColumn = 2;
inline constexpr std::size_t kScheduleMessagesColumn = 3;
inline constexpr std::size_t kScheduleFaceKeyColumn = 4;

// Where the arrow keys move the selection among `count` rows from `selected` (its
// position in the display order, none when not listed); none when nothing moves.
struct ArrowKeys {
    bool up = false;
    bool down = false;
};
[[nodiscard]] std::optional<std::size_t> arrow_key_target(std::optional<std::size_t> selected, std::size_t count,
                                                          ArrowKeys keys);

// How a rebuild splits its faces: at most `faces_per_batch` faces ordered together (and
// fewer when that leaves a thread without faces, but not fewer than 256 unless
// `faces_per_batch` is), the batches on up to `threads` threads (the caller's among
// them; never more threads than batches).
struct OrderingSplit {
    std::size_t threads = 1;
    std::size_t faces_per_batch = 2048;
};
// The split a pane starts with: the machine's threads (at most 8), 2,048 faces a batch.
[[nodiscard]] OrderingSplit default_ordering_split();

// Which faces a schedule lists: the levels (none: every level) and the sign id filter
// as typed.
struct ScheduleRowsRequest {
    std::optional<std::vector<lib_model::LevelKey>> levels;
    std::string filter_text;
    OrderingSplit split;
};

// The rows of one build, and the faces whose messages could not be ordered.
struct BuiltScheduleRows {
    std::vector<DataRow> rows;
    std::size_t unordered_faces = 0;
    std::string first_error;  // the first such face's error
};

// The rows of the faces `request` lists, in the model's face order; `reuse` gives the
// room of earlier rows (their texts and message lists are filled again in place). The
// caller holds the model's read lock.
[[nodiscard]] BuiltScheduleRows build_schedule_rows(const lib_model::model::Model& model,
                                                   const ScheduleRowsRequest& request, std::vector<DataRow> reuse = {});

enum class RowBuilding : std::uint8_t { AtOnce, OffTheFrame };

class MessageSchedule : public sorted_table::SortedTableDataSource<DataRow> {
public:
    // Built at once, the rows are there when it returns; off the frame, the first frame
    // asks for them.
    MessageSchedule(ModelHandle model, SettingsHandle settings, lib_model::messenger::Messenger messenger,
                    RowBuilding building = RowBuilding::AtOnce);

    // A new table over a source registered on `dispatcher`, sorted at first use.
    static auto new_table_view(ModelHandle model, SettingsHandle settings,
                               lib_model::messenger::MsgDispatcher& dispatcher,
                               RowBuilding building = RowBuilding::AtOnce);
    static std::vector<sorted_table::ColumnDef<DataRow>> create_column_defs();

    void set_level_filter(std::optional<std::vector<lib_model::LevelKey>> levels);
    // Builds the rows now, whatever the schedule's way.
    void rebuild_rows();
    // The rows of the schedule's inputs as they stand: built now (at once), or asked for
    // (off the frame; a frame takes them once built).
    void request_rows();
    // Off the frame: takes the rows of a finished build, and asks for a build when rows
    // are wanted and none is asked for; true when rows were taken.
    bool take_built_rows();
    // Off the frame: waits for the rows asked for and takes them (for tests and exports).
    void wait_for_rows();
    // Whether rows asked for have not arrived yet.
    [[nodiscard]] bool rows_pending() const { return rows_wanted_ || builds_.busy(); }
    void set_filter_text(std::string text);
    // Changes how later rebuilds split their faces (a zero is taken as one).
    void set_ordering_split(OrderingSplit split);

    // --- The table's data source --------------------------------------------------------
    const std::vector<sorted_table::ColumnDef<DataRow>>& columns() const { return column_defs_; }
    std::vector<std::size_t> column_order() const { return visible_columns_; }
    std::size_t row_count() const { return rows_.size(); }
    const DataRow* row(std::size_t index) const { return index < rows_.size() ? &rows_[index] : nullptr; }
    bool take_data_changed() { return std::exchange(rows_changed_, false); }
    bool show_toolbar() const { return true; }
    bool show_export_controls() const { return true; }
    std::vector<sorted_table::SortKey> default_sort_keys() const {
        return {{kScheduleCategoryColumn, true}, {kScheduleSignColumn, true}, {kScheduleFaceKeyColumn, true}};
    }
    std::optional<std::size_t> take_row_to_reveal() { return std::exchange(scroll_to_row_, std::nullopt); }
    std::string csv_file_name() const;
    void prepare_data_to_display(Context& ctx);
    void toolbar_ui(Context& ctx);
    void table_body(Context& ctx, std::span<const std::size_t> display_order, sorted_table::TableBody& body);
    void handle_keyboard_navigation(Context& ctx, std::span<const std::size_t> display_order);
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t> display_order,
                                                                    std::optional<char> delimiter) const;

    // --- State --------------------------------------------------------------------------
    const std::vector<DataRow>& rows() const { return rows_; }
    const std::optional<SignFaceRef>& selected_face() const { return selected_face_; }
    const std::optional<std::size_t>& scroll_to_row() const { return scroll_to_row_; }
    const std::string& filter_text() const { return filter_text_; }
    const std::optional<std::vector<lib_model::LevelKey>>& level_filter() const { return level_filter_; }
    // The height of each row in the display order, for a line height.
    std::vector<float> row_heights(std::span<const std::size_t> display_order, float line_height) const;
    // Drains the bus (rebuild at most once, then the last selection).
    void check_and_handle_messages();
    // Selects the row with `key` as a click does, announcing its face.
    void select_row(std::size_t key);
    // The arrow keys' move over the display order (what `handle_keyboard_navigation`
    // does once it has read the keys).
    void move_selection(std::span<const std::size_t> display_order, ArrowKeys keys);

private:
    std::optional<std::size_t> row_of_face(const SignFaceRef& face) const;
    ScheduleRowsRequest rows_request() const;
    // Takes the rows of a build as the shown ones: one warning for its unordered faces,
    // the selection repaired.
    void install_rows(BuiltScheduleRows built);

    ModelHandle model_;
    SettingsHandle settings_;
    lib_model::messenger::Messenger messenger_;
    std::optional<std::size_t> scroll_to_row_;
    std::string filter_text_;
    std::vector<sorted_table::ColumnDef<DataRow>> column_defs_;
    std::vector<std::size_t> visible_columns_{kScheduleSignColumn, kScheduleCategoryColumn, kScheduleSideColumn,
                                              kScheduleMessagesColumn};
    std::optional<std::vector<lib_model::LevelKey>> level_filter_;
    std::vector<DataRow> rows_;  // the row key is the index
    std::optional<SignFaceRef> selected_face_;
    OrderingSplit ordering_split_ = default_ordering_split();
    bool rows_changed_ = true;
    RowBuilding building_ = RowBuilding::AtOnce;
    // Off the frame: rows are wanted that no build was asked for yet.
    bool rows_wanted_ = false;
    // A selection arrived while rows were on their way: its row is revealed in them.
    bool reveal_after_rows_ = false;
    std::vector<DataRow> spare_rows_;  // the room of the rows last shown, for the next build
    lib_utils::LatestBuild<BuiltScheduleRows> builds_;
    std::shared_ptr<Repaint> repaint_;
};

using MessageScheduleTable = sorted_table::SortedTable<MessageSchedule, DataRow>;

inline auto MessageSchedule::new_table_view(ModelHandle model, SettingsHandle settings,
                                            lib_model::messenger::MsgDispatcher& dispatcher, RowBuilding building) {
    MessageScheduleTable table(MessageSchedule(std::move(model), std::move(settings), dispatcher.add_sender(), building));
    // The rows are as tall as their messages: the table's stripes would not follow them.
    table.striped = false;
    // The schedule takes the pane's whole width; its messages get what the other columns leave.
    table.fill_width = true;
    return table;
}

}  // namespace lib_gui::reports::message_schedule
