// The editor's construction, its two hosts, the per-frame driver and the collapsed
// groups kept in the settings.
#include "lib_gui/editors/dest_dict_editor/editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <utility>

#include "lib_gui/editors/dest_dict_editor/group_tree_rows.hpp"
#include "lib_gui/editors/dest_dict_editor/toolbar.hpp"
#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/kept_index_checks.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::dest_dict_editor";
// Hashed together with the model's address into the window's id, from which the ids of both hosts'
// widgets are derived.
constexpr std::string_view kWindowKey = "destination_dictionary_window";
constexpr float kContentMargin = 8.0f;
// The tables' surface's padding on its left and right.
constexpr float kTableSurfacePadding = 6.0f;

using lib_model::messenger::Msg;

// Indices into kDefaultColumnWidths and state.column_widths, which both hosts share. The pane
// leaves out columns 2 and 3, so a width must be looked up by the value found here, never by the
// position in these arrays.
constexpr std::array<std::size_t, 9> kWindowColumns = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<std::size_t, 7> kPaneColumns = {0, 1, 4, 5, 6, 7, 8};

// A hyphenated UUID is 32 hexadecimal digits and 4 hyphens, hence 36 characters. The buffer has no
// room for a terminating zero, so the string is built with an explicit length.
std::string group_id_text(const DestinationGroupId& id) {
    char text[36];
    id.uuid().write_hyphenated(text);
    return std::string(text, sizeof text);
}

}  // namespace

// The span points at constants with static storage, so callers may keep it beyond the frame.
std::span<const std::size_t> visible_columns(bool is_pane) {
    if (is_pane) return kPaneColumns;
    return kWindowColumns;
}

// --- Construction and hosts --------------------------------------------------------------

DestinationDictionaryEditor::DestinationDictionaryEditor(ModelHandle model_handle, SettingsHandle settings_handle,
                                                         Messenger own_messenger)
    : messenger(std::move(own_messenger)), model(std::move(model_handle)), settings(std::move(settings_handle)) {}

DestinationDictionaryEditor DestinationDictionaryEditor::new_with_settings(ModelHandle model, SettingsHandle settings,
                                                                           MsgDispatcher& dispatcher) {
    // Must come before the next statement, which moves both handles away.
    auto restored = restored_collapsed_group_nodes(model, settings);
    DestinationDictionaryEditor editor(std::move(model), std::move(settings), dispatcher.add_sender());
    editor.state.collapsed_groups = std::move(restored);
    editor.state.split_fraction = kInitialSplitFraction;
    editor.host_label = "window";
    return editor;
}

// Takes just the model's address, so it does not matter that the read guard ends with this
// statement.
Id DestinationDictionaryEditor::window_id() const {
    return editors::window_id(kWindowKey, &model.read().get());
}

// The host label sits between the window's id and the purpose, so the same purpose gives different
// ids in the pane and in the window. Both hosts set host_label before they draw anything; an id
// asked for earlier would belong to the host shown last.
Id DestinationDictionaryEditor::widget_id(std::string_view purpose) const {
    return window_id().with(host_label).with(purpose);
}

void DestinationDictionaryEditor::show_content_frame(Context& ctx, KeyboardScope scope, bool is_pane) {
    ImGui::PushID(static_cast<int>(widget_id("de2_content_frame").value));
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // ImGui gives a child without a border no padding by default; the AlwaysUseWindowPadding flag
    // below is what makes this value count.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kContentMargin, kContentMargin));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (ImGui::BeginChild("de2_content", avail, false, ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        // Skipped when the child is clipped or collapsed away. Bus messages, a finished import and
        // the dialogs then wait until the content is visible again, because show_ui is what
        // handles them.
        show_ui(ctx, scope, is_pane);
    }
    // ImGui wants EndChild after each BeginChild, whatever that returned, so this stays outside
    // the condition.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopID();
}

// Returns the destinations whose drag began while this frame was drawn. The field is emptied
// before drawing and taken out afterwards, so one drag is reported once and nothing left over from
// the other host leaks in.
std::optional<std::vector<DestinationId>> DestinationDictionaryEditor::show_pane_ui(Context& ctx) {
    host_label = "pane";
    pending_destination_drag.reset();
    show_content_frame(ctx, KeyboardScope{KeyboardScope::DestinationDictionaryPane{}}, true);
    return std::exchange(pending_destination_drag, std::nullopt);
}

