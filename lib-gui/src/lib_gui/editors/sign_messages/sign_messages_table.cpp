/*
 * Keeps the rows of the sign inspector's message table in step with the model and turns clicks,
 * drags and menu choices into commands. A rebuild reads the model into local rows, per-face
 * capacities and authoritative orders; selection, reordering and the capacity marks then work on
 * that snapshot plus short fresh reads of the model. Edits are not written here: a command is
 * built under the model's read lock, which also checks that it is possible, and sent through the
 * messenger once the lock is gone. The scope, a whole sign or one face, decides which messages
 * count, and without a scope the selecting methods end with an empty selection.
 */
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"

#include <algorithm>
#include <limits>

#include "lib_gui/editors/sign_messages/message_reordering.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/face_order.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::sign_inspector";

using lib_model::commands::model::ModelCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;
namespace sign_msg = lib_model::sign_msg;

// A one-face scope compares the complete face reference, while a whole-sign scope accepts a face
// as soon as its sign key matches.
bool in_scope(const SignMessageTableScope& scope, const SignFaceRef& face) {
    if (const SignFaceRef* only = scope.face()) return *only == face;
    return face.sign == scope.sign_key();
}

}  // namespace

// Dialog values are laid over the stored message only while the source is unchanged, so that
// fields the dialog does not hold survive an edit. With another source, or with nothing stored,
// the message starts from its defaults, because what was stored belonged to the old source.
lib_model::sign_msg::SignMsgManual message_to_save(const ManualMessageDialogState& state,
                                                   const lib_model::sign_msg::SignMsgManual* stored) {
    sign_msg::SignMsgManual message;
    if (stored != nullptr && stored->source == state.source) message = *stored;
    message.sfk = state.face;
    message.source = state.source;
    message.direction = state.direction;
    message.selected = state.selected;
    return message;
}

// Lists the numbers of shown messages after which another extension step begins. With initial 4,
// step 2, max 10 and 9 shown, the limit is 9 and the result is 4, 6, 8; the next value, 10, is
// past the limit. With 6 shown the result is just 4, since a step that is exactly full opens no
// further one.
std::vector<std::uint64_t> capacity_step_thresholds(const FaceMessageCapacity& capacity, std::uint64_t shown) {
    std::vector<std::uint64_t> thresholds;
    // A face that cannot be extended, or whose messages fit the initial capacity, has no
    // thresholds. Without the test for a zero step, the initial capacity itself would be listed
    // once.
    if (capacity.step == 0 || shown <= capacity.initial) return thresholds;
    const std::uint64_t limit = std::min(shown, capacity.max);
    std::uint64_t c = capacity.initial;
    while (c < limit) {
        thresholds.push_back(c);
        // The sum stops at the largest 64-bit value instead of wrapping round to a small number,
        // which would break the rising order of the thresholds.
        const std::uint64_t sum =
            c > std::numeric_limits<std::uint64_t>::max() - capacity.step ? std::numeric_limits<std::uint64_t>::max()
                                                                          : c + capacity.step;
        const std::uint64_t next = std::min(sum, capacity.max);
        if (next <= c) break;
        c = next;
    }
    return thresholds;
}

// The rows are built right away, so the table has content before the first frame; that build also
// sets the visible columns, which are empty until then.
SignInspectorMessages::SignInspectorMessages(ModelHandle model, SettingsHandle settings, Messenger messenger,
                                             std::optional<SignMessageTableScope> scope)
    : model_(std::move(model)), settings_(std::move(settings)), messenger_(std::move(messenger)), scope_(scope) {
    create_column_defs();
    rebuild_rows();
}

SignInspectorTable new_table_view(ModelHandle model, SettingsHandle settings, Messenger messenger, SignKey sign) {
    SignInspectorTable table(SignInspectorMessages(std::move(model), std::move(settings), std::move(messenger),
                                      SignMessageTableScope::whole_sign(sign)));
    table.max_width = 1100.0f;
    table.striped = false;
    table.fill_width = true;
    table.compact = true;
    return table;
}

SignInspectorTable new_face_table_view(ModelHandle model, SettingsHandle settings, Messenger messenger,
                                       std::optional<SignFaceRef> face) {
    // Without a face the scope stays empty. The table then exists as usual, but offers no order
    // context and opens no new-message dialog unless a face is passed in.
    std::optional<SignMessageTableScope> scope;
    if (face) scope = SignMessageTableScope::one_face(*face);
    SignInspectorTable table(
        SignInspectorMessages(std::move(model), std::move(settings), std::move(messenger), scope));
    table.max_width = 1100.0f;
    table.striped = false;
    table.fill_width = true;
    table.compact = false;
    return table;
}

