/*
 * Turns the model's sign faces into table rows, keeps them in step with filters and bus messages,
 * and draws, selects and exports them. build_schedule_rows works from a model and a request alone,
 * so it can run inside the call that asks or in a background build; install_rows then makes its
 * result the shown rows. Each frame, prepare_data_to_display drains the bus first and then takes
 * or starts a build, before the table is drawn. A row's key is its index in rows_, which a rebuild
 * may change, so the selection is remembered as a face and looked up again.
 */
#include "lib_gui/reports/message_schedule.hpp"

#include <imgui.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_gui/reports/seen_messages.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_gui/views/face_order.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_gui/views/sign_type_labels.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/ui_texts.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/sign_msg/queries.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_gui::reports::message_schedule {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::sign::message_schedule";

using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using lib_model::model::ordered_messages::ShownSignMessage;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::enums::SignCategory;
using sorted_table::ColumnDataType;
using sorted_table::ColumnDef;
using sorted_table::ColumnWidth;
using sorted_table::HAlign;

// One set shared by all schedules of the process; table_body asks it before logging, since a stale
// key could otherwise be reported again on each frame.
SeenMessages& schedule_seen_messages() {
    static SeenMessages seen;
    return seen;
}

// The faces of one batch that could not be ordered: how many, and the first one's error.
struct ScheduleBatchFailures {
    // Also tells whether first_error holds anything: the text is read only when this is above
    // zero.
    std::size_t faces = 0;
    std::string first_error;
};

// The most threads a rebuild orders on: beyond that the threads' start-up and the texts
// each looks up again outweigh what they share out.
constexpr std::size_t kScheduleMostOrderingThreads = 8;
// The fewest faces a batch of a split rebuild holds (unless the split's batches are
// smaller): a small project is ordered on the calling thread alone, with no thread
// started and no texts looked up twice.
constexpr std::size_t kScheduleLeastFacesPerThread = 256;

// The text ordering gives a message whose target names nothing (the model's own).
const std::string& schedule_unknown_target_text() {
    // Looked up on the first call and kept from then on. The missing-target test compares message
    // texts with it, so it must be the very text that ordering uses, not the translated one
    // table_body shows.
    static const std::string text =
        lib_model::model::model_ui_context().text(lib_model::sign_msg::kUnknownTargetPointText);
    return text;
}

// Bytes outside A to Z pass unchanged, so multi-byte UTF-8 characters stay whole: "Ä12B" becomes
// "Ä12b". A search matches only when both sides went through this function.
std::string ascii_folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The result points into the given text and must not outlive it. A blank text gives an empty view,
// which the callers treat as no filter.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

}  // namespace

// A selected position must be below count. At either end the result is the selected position
// itself, which move_selection recognises as no move.
std::optional<std::size_t> arrow_key_target(std::optional<std::size_t> selected, std::size_t count, ArrowKeys keys) {
    if (count == 0 || (!keys.up && !keys.down)) return std::nullopt;
    if (keys.up) {
        // With 5 rows and nothing selected, Up counts from position 4 and lands on 3.
        const std::size_t from = selected ? *selected : count - 1;
        return from == 0 ? 0 : from - 1;
    }
    // The bound matters for a single row: count - 1 is then 0, so Down selects that row and not a
    // second one.
    if (!selected) return std::min<std::size_t>(1, count - 1);
    return std::min(*selected + 1, count - 1);
}

// A machine with 16 threads gets 8, one with 4 gets 4.
OrderingSplit default_ordering_split() {
    return OrderingSplit{.threads = std::min(lib_utils::hardware_threads(), kScheduleMostOrderingThreads)};
}

MessageSchedule::MessageSchedule(ModelHandle model, SettingsHandle settings, lib_model::messenger::Messenger messenger,
                                 RowBuilding building)
    : model_(std::move(model)),
      settings_(std::move(settings)),
      messenger_(std::move(messenger)),
      column_defs_(create_column_defs()),
      building_(building) {
    // Comes last because an at-once build runs right here and needs the handles, the filters and
    // the split in place.
    request_rows();
}