std::optional<std::vector<DestinationId>> DestinationDictionaryEditor::show_window(Context& ctx, bool& open) {
    host_label = "window";
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float w = viewport->WorkSize.x;
    const float h = viewport->WorkSize.y;
    // The default width follows the work area within bounds: a width of 1200 is taken as it is,
    // 800 becomes 1080 and 1920 becomes 1440.
    editors::FloatingWindowOptions options{
        .id = window_id(),
        .title = i18n::text(ctx, "pane-destinations"),
        .default_size = {std::clamp(w, 1080.0f, 1440.0f), 760.0f},
        .min_size = lib_geometry::Vec2{980.0f, 560.0f},
        .max_size = lib_geometry::Vec2{std::min(w, 1440.0f), std::min(h, 860.0f)},
        .resizable = true,
        .collapsible = true,
        .keyboard_scope = KeyboardScope{KeyboardScope::DestinationDictionaryWindow{}}};
    pending_destination_drag.reset();
    // If the window does not run its body in a frame, show_ui is not reached and the result below
    // is empty.
    editors::show_floating_window(ctx, open, options, [&] {
        show_content_frame(ctx, KeyboardScope{KeyboardScope::DestinationDictionaryWindow{}}, false);
    });
    return std::exchange(pending_destination_drag, std::nullopt);
}

// --- The frame driver ------------------------------------------------------------------

void DestinationDictionaryEditor::show_ui(Context& ctx, KeyboardScope scope, bool is_pane) {
    // 1. Scope.
    state.keyboard_scope = scope;
    // Refreshed before the steps below, since the import dialog and the background build copy this
    // handle into callbacks that may run after the frame.
    repaint = ctx.repaint();
    // 2. Bus messages.
    drain_messages();
    // 3. Import loader.
    poll_import_loader();
    // 4. Focus bookkeeping.
    const std::uint64_t frame_nr = ctx.frame_number();
    // A gap in the frame numbers means the editor was not drawn for a while, and an old focus must
    // not catch keys when it returns. With 10 as the last frame, 11 keeps the focus and 12 drops
    // it; 0 means the editor has not been drawn yet.
    if (state.last_frame_nr != 0 && frame_nr > state.last_frame_nr + 1) state.selection_focused = false;
    state.last_frame_nr = frame_nr;
    {
        // Measured before anything is drawn, while the cursor is still at the content's top left
        // corner, so the rectangle covers the toolbar as well as the tables.
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const bool inside = mouse.x >= min.x && mouse.y >= min.y && mouse.x <= min.x + avail.x &&
                            mouse.y <= min.y + avail.y;
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !inside) state.selection_focused = false;
    }
    // Read once after both checks, so the tables are drawn with one value even if a click in them
    // changes the focus; such a change shows in the next frame.
    const bool focused = state.selection_focused;
    // 5. Initial width fit.
    {
        // Room the columns cannot use: the cell padding on both sides and one more pixel for each
        // column, then the paddings and a scroll bar once for the table.
        const ImGuiStyle& style = ImGui::GetStyle();
        fit_initial_widths(ImGui::GetContentRegionAvail().x, is_pane, 2.0f * style.CellPadding.x + 1.0f,
                           2.0f * (kTableSurfacePadding + kBucketPadding) + style.ScrollbarSize);
    }
    // 6. Model snapshot (rebuilt only when the model's revision moved).
    refresh_model_snapshot();
    // 7. Toolbar.
    ImGui::PushID("de2_toolbar");
    // Drawn before the filter signature is compared and the rows are fetched, so that a filter
    // changed here works in the same frame.
    show_toolbar(ctx, *this, frame_cache.level_options, frame_cache.dictionary_not_empty);
    ImGui::PopID();
    // 8. Filter signature.
    apply_filter_signature();
    // 9. View data.
    const ViewData& data = cached_view_data(is_pane);
    // 10. Selection repair.
    const std::vector<DestinationRow>& shown = repair_selection_cached();
    // 11. Keyboard scope activation.
    const ImVec2 area_min = ImGui::GetCursorScreenPos();
    // Taken after the toolbar has moved the cursor, so a press on the toolbar does not activate
    // the scope through this rectangle.
    const ImVec2 area_size = ImGui::GetContentRegionAvail();
    views::activate_scope_on_primary_press_in_rect(
        ctx, lib_geometry::Rect::from_min_size({area_min.x, area_min.y}, {area_size.x, area_size.y}),
        state.keyboard_scope);
    // 12. Tables.
    {
        const auto& frame = ctx.visuals().widgets.noninteractive;
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kTableSurfacePadding, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, frame.corner_radius);
        ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, frame.bg_stroke.width);
        ImGui::PushStyleColor(ImGuiCol_Border, frame.bg_stroke.color.to_imgui());
        const bool shown_surface =
            ImGui::BeginChild(static_cast<ImGuiID>(widget_id("de2_group_surface").value), area_size,
                              !frame.bg_stroke.is_empty(), ImGuiWindowFlags_AlwaysUseWindowPadding);
        // BeginChild has already used these styles. Popping them before the layout is drawn keeps
        // nested children from inheriting the padding, rounding and border; the count must match
        // the three pushes above.
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(3);
        if (shown_surface) {
            // The layout works on pointers and references into frame_cache. Rows must not be
            // rebuilt while it runs, or they would change under it; changes to the state are
            // picked up by the next frame's steps.
            show_layout(ctx, *this,
                        {&data.group_rows, focused, is_pane, &shown, area_size.x, area_size.y, frame_cache.group_nodes,
                         frame_cache.shown_ids_in_order});
        }
        ImGui::EndChild();
    }
    // 13. Shortcuts.
    if (views::active_scope(ctx) == state.keyboard_scope) {
        // Comes after the tables so that keys act on the same group and destination order that was
        // just drawn.
        handle_shortcuts(ctx, is_pane, frame_cache.group_nodes, frame_cache.shown_ids_in_order);
    }
    // 14-16. Dialogs.
    show_delete_guard_dialog(ctx);
    show_destination_props_editor_dialog(ctx);
    show_import_dialog(ctx);
}

