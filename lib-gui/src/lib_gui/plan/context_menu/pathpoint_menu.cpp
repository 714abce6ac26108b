// The path point menu: new segments from the point, a new sign at it, its kind, the
// binding of a target point, its label position, the route options of a decision
// point, its comment, and its deletion.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/plan/context_menu/pathpoint_menu_logic.hpp"
#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/style.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/views/destination_selector.hpp"
#include "lib_gui/views/sign_type_selector.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::context_menu {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::context_menu";

using lib_model::messenger::Msg;
using lib_model::sign::sign_type::SignCategory;
using plan::UiMode;

// The starting value for the label column: a longest label of 80 still gives a column of 100, one
// of 130 widens it to 130.
constexpr float kPathPointGridColumnMin = 100.0f;
constexpr std::size_t kPathPointCommentMaxChars = 500;
constexpr float kPathPointCommentMaxHeight = 100.0f;

void pp_space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// Aligning to the frame padding puts the text on the same baseline as the framed control in the
// next cell. The text is passed unformatted, so a percent sign in a translation is shown as it
// stands.
void pp_label(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// A wrap position of 0 wraps at the right edge of the current cell or window, so a long hint grows
// downwards and not sideways. The wrap position and the colour are popped in the reverse order, so
// later text is not affected.
void pp_small_hint(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Three selectable buttons in one line; the index clicked.
template <class T, std::size_t N>
std::optional<T> pp_choice_row(Context& ctx, const std::string& panel, const std::array<std::pair<T, lib_i18n::MessageId>, N>& choices,
                               T current, const std::array<std::optional<lib_i18n::MessageId>, N>& hints) {
    // Holds the value of the clicked choice, not its position in the row, and stays empty in a
    // frame without a click. A click on the choice that is already current is returned as well, so
    // callers must cope with an unchanged value.
    std::optional<T> clicked;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string label = i18n::text(ctx, choices[i].second);
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        // The message id after "##" keeps the ids apart even if two labels translate to the same
        // text. The explicit size matters too: without it a selectable takes the whole remaining
        // width, and the next choice would have no room on the line.
        if (ImGui::Selectable(fmt::format("{}##{}", label, choices[i].second.view()).c_str(),
                              choices[i].first == current, 0, size)) {
            clicked = choices[i].first;
        }
        // Must directly follow the selectable, because the record is made from the toolkit's last
        // item.
        note_menu_control(ctx, panel, std::string(choices[i].second.view()));
        if (hints[i]) (void)widgets::hover_text(ctx, i18n::text(ctx, *hints[i]));
    }
    return clicked;
}

// The width a row of `choices` takes: their labels side by side, the item spacing between.
template <class T, std::size_t N>
float pp_choice_row_width(Context& ctx, const std::array<std::pair<T, lib_i18n::MessageId>, N>& choices) {
    // Mirrors how the row is drawn: N choices have N - 1 gaps. Three labels of 50, 60 and 70 with
    // a spacing of 8 give 16 + 180 = 196. If the spacing of the drawn row changes, this has to
    // change with it, or the table column comes out too narrow.
    float width = ImGui::GetStyle().ItemSpacing.x * static_cast<float>(N - 1);
    for (const auto& choice : choices) width += ImGui::CalcTextSize(i18n::text(ctx, choice.second).c_str()).x;
    return width;
}

// The order is the order on screen, and kKindHints is matched to it by position, so the two arrays
// must be reordered together.
constexpr std::array<std::pair<PathPointKind, lib_i18n::MessageId>, 3> kKinds{{
    {PathPointKind::DecisionPoint, lib_i18n::MessageId("context-point-decision")},
    {PathPointKind::TargetPoint, lib_i18n::MessageId("context-point-target")},
    {PathPointKind::PathPoint, lib_i18n::MessageId("context-point-supportive")},
}};
constexpr std::array<std::optional<lib_i18n::MessageId>, 3> kKindHints{
    lib_i18n::MessageId("context-point-decision-hint"), lib_i18n::MessageId("context-point-target-hint"),
    lib_i18n::MessageId("context-point-supportive-hint")};
constexpr std::array<std::pair<TargetBindingMode, lib_i18n::MessageId>, 3> kBindingModes{{
    {TargetBindingMode::Bind, lib_i18n::MessageId("context-target-bind")},
    {TargetBindingMode::New, lib_i18n::MessageId("context-target-new")},
    {TargetBindingMode::Unbound, lib_i18n::MessageId("context-target-unbound")},
}};

// The memory ids of a point's drafts: a fixed text, the viewport's id and the node index.
Id pp_draft_id(std::string_view text, const LevelViewport& viewport, lib_model::graph::NodeIndex index) {
    // The viewport's id keeps the drafts of two plans apart when both show the same point, and the
    // slot keeps the points of one plan apart. The text separates the different drafts of one
    // point.
    return Id::from_text(text).with(viewport.id().to_string()).with_number(index.slot());
}

// The three drafts are separate memory entries because each has its own type and can be present or
// absent independently of the others.
struct PathPointDraftIds {
    Id mode;
    Id destination;
    Id name;
};

PathPointDraftIds pp_draft_ids(const LevelViewport& viewport, lib_model::graph::NodeIndex index) {
    return {pp_draft_id("pp_target_binding_mode_draft", viewport, index),
            pp_draft_id("pp_target_destination_draft", viewport, index),
            pp_draft_id("pp_target_name_draft", viewport, index)};
}

// An entry that is missing leaves its field empty, which means the user has not touched it. The
// destination entry itself holds an optional, so an entry that is present but empty is distinct
// from no entry at all.
TargetBindingDrafts load_drafts(Context& ctx, const PathPointDraftIds& ids) {
    TargetBindingDrafts drafts;
    if (const auto* mode = ctx.memory().get<TargetBindingMode>(ids.mode)) drafts.mode = *mode;
    if (const auto* destination = ctx.memory().get<std::optional<DestinationNodeRef>>(ids.destination)) {
        drafts.destination = *destination;
    }
    if (const auto* name = ctx.memory().get<std::string>(ids.name)) drafts.name = *name;
    return drafts;
}

// The counterpart of load_drafts, with the same types under the same ids. An empty field removes
// its entry instead of leaving it, otherwise a draft cleared in this frame would come back with
// the next load.
void store_drafts(Context& ctx, const PathPointDraftIds& ids, const TargetBindingDrafts& drafts) {
    auto& memory = ctx.memory();
    if (drafts.mode) {
        memory.insert(ids.mode, *drafts.mode);
    } else {
        memory.remove<TargetBindingMode>(ids.mode);
    }
    if (drafts.destination) {
        memory.insert(ids.destination, *drafts.destination);
    } else {
        memory.remove<std::optional<DestinationNodeRef>>(ids.destination);
    }
    if (drafts.name) {
        memory.insert(ids.name, *drafts.name);
    } else {
        memory.remove<std::string>(ids.name);
    }
}

// A comment being typed: the stored text when the edit began and the text now.
struct PathPointCommentEdit {
    // Fixed for the whole edit, while text follows the typing. The command is built from both, so
    // one edit is one step from the old comment to the final one however many keys were pressed.
    std::string at_start;
    std::string text;
};

Id pp_comment_edit_id(const LevelViewport& viewport, lib_model::graph::NodeIndex index) {
    return pp_draft_id("pp_comment_edit", viewport, index);
}

// Counting in floating point keeps the fraction: 62.5 ms gives "62.5ms", and 1500 ms passes the
// limit of 1000 and gives "1.5s".
std::string debug_elapsed(std::chrono::steady_clock::duration elapsed) {
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    return ms >= 1000.0 ? fmt::format("{}s", ms / 1000.0) : fmt::format("{}ms", ms);
}

}  // namespace