std::vector<ColumnDef<DataRow>> MessageSchedule::create_column_defs() {
    std::vector<ColumnDef<DataRow>> defs(5);
    const auto text_column = [&](std::size_t index, std::string label, auto field) {
        defs[index].label = std::move(label);
        defs[index].column_width = ColumnWidth::automatic(100.0f);
        // The member pointer is captured by value, so the stored function depends on nothing local
        // to this call.
        defs[index].cell_value = [field](const DataRow& row) { return ColumnDataType{ColumnDataType::Text{row.*field}}; };
    };
    text_column(kScheduleSignColumn, "Sign ID", &DataRow::sign_id);
    text_column(kScheduleCategoryColumn, "Category", &DataRow::category);
    text_column(kScheduleSideColumn, "Side", &DataRow::side);
    defs[kScheduleMessagesColumn].label = "Messages";
    defs[kScheduleMessagesColumn].column_width = ColumnWidth::remainder().at_least(200.0f);
    // This column gets no cell_value, so there is nothing to sort by; table_body draws it in a
    // case of its own and must not send it through the default one.
    defs[kScheduleMessagesColumn].sortable = false;
    // Defined so that the default sort can use it as the last key, though visible_columns_ leaves
    // it out.
    text_column(kScheduleFaceKeyColumn, "sign-side-sort-key", &DataRow::face_sort_key);
    return defs;
}

void MessageSchedule::set_level_filter(std::optional<std::vector<lib_model::LevelKey>> levels) {
    OVX_TRACE("SignListTabVc::set_level_filter: level_filter={}",
              levels ? fmt::format("Some({})", levels->size()) : std::string("None"));
    // Stored before the request, because an at-once build reads it within that call.
    level_filter_ = std::move(levels);
    request_rows();
}

void MessageSchedule::set_ordering_split(OrderingSplit split) {
    // Both are kept at one or more since the batch arithmetic divides by them. No rebuild is asked
    // for: the split changes how the work is shared out, not the rows.
    ordering_split_ = OrderingSplit{std::max<std::size_t>(1, split.threads), std::max<std::size_t>(1, split.faces_per_batch)};
}

void MessageSchedule::set_filter_text(std::string text) {
    // Kept as typed, so the toolbar shows the user's own spaces and capitals; trimming and folding
    // happen in the build.
    filter_text_ = std::move(text);
    request_rows();
}