// Empties the queue in one go, so several changes since the last frame cost one pass here and the
// rows are fetched once afterwards.
void DestinationDictionaryEditor::drain_messages() {
    while (auto msg = messenger.try_recv()) {
        std::visit(lib_utils::overloaded{
                       [&](const Msg::DestinationDictionaryChanged&) {
                           const auto existing = existing_group_ids();
                           prune_collapsed_group_nodes_to_existing_groups(state.collapsed_groups, existing);
                           prune_collapsed_group_nodes_to_existing_groups(state.filter_collapsed_groups, existing);
                           // The dictionary may have a different tree now, so a cut may be logged
                           // once more.
                           tree_cut_logged = false;
                       },
                       [&](const Msg::DestinationDictionaryUiStateChanged&) {
                           // The settings win: the set in memory is replaced, not merged. This is
                           // why persist_collapsed_group_nodes stores the set before it announces
                           // the change.
                           state.collapsed_groups = restored_collapsed_group_nodes(model, settings);
                       },
                       [&](const Msg::SelectDestinationNodeInDictionary& m) {
                           if (const auto* g = m.node.get_if<DestinationNodeRef::Group>()) {
                               select_group_and_scroll(g->id);
                           } else if (const auto* d = m.node.get_if<DestinationNodeRef::Destination>()) {
                               select_destination_and_scroll(d->id);
                           }
                           pending_target_point_pulses.clear();
                           pending_sign_pulses.clear();
                       },
                       [](const auto&) {},
                   },
                   msg->kind);
    }
}

void DestinationDictionaryEditor::poll_import_loader() {
    if (auto payload = poll_import_load_result(state.import_loader)) {
        // A newly arrived bundle replaces an import dialog that is still open. The callback holds
        // its own copy of the repaint handle, so it does not depend on the editor staying where it
        // is.
        state.import_dialog = open_import_dialog(model, std::move(*payload), [repaint = repaint] {
            if (repaint) repaint->request();
        });
    }
}