// Does nothing if no edit record exists for the point. Otherwise the record is removed in any
// case, also when the point is gone or comment_edit_command yields no command, so the next menu on
// this point starts from the stored comment.
void flush_pathpoint_comment_edit(Context& ctx, LevelViewport& viewport, lib_model::graph::NodeIndex index) {
    const Id id = pp_comment_edit_id(viewport, index);
    const auto* edit = ctx.memory().get<PathPointCommentEdit>(id);
    if (edit == nullptr) return;
    std::optional<PathPointCmd> command;
    {
        // The lock lives only in this block. The command is built from the live point here and
        // sent after the lock is released.
        const auto model = viewport.model().read();
        if (auto point = model->pathpoint(index)) command = comment_edit_command(**point, edit->at_start, edit->text);
    }
    // Only now may the record go: edit points into the memory, and the command above was built
    // from it.
    ctx.memory().remove<PathPointCommentEdit>(id);
    if (command) viewport.send_message(Msg{Msg::ExecutePathPointCommand{std::move(*command)}});
}

// Runs once per frame in three stages: copy the point and the project's settings, draw the panel
// while the callbacks collect their results in frame and two locals, then act on those results.
// Nothing in the panel body sends a message or changes the mode itself, so the body works on one
// consistent copy from top to bottom.
void show_pp_cm(Context& ctx, LevelViewport& viewport, lib_model::graph::NodeIndex index, lib_geometry::Pos2 pos) {
    const auto started = std::chrono::steady_clock::now();
    std::optional<PathPoint> stored;
    PathPointMenuProject project;
    {
        const auto model = viewport.model().read();
        if (auto point = model->pathpoint(index)) {
            // A copy, so the rest of the frame can use the point after the lock has been released.
            stored = **point;
            project = PathPointMenuProject::read(*model, stored->level_key);
        }
    }
    // The point no longer exists in the model. Returning here also leaves its drafts in memory
    // untouched.
    if (!stored) return;

    const PathPointDraftIds draft_ids = pp_draft_ids(viewport, index);
    TargetBindingDrafts drafts = load_drafts(ctx, draft_ids);
    // Built anew in each frame from the stored point. What must outlast the frame goes through the
    // drafts or the comment edit record.
    PathPointMenuFrame frame = PathPointMenuFrame::start(*stored, index.value());
    const MenuFrameLayout menu_look = menu_frame_layout(ContextMenuKind{ContextMenuKind::PathPoint{index, pos}}, viewport.id());
    const std::string& panel = menu_look.panel_id_text;
    // Set in the body but used only after the panel, because both lead to a change of the
    // viewport's mode.
    bool new_segment = false;
    std::optional<lib_model::SignTypeKey> create_sign;

    cm_area(ctx, menu_look, i18n::text(ctx, menu_look.title), frame.close_request, [&] {
        new_segment = ImGui::Button(i18n::text(ctx, "context-point-new-segment").c_str());
        note_menu_control(ctx, panel, "context-point-new-segment");
        pp_space(6.0f);

        // Asks the stored kind, not frame.menu_kind, so a kind chosen in the menu changes the sign
        // section only once the model has it.
        const bool signable =
            stored->kind == PathPointKind::DecisionPoint || stored->kind == PathPointKind::TargetPoint;
        bool create_sign_open = false;
        if (signable) {
            create_sign_open = ImGui::CollapsingHeader(
                fmt::format("{}##pp_create_sign", i18n::text(ctx, "context-point-create-sign")).c_str());
            note_menu_control(ctx, panel, "context-point-create-sign");
        }
        if (create_sign_open) {
            pp_label(ctx, "context-point-sign-type");
            const bool target = stored->kind == PathPointKind::TargetPoint;
            // Empty at the start of each frame; only if the combo fills it is the create button
            // drawn next to it.
            std::optional<lib_model::SignTypeKey> chosen;
            // Target points and decision points offer different sets of sign types, and each has
            // its own id, so the state of one combo is not used for the other.
            views::ui_signtype_combo(
                ctx, Id::from_text(target ? "pp_cm_tp_stk_id" : "pp_cm_dp_stk_id"), viewport.model(), chosen,
                target ? views::signtypes_for_id_signs() : views::signtypes_for_dir_nav_signs());
            note_menu_control(ctx, panel, "context-point-sign-type");
            if (chosen) {
                ImGui::SameLine(0.0f, 10.0f);
                if (ImGui::Button(i18n::text(ctx, "context-point-create").c_str())) create_sign = chosen;
                note_menu_control(ctx, panel, "context-point-create");
                (void)widgets::hover_text(ctx, i18n::text(ctx, "context-point-create-sign-hint"));
            }
        }
        pp_space(4.0f);
        ImGui::Separator();

        // Pushed before the width is worked out, since style refers to the live style and the sum
        // below reads this padding from it. The pop stands outside the table's block, because it
        // is needed even when the table is not drawn.
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(3.0f, 5.0f));
        const std::string grid_id = fmt::format("pp_ctx_menu_frame_{}", viewport.id());
        // The label column as wide as its longest label (at least its minimum), the grid at
        // least the menu's width and wide enough for the route options beside it.
        const ImGuiStyle& style = ImGui::GetStyle();
        // The list holds the row labels of more than one kind whatever the point's kind is, so the
        // column does not jump when the user switches between target and decision point.
        float label_width = kPathPointGridColumnMin;
        for (const lib_i18n::MessageId& id : std::initializer_list<lib_i18n::MessageId>{
                 "context-point-type", "context-target-binding", "context-target-destination",
                 "context-point-label-position", "context-point-routes", "context-point-aggregation",
                 "context-point-comment"}) {
            label_width = std::max(label_width, ImGui::CalcTextSize(i18n::text(ctx, id).c_str()).x);
        }
        // The kind's choices and a target's binding choices stand whole on their rows.
        float control_width = pp_choice_row_width(ctx, kKinds);
        // Here only the rows that the current kind shows are counted, so the control column can
        // change its width with the kind.
        if (frame.menu_kind == PathPointKind::TargetPoint) {
            control_width = std::max(control_width, pp_choice_row_width(ctx, kBindingModes));
        }
        if (frame.menu_kind == PathPointKind::DecisionPoint) {
            for (const lib_i18n::MessageId& id :
                 std::initializer_list<lib_i18n::MessageId>{"context-point-shortest-route", "context-point-sync-expansion"}) {
                // A checkbox is a square as high as a frame, the inner spacing and its label; with
                // 20, 4 and a label of 150 it needs 174.
                control_width = std::max(control_width, ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                                                            ImGui::CalcTextSize(i18n::text(ctx, id).c_str()).x);
            }
        }
        // Four paddings, because each of the two columns has one on either side. With labels of
        // 130, controls of 210 and a padding of 3 the sum is 352, which wins over a menu width of
        // 200.
        const float grid_width =
            std::max(menu_look.width, std::ceil(label_width + control_width + 4.0f * style.CellPadding.x));
        // BeginTable returns false when the table is clipped away, and EndTable may be called only
        // if it returned true.
        if (ImGui::BeginTable(grid_id.c_str(), 2, ImGuiTableFlags_SizingFixedFit, ImVec2(grid_width, 0.0f))) {
            ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, std::ceil(label_width));
            ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);

            // Type.
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            pp_label(ctx, "context-point-type");
            (void)widgets::hover_text(ctx, i18n::text(ctx, "context-point-type-hint"));
            ImGui::TableNextColumn();
            // The rows below read frame.menu_kind after this call, so a kind that choose_kind puts
            // there shows its own rows in this same frame, although the grid's width was measured
            // before.
            if (auto kind = pp_choice_row(ctx, panel, kKinds, frame.menu_kind, kKindHints)) {
                choose_kind(frame, *stored, *kind, project, drafts);
            }

            if (frame.menu_kind == PathPointKind::TargetPoint) {
                const TargetBindingMode mode = current_binding_mode(drafts, *stored);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                pp_label(ctx, "context-target-binding");
                ImGui::TableNextColumn();
                if (auto chosen = pp_choice_row(ctx, panel, kBindingModes, mode, {})) {
                    choose_binding_mode(frame, *stored, *chosen, drafts);
                }
                // Read a second time, because the click handled just above may have changed the
                // drafts; the hint and the input row then match the new mode without a frame of
                // delay.
                const TargetBindingMode shown_mode = current_binding_mode(drafts, *stored);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // The first step leaves the label cell empty, so the hint stands under the binding
                // choices.
                ImGui::TableNextColumn();
                pp_small_hint(ctx, binding_hint(shown_mode, stored->destination_id.has_value()));

                // Once a command has used up the drafts in this frame, the input row is left out,
                // so it cannot produce a second one from the same drafts.
                if (shown_mode == TargetBindingMode::Bind && !frame.drafts_consumed) {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    pp_label(ctx, "context-target-destination");
                    ImGui::TableNextColumn();
                    // A local copy for the selector to change. It is handed on in every frame
                    // together with the changed flag, so after_destination_selector sees an
                    // unchanged selection too.
                    std::optional<DestinationNodeRef> selection = shown_destination(drafts, *stored);
                    views::DestinationSelectorFilter filter;
                    filter.level = stored->level_key;
                    filter.kind = views::DestinationSelectorKindFilter::DestinationsOnly;
                    filter.binding = views::DestinationSelectorBindingFilter::UnboundOnly;
                    const Response picked = views::destination_selector(
                        ctx, Id::from_text("pp_target_destination_combo").with(viewport.id().to_string()).with_number(index.slot()),
                        viewport.model(), selection, filter, nullptr, i18n::text(ctx, "context-target-select"));
                    note_menu_control(ctx, panel, "context-target-destination");
                    after_destination_selector(frame, *stored, selection, picked.changed, drafts);
                    bool bindable = false;
                    {
                        // A short lock of its own, released before the hint is drawn. The question
                        // goes to the current model, not to the copy made at the start of the
                        // frame.
                        const auto model = viewport.model().read();
                        bindable = has_bindable_destination(*model, *stored);
                    }
                    if (!bindable) pp_small_hint(ctx, "context-target-no-destinations");
                } else if (shown_mode == TargetBindingMode::New && !frame.drafts_consumed) {
                    // The one test that decides between number and text for the label and the
                    // field's hint; the entry check below takes the same project mode.
                    const bool number = project.msg_mode == lib_model::dest_dict::model::MessageAtomMode::Integer;
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    pp_label(ctx, number ? lib_i18n::MessageId("context-target-number") : lib_i18n::MessageId("context-target-text"));
                    ImGui::TableNextColumn();
                    // Without a draft the field starts empty.
                    std::string typed = drafts.name.value_or(std::string());
                    const Response field =
                        widgets::TextField{"##pp_target_name", typed, std::nullopt, ImGui::GetContentRegionAvail().x,
                                           i18n::text(ctx, number ? lib_i18n::MessageId("context-target-number-hint")
                                                                  : lib_i18n::MessageId("context-target-text-hint"))}
                            .ui(ctx);
                    note_menu_control(ctx, panel, "context-target-name");
                    // Stored only on a change, so merely showing the field does not create a name
                    // draft.
                    if (field.changed) drafts.name = typed;
                    // Checked in every frame, so the error appears while the user is still typing
                    // and not only at the commit.
                    const NewDestinationEntry entry = check_new_destination_entry(typed, project.msg_mode);
                    if (entry == NewDestinationEntry::InvalidNumber) {
                        const std::string text = i18n::text(ctx, "context-target-invalid-number");
                        ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().error_fg_color.to_imgui());
                        ImGui::TextUnformatted(text.data(), text.data() + text.size());
                        ImGui::PopStyleColor();
                    }
                    const bool enter = field.has_focus && key_pressed(Key::Enter);
                    // Either sign of being done commits, and if both come in the same frame there
                    // is still one call. The new destination's id is made here, at the call, so
                    // each attempt carries a fresh one.
                    if (field.lost_focus || enter) {
                        (void)commit_new_destination(frame, *stored, project, typed,
                                                     lib_model::DestinationId(lib_utils::Uuid::new_v4()), drafts);
                    }
                }
            }

            // Label position.
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            pp_label(ctx, "context-point-label-position");
            ImGui::TableNextColumn();
            // Not every stored value need correspond to one of the selectable positions. Without a
            // match there is nothing to preselect, so an error text takes the selector's place.
            if (auto position = lib_geometry::label_position_try_from(stored->label_rayon)) {
                lib_geometry::LabelPosition picked = *position;
                ImGui::PushID("pp_label_position");
                (void)painter::ui_label_position_selector(ctx, picked);
                ImGui::PopID();
                // Compared by value with the position that was read, so picking the current
                // position again causes no change.
                if (picked != *position) choose_label_position(frame, *stored, picked);
            } else {
                pp_label(ctx, "context-point-label-error");
            }

            if (frame.menu_kind == PathPointKind::DecisionPoint) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                pp_label(ctx, "context-point-routes");
                ImGui::TableNextColumn();
                // The checkbox writes the new state into frame, and the call passes on that state,
                // not the old one.
                if (ImGui::Checkbox(i18n::text(ctx, "context-point-shortest-route").c_str(), &frame.shortest_route)) {
                    change_route_option(frame, *stored, RouteOption::ShortestRoute, frame.shortest_route);
                }
                note_menu_control(ctx, panel, "context-point-shortest-route");
                (void)widgets::hover_text(ctx, i18n::text(ctx, "context-point-shortest-route-hint"));
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                pp_label(ctx, "context-point-aggregation");
                ImGui::TableNextColumn();
                if (ImGui::Checkbox(i18n::text(ctx, "context-point-sync-expansion").c_str(), &frame.sync_expansion)) {
                    change_route_option(frame, *stored, RouteOption::SyncExpansion, frame.sync_expansion);
                }
                note_menu_control(ctx, panel, "context-point-sync-expansion");
                (void)widgets::hover_text(ctx, i18n::text(ctx, "context-point-sync-expansion-hint"));
            }

            // Comment: one command per edit, sent when the field lets go of the keyboard,
            // with the text stored when the edit began as the old value.
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            pp_label(ctx, "context-point-comment");
            ImGui::TableNextColumn();
            const Id edit_id = pp_comment_edit_id(viewport, index);
            // Null as long as nothing has been typed since the last edit ended. The pointer is
            // looked up again in each frame and is not kept.
            auto* edit = ctx.memory().get<PathPointCommentEdit>(edit_id);
            // While an edit is open, the typed text wins over the stored comment, so a change to
            // the model in the meantime does not overwrite the typing.
            std::string text = edit != nullptr ? edit->text : stored->comment;
            ImGui::BeginChild("pp_comment_scroll", ImVec2(0.0f, kPathPointCommentMaxHeight), false);
            const Response field = widgets::MultilineTextField{"##pp_comment", text, kPathPointCommentMaxChars, 0.0f, 6,
                                                               i18n::text(ctx, "context-point-comment-hint")}
                                       .ui(ctx);
            ImGui::EndChild();
            // After EndChild the last item is the child window, so the rectangle recorded is the
            // visible scroll area.
            note_menu_control(ctx, panel, "context-point-comment");
            if (field.changed) {
                // The first change opens the edit. With "A" stored and "B" typed after it the
                // record is "A" and "AB"; a further "C" changes only the second part to "ABC", and
                // the command later leads from "A" to "ABC".
                if (edit == nullptr) {
                    edit = &ctx.memory().insert(edit_id, PathPointCommentEdit{stored->comment, text});
                } else {
                    edit->text = text;
                }
            }
            // Focus lost without an edit means nothing was typed, so there is no command to build.
            if (field.lost_focus && edit != nullptr) {
                if (auto command = comment_edit_command(*stored, edit->at_start, edit->text)) {
                    frame.pending_point = std::move(*command);
                    // The sending code after the panel prefers a pending model command, so without
                    // this reset the comment's command would be passed over.
                    frame.pending_model.reset();
                }
                // Removed even if no command came out of it; otherwise the old draft would go on
                // hiding the stored comment.
                ctx.memory().remove<PathPointCommentEdit>(edit_id);
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();

        pp_space(4.0f);
        ImGui::Separator();
        pp_space(4.0f);
        // Stands outside the table, so the button is there even when the table is clipped. The
        // call gets only frame and the copy, so the deletion too has to wait for the sending code
        // below.
        if (ImGui::Button(i18n::text(ctx, "context-point-delete").c_str())) delete_point(frame, *stored);
        note_menu_control(ctx, panel, "context-point-delete");
    });

    // After the panel: closing, then the one command of the frame.
    if (frame.close_request || frame.leave_menu) viewport.exit_ui_mode(ctx);
    // These are sent in the order they were collected, before the choice between the pending
    // commands.
    for (ModelCmd& command : frame.immediate) viewport.send_message(Msg{Msg::ExecuteModelCommand{std::move(command)}});
    // The branches exclude each other: used-up drafts are cleared and no pending command is sent,
    // otherwise a model command goes before a point command.
    if (frame.drafts_consumed) {
        drafts.clear();
    } else if (frame.pending_model) {
        viewport.send_message(Msg{Msg::ExecuteModelCommand{std::move(*frame.pending_model)}});
    } else if (frame.pending_point) {
        viewport.send_message(Msg{Msg::ExecutePathPointCommand{std::move(*frame.pending_point)}});
    }
    // Only the close button throws the drafts away here; leave_menu on its own keeps whatever is
    // left of them.
    if (frame.close_request) drafts.clear();
    // Has to come after both clears, since it writes the local copy back and thereby removes the
    // cleared entries from the memory.
    store_drafts(ctx, draft_ids, drafts);

    if (new_segment) {
        // Comes after the possible exit above, so the new mode is the one that remains. If both
        // requests were set, the new segment would win.
        viewport.set_ui_mode(ctx, UiMode{UiMode::CreatePathSegments{pos, index}});
    } else if (create_sign) {
        std::optional<SignCategory> category;
        {
            // The type is looked up again because it was picked from a list drawn earlier. Only
            // its category is copied out, and the lock ends before the sign is begun or the error
            // is logged.
            const auto model = viewport.model().read();
            if (const auto* type = model->sign_types.get(*create_sign)) category = type->category;
        }
        if (!category) {
            OVX_ERROR("Selected sign type {} disappeared before creating a sign face",
                      lib_model::debug::debug_text(*create_sign));
        } else {
            lib_model::sign::SignPrototype request;
            request.category = *category;
            request.sign_type_key = *create_sign;
            // Filled with the point's id for a target point as well, not just for a decision
            // point.
            request.decision_point = stored->id;
            request.pp_pos = stored->pos2;
            // The prototype needs model coordinates, so the click is converted here, while the
            // call below also gets the unconverted screen position.
            request.pos = viewport.view().screen_to_model(pos);
            request.rot = 0.0f;
            viewport.begin_new_sign_face_step_position(ctx, index, std::move(request), pos);
        }
    }

    // Taken at the very end, so the time covers reading, drawing and sending. A frame of 60 ms is
    // logged, one of 20 ms is not.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (is_slow_pathpoint_menu(elapsed)) {
        OVX_TRACE("pathpoint context menu render slow: pp_id={}, kind={}, elapsed={}", stored->id,
                  lib_model::path::debug_text(stored->kind), debug_elapsed(elapsed));
    }
}

}  // namespace lib_gui::plan::context_menu