// For callers that have no UI context at hand. If the next frame brings other texts or another
// formatter, the comparison in `rebuild_rows_in_context` fails and the rows are built again in the
// right language.
void SignInspectorMessages::rebuild_rows() { rebuild_rows_in_context(i18n::fallback_context()); }

void SignInspectorMessages::rebuild_rows_in_context(const lib_i18n::UiContext& ui) {
    const std::size_t before = rows_.size();
    // The separators belong to a drawn frame, not to the rows, so they go even when the rows below
    // are kept. After the early return they would otherwise still describe the previous frame.
    face_separators_.clear();
    // Texts and formatter are compared by pointer, not by content. The stored shared pointers keep
    // the old objects alive, so a new object cannot turn up at the same address and pass for the
    // old one. The revision is read without the lock here; a change that comes just after is
    // noticed at the next call.
    if (rows_built_from_ && rows_built_from_->revision == model_.revision() && rows_built_from_->scope == scope_ &&
        rows_built_from_->texts == ui.active() && rows_built_from_->formatter == ui.formatter()) {
        return;
    }
    InspectorRows built;
    {
        auto model = model_.read();
        // Under the read lock the revision is the one of what is read.
        rows_built_from_ = RowsBuiltFrom{model_.revision(), scope_, ui.active(), ui.formatter()};
        // Built into a local value, so that the members are replaced after the read lock has
        // ended.
        built = build_inspector_rows(*model, scope_, ui);
    }
    // This replaces the vectors and maps that other methods point into: a pointer from `row()` or
    // from `selected_message_order_context()` must not be kept across a rebuild.
    rows_ = std::move(built.rows);
    face_capacities_ = std::move(built.face_capacities);
    authoritative_orders_ = std::move(built.authoritative_orders);
    offers_face_choice_ = built.offers_face_choice;
    is_fingerpost_ = built.is_fingerpost;
    shows_face_headers_ = built.shows_face_headers;
    // This is the display order, not the index order. The Face column keeps its index 0 but is not
    // among the shown ones.
    visible_columns_ = {kStateColumn, kDirectionColumn, kMessageColumn, kWeightColumn, kDistanceColumn};
    // The flag is raised when the number of rows differs and is never lowered here; it stays up
    // over several rebuilds until `take_data_changed` collects it.
    if (rows_.size() != before) rows_changed_ = true;
}

// Selection, hover, drag and dialog all name messages or faces of the old scope, so they are
// dropped before the new rows exist. The new scope must be stored before the rebuild, which
// compares it with the one the rows were built from.
void SignInspectorMessages::reset_for_scope(std::optional<SignMessageTableScope> scope) {
    scope_ = scope;
    selection_.clear();
    hovered_message_.reset();
    hover_started_at_.reset();
    message_order_drag_.reset();
    message_order_drop_.reset();
    insertion_line_y_.reset();
    // Listeners were told of a hovered message that may no longer be in the table, so they are
    // told that none is hovered. Nothing is sent when nothing had been announced.
    if (announced_hovered_message_) {
        announced_hovered_message_.reset();
        messenger_.notify_dispatcher(Msg{Msg::SignMessageHovered{std::nullopt}});
    }
    manual_message_dialog_.reset();
    rebuild_rows();
}

// Returns whether this call used the click, so that a click already taken elsewhere leaves the
// selection alone. A plain click on A with A and B selected leaves just A.
bool SignInspectorMessages::handle_row_primary_click(const SignMsgKey& key, bool toggle, bool already_handled) {
    if (already_handled) return false;
    if (toggle) {
        // `erase` returns how many keys it removed: 0 means the message was not selected, and so
        // it is inserted.
        if (!selection_.erase(key)) selection_.insert(key);
    } else {
        selection_.clear();
        selection_.insert(key);
    }
    return true;
}

std::vector<SignMsgKey> SignInspectorMessages::message_keys_for_face(const SignFaceRef& face) const {
    auto model = model_.read();
    return model->sign_messages.keys_for_face(face);
}

// The keys come face by face, each face's messages in the order the model gives them.
std::vector<SignMsgKey> SignInspectorMessages::message_keys_for_sign(const SignKey& sign) const {
    auto model = model_.read();
    std::vector<SignMsgKey> keys;
    for (const auto& face : model->sign_messages.faces_of_sign(sign)) {
        for (const auto& entry : model->sign_messages.entries_for_face(face)) keys.push_back(entry.key);
    }
    return keys;
}