void DestinationDictionaryEditor::show_import_dialog(Context& ctx) {
    if (!state.import_dialog) return;
    const Id id = widget_id("destination_import_dialog");
    // The namespace has to be spelled out, because the member of the same name hides the free
    // function. The id in the popup's name keeps the pane's dialog apart from the window's.
    dest_dict_editor::show_import_dialog(ctx, "destination_import_dialog_" + std::to_string(id.value),
                                         state.import_dialog, model, messenger);
}

void DestinationDictionaryEditor::start_destination_import(Context& ctx) {
    // Replaces the receiver of any earlier load, whose result is then no longer polled. The wake
    // callback captures the repaint handle by value and not the context, since it is called from
    // the loader thread after this frame.
    state.import_loader = dest_dict_editor::start_destination_import(
        i18n::text(ctx, "dictionary-import-file-filter"), [repaint = ctx.repaint()] { repaint->request(); });
}

// Stretches the visible columns in proportion to fill the table. With default widths adding up to
// 800, seven columns of 9 chrome each and 30 for the table, an available 1093 leaves 1000, so the
// factor is 1.25 and a column of 100 becomes 125.
void DestinationDictionaryEditor::fit_initial_widths(float available_width, bool is_pane, float column_chrome,
                                                     float table_chrome) {
    // Any width that differs from its default, through an earlier fit or a resize, ends the
    // fitting for good, so a user's widths are not overwritten. The widths are shared, so the host
    // that fits first decides for both.
    if (state.column_widths != kDefaultColumnWidths) return;
    float sum = 0.0f;
    for (const auto column : visible_columns(is_pane)) sum += kDefaultColumnWidths[column];
    available_width -= table_chrome + column_chrome * static_cast<float>(visible_columns(is_pane).size());
    // Too little room gives a factor of 1: columns are never shrunk. The widths then still equal
    // the defaults, and the next frame tries again.
    const float factor = sum > 0.0f && available_width >= sum ? available_width / sum : 1.0f;
    for (const auto column : visible_columns(is_pane)) state.column_widths[column] = kDefaultColumnWidths[column] * factor;
}

std::vector<std::string> DestinationDictionaryEditor::level_options() const {
    auto guard = model.read();
    return level_filter_options(guard->destination_dictionary);
}

// Groups collapsed under a filter are forgotten as soon as the filter changes, while
// collapsed_groups is left alone. Has to run before cached_view_data, which puts both the
// signature and this set into the inputs it compares.
void DestinationDictionaryEditor::apply_filter_signature() {
    auto signature = filter_signature(state);
    if (signature == state.last_filter_signature) return;
    state.filter_collapsed_groups.clear();
    state.last_filter_signature = std::move(signature);
}

ViewData DestinationDictionaryEditor::collect_view_data(bool is_pane) {
    ViewData data;
    {
        auto guard = model.read();
        data = dest_dict_editor::collect_view_data(guard.get(), state, is_pane);
    }
    log_cut_group_tree(data);
    return data;
}

// The labels pointer is left out on purpose: labels_version moves whenever new labels are made and
// stands for it. A field added to the inputs must be compared here too, or a change in it would
// leave old rows on screen.
bool DestinationDictionaryEditor::ViewInputs::operator==(const ViewInputs& other) const {
    return dictionary_revision == other.dictionary_revision && labels_version == other.labels_version &&
           is_pane == other.is_pane &&
           signature == other.signature && search_text == other.search_text &&
           collapsed_groups == other.collapsed_groups && filter_collapsed_groups == other.filter_collapsed_groups;
}

namespace {

// A state holding only what the rows are built from (a build off the frame owns it).
DestinationDictionaryEditorState view_state_of(const DestinationDictionaryEditorState& state) {
    DestinationDictionaryEditorState view;
    // Whatever the row building reads from the state must be copied here and be covered by
    // ViewInputs. A field forgotten here would keep its default in background builds, and large
    // dictionaries would show other rows than small ones.
    view.search_text = state.search_text;
    view.level_filter = state.level_filter;
    view.activity_filter = state.activity_filter;
    view.attached_filter = state.attached_filter;
    view.bounded_filter = state.bounded_filter;
    view.collapsed_groups = state.collapsed_groups;
    view.filter_collapsed_groups = state.filter_collapsed_groups;
    return view;
}

}  // namespace