// Works in three passes: list the faces on the calling thread, order their messages in parallel,
// then drop empty fingerpost rows. Until the last pass rows[i] belongs to faces[i], and that index
// is the only link between them, so nothing may reorder either list earlier.
BuiltScheduleRows build_schedule_rows(const lib_model::model::Model& model, const ScheduleRowsRequest& request,
                                      std::vector<DataRow> reuse) {
    // The rows of the last rebuild are filled again in place, their texts and message
    // lists reusing the room they have.
    BuiltScheduleRows built;
    std::vector<DataRow>& rows = built.rows;
    rows = std::move(reuse);
    // Rows below this index are filled for this build; those from it on are leftovers of the
    // reused list until the resize.
    std::size_t listed = 0;
    const std::string filter = ascii_folded(trimmed(request.filter_text));
    // The listed faces in the model's face order (each sign's faces in turn), with
    // what their sign gives them worked out once per sign.
    std::vector<SignFaceRef> faces;
    faces.reserve(rows.size());
    for (const auto& [key, sign] : model.signs) {
        // Must come before the level test, which reads the first face.
        if (sign.faces.empty()) continue;
        // The level test is made once, on the first face, and its answer holds for all faces of
        // the sign.
        if (!reports::signface_matches_levels(model, SignFaceRef{key, sign.faces.front().face_idx}, request.levels)) {
            continue;
        }
        const auto* type = model.sign_types.get(sign.id.stk);
        if (type == nullptr) continue;
        // A substring match: the filter "a1" lists a sign "BA12". An empty filter lists
        // everything.
        if (!filter.empty() && ascii_folded(sign.id_code).find(filter) == std::string::npos) continue;
        const bool is_fingerpost = type->face_configuration == FaceConfiguration::FingerPost;
        const std::string_view category = lib_model::sign::sign_type::enums::display_text(sign.id.category);
        const lib_i18n::MessageId category_id = views::category_label(sign.id.category);
        for (const auto& sign_face : sign.faces) {
            // With 3 reused rows and 5 faces, the first three are refilled and two are appended.
            // Appending may move the list, so the reference is good for this turn of the loop
            // only.
            DataRow& row = listed < rows.size() ? rows[listed] : rows.emplace_back();
            ++listed;
            row.face = SignFaceRef{key, sign_face.face_idx};
            row.is_fingerpost = is_fingerpost;
            row.sign_id.assign(sign.id_code);
            row.side = type->face_suffix(sign_face.face_idx);
            row.face_sort_key = lib_gui::views::sign_face_sort_key(*type, sign_face.face_idx, row.side);
            row.category.assign(category);
            row.category_id = category_id;
            // Filled in by the last pass. A reused row still holds its old messages here, and the
            // ordering callback replaces or clears them.
            row.line_count = 0;
            faces.push_back(row.face);
        }
    }
    // From here rows and faces are equally long, and the list keeps its size while the threads
    // write into it.
    rows.resize(listed);

    // Their messages, a batch of faces ordered at a time, the batches on the
    // threads (each its own ordering state, each batch its own rows).
    // Batches no larger than the split asks, and no fewer than the threads, so that
    // each thread takes its share of the faces, but none smaller than a thread is
    // worth starting for.
    const std::size_t wanted_threads = std::max<std::size_t>(1, request.split.threads);
    const std::size_t largest_batch = std::max<std::size_t>(1, request.split.faces_per_batch);
    // The rounded-up share per thread, held between the two limits. With 8 threads and 2048 as the
    // largest batch, 10000 faces give 1250 each, 300 faces give 256 (batches of 256 and 44), and
    // 40000 give 2048 in 20 batches. The inner min keeps the lower limit from passing the upper
    // one, which std::clamp does not allow.
    const std::size_t per_batch =
        std::clamp<std::size_t>((faces.size() + wanted_threads - 1) / wanted_threads,
                                std::min(kScheduleLeastFacesPerThread, largest_batch), largest_batch);
    const std::size_t batches = (faces.size() + per_batch - 1) / per_batch;
    // The inner max covers an empty list: no batches, yet the upper limit stays at 1.
    const std::size_t threads = std::clamp<std::size_t>(wanted_threads, 1, std::max<std::size_t>(batches, 1));
    // One slot per worker, filled at its first batch, so that a worker given no batch sets up no
    // ordering state.
    std::vector<std::unique_ptr<lib_model::model::SignFaceOrdering>> orderings(threads);
    std::vector<ScheduleBatchFailures> failures(batches);
    const std::string& unknown_target = schedule_unknown_target_text();
    // Batches run side by side without a lock because each writes only to its own row range, its
    // own failures entry and its worker's ordering slot; the model and the unknown-target text are
    // only read. Keep any new write inside those bounds.
    lib_utils::parallel_for_each(batches, threads, [&](std::size_t worker, std::size_t batch) {
        auto& ordering = orderings[worker];
        if (!ordering) ordering = std::make_unique<lib_model::model::SignFaceOrdering>(model);
        const std::size_t start = batch * per_batch;
        // The last batch may be short: of 300 faces in batches of 256, batch 1 starts at 256 and
        // takes 44.
        const std::size_t count = std::min(per_batch, faces.size() - start);
        ordering->order_shown(
            std::span<const SignFaceRef>(faces).subspan(start, count),
            [&](std::size_t i, const lib_utils::Result<std::span<const ShownSignMessage>>& shown) {
                // The callback's index counts within the batch, so the batch start is added to
                // reach the face's row.
                DataRow& row = rows[start + i];
                if (!shown) {
                    // Without this a reused row would show messages left from an earlier build.
                    row.messages.clear();
                    if (failures[batch].faces++ == 0) failures[batch].first_error = shown.error().message;
                    return;
                }
                // Elements that survive the resize keep their old values, so each field of
                // MessageData has to be written below.
                row.messages.resize(shown->size());
                for (std::size_t m = 0; m < shown->size(); ++m) {
                    const ShownSignMessage& entry = (*shown)[m];
                    MessageData& data = row.messages[m];
                    // Ordering shows the unknown-target text for a message whose target
                    // names nothing: only such a text needs its target resolved again.
                    data.missing_target = false;
                    // The cheap comparison spares most messages the lookup. It is not proof by
                    // itself: a message whose genuine text equals the unknown-target text still
                    // resolves in the model and is not marked.
                    if (entry.content == unknown_target) {
                        const auto* message = model.sign_messages.find(entry.sign_msg_key);
                        data.missing_target = message == nullptr || !model.sign_message_content(*message).has_value();
                    }
                    data.text.assign(entry.content);
                    data.direction = entry.direction;
                }
            });
    });
    // Merged in batch order after the threads are done, so the reported error comes from the
    // lowest failing batch, not from whichever thread failed first.
    for (const ScheduleBatchFailures& batch : failures) {
        if (batch.faces > 0 && built.unordered_faces == 0) built.first_error = batch.first_error;
        built.unordered_faces += batch.faces;
    }

    // A fingerpost face left without messages goes, the others keep their order.
    std::size_t kept = 0;
    // Compacts in place. For rows A, F, B with F an empty fingerpost, B swaps with F, and the
    // resize then cuts F off the end.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DataRow& row = rows[i];
        if (row.is_fingerpost && row.messages.empty()) continue;
        // Other faces without messages stay with a count of 0, which row_heights turns into a
        // height of 0.
        row.line_count = static_cast<std::uint32_t>(row.messages.size());
        if (kept != i) std::swap(rows[kept], row);  // the dropped row keeps its room till the end
        ++kept;
    }
    rows.resize(kept);
    // The ordering states are let go while the model is still read-locked.
    orderings.clear();
    return built;
}