std::vector<SignMsgKey> SignInspectorMessages::displayed_order_for_face(const SignFaceRef& face,
                                                                        std::span<const std::size_t> row_order) const {
    std::vector<SignMsgKey> keys;
    for (std::size_t index : row_order) {
        // The display order comes from outside and may be older than the rows, so an index past
        // the end is skipped.
        if (index >= rows_.size()) continue;
        const DataRow& r = rows_[index];
        if (r.face == face && r.is_message && r.shown && r.message_key) keys.push_back(*r.message_key);
    }
    return keys;
}

// A face qualifies when its shown rows, read from top to bottom, are exactly its authoritative
// order. A drop position is applied to that order, so it must mean the same place on screen. With
// the order A, B, C and the display A, C, B, the face is left out.
std::set<SignFaceRef> SignInspectorMessages::reorderable_faces_with_authoritative_rows(
    std::span<const std::size_t> row_order) const {
    std::set<SignFaceRef> faces;
    auto model = model_.read();
    for (const auto& [face, order] : authoritative_orders_) {
        if (!model->can_reorder_signface_messages(face)) continue;
        if (displayed_order_for_face(face, row_order) == order) faces.insert(face);
    }
    return faces;
}

void SignInspectorMessages::select_messages_for_destination_ref(
    const lib_model::dest_dict::model::DestinationNodeRef& ref) {
    // The matches are collected apart and then replace the selection as a whole, so a destination
    // without a match, or a missing scope, clears it.
    std::set<SignMsgKey> selected;
    if (scope_) {
        auto model = model_.read();
        for (const auto& face : model->sign_messages.faces_of_sign(scope_->sign_key())) {
            if (!in_scope(*scope_, face)) continue;
            for (const auto& entry : model->sign_messages.entries_for_face(face)) {
                const auto matches = std::visit(
                    lib_utils::overloaded{
                        [&](const sign_msg::SignMsgDirAuto& m) { return m.destination_display_ref == ref; },
                        [&](const sign_msg::SignMsgNavAuto& m) { return m.destination_display_ref == ref; },
                        [&](const sign_msg::SignMsgIdAuto&) { return false; },
                        [&](const sign_msg::SignMsgManual& m) { return m.source == ref; },
                    },
                    entry.message->kind);
                if (matches) selected.insert(entry.key);
            }
        }
    }
    selection_ = std::move(selected);
}

// Works like the selection by destination, but a message can also match through its face's
// aggregation plan. The overlay context is built once for the sign and then searched per face.
void SignInspectorMessages::select_messages_for_target(const lib_model::PathPointId& target) {
    std::set<SignMsgKey> selected;
    if (scope_) {
        auto model = model_.read();
        const auto context = lib_gui::views::inspection::build_overlay_face_context(*model, scope_->sign_key());
        for (const auto& face : model->sign_messages.faces_of_sign(scope_->sign_key())) {
            if (!in_scope(*scope_, face)) continue;
            const lib_model::messaging::RouteAggregationPlan* plan = nullptr;
            if (context) {
                if (const auto found = context->plans.find(face); found != context->plans.end()) plan = &found->second;
            }
            for (const auto& entry : model->sign_messages.entries_for_face(face)) {
                std::optional<lib_model::messaging::RouteAggregatedMessage> matched;
                // Without a plan `matched` stays empty, and the test below still runs, so a
                // message can be selected by what it names itself.
                if (plan != nullptr) {
                    matched = lib_gui::views::inspection::matching_aggregation_message_for_target(*entry.message, *plan,
                                                                                                  target);
                }
                if (lib_gui::views::inspection::sign_message_points_to_target(*model, *entry.message, target,
                                                                              matched)) {
                    selected.insert(entry.key);
                }
            }
        }
    }
    selection_ = std::move(selected);
}