// Takes over a finished background build first, then brings labels, counts and revisions up to
// date if the model moved. The rows are not built here; cached_view_data sees from the changed
// inputs that it has to.
void DestinationDictionaryEditor::refresh_model_snapshot() {
    FrameCache& cache = frame_cache;
    // No revision means the model has not been read yet, so rows marked as built cannot be relied
    // on.
    if (!cache.revision) cache.built.reset();
    if (auto finished = view_data_builds.take()) {
        // The latest request's rows: shown from now on, whatever changed meanwhile (a
        // later change asks again).
        cache.data = std::move(finished->data);
        cache.level_options = std::move(finished->level_options);
        // These are the inputs the build really used, so the comparison in cached_view_data can
        // tell whether the rows are still current.
        cache.built = std::move(finished->inputs);
        cache.shown_valid = false;
        log_cut_group_tree(cache.data);
    }
    // The usual case of an unchanged model ends here, before any lock is taken.
    if (cache.revision == model.revision()) return;
    const bool first = !cache.revision;
    auto guard = model.read();
    // Under the read lock the revision is the one of what is read.
    const std::uint64_t revision = model.revision();
    const auto& dictionary = guard->destination_dictionary;
    const bool dictionary_changed = first || guard->destination_dictionary_revision() != cache.dictionary_revision;
    // When index checks are on, catches a dictionary that was changed without moving its revision,
    // which would otherwise show up as rows that never refresh.
    assert(dictionary_changed || !lib_model::kept_index_checks() || !cache.checked_dictionary ||
           *cache.checked_dictionary == dictionary);
    // Each part of the labels is made again only when what it is made of changed, and
    // new labels (a new version) only when a part made again differs.
    bool labels_changed = !cache.labels;
    std::shared_ptr<const ViewLabels::BoundTargets> bound = cache.labels ? cache.labels->bound_targets : nullptr;
    const std::uint64_t paths_revision = guard->paths.revision().value();
    if (first || paths_revision != cache.paths_revision) {
        auto collected = ViewLabels::collect_bound_targets(*guard);
        // The paths may have moved without changing any target. The old object is then kept, the
        // version stays and no rows are rebuilt.
        if (!bound || *collected != *bound) {
            bound = std::move(collected);
            labels_changed = true;
        }
    }
    // A statement of its own, so the refresh runs even when labels_changed is already true; joined
    // with || it could be skipped and the attached labels would fall behind.
    if (cache.attached.refresh(*guard)) labels_changed = true;
    if (labels_changed) {
        // A new object instead of a change in place, because a background build may still be
        // reading the old labels through its shared pointer.
        cache.labels = std::make_shared<const ViewLabels>(ViewLabels{std::move(bound), cache.attached.labels()});
        ++cache.labels_version;
    }
    cache.paths_revision = paths_revision;
    if (dictionary_changed) {
        cache.dictionary_revision = guard->destination_dictionary_revision();
        cache.dictionary_not_empty = !dictionary.destinations.empty() || !dictionary.groups.empty();
        // Destinations, groups and memberships are added up: from background_build_records on,
        // rows are built off the frame, below that directly in it.
        cache.dictionary_large = dictionary.destinations.size() + dictionary.groups.size() +
                                     dictionary.memberships.size() >=
                                 background_build_records;
        // A large dictionary's options come with its rows.
        if (!cache.dictionary_large) cache.level_options = level_filter_options(dictionary);
        cache.checked_dictionary =
            lib_model::kept_index_checks()
                ? std::make_shared<const lib_model::dest_dict::model::DestinationDictionary>(dictionary)
                : nullptr;
    }
    // Set last, so that if something above throws, the next call does the refresh again.
    cache.revision = revision;
}

// Logs once until the next dictionary change message clears the flag; otherwise each rebuild of
// the same cut tree, such as one for every typed search letter, would repeat the warning.
void DestinationDictionaryEditor::log_cut_group_tree(const ViewData& data) {
    if (data.group_tree_cut && !tree_cut_logged) {
        tree_cut_logged = true;
        OVX_LOG(lib_utils::log::Level::Warn, kLogTarget,
                "The destination group tree was cut short: its nesting is deeper than {} or it would list more than "
                "{} groups",
                kMaxGroupTreeDepth - 1, group_tree_visit_budget(data.hierarchy.size()));
    }
}