// Returns copies, so that a build on another thread reads nothing the frame may change meanwhile.
ScheduleRowsRequest MessageSchedule::rows_request() const {
    return ScheduleRowsRequest{level_filter_, filter_text_, ordering_split_};
}

void MessageSchedule::rebuild_rows() {
    BuiltScheduleRows built;
    {
        // The lock covers the build only and is released before the rows are installed.
        auto model = model_.read();
        // The shown rows themselves are given up for reuse, so rows_ is empty until install_rows
        // fills it.
        built = build_schedule_rows(*model, rows_request(), std::move(rows_));
    }
    // These rows already reflect the present inputs, so a request still waiting for a frame is
    // settled.
    rows_wanted_ = false;
    install_rows(std::move(built));
}

void MessageSchedule::request_rows() {
    if (building_ == RowBuilding::AtOnce) {
        rebuild_rows();
        return;
    }
    // Asked for by the next frame, so that the changes of one frame ask once.
    rows_wanted_ = true;
}

// Taking comes before asking: install_rows puts the replaced rows into spare_rows_, and a build
// started in the same call can reuse them at once.
bool MessageSchedule::take_built_rows() {
    bool taken = false;
    if (auto built = builds_.take()) {
        install_rows(std::move(*built));
        taken = true;
    }
    if (rows_wanted_) {
        rows_wanted_ = false;
        // The job owns all it uses: a model handle, a copy of the inputs and the spare rows. It
        // must not reach into this object, whose members the frames go on changing while it runs.
        builds_.request(
            [model = model_, request = rows_request(), reuse = std::move(spare_rows_)]() mutable {
                const auto locked = model.read();
                return build_schedule_rows(*locked, request, std::move(reuse));
            },
            [repaint = repaint_] {
                // Null when no frame has been prepared yet, as when wait_for_rows starts the
                // build.
                if (repaint) repaint->request();
            });
        spare_rows_ = {};
    }
    return taken;
}

void MessageSchedule::wait_for_rows() {
    (void)take_built_rows();
    // The call above turned a mere wish for rows into a running build; without it there would be
    // nothing to wait for.
    if (auto built = builds_.wait()) install_rows(std::move(*built));
}

void MessageSchedule::install_rows(BuiltScheduleRows built) {
    // The new rows go in first, because the selection repair below searches rows_.
    spare_rows_ = std::exchange(rows_, std::move(built.rows));
    // One warning per rebuild, however many faces failed.
    if (built.unordered_faces == 1) OVX_WARN("Unable to order message-schedule rows: {}", built.first_error);
    if (built.unordered_faces > 1) {
        OVX_WARN("Unable to order message-schedule rows: {} (and {} more faces)", built.first_error,
                 built.unordered_faces - 1);
    }
    // A row to reveal that was found in the rows before (or not found, while these were
    // being built) is found again in these.
    const bool reveal = scroll_to_row_.has_value() || reveal_after_rows_;
    reveal_after_rows_ = false;
    // A selected face that is no longer listed is deselected. If it is still listed, a pending
    // reveal gets its new index: when a filter removes two rows above row 7, the row to reveal
    // becomes 5. With no reveal pending, the scroll target is left alone, so a plain rebuild does
    // not move the view.
    if (selected_face_ && !row_of_face(*selected_face_)) {
        selected_face_.reset();
        scroll_to_row_.reset();
    } else if (reveal) {
        scroll_to_row_ = selected_face_ ? row_of_face(*selected_face_) : std::nullopt;
    }
    // A display order made from the earlier rows holds keys that no longer fit; take_data_changed
    // passes this on to the table once.
    rows_changed_ = true;
}

