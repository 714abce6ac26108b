// The shared frame of the plan's context menus, the dispatch on the menu kind, and
// the menus of a path segment, a sign, the selection and the level.
#include "lib_gui/plan/context_menu/context_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <numbers>

#include <fmt/format.h>

#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/popup_placement.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/shown_angle.hpp"
#include "lib_gui/toolkit/window_order.hpp"
#include "lib_gui/views/sign_type_selector.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::context_menu {
namespace {

using lib_model::commands::level::LevelCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;
using plan::UiMode;

// Padding on all four sides of a menu window, in ImGui points; `cm_area` pushes it as the window
// padding.
constexpr float kMenuInnerMargin = 8.0f;

// An empty item of zero width adds height without widening the auto-sized menu. ImGui still puts
// its usual item spacing around it, so the visible gap is larger than `points`.
void menu_space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// Draws a text button and records its rectangle under the message id, even while it is disabled.
// The id after "##" keeps two buttons apart when their translated labels happen to be equal. The
// button is still ImGui's last item on return, which lets a caller attach a hover text straight
// after the call.
bool menu_button(Context& ctx, const std::string& panel, lib_i18n::MessageId id, bool enabled = true) {
    const std::string label = i18n::text(ctx, id);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(fmt::format("{}##{}", label, id.view()).c_str());
    ImGui::EndDisabled();
    note_menu_control(ctx, panel, std::string(id.view()));
    return clicked && enabled;
}

// Frame alignment puts the text on the same baseline as the framed control in the next table
// column. The text is passed unformatted, so a percent sign in a translation is drawn as it is.
void menu_label(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

// Writer and reader both derive the memory key here, so they must pass the same panel id text.
// That text ends in the viewport id (see `menu_frame_layout`), which keeps the records of two
// viewports apart.
Id menu_control_rects_id(const std::string& panel_id_text) {
    return Id::from_text(panel_id_text).with("control_rects");
}

// Call it directly after the control is drawn: it takes the rectangle of ImGui's last item, and
// another item in between would be recorded instead. A second call with the same name replaces the
// first. Nothing here removes an entry, so a control that is no longer drawn can keep its last
// rectangle.
void note_menu_control(Context& ctx, const std::string& panel_id_text, const std::string& name) {
    const ImRect r = GImGui->LastItemData.Rect;
    ctx.memory().get_or_default<MenuControlRects>(menu_control_rects_id(panel_id_text)).rects[name] =
        lib_geometry::Rect{{r.Min.x, r.Min.y}, {r.Max.x, r.Max.y}};
}

// Gives nothing both when the panel has no record and when the record lacks the name. It looks up
// with `get`, so that asking does not create an empty record as the writer's `get_or_default`
// does.
std::optional<lib_geometry::Rect> menu_control_rect(Context& ctx, const std::string& panel_id_text,
                                                    const std::string& name) {
    const auto* record = ctx.memory().get<MenuControlRects>(menu_control_rects_id(panel_id_text));
    if (record == nullptr) return std::nullopt;
    const auto it = record->rects.find(name);
    if (it == record->rects.end()) return std::nullopt;
    return it->second;
}

// Maps a menu kind to its window id text, title message, least body width and screen position. The
// id text, such as "ps_ctx_menu_" followed by the viewport id, serves both as the window name and
// as the key of the recorded control rectangles, so changing a prefix changes both. A new kind
// without a branch here does not compile.
MenuFrameLayout menu_frame_layout(const ContextMenuKind& kind, const lib_utils::Uuid& viewport_id) {
    const auto with_id = [&](std::string_view prefix) { return fmt::format("{}_{}", prefix, viewport_id); };
    return std::visit(lib_utils::overloaded{
                          [&](const ContextMenuKind::Group& group) {
                              return MenuFrameLayout{with_id("group_ctx_menu_area"), "context-selection-title", 300.0f,
                                                   group.pos};
                          },
                          [&](const ContextMenuKind::PathPoint& point) {
                              return MenuFrameLayout{with_id("pp_ctx_menu_area"), "context-point-title", 300.0f,
                                                   point.pos};
                          },
                          [&](const ContextMenuKind::PathSegment& segment) {
                              return MenuFrameLayout{with_id("ps_ctx_menu"), "context-segment-title", 250.0f, segment.pos};
                          },
                          [&](const ContextMenuKind::Level& level) {
                              return MenuFrameLayout{with_id("level_ctx_menu"), "context-level-title", 200.0f, level.pos};
                          },
                          [&](const ContextMenuKind::Sign& sign) {
                              return MenuFrameLayout{with_id("sf_ctx_menu"), "context-sign-title", 200.0f, sign.pos};
                          },
                      },
                      kind.kind);
}

// The comparison is strict: a duration exactly at the limit does not count as slow.
bool is_slow_pathpoint_menu(std::chrono::steady_clock::duration elapsed) { return elapsed > kSlowPathPointMenu; }

// Accepts null, so the result of a failed level lookup can be passed straight in. A level whose
// drawing exists but has no `dc` value counts as not enabled too.
bool level_drawing_actions_enabled(const lib_model::level::levels::Level* level) {
    return level != nullptr && level->drawing && level->drawing->dc.has_value();
}

// Runs the menu of the given kind for one frame inside the viewport's numeric input scope. The
// result is captured by reference and is set by the level menu alone; the other kinds leave it
// empty.
std::optional<LevelPlanExportRequest> show(Context& ctx, const ContextMenuKind& kind, LevelViewport& viewport) {
    std::optional<LevelPlanExportRequest> plan_export;
    widgets::NumericInput::scope(ctx, viewport.context_numeric_owner_id(), [&] {
        std::visit(lib_utils::overloaded{
                       [&](const ContextMenuKind::Group& group) { show_group_cm(ctx, viewport, group.pos); },
                       [&](const ContextMenuKind::PathPoint& point) {
                           show_pp_cm(ctx, viewport, point.point, point.pos);
                       },
                       [&](const ContextMenuKind::PathSegment& segment) {
                           show_ps_cm(ctx, viewport, segment.segment, segment.pos);
                       },
                       [&](const ContextMenuKind::Level& level) {
                           plan_export = show_level_cm(ctx, viewport, level.pos, level.model_pos);
                       },
                       [&](const ContextMenuKind::Sign& sign) { show_sign_cm(ctx, viewport, sign.sign, sign.pos); },
                   },
                   kind.kind);
    });
    return plan_export;
}

// Draws the window, the title, the caller's `body` and last the close button. `close_request` is
// set to true on a click but never reset, so the caller must start it at false. When ImGui reports
// the window as not visible, `body` is not run and the caller's flags keep their starting values.
// The menus act on their flags after this returns, when the window has been ended.
void cm_area(Context& ctx, const MenuFrameLayout& menu_look, const std::string& title, bool& close_request,
             const std::function<void()>& body) {
    // Taken before `Begin` makes the menu the current window, because `float_above` needs the
    // window the menu belongs to.
    const WindowRef plan_window = current_top_window();
    // The placement call and `Begin` must get the same name.
    const std::string name = "##" + menu_look.panel_id_text;
    // At the click, flipped or shifted to stay inside the application window.
    place_next_window_at_point(name, menu_look.pos);
    // `Begin` takes the padding over when it opens the window, so the push must come first. The
    // matching pop stands after `End`, outside the condition, and so runs whether or not the
    // window is visible.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kMenuInnerMargin, kMenuInnerMargin));
    if (ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        // Above the plan and its inspector windows; what the menu opens lies above it.
        float_above(ctx, plan_window, FloatLayer::Menu);
        // Gives the title the height of a framed row, since the close button is later placed on
        // this same row at `title_row.y`.
        ImGui::AlignTextToFramePadding();
        const ImVec2 title_row = ImGui::GetCursorScreenPos();
        ImGui::TextUnformatted(title.data(), title.data() + title.size());
        // Must be read before the separator, which becomes the last item in its turn.
        const float title_right = ImGui::GetItemRectMax().x;
        ImGui::Separator();
        // 4 points of space, and the body at least the kind's width.
        ImGui::Dummy(ImVec2(menu_look.width, 4.0f));
        // Controls get half the kind's width by default: 150 for a menu 300 wide, 100 for one 200
        // wide. The pop stands inside the same condition, after the close button.
        ImGui::PushItemWidth(menu_look.width * 0.5f);
        body();
        // The close button on the title's row at the body's right end, drawn once the
        // body's width is known: the menu is as wide as this frame's body, never held
        // at an earlier frame's width by its own button.
        const char* close_label = "\xC3\x97##menu_close";  // "×"
        // Measures the glyph alone, because `CalcTextSize` would by default count the
        // "##menu_close" part as visible text. The frame padding on both sides makes up the rest
        // of the button's width.
        const float close_width = ImGui::CalcTextSize("\xC3\x97").x + ImGui::GetStyle().FramePadding.x * 2.0f;
        // The furthest right edge reached by the items so far, including the spacer of the kind's
        // width. With this edge at 300 and a button 20 wide the button starts at 280; if the title
        // ends at 290 and the spacing is 8, it starts at 298 instead and the menu grows, so the
        // title is never covered.
        const float body_right = ImGui::GetCurrentWindow()->DC.CursorMaxPos.x;
        ImGui::SetCursorScreenPos(
            ImVec2(std::max(title_right + ImGui::GetStyle().ItemSpacing.x, body_right - close_width), title_row.y));
        if (ImGui::Button(close_label)) close_request = true;
        note_menu_control(ctx, menu_look.panel_id_text, "close");
        ImGui::PopItemWidth();
    }
    // ImGui wants `End` after every `Begin`, whatever `Begin` returned.
    ImGui::End();
    ImGui::PopStyleVar();
}

// Draws nothing and leaves the mode as it is when the edge index no longer leads to a segment. The
// segment's id is copied in a block of its own, so that the model access has ended before the menu
// is drawn and messages are sent.
void show_ps_cm(Context& ctx, LevelViewport& viewport, lib_model::graph::EdgeIndex index, lib_geometry::Pos2 pos) {
    std::optional<lib_model::PathSegmentId> segment;
    {
        const auto model = viewport.model().read();
        if (const auto* weight = model->paths.edge_weight(index)) segment = weight->id;
    }
    if (!segment) return;
    // The kind is put together again just to look up its layout, so that window ids and widths
    // stay defined in one place.
    const MenuFrameLayout menu_look = menu_frame_layout(ContextMenuKind{ContextMenuKind::PathSegment{index, pos}}, viewport.id());
    bool close_request = false;
    bool split = false;
    bool remove = false;
    cm_area(ctx, menu_look, i18n::text(ctx, menu_look.title), close_request, [&] {
        split = menu_button(ctx, menu_look.panel_id_text, "context-segment-split");
        ImGui::Separator();
        remove = menu_button(ctx, menu_look.panel_id_text, "context-segment-delete");
    });
    if (close_request) viewport.exit_ui_mode(ctx);
    if (split) {
        // A segment whose ends are gone gives an error: nothing happens, the menu stays.
        if (auto geometry = viewport.prepare_ui_mode_new_pp_by_splitting_ps(index)) {
            // The new mode replaces the menu's mode, hence no `exit_ui_mode` on this path. It
            // starts from the position where the menu was opened, not from the pointer on the
            // split button.
            viewport.set_ui_mode(ctx, UiMode{UiMode::NewPathPointBySplittingSegment{
                                          pos, geometry->start, geometry->end, geometry->direction, index}});
        }
    } else if (remove) {
        // The command names the segment by its id, read at the start of this frame, rather than by
        // its edge index in the graph.
        viewport.send_message(Msg{Msg::ExecutePathSegmentCommand{{PathSegmentCmd::PathSegmentDelete{*segment, std::nullopt}}}});
        viewport.exit_ui_mode(ctx);
    }
}

// Works on a copy of the sign taken at the start of the frame and sends at most one command per
// frame. If the sign no longer exists, nothing is drawn.
void show_sign_cm(Context& ctx, LevelViewport& viewport, const lib_model::SignKey& key, lib_geometry::Pos2 pos) {
    // The values the controls need, copied so that no model access is held while they run. The
    // copied rotation, label vector and type also go into the commands as the old values.
    struct SignCopy {
        std::string id_code;
        float rot = 0.0f;
        lib_geometry::Vec2 label_rayon;
        lib_model::SignTypeKey sign_type;
        lib_model::sign::sign_type::SignCategory category{};
    };
    std::optional<SignCopy> copy;
    {
        const auto model = viewport.model().read();
        if (const auto* sign = model->signs.get(key)) {
            copy = SignCopy{sign->id_code, sign->rot, sign->label_rayon, sign->id.stk, sign->id.category};
        }
    }
    if (!copy) return;
    const MenuFrameLayout menu_look = menu_frame_layout(ContextMenuKind{ContextMenuKind::Sign{pos, key}}, viewport.id());
    lib_i18n::FluentArgs args;
    args.set("code", copy->id_code);
    bool close_request = false;
    bool leave = false;
    // One slot for the whole menu: a control drawn later overwrites what an earlier one stored in
    // the same frame, so delete, drawn last, wins over an edit.
    std::optional<SignCmd> pending;
    cm_area(ctx, menu_look, i18n::text(ctx, menu_look.title, args), close_request, [&] {
        menu_space(4.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(3.0f, 5.0f));
        if (ImGui::BeginTable("sf_ctx_grid", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            menu_label(ctx, "sign-face-rotation");
            ImGui::TableNextColumn();
            // Shown within (−180°, 180°] without a negative zero; stored as it is until edited.
            float rotation = widgets::shown_angle(copy->rot, 1);
            // The model holds radians and the field shows degrees; the factor is the radians in
            // one degree, so a stored pi/2 appears as 90. If no format can be made, the row keeps
            // its label but has no field.
            auto format = lib_i18n::numeric::NumericFormat::with_formatter(i18n::context(ctx).formatter(),
                                                                           std::numbers::pi / 180.0, 1);
            if (format) {
                // The sign key is part of the id, so the field of one sign does not share its
                // state with that of another.
                const Id field = Id::from_text(fmt::format("sign-rotation_{}", key));
                // Value, step and limits are all in radians, not in the unit shown: pi/360 is half
                // a degree, and the limits are -180 and 180 degrees.
                const Response response =
                    widgets::NumericInput{field,
                                          rotation,
                                          std::make_shared<const lib_i18n::numeric::NumericFormat>(std::move(*format)),
                                          "",
                                          "\xC2\xB0",
                                          std::numbers::pi / 360.0,
                                          -std::numbers::pi_v<float>,
                                          std::numbers::pi_v<float>}
                        .ui(ctx);
                note_menu_control(ctx, menu_look.panel_id_text, "sign-face-rotation");
                // Relies on the field's own report rather than on comparing values. A sign stored
                // at 3*pi/2 is shown as -90 degrees, so a comparison would find a difference in
                // every frame and rewrite the sign without an edit. The old value in the command
                // is the stored one, not the shown one.
                if (response.changed) pending = SignCmd{SignCmd::SignRotate{key, copy->rot, rotation}};
            }

            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            menu_label(ctx, "context-point-label-position");
            ImGui::TableNextColumn();
            // The stored vector need not match one of the label positions. In that case a message
            // takes the selector's place and the vector stays untouched.
            if (auto position = lib_geometry::label_position_try_from(copy->label_rayon)) {
                lib_geometry::LabelPosition picked = *position;
                ImGui::PushID("sign_label_position");
                (void)painter::ui_label_position_selector(ctx, picked);
                ImGui::PopID();
                // The command takes the old value as the raw vector and the new one as a named
                // position.
                if (picked != *position) pending = SignCmd{SignCmd::SignSetLabelPosition{key, copy->label_rayon, picked}};
            } else {
                menu_label(ctx, "context-point-label-error");
            }

            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            menu_label(ctx, "context-point-sign-type");
            ImGui::TableNextColumn();
            // Starts from the current type, so the check below sends a command just for a real
            // change; an emptied choice or the same type again does nothing. The list is limited
            // to types of the sign's own category.
            std::optional<lib_model::SignTypeKey> chosen = copy->sign_type;
            // With both viewport and sign in the id, the same sign opened in two viewports gets
            // two separate selectors.
            views::ui_signtype_combo(
                ctx, Id::from_text(fmt::format("sn_cm_stk_id_{}_{}", viewport.id(), key)), viewport.model(), chosen,
                views::signtypes_of_category(copy->category));
            note_menu_control(ctx, menu_look.panel_id_text, "context-point-sign-type");
            if (chosen && *chosen != copy->sign_type) {
                pending = SignCmd{SignCmd::SignSetType{key, copy->sign_type, *chosen}};
            }

            ImGui::TableNextRow();
            // The first column stays empty, so that the button lines up with the controls above
            // it.
            ImGui::TableNextColumn();
            ImGui::TableNextColumn();
            if (menu_button(ctx, menu_look.panel_id_text, "context-sign-regenerate")) {
                pending = SignCmd{SignCmd::SignMsgGenerateForSign{key}};
                leave = true;
            }
            ImGui::EndTable();
        }
        // Belongs to the push before `BeginTable` and stands outside the condition, because the
        // push has happened even if the table was not begun. `EndTable`, in contrast, may be
        // called only for a table that was begun.
        ImGui::PopStyleVar();
        menu_space(6.0f);
        ImGui::Separator();
        menu_space(4.0f);
        if (menu_button(ctx, menu_look.panel_id_text, "context-sign-delete")) {
            pending = SignCmd{SignCmd::SignRemove{key, std::nullopt}};
            leave = true;
        }
    });
    // Regenerating and deleting close the menu, while a change of rotation, label position or type
    // leaves it open for further edits. The command is sent after the close check, so one stored
    // in the same frame as a click on the close button still goes out.
    if (close_request || leave) viewport.exit_ui_mode(ctx);
    if (pending) viewport.send_message(Msg{Msg::ExecuteSignCommand{std::move(*pending)}});
}

// Decides which buttons are enabled by building each layout command and throwing it away, so a
// button is enabled exactly when its command can be built from the current selection. This happens
// in every frame the menu is shown.
void show_group_cm(Context& ctx, LevelViewport& viewport, lib_geometry::Pos2 pos) {
    using viewport::LayoutAction;
    // Runs parallel to `kLayoutHints` and `enabled`: index i must mean the same action in all
    // three, so reorder them together.
    static constexpr std::array<std::pair<LayoutAction, std::string_view>, 4> kLayoutButtons{{
        {LayoutAction::AlignHorizontally, "align-horizontal-center"},
        {LayoutAction::AlignVertically, "align-vertical-center"},
        {LayoutAction::DistributeHorizontally, "align-horizontal-spacing"},
        {LayoutAction::DistributeVertically, "align-vertical-spacing"},
    }};
    static constexpr std::array<lib_i18n::MessageId, 4> kLayoutHints{
        "context-selection-align-horizontal", "context-selection-align-vertical",
        "context-selection-distribute-horizontal", "context-selection-distribute-vertical"};
    std::array<bool, 4> enabled{};
    bool can_group = false;
    {
        const auto model = viewport.model().read();
        // All four commands and the grouping check below use one model access, so they judge the
        // same state.
        for (std::size_t i = 0; i < kLayoutButtons.size(); ++i) {
            enabled[i] = viewport::build_selection_command(viewport.selection(), *model, viewport.level_key(),
                                                           kLayoutButtons[i].first)
                             .has_value();
        }
        can_group = !viewport::selected_targetpoint_ids_for_grouping(viewport.selection(), *model, viewport.level_key())
                         .empty();
    }

    const MenuFrameLayout menu_look = menu_frame_layout(ContextMenuKind{ContextMenuKind::Group{pos}}, viewport.id());
    bool close_request = false;
    std::optional<LayoutAction> clicked;
    bool group = false;
    cm_area(ctx, menu_look, i18n::text(ctx, menu_look.title), close_request, [&] {
        for (std::size_t i = 0; i < kLayoutButtons.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            // The fallback buttons all carry the label "##layout"; without the index in the id
            // stack ImGui could not tell them apart.
            ImGui::PushID(static_cast<int>(i));
            ImGui::BeginDisabled(!enabled[i]);
            bool pressed = false;
            const float side = 20.0f;
            // Asks for the icon at twice the button's side, 40 pixels for 20 points, which leaves
            // detail for dense displays.
            if (auto texture = icon_texture(ctx, kLayoutButtons[i].second, static_cast<std::uint32_t>(side * 2.0f))) {
                pressed = ImGui::ImageButton(imgui_texture_id(*texture), ImVec2(side, side));
            } else {
                // Without a texture the button is blank but still works, and its hover text tells
                // what it does.
                pressed = ImGui::Button("##layout", ImVec2(side + 4.0f, side + 4.0f));
            }
            ImGui::EndDisabled();
            note_menu_control(ctx, menu_look.panel_id_text, std::string(kLayoutHints[i].view()));
            // A disabled button explains nothing.
            if (enabled[i]) (void)widgets::hover_text(ctx, i18n::text(ctx, kLayoutHints[i]));
            if (pressed && enabled[i]) clicked = kLayoutButtons[i].first;
            ImGui::PopID();
        }
        menu_space(6.0f);
        ImGui::Separator();
        menu_space(4.0f);
        group = menu_button(ctx, menu_look.panel_id_text, "context-selection-group", can_group);
        (void)widgets::hover_text(ctx, i18n::text(ctx, can_group ? lib_i18n::MessageId("context-selection-group-hint")
                                                                : lib_i18n::MessageId("context-selection-required")));
    });
    if (close_request) viewport.exit_ui_mode(ctx);
    if (clicked) {
        // Built anew from the model as it is now, because the commands tried above were not kept.
        // If none results, the menu stays open. The variable lives outside the block, so that the
        // model access is over when the message is sent.
        std::optional<lib_model::commands::model::ModelCmd> command;
        {
            const auto model = viewport.model().read();
            command = viewport::build_selection_command(viewport.selection(), *model, viewport.level_key(), *clicked);
        }
        if (command) {
            viewport.send_message(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
            viewport.exit_ui_mode(ctx);
        }
    } else if (group) {
        // An empty list means that nothing could be grouped, and the menu then stays open.
        auto messages = viewport::create_destination_group_from_selection(viewport.selection(), viewport.model(),
                                                                          viewport.level_key());
        // Moves the messages out but not the list's elements themselves, so the emptiness check
        // that follows still tells whether there was anything to send.
        for (auto& message : messages) viewport.send_message(std::move(message));
        if (!messages.empty()) viewport.exit_ui_mode(ctx);
    }
}

// `screen_pos` places the window, while `model_pos` is where a new point goes. The body merely
// notes the chosen action; the switch carries it out once the window is closed off. An export is
// not done here but returned as a request, which `show` hands on.
std::optional<LevelPlanExportRequest> show_level_cm(Context& ctx, LevelViewport& viewport,
                                                    lib_geometry::Pos2 screen_pos, lib_geometry::Pos2 model_pos) {
    const MenuFrameLayout menu_look =
        menu_frame_layout(ContextMenuKind{ContextMenuKind::Level{screen_pos, model_pos}}, viewport.id());
    enum class Action : std::uint8_t { None, AddPoint, Import, Recalibrate, Remove, ExportSvg, ExportPdf };
    Action action = Action::None;
    bool close_request = false;
    cm_area(ctx, menu_look, i18n::text(ctx, menu_look.title), close_request, [&] {
        if (menu_button(ctx, menu_look.panel_id_text, "context-level-add-point")) action = Action::AddPoint;
        menu_space(4.0f);
        ImGui::Separator();
        menu_space(4.0f);
        const std::string drawing_title = i18n::text(ctx, "context-level-drawing");
        const bool drawing_open = ImGui::CollapsingHeader(fmt::format("{}##context-level-drawing", drawing_title).c_str());
        // Noted before the section's contents are drawn, while the header is still the last item.
        // The buttons inside are recorded only in frames where the section is open.
        note_menu_control(ctx, menu_look.panel_id_text, "context-level-drawing");
        if (drawing_open) {
            menu_space(4.0f);
            if (menu_button(ctx, menu_look.panel_id_text, "context-level-import-drawing")) action = Action::Import;
            (void)widgets::hover_text(ctx, i18n::text(ctx, "context-level-import-drawing-hint"));
            // Looked up only while the section is open. Import does not depend on it, so a level
            // without a drawing can still get one; recalibrating and removing need an existing
            // drawing.
            bool enabled = false;
            {
                const auto model = viewport.model().read();
                enabled = level_drawing_actions_enabled(model->levels.find(viewport.level_key()));
            }
            menu_space(4.0f);
            if (menu_button(ctx, menu_look.panel_id_text, "context-level-recalibrate", enabled)) action = Action::Recalibrate;
            (void)widgets::hover_text(ctx, i18n::text(ctx, "context-level-recalibrate-hint"));
            menu_space(4.0f);
            if (menu_button(ctx, menu_look.panel_id_text, "context-level-remove-drawing", enabled)) action = Action::Remove;
            (void)widgets::hover_text(ctx, i18n::text(ctx, "context-level-remove-drawing-hint"));
        }
        menu_space(4.0f);
        ImGui::Separator();
        const std::string export_title = i18n::text(ctx, "context-level-export-plan");
        const bool export_open = ImGui::CollapsingHeader(fmt::format("{}##context-level-export-plan", export_title).c_str());
        note_menu_control(ctx, menu_look.panel_id_text, "context-level-export-plan");
        if (export_open) {
            if (menu_button(ctx, menu_look.panel_id_text, "context-level-export-svg")) action = Action::ExportSvg;
            (void)widgets::hover_text(ctx, i18n::text(ctx, "context-level-export-svg-hint"));
            menu_space(4.0f);
            if (menu_button(ctx, menu_look.panel_id_text, "context-level-export-pdf")) action = Action::ExportPdf;
            (void)widgets::hover_text(ctx, i18n::text(ctx, "context-level-export-pdf-hint"));
        }
    });
    if (close_request) viewport.exit_ui_mode(ctx);
    switch (action) {
        case Action::None:
            break;
        case Action::AddPoint:
            // Where the secondary click was, not where the pointer is now.
            if (model_pos.is_finite()) {
                // A position that is not finite creates no point, yet the menu closes in both
                // cases.
                viewport.send_message(Msg{Msg::ExecutePathPointCommand{
                    {lib_model::commands::path_point::PathPointCmd::PathPointCreate{viewport.level_key(), model_pos,
                                                                                     std::nullopt}}}});
            }
            viewport.exit_ui_mode(ctx);
            break;
        case Action::Import:
            viewport.level_pick_and_load_drawing(ctx);
            break;
        // The braces are needed: without them the later cases would jump past the initialisation
        // of `input`, which C++ forbids. The mode change itself ends the menu's mode, so there is
        // no separate exit.
        case Action::Recalibrate: {
            lib_model::level::drawing::CalibrationInput input;
            input.ms_mu = viewport.model().read()->length_unit;
            input.recalibration = true;
            viewport.set_ui_mode(ctx, UiMode{UiMode::Calibration{std::move(input)}});
            break;
        }
        // The removal message goes out first; then the viewport's drawing is marked dirty and a
        // repaint requested, so that the change does not wait for the next input to be shown.
        case Action::Remove:
            viewport.exit_ui_mode(ctx);
            viewport.send_message(Msg{Msg::ExecuteLevelCommand{{LevelCmd::DrawingRemove{viewport.level_key(), std::nullopt}}}});
            viewport.drawing().mark_dirty();
            ctx.request_repaint();
            break;
        // Both exports leave the menu and return at once, differing only in the file format put in
        // the request.
        case Action::ExportSvg:
        case Action::ExportPdf:
            viewport.exit_ui_mode(ctx);
            return LevelPlanExportRequest{viewport.level_key(),
                                          action == Action::ExportPdf ? PlanFileFormat::Pdf : PlanFileFormat::Svg};
    }
    return std::nullopt;
}

}  // namespace lib_gui::plan::context_menu