// Returns the cached rows if their inputs still match, builds small dictionaries at once, and for
// large ones asks for a background build and returns the older rows. Callers must therefore cope
// with rows that lag behind the model. The reference points into frame_cache and shows new content
// after the next rebuild.
const ViewData& DestinationDictionaryEditor::cached_view_data(bool is_pane) {
    FrameCache& cache = frame_cache;
    if (!cache.revision) refresh_model_snapshot();
    ViewInputs wanted{cache.dictionary_revision,   cache.labels_version, cache.labels,
                      is_pane,                     state.last_filter_signature, state.search_text,
                      state.collapsed_groups,      state.filter_collapsed_groups};
    if (cache.built && *cache.built == wanted) return cache.data;
    if (cache.dictionary_large) {
        // Built off the frame; the rows last built are shown meanwhile.
        if (!cache.requested || !(*cache.requested == wanted)) {
            // Remembered so that the frames drawn while the build is running do not ask for the
            // same rows again.
            cache.requested = wanted;
            // A copy, because the interface goes on changing the state while the build reads it.
            auto view = std::make_shared<const DestinationDictionaryEditorState>(view_state_of(state));
            view_data_builds.request(
                [handle = model, inputs = wanted, view = std::move(view)]() mutable {
                    std::shared_ptr<const lib_model::dest_dict::model::DestinationDictionary> dictionary;
                    {
                        // The dictionary is copied under the lock and the rows built without it.
                        auto guard = handle.read();
                        // The dictionary may have moved on since the request, so the revision is
                        // taken under the same lock as the copy. If revision 7 was asked for and 8
                        // is copied, the rows are marked 8, and once the frame has seen 8 too they
                        // match without another build.
                        inputs.dictionary_revision = guard->destination_dictionary_revision();
                        dictionary = std::make_shared<const lib_model::dest_dict::model::DestinationDictionary>(
                            guard->destination_dictionary);
                    }
                    BuiltViewData built;
                    built.data = dest_dict_editor::collect_view_data(*dictionary, *inputs.labels, *view, inputs.is_pane);
                    built.level_options = level_filter_options(*dictionary);
                    built.inputs = std::move(inputs);
                    return built;
                },
                [repaint = repaint] {
                    if (repaint) repaint->request();
                });
        }
        // Before the first build has finished this can be empty, and after a switch of host it
        // still holds the other host's rows.
        return cache.data;
    }
    {
        auto guard = model.read();
        cache.data = dest_dict_editor::collect_view_data(guard->destination_dictionary, *cache.labels, state, is_pane);
    }
    log_cut_group_tree(cache.data);
    cache.built = std::move(wanted);
    // The selections were repaired against the previous rows, so the full repair has to run again.
    cache.shown_valid = false;
    return cache.data;
}

const std::vector<DestinationRow>& DestinationDictionaryEditor::repair_selection_cached() {
    FrameCache& cache = frame_cache;
    // Copied before the repair, which may itself change the selection.
    const auto selection_before = state.group_tree_selection;
    if (!cache.shown_valid || cache.shown_for != selection_before) {
        cache.shown = repair_selection(cache.data);
        cache.shown_ids.clear();
        cache.shown_ids.reserve(cache.shown.size());
        for (const auto& row : cache.shown) cache.shown_ids.push_back(row.id);
        // Two orders are kept: rows shown as C, A, B stay C, A, B here for the layout and the
        // shortcuts, while shown_ids is sorted to A, B, C for the binary search below.
        cache.shown_ids_in_order = cache.shown_ids;
        std::ranges::sort(cache.shown_ids);
        cache.group_nodes.clear();
        cache.group_nodes.reserve(cache.data.group_rows.size());
        for (const auto& row : cache.data.group_rows) cache.group_nodes.push_back(row.node());
    } else {
        // The rows are the ones the selections were repaired against last time; only
        // what was selected since then needs checking.
        std::erase_if(state.destination_selection,
                      [&](const DestinationId& id) { return !std::ranges::binary_search(cache.shown_ids, id); });
        // Anchors are row positions, not ids, so one past the end must go before it is used as an
        // index.
        if (state.destination_anchor_row && *state.destination_anchor_row >= cache.shown.size()) {
            state.destination_anchor_row.reset();
        }
        if (state.group_anchor_row && *state.group_anchor_row >= cache.data.group_rows.size()) {
            state.group_anchor_row.reset();
        }
    }
    // Stored after the repair, so that the repair's own changes to the selection do not cause
    // another full pass in the next frame.
    cache.shown_for = state.group_tree_selection;
    cache.shown_valid = true;
    return cache.shown;
}