std::optional<std::size_t> MessageSchedule::row_of_face(const SignFaceRef& face) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].face == face) return i;
    }
    return std::nullopt;
}

std::string MessageSchedule::csv_file_name() const {
    // The model is locked before the settings, as in as_csv_buffer; keep the order the same in
    // both.
    auto model = model_.read();
    auto settings = settings_.read();
    return reports::csv_file_name(*model, settings->user);
}

void MessageSchedule::check_and_handle_messages() {
    bool rebuild = false;
    // The outer optional says whether a selection message came at all, the inner one which face it
    // names, if any. With several in one drain, the last wins.
    std::optional<std::optional<SignFaceRef>> selection;
    while (auto msg = messenger_.try_recv()) {
        if (msg->is<Msg::PathPointNameUpdated>() || msg->is<Msg::SignMsgTextSourceUpdated>() ||
            msg->is<Msg::SignCreated>() || msg->is<Msg::SignUpdated>() || msg->is<Msg::SignRemoved>() ||
            msg->is<Msg::SignIdsReenumerated>() || msg->is<Msg::SignMessageOrderChanged>()) {
            rebuild = true;
        } else if (const auto* exited = msg->get_if<Msg::ModelExitedState>()) {
            // Leaving the ready state asks for nothing; leaving another state does, as the model
            // may have changed during it.
            if (!exited->state.is<ModelState::Ready>()) rebuild = true;
        } else if (const auto* selected = msg->get_if<Msg::SignSelected>()) {
            if (selected->sign) {
                auto model = model_.read();
                selection = lib_gui::views::preferred_signface_for_sign(*model, *selected->sign);
            } else {
                // The typed empty value is needed: a bare nullopt would empty the outer optional,
                // and the deselection would be lost.
                selection = std::optional<SignFaceRef>{};
            }
        } else if (const auto* face_selected = msg->get_if<Msg::SignFaceSelected>()) {
            selection = face_selected->face;
        }
    }
    // Done before the selection is applied, so that an at-once build has the new rows ready when
    // the face is looked up.
    if (rebuild) {
        request_rows();
        OVX_TRACE("check_and_handle_messages: Rebuilding rows");
    }
    if (selection) {
        // Set directly and not through select_row, which would announce the face on the bus again.
        selected_face_ = *selection;
        scroll_to_row_ = selected_face_ ? row_of_face(*selected_face_) : std::nullopt;
        // Rows on their way may list the face where these do not.
        if (building_ == RowBuilding::OffTheFrame && rows_pending()) reveal_after_rows_ = true;
        OVX_TRACE("check_and_handle_messages: SignSelected: {}",
                  selected_face_ ? fmt::format("Some({}:{})", selected_face_->sign, selected_face_->face_idx)
                                 : std::string("None"));
    }
}

void MessageSchedule::prepare_data_to_display(Context& ctx) {
    // Set first, because a build started further down captures it to ask for a frame when done.
    repaint_ = ctx.repaint();
    check_and_handle_messages();
    (void)take_built_rows();
}

// The key is an index into rows_, not a position in the sorted display.
void MessageSchedule::select_row(std::size_t key) {
    if (key >= rows_.size()) return;
    selected_face_ = rows_[key].face;
    scroll_to_row_ = key;
    messenger_.notify_dispatcher(Msg{Msg::SignFaceSelected{rows_[key].face}});
}