// The reference is copied out under the read lock and sent after it, so listeners run without this
// lock being held. An unknown key ends the call, and a `SignMsgIdAuto` message sets no reference,
// so nothing is sent for it.
void SignInspectorMessages::select_destination_node_for_message(const SignMsgKey& key) const {
    std::optional<lib_model::dest_dict::model::DestinationNodeRef> ref;
    {
        auto model = model_.read();
        const auto* message = model->sign_messages.find(key);
        if (message == nullptr) return;
        std::visit(lib_utils::overloaded{
                       [&](const sign_msg::SignMsgDirAuto& m) { ref = m.destination_display_ref; },
                       [&](const sign_msg::SignMsgNavAuto& m) { ref = m.destination_display_ref; },
                       [&](const sign_msg::SignMsgIdAuto&) {},
                       [&](const sign_msg::SignMsgManual& m) { ref = m.source; },
                   },
                   message->kind);
    }
    if (ref) messenger_.notify_dispatcher(Msg{Msg::SelectDestinationNodeInDictionary{*ref}});
}

// A command that could not be built is logged, with `context` in front of the reason, and goes no
// further. Callers can therefore pass on the result of a builder unchecked.
void SignInspectorMessages::dispatch_model_command(lib_utils::Result<ModelCmd> command,
                                                   std::string_view context) const {
    if (!command) {
        OVX_WARN("{}: {}", context, command.error().message);
        return;
    }
    messenger_.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

void SignInspectorMessages::send_sign_command(SignCmd command) const {
    messenger_.notify_dispatcher(Msg{Msg::ExecuteSignCommand{std::move(command)}});
}

// --- Reordering ------------------------------------------------------------------------

MessageOrderingUiState SignInspectorMessages::message_ordering_ui_state() const {
    MessageOrderingUiState state;
    // The settings are read in a statement of their own, before the model is locked, which keeps
    // the lock order of settings first and model second.
    state.auto_update_sign_msgs = settings_.read()->user.auto_update_sign_msgs;
    if (!scope_) return state;
    auto model = model_.read();
    const auto* sign = model->signs.get(scope_->sign_key());
    // A sign that is no longer in the model counts as having nothing unresolved.
    state.regeneration_unresolved = sign != nullptr && sign->message_order_migration.regeneration_unresolved;
    if (const SignFaceRef* face = scope_->face()) {
        state.can_reset_order = model->can_reset_signface_message_order(*face) && !state.regeneration_unresolved;
    } else {
        state.can_reset_order = model->can_reset_sign_message_order(scope_->sign_key());
    }
    return state;
}

// There is a context for exactly one selected message, still in the model, on a face in scope that
// has an authoritative order. The returned pointer leads into `authoritative_orders_`, so the
// result is for immediate use and ends with the next rebuild.
std::optional<SelectedMessageOrderContext> SignInspectorMessages::selected_message_order_context() const {
    if (selection_.size() != 1 || !scope_) return std::nullopt;
    const SignMsgKey key = *selection_.begin();
    SignFaceRef face;
    {
        auto model = model_.read();
        const auto* message = model->sign_messages.find(key);
        if (message == nullptr) return std::nullopt;
        face = message->sfk();
    }
    if (!in_scope(*scope_, face)) return std::nullopt;
    const auto it = authoritative_orders_.find(face);
    if (it == authoritative_orders_.end()) return std::nullopt;
    return SelectedMessageOrderContext{key, face, &it->second};
}

// `released` is tested first, so a release ends in a drop even though the button is then no longer
// held. With both flags false the drag is discarded without a command.
void SignInspectorMessages::finish_message_order_drag(bool released, bool held) {
    if (!message_order_drag_) return;
    if (released) {
        insertion_line_y_.reset();
        // Drag and drop are copied and then cleared before anything can return, so each of the
        // exits below leaves no drag behind.
        const MessageOrderDrag drag = *message_order_drag_;
        const auto drop = message_order_drop_;
        message_order_drag_.reset();
        message_order_drop_.reset();
        // A message can be moved only within its own face; a release outside a drop place or over
        // another face changes nothing.
        if (!drop || drop->face != drag.face) return;
        const auto entry = authoritative_orders_.find(drag.face);
        if (entry == authoritative_orders_.end()) return;
        // A placeholder, since a result needs a value or an error from the start; both branches
        // below overwrite it.
        lib_utils::Result<SignCmd> command = lib_utils::fail("");
        bool changed = false;
        {
            auto model = model_.read();
            if (auto moved = order_after_drop(entry->second, drag.message_key, drop->index)) {
                changed = true;
                command = build_complete_message_order_command(*model, drag.face, *moved);
            } else {
                // When the drop yields no new order, the command is still built from the present
                // one. A face that cannot be reordered is thus reported in the log, while a
                // command that would change nothing is not sent.
                command = build_complete_message_order_command(*model, drag.face, entry->second);
            }
        }
        if (!command) {
            OVX_WARN("Unable to reorder sign message: {}", command.error().message);
        } else if (changed) {
            send_sign_command(std::move(*command));
        }
        return;
    }
    if (!held) {
        message_order_drag_.reset();
        message_order_drop_.reset();
        insertion_line_y_.reset();
    }
}

// The menu counterpart of a drop: the selected message moves up or down in the authoritative
// order, and the complete new order is sent. If there is no move to make, the command is built
// just to report an error, as after a drop.
void SignInspectorMessages::move_selected_message(bool down) {
    const auto context = selected_message_order_context();
    if (!context) return;
    const std::vector<SignMsgKey>& order = *context->authoritative_order;
    lib_utils::Result<SignCmd> command = lib_utils::fail("");
    bool changed = false;
    {
        auto model = model_.read();
        if (auto moved = order_after_move(order, context->message_key, down)) {
            changed = true;
            command = build_complete_message_order_command(*model, context->face, *moved);
        } else {
            command = build_complete_message_order_command(*model, context->face, order);
        }
    }
    if (!command) {
        OVX_WARN("Unable to reorder sign message: {}", command.error().message);
    } else if (changed) {
        send_sign_command(std::move(*command));
    }
}

void SignInspectorMessages::reset_selected_message_order() {
    const std::vector<SignMsgKey> keys(selection_.begin(), selection_.end());
    lib_utils::Result<ModelCmd> command = lib_utils::fail("");
    {
        auto model = model_.read();
        command = ModelCmd::reset_sign_messages_manual_order(*model, keys);
    }
    dispatch_model_command(std::move(command), "Unable to reset selected message order");
}

// --- Menus -----------------------------------------------------------------------------

bool SignInspectorMessages::can_reset_visibility_overrides(const std::vector<SignMsgKey>& keys) const {
    auto model = model_.read();
    // The command is built and thrown away, just to learn whether it can be built. The menu thus
    // follows the same rules as `reset_visibility_overrides`, which builds it again when chosen.
    return ModelCmd::reset_sign_message_visibility_overrides(*model, keys).has_value();
}

void SignInspectorMessages::reset_visibility_overrides(const std::vector<SignMsgKey>& keys) const {
    lib_utils::Result<ModelCmd> command = lib_utils::fail("");
    {
        auto model = model_.read();
        command = ModelCmd::reset_sign_message_visibility_overrides(*model, keys);
    }
    dispatch_model_command(std::move(command), "Unable to reset message visibility overrides");
}

void SignInspectorMessages::set_selected_messages_visibility(bool visible) const {
    const std::vector<SignMsgKey> keys(selection_.begin(), selection_.end());
    lib_utils::Result<ModelCmd> command = lib_utils::fail("");
    {
        auto model = model_.read();
        command = ModelCmd::set_sign_messages_visibility(*model, keys, visible);
    }
    dispatch_model_command(std::move(command), "Unable to set selected message visibility");
}

MessageMenuItems SignInspectorMessages::message_menu_items(const SignMsgKey& key, bool is_manual) const {
    MessageMenuItems items;
    // With several messages selected the menu speaks for all of them, and neither `key` nor
    // `is_manual` plays a part. Each item is enabled when its command can be built for the whole
    // selection.
    if (selection_.size() > 1) {
        const std::vector<SignMsgKey> keys(selection_.begin(), selection_.end());
        auto model = model_.read();
        items.selection_menu = true;
        items.selection_visible = ModelCmd::set_sign_messages_visibility(*model, keys, true).has_value();
        items.selection_hidden = ModelCmd::set_sign_messages_visibility(*model, keys, false).has_value();
        items.reset_override = ModelCmd::reset_sign_message_visibility_overrides(*model, keys).has_value();
        items.reset_order = ModelCmd::reset_sign_messages_manual_order(*model, keys).has_value();
        return items;
    }
    items.edit_manual_shown = is_manual;
    // Fetched before the lock below, because it takes the model's read lock itself and the two
    // would otherwise be nested.
    const auto context = selected_message_order_context();
    auto model = model_.read();
    if (const auto* message = model->sign_messages.find(key)) {
        items.message_present = true;
        const auto automatic = message->automatic_visibility_state();
        // There is an override to reset when the message has an automatic state and its present
        // state differs from it. A message without an automatic state has nothing to go back to.
        items.reset_override = automatic && *automatic != message->visibility_state();
    }
    items.reset_order = ModelCmd::reset_sign_messages_manual_order(*model, {key}).has_value();
    if (context && model->can_reorder_signface_messages(context->face)) {
        const auto& order = *context->authoritative_order;
        const auto first = std::ranges::find(order, context->message_key);
        // The message must stand in the order exactly once, or its place would be ambiguous and
        // both move items stay off. In the order A, B, C, message C has place 2: it can move up,
        // as 2 is above 0, but not down, as 3 is not below 3.
        if (first != order.end() && std::find(std::next(first), order.end(), context->message_key) == order.end()) {
            const auto j = static_cast<std::size_t>(first - order.begin());
            items.move_up = j > 0;
            items.move_down = j + 1 < order.size();
        }
    }
    return items;
}

// --- Manual message dialog ---------------------------------------------------------------

void SignInspectorMessages::open_new_manual_message_dialog(std::optional<SignFaceRef> face) {
    // An explicit face wins, then the face of a one-face scope, then the sign's preferred face. If
    // none of these gives a face, the dialog stays closed.
    if (!face) {
        if (!scope_) return;
        if (const SignFaceRef* only = scope_->face()) {
            face = *only;
        } else {
            auto model = model_.read();
            face = views::preferred_signface_for_sign(*model, scope_->sign_key());
        }
    }
    if (!face) return;
    // A new message starts as selected, with neither source nor direction chosen yet.
    manual_message_dialog_ = ManualMessageDialogState{{ManualMessageDialogMode::New{}}, true, std::nullopt,
                                                      std::nullopt, *face};
}

void SignInspectorMessages::open_manual_message_dialog_for_existing(const SignMsgKey& key) {
    auto model = model_.read();
    const auto* message = model->sign_messages.find(key);
    const auto* manual = message ? message->get_if<sign_msg::SignMsgManual>() : nullptr;
    // Automatic messages and keys that are no longer in the model open nothing, and a dialog
    // already open stays as it is.
    if (manual == nullptr) return;
    manual_message_dialog_ = ManualMessageDialogState{
        {ManualMessageDialogMode::Edit{key}}, manual->selected, manual->source, manual->direction, manual->sfk};
}

// --- Capacity visuals --------------------------------------------------------------------

std::map<std::size_t, RowCapacityVisual> SignInspectorMessages::row_capacity_visuals(
    std::span<const std::size_t> row_order) const {
    // A first pass counts the shown messages of each face, because the thresholds depend on the
    // total, which is not known while walking down the rows.
    std::map<SignFaceRef, std::uint64_t> shown_count;
    for (std::size_t index : row_order) {
        if (index < rows_.size() && rows_[index].is_message && rows_[index].shown) ++shown_count[rows_[index].face];
    }
    std::map<SignFaceRef, std::vector<std::uint64_t>> thresholds;
    for (const auto& [face, n] : shown_count) {
        const auto capacity = face_capacities_.find(face);
        // A face without a known capacity gets no thresholds, so its rows carry no step marks;
        // hidden rows are still marked.
        if (capacity != face_capacities_.end()) thresholds[face] = capacity_step_thresholds(capacity->second, n);
    }
    std::map<std::size_t, RowCapacityVisual> visuals;
    std::map<SignFaceRef, std::pair<std::uint64_t, std::uint64_t>> counters;  // seen, shown before
    for (std::size_t index : row_order) {
        if (index >= rows_.size() || !rows_[index].is_message) continue;
        const DataRow& r = rows_[index];
        // The counters are kept per face and start at 0, so rows of several faces may be mixed in
        // the display order. They are raised at the end of the loop and thus tell what stands
        // above the current row.
        auto& [seen, shown_before] = counters[r.face];
        RowCapacityVisual visual;
        visual.hidden = !r.shown;
        const auto t = thresholds.find(r.face);
        // The mark goes on the first message of a further step. With thresholds 2 and 4 and five
        // shown messages, these are the third and the fifth, which have 2 and 4 shown ones before
        // them.
        visual.step_boundary = r.shown && t != thresholds.end() && std::ranges::find(t->second, shown_before) != t->second.end();
        // Equal counters mean that no hidden message has come yet, so this marks the first hidden
        // one below at least one shown. In shown, shown, hidden, hidden the third row has 2 and 2
        // and is marked; the fourth has 3 and 2 and is not.
        visual.hidden_boundary = !r.shown && shown_before > 0 && seen == shown_before;
        visuals[index] = visual;
        ++seen;
        if (r.shown) ++shown_before;
    }
    return visuals;
}

}  // namespace lib_gui::editors::sign_messages