// The groups are repaired first, because the destinations shown depend on the group selection, and
// the destination selection is then cut down to those shown.
std::vector<DestinationRow> DestinationDictionaryEditor::repair_selection(const ViewData& data) {
    std::set<GroupTreeSelection> visible;
    for (const auto& row : data.group_rows) visible.insert(row.node());
    std::erase_if(state.group_tree_selection, [&](const GroupTreeSelection& s) { return !visible.contains(s); });
    if (state.group_tree_selection.empty()) {
        // The group selection is never left empty: when its last visible node goes, the root takes
        // over and the old anchor no longer applies.
        state.group_tree_selection.insert(GroupTreeSelection::root());
        state.group_anchor_row.reset();
    } else if (state.group_anchor_row && *state.group_anchor_row >= data.group_rows.size()) {
        state.group_anchor_row.reset();
    }
    auto shown = filter_destination_rows_for_selection(state, data.hierarchy, data.destination_rows);
    std::set<DestinationId> shown_ids;
    for (const auto& row : shown) shown_ids.insert(row.id);
    std::erase_if(state.destination_selection, [&](const DestinationId& id) { return !shown_ids.contains(id); });
    // An anchor at row 4 is valid with five rows and dropped when four remain.
    if (state.destination_anchor_row && *state.destination_anchor_row >= shown.size()) {
        state.destination_anchor_row.reset();
    }
    return shown;
}

// --- Collapsed groups ------------------------------------------------------------------

std::set<DestinationGroupId> DestinationDictionaryEditor::existing_group_ids() const {
    std::set<DestinationGroupId> ids;
    auto guard = model.read();
    for (const auto& [id, group] : guard->destination_dictionary.groups) ids.insert(ids.end(), id);
    return ids;
}

void prune_collapsed_group_nodes_to_existing_groups(std::set<DestinationGroupId>& set,
                                                    const std::set<DestinationGroupId>& existing) {
    std::erase_if(set, [&](const DestinationGroupId& id) { return !existing.contains(id); });
}

std::set<DestinationGroupId> restored_collapsed_group_nodes(const ModelHandle& model, const SettingsHandle& settings) {
    std::set<DestinationGroupId> existing;
    {
        // The block releases the model before the settings are locked, so the two locks are not
        // held together.
        auto guard = model.read();
        for (const auto& [id, group] : guard->destination_dictionary.groups) existing.insert(existing.end(), id);
    }
    std::set<DestinationGroupId> restored;
    auto guard = settings.read();
    for (const auto& text : guard->destination_dictionary_ui.collapsed_group_ids) {
        auto id = DestinationGroupId::from_str(text);
        // Text that is no valid id and ids of groups that no longer exist are passed over. They
        // stay in the settings until the next persist writes the list anew.
        if (id && existing.contains(*id)) restored.insert(*id);
    }
    return restored;
}

void DestinationDictionaryEditor::persist_collapsed_group_nodes() {
    prune_collapsed_group_nodes_to_existing_groups(state.collapsed_groups, existing_group_ids());
    std::vector<std::string> texts;
    texts.reserve(state.collapsed_groups.size());
    for (const auto& id : state.collapsed_groups) texts.push_back(group_id_text(id));
    // Gives the same set the same list each time, whatever order the ids themselves sort in, so
    // the comparison below is reliable.
    std::ranges::sort(texts);
    {
        auto guard = settings.write();
        auto& stored = guard->destination_dictionary_ui.collapsed_group_ids;
        // Nothing changed, so neither the settings are touched nor a message sent.
        if (stored == texts) return;
        stored = std::move(texts);
    }
    // Sent after the block has released the write lock, so a receiver that reads the settings
    // finds the new list and does not have to wait for this function.
    messenger.notify_dispatcher(Msg{Msg::DestinationDictionaryUiStateChanged{}});
}

}  // namespace lib_gui::editors::dest_dict_editor