// Translates between display positions and row keys. With display order {2, 0, 1} and row 0
// selected, the position is 1; Down gives position 2, which is row 1. A selected face missing from
// the order counts as no selection.
void MessageSchedule::move_selection(std::span<const std::size_t> display_order, ArrowKeys keys) {
    std::optional<std::size_t> position;
    if (selected_face_) {
        for (std::size_t p = 0; p < display_order.size(); ++p) {
            if (display_order[p] < rows_.size() && rows_[display_order[p]].face == *selected_face_) {
                position = p;
                break;
            }
        }
    }
    const auto target = arrow_key_target(position, display_order.size(), keys);
    if (!target) return;
    const std::size_t key = display_order[*target];
    if (key >= rows_.size()) return;
    // At the ends the target is the selected row itself; leaving here avoids announcing it again
    // with each key repeat.
    if (selected_face_ && rows_[key].face == *selected_face_) return;
    select_row(key);
}

void MessageSchedule::handle_keyboard_navigation(Context& ctx, std::span<const std::size_t> display_order) {
    // Checked before the keys are consumed, so that a text field or an active scope still receives
    // its arrows.
    if (views::active_scope(ctx) || ImGui::GetIO().WantTextInput || display_order.empty()) return;
    const bool up = consume_key_or_repeat(ctx, Modifiers::none(), Key::ArrowUp);
    const bool down = consume_key_or_repeat(ctx, Modifiers::none(), Key::ArrowDown);
    if (!up && !down) return;
    move_selection(display_order, ArrowKeys{up, down});
}

void MessageSchedule::toolbar_ui(Context& ctx) {
    const std::string label = i18n::text(ctx, "schedule-column-sign");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(140.0f);
    // Zero-filled and given at most 255 bytes, so the text always ends in a zero. The input edits
    // this copy, and an edit reaches filter_text_ through set_filter_text.
    char buffer[256] = {};
    const std::size_t n = std::min(filter_text_.size(), sizeof(buffer) - 1);
    std::copy_n(filter_text_.data(), n, buffer);
    const std::string hint = i18n::text(ctx, "common-filter-placeholder");
    if (ImGui::InputTextWithHint("##message_schedule_filter", hint.c_str(), buffer, sizeof(buffer))) {
        set_filter_text(buffer);
    }
    ImGui::SameLine();
    // Follows the trimmed text: a filter of blanks lists everything, so there is nothing to reset.
    ImGui::BeginDisabled(trimmed(filter_text_).empty());
    if (ImGui::Button(i18n::text(ctx, "common-reset").c_str())) set_filter_text({});
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
}

std::vector<float> MessageSchedule::row_heights(std::span<const std::size_t> display_order, float line_height) const {
    std::vector<float> heights;
    heights.reserve(display_order.size());
    for (std::size_t key : display_order) {
        // Three messages at a line height of 26 give 78. An unknown key still adds an entry, so
        // that heights stay matched to display positions.
        heights.push_back(key < rows_.size() ? static_cast<float>(rows_[key].line_count) * line_height : 0.0f);
    }
    return heights;
}

void MessageSchedule::table_body(Context& ctx, std::span<const std::size_t> display_order, sorted_table::TableBody& body) {
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    const std::string unknown_target = ui.text("report-unknown-target");
    std::vector<fonts::UniversalFallbackFont> fallback_fonts;
    lib_model::message_sorting::DirectionPresentationSpec directions;
    {
        // Fonts and directions are copied out so that the lock is not held while the rows are
        // drawn.
        auto model = model_.read();
        fallback_fonts = views::toolkit_fonts(model->universal_font_order);
        directions = model->direction_presentation_spec;
    }
    const float frame_height = ImGui::GetFrameHeight();
    const float icon_side = ctx.style().spacing.interact_size.y - 4.0f;
    // Must equal what one message line advances below, its frame-high dummy plus the item spacing,
    // or the rows would not fit their heights.
    const float line_height = frame_height + ImGui::GetStyle().ItemSpacing.y;
    const std::vector<float> heights = row_heights(display_order, line_height);
    const GuiColor tint = ctx.visuals().widgets.active.fg_stroke.color;
    const GuiColor text_color = ctx.visuals().text_color();
    const Id renderer = Id::from_text("message_schedule_bidi_renderer");

    body.rows_with_heights(heights, [&](std::size_t position, sorted_table::TableRow& table_row) {
        const std::size_t key = display_order[position];
        if (key >= rows_.size()) {
            const std::string warning = fmt::format("Data row with index [{}] not found", position);
            if (schedule_seen_messages().first_time(warning)) OVX_WARN("{}", warning);
            return;
        }
        const DataRow& row = rows_[key];
        if (selected_face_ && row.face == *selected_face_) {
            // The second background layer is painted over the first, so the highlight covers a row
            // colour set there.
            ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, ctx.visuals().selection.bg_fill.to_imgui());
        }
        for (std::size_t column : visible_columns_) {
            if (!table_row.next_cell()) continue;
            switch (column) {
                case kScheduleCategoryColumn: {
                    const std::string category = ui.text(row.category_id);
                    ImGui::AlignTextToFramePadding();
                    ImGui::TextUnformatted(category.c_str());
                    break;
                }
                case kScheduleMessagesColumn: {
                    // Row and line numbers together keep the ids of equal messages apart.
                    ImGui::PushID(static_cast<int>(position));
                    ImGui::BeginGroup();
                    for (std::size_t m = 0; m < row.messages.size(); ++m) {
                        const MessageData& message = row.messages[m];
                        ImGui::PushID(static_cast<int>(m));
                        // The line is one interaction height tall, its icon and text
                        // centred in it: lines follow one line height apart.
                        const float line_top = ImGui::GetCursorPosY();
                        // A frame of 22 with an icon of 18 shifts it down by 2; an icon taller
                        // than the frame is not shifted up.
                        ImGui::SetCursorPosY(line_top + std::max(frame_height - icon_side, 0.0f) * 0.5f);
                        std::string_view icon_name = "dice-1";
                        if (message.direction) {
                            icon_name = row.is_fingerpost
                                            ? std::string_view("arrow-square-fingerpost")
                                            : views::direction_icon_name(
                                                  directions.icon_for(*message.direction));
                        }
                        (void)paint_icon_with_tint(ctx, icon(icon_name), tint);
                        ImGui::SameLine();
                        ImGui::SetCursorPosY(line_top + ImGui::GetStyle().FramePadding.y);
                        // The translated text is chosen while drawing, so the stored rows need no
                        // rebuild for it.
                        const std::string& line = message.missing_target ? unknown_target : message.text;
                        ctx.note_text(line);
                        const text::UniversalText shown{text::universal_font_id(ctx, fonts::TextStyle::Body), line,
                                                        fallback_fonts, text_color};
                        (void)text::show_universal_text_with_shared_renderer(
                            ctx, renderer, shown, std::max(1.0f, ImGui::GetContentRegionAvail().x), Sense::hover());
                        // The next line starts one interaction height (and the item
                        // spacing) below this line's top.
                        ImGui::SameLine(0.0f, 0.0f);
                        ImGui::SetCursorPosY(line_top);
                        // Fixes the line's height whatever the icon or text took up, which keeps
                        // it in step with row_heights.
                        ImGui::Dummy(ImVec2(0.0f, frame_height));
                        ImGui::PopID();
                    }
                    ImGui::EndGroup();
                    ImGui::PopID();
                    break;
                }
                default: {
                    const ColumnDataType value = column_defs_[column].cell_value(row);
                    ctx.note_text(value.display_text());
                    value.ui(ctx, column == kScheduleSideColumn ? HAlign::Center : HAlign::Start);
                    break;
                }
            }
        }
        const auto interaction = sorted_table::full_row_interaction(
            ctx, table_row.rect(), Id::from_text("message_schedule_row").with_number(key));
        // Leaves rows_ untouched, so the row reference and the remaining rows of this drawing stay
        // valid.
        if (interaction.clicked) select_row(key);
    });
}

// Exports the faces now in rows_, so both filters apply, but in row order and not in the table's
// sort order. The contents are read afresh from the model. While a build is pending these are
// still the earlier rows; call wait_for_rows first to export the latest.
lib_utils::Result<lib_utils::Bytes> MessageSchedule::as_csv_buffer(std::span<const std::size_t> /*display_order*/,
                                                                   std::optional<char> delimiter) const {
    auto model = model_.read();
    auto settings = settings_.read();
    std::vector<SignFaceRef> faces;
    faces.reserve(rows_.size());
    for (const DataRow& row : rows_) faces.push_back(row.face);
    return reports::write_csv_buffer_with_context(settings->user, reports::export_for_signfaces(*model, faces), delimiter,
                                              nullptr);
}

}  // namespace lib_gui::reports::message_schedule
