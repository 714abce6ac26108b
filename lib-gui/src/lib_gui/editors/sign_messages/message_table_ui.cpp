// Drawing the sign inspector: the notices above the table, the toolbar, the rows and
// their cells with the pointer interaction (selection, menus, drag to reorder, hover
// announcement), and the overlays painted over the finished table.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/editors/sign_messages/direction_widgets.hpp"
#include "lib_gui/editors/sign_messages/dropdown_menu_button.hpp"
#include "lib_gui/editors/sign_messages/message_reordering.hpp"
#include "lib_gui/editors/sign_messages/ordering_diagnostics.hpp"
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/cursor.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/sorted_table/export.hpp"
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_gui/views/inspection/reason_lines.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::sign_inspector";
// Height of the bands along the table's top and bottom edges in which a drag scrolls the table.
// The speed grows in a straight line from zero at a band's inner edge to kAutoscrollStep at the
// table's edge.
constexpr float kAutoscrollZone = 28.0f;
// Largest scroll distance of one frame, reached at the table's edge and kept when the pointer goes
// past it.
constexpr float kAutoscrollStep = 10.0f;
// Seconds the pointer has to rest on a selected message before its explanation opens; measured
// against ImGui::GetTime().
constexpr double kHoverExplanationDelay = 2.0;

using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

GuiColor rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return GuiColor::from_rgba_unmultiplied(r, g, b, a);
}

// In the fill and line pairs the capacity visual's `hidden` flag picks the member, in draw_cell.
// The separator, label and capacity colours belong to the face bands that paint_table_overlays
// draws.
struct OverlayColours {
    GuiColor fill_shown, fill_hidden, line_shown, line_hidden, separator_fill, separator_lines, face_label, capacity;
    float capacity_line_width, separator_line_width;
};

// Both results are positional, so a new or moved member of OverlayColours has to be matched in
// both lists. The cell fills have a low alpha because they lie over the row's own background; the
// separator fill is opaque.
OverlayColours overlay_colours(bool dark) {
    if (dark) {
        return {rgba(74, 152, 98, 68),   rgba(172, 82, 84, 68),   rgba(128, 216, 153, 186), rgba(232, 143, 145, 186),
                rgba(56, 63, 74, 255),   rgba(192, 198, 212, 90), rgba(214, 219, 230, 255), rgba(188, 196, 210, 255),
                1.0f,                    1.0f};
    }
    return {rgba(58, 176, 102, 36), rgba(198, 72, 78, 36),    rgba(22, 118, 64, 130),  rgba(150, 44, 50, 130),
            rgba(226, 232, 240, 255), rgba(74, 82, 96, 104), rgba(56, 63, 76, 255), rgba(71, 79, 94, 255),
            1.35f,                   1.1f};
}

// Alpha is scaled along with the colour channels, so an opaque colour comes out translucent: with
// 0.45, an alpha of 255 becomes 115. The factor has to lie between 0 and 1 for each result to fit
// its byte.
GuiColor scaled(GuiColor colour, float factor) {
    GuiColor out;
    for (std::size_t i = 0; i < 4; ++i) {
        out.rgba[i] = static_cast<std::uint8_t>(std::lround(static_cast<float>(colour.rgba[i]) * factor));
    }
    return out;
}

// Refers to the item submitted last, so it has to follow the widget it explains before any other
// item is drawn. The text goes through "%s" so that a percent sign in it is not read as a format.
void tooltip(const std::string& text) {
    if (ImGui::IsItemHovered() && !text.empty()) ImGui::SetTooltip("%s", text.c_str());
}

// True in the frame in which the entry is chosen; a disabled entry is drawn but does not report a
// choice, so callers need no second check of `enabled`.
bool menu_item(Context& ctx, lib_i18n::MessageId id, bool enabled) {
    const std::string label = i18n::text(ctx, id);
    return ImGui::MenuItem(label.c_str(), nullptr, false, enabled);
}

// The values a frame of the body reads from the project once.
struct ProjectValues {
    lib_model::message_sorting::DirectionPresentationSpec directions;
    std::vector<lib_model::text_render::UniversalFallbackFont> fonts;
    views::WalkingDistanceFormat distances;  // the project's units, the reader's numbers
};

// An override marker: an icon as `paint_icon_with_tint` draws it, in a scope whose
// interaction height is three quarters of the style's.
constexpr float kOverrideMarkerScale = 0.75f;

// The side follows the style: an interaction height of 24 gives 24 * 0.75 - 4 = 14. The lower
// limit of 1 keeps the allocated square from vanishing or turning negative with a very small
// style.
Response paint_override_marker(Context& ctx, const ImageSource& image, GuiColor tint) {
    const float side = std::max(ctx.style().spacing.interact_size.y * kOverrideMarkerScale - 4.0f, 1.0f);
    Response response = allocate_exact_size(ctx, lib_geometry::Vec2{side, side}, Sense::click_only());
    paint_image(ctx, image, icon_square(response.rect, side, false), tint);
    return response;
}

// The separator's fonts: the style's text style, else the proportional family at
// `fallback_size` points.
fonts::FontId separator_font(const Style& style, fonts::TextStyle text_style, float fallback_size) {
    const auto found = style.text_styles.find(text_style);
    if (found != style.text_styles.end()) return found->second;
    return fonts::FontId{fallback_size, fonts::FontFamily::proportional()};
}

// Text drawn in a font of its own size; the current font when that font is not loaded.
struct SeparatorText {
    ImFont* font = nullptr;
    float size = 0.0f;

    // Font and size are replaced together. Keeping the requested size with the fallback font would
    // draw these texts at a size that differs from the rest of the interface.
    SeparatorText(Context& ctx, const fonts::FontId& id) : font(ctx.font(id)), size(id.size) {
        if (font == nullptr) {
            font = ImGui::GetFont();
            size = ImGui::GetFontSize();
        }
    }
    // Measures at the stored size and without wrapping, so the result matches what draw() paints;
    // ImGui::CalcTextSize would use the current font instead.
    ImVec2 measure(const std::string& text) const {
        return font->CalcTextSizeA(size, std::numeric_limits<float>::max(), 0.0f, text.c_str());
    }
    void draw(ImDrawList* list, ImVec2 at, GuiColor colour, const std::string& text) const {
        list->AddText(font, size, at, colour.to_imgui(), text.c_str());
    }
    // `text` as it fits in `width`: whole, or cut short at a character with an ellipsis
    // (nothing when not even that fits).
    std::string fitted(const std::string& text, float width) const {
        // Returns early for text that fits, so the ellipsis is added only to text that was really
        // shortened. A negative width is allowed: nothing fits it, not even an empty text, and the
        // result is empty.
        if (measure(text).x <= width) return text;
        const std::string ellipsis = "\xE2\x80\xA6";
        std::string cut = text;
        // Each pass removes one whole UTF-8 character and measures again with the ellipsis added,
        // so the first hit is the longest version that fits.
        while (!cut.empty()) {
            // Drops the last character (its continuation bytes with it).
            std::size_t end = cut.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
            // `end` now stands on the lead byte of the last character, so cutting here cannot
            // leave half a character behind. The spaces before the cut go too, which puts the
            // ellipsis directly after a visible character.
            cut.resize(end);
            while (!cut.empty() && cut.back() == ' ') cut.pop_back();
            // Once all characters are gone the result is empty, even where a lone ellipsis would
            // fit.
            if (measure(cut + ellipsis).x <= width) return cut.empty() ? std::string() : cut + ellipsis;
        }
        return {};
    }
};

}  // namespace

// --- Before the table ------------------------------------------------------------------

void SignInspectorMessages::prepare_data_to_display(Context& ctx) {
    // The rows are rebuilt before the notices and the dialog are drawn, so that this frame's table
    // starts from the model as it is now.
    rebuild_rows_in_context(i18n::context(ctx));
    show_ordering_notices(ctx);
    if (manual_message_dialog_) show_manual_message_modal(ctx);
}

// Up to two framed notices appear: one while regenerated messages are awaited, one with the
// ordering diagnostics of the current scope. The second leaves out its regenerate button while the
// first is shown, so the button never appears twice.
void SignInspectorMessages::show_ordering_notices(Context& ctx) {
    const MessageOrderingUiState state = message_ordering_ui_state();
    const Visuals& visuals = ctx.visuals();
    // The height of the frame is known only after its contents are laid out, yet its fill has to
    // lie behind them. The contents therefore go to the upper draw channel first, then the fill
    // and border to the lower one, and the merge puts them in the right order.
    const auto frame = [&](GuiColor fill, const std::function<void()>& contents) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // ImGui does not support nested channel splits on one draw list, so `contents` must not
        // split this list itself.
        draw->ChannelsSplit(2);
        draw->ChannelsSetCurrent(1);
        const ImVec2 start = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(start.x + 8.0f, start.y + 4.0f));
        // The group turns everything `contents` draws into one item, whose rectangle then gives
        // the bottom and right edges of the frame.
        ImGui::BeginGroup();
        contents();
        ImGui::EndGroup();
        const ImVec2 end(std::max(ImGui::GetItemRectMax().x, start.x + ImGui::GetContentRegionAvail().x) ,
                         ImGui::GetItemRectMax().y + 4.0f);
        draw->ChannelsSetCurrent(0);
        draw->AddRectFilled(start, end, fill.to_imgui(), 4.0f);
        const Stroke& stroke = visuals.widgets.noninteractive.bg_stroke;
        if (!stroke.is_empty()) draw->AddRect(start, end, stroke.color.to_imgui(), 4.0f, 0, stroke.width);
        draw->ChannelsMerge();
        // Moving the cursor alone does not count as content; the empty item registers the frame's
        // lower edge, so that what follows starts below it and the window's content size includes
        // the bottom padding.
        ImGui::SetCursorScreenPos(ImVec2(start.x, end.y));
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
        add_space(4.0f);
    };
    // Regenerates for the whole sign, also when the table shows just one face. Without a scope a
    // click has no effect.
    const auto regenerate_button = [&] {
        const std::string label = i18n::text(ctx, "inspector-regenerate");
        if (ImGui::Button(label.c_str()) && scope_) send_sign_command(SignCmd{SignCmd::SignMsgGenerateForSign{scope_->sign_key()}});
    };
    if (state.regeneration_unresolved) {
        frame(scaled(visuals.widgets.hovered.bg_fill, 0.45f), [&] {
            // One branch is spelled out as a MessageId so that both branches share that type.
            const lib_i18n::MessageId id = state.auto_update_sign_msgs ? lib_i18n::MessageId("inspector-order-pending-auto")
                                                                       : "inspector-order-pending-manual";
            const std::string text = i18n::text(ctx, id);
            ImGui::PushStyleColor(ImGuiCol_Text, visuals.warn_fg_color.to_imgui());
            // Position 0 wraps at the right edge of the window's content, so a long notice grows
            // downwards and not sideways.
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(text.c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            // The two pops above submit no item, so the hover test in tooltip() still refers to
            // the notice text.
            tooltip(state.auto_update_sign_msgs
                        ? "Reordering is disabled while message ordering waits for regenerated messages after the sign "
                          "type change. Automatic message updates are enabled; regeneration will resolve this state."
                        : "Reordering is disabled while message ordering waits for regenerated messages after the sign "
                          "type change. Regenerate messages now, or re-enable automatic message updates to resolve "
                          "this state.");
            regenerate_button();
        });
    }
    // The pending notice above does not need a scope, so this check comes after it; the
    // diagnostics do need one.
    if (!scope_) return;
    // The diagnostics are copied out under the read lock and drawn after it is released, because
    // the notice contains a button that sends a command. A sign that is no longer in the model has
    // no diagnostics to show.
    std::vector<FaceMessageOrderingDiagnostic> diagnostics;
    {
        auto model = model_.read();
        if (model->signs.get(scope_->sign_key()) == nullptr) return;
        diagnostics = scoped_message_ordering_diagnostics(*model, *scope_);
    }
    if (diagnostics.empty()) return;
    // One face with an identity problem is enough to give the whole notice its warning colours and
    // a regenerate button; otherwise it stays a plain, faint remark.
    const bool problem = std::ranges::any_of(diagnostics, [](const auto& d) { return d.has_identity_problem(); });
    const GuiColor text_colour = problem ? visuals.warn_fg_color : visuals.text_color();
    const GuiColor fill = problem ? scaled(visuals.widgets.hovered.bg_fill, 0.45f) : visuals.faint_bg_color;
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    frame(fill, [&] {
        ImGui::PushStyleColor(ImGuiCol_Text, text_colour.to_imgui());
        ImGui::PushTextWrapPos(0.0f);
        for (const auto& d : diagnostics) {
            const std::string text = d.explanation(ui);
            ImGui::TextUnformatted(text.c_str());
            // Has to stay inside the loop, directly after its line, so that each diagnostic shows
            // its own message on hover.
            tooltip(d.message());
        }
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        // With regeneration unresolved the first notice already carries this button.
        if (problem && !state.regeneration_unresolved) regenerate_button();
    });
}

// --- Toolbar and menus -----------------------------------------------------------------

void SignInspectorMessages::toolbar_ui(Context& ctx) {
    if (!scope_) return;
    // On the toolbar row, after the table's indent (not on a line of its own below it).
    ImGui::SameLine();
    const std::string add = i18n::text(ctx, "inspector-add-manual");
    if (ImGui::SmallButton(add.c_str())) open_new_manual_message_dialog();
    ImGui::SameLine();
    const bool face_scope = scope_->face() != nullptr;
    const std::string label = i18n::text(ctx, face_scope ? lib_i18n::MessageId("inspector-face-actions")
                                                         : "inspector-more-actions");
    const ImGuiStyle& style = ImGui::GetStyle();
    constexpr lib_geometry::Vec2 kLeastActionsSize{104.0f, 0.0f};
    // Measured with the same label and least size that the button is drawn with below; a
    // difference between the two calls would break the right alignment.
    const float width = dropdown_menu_button_size(label, false, kLeastActionsSize).x;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - style.ItemSpacing.x;
    // The row's buttons side by side, the last one keeping its gap from the right edge.
    toolbar_width_ = ImGui::GetCursorScreenPos().x + width + style.ItemSpacing.x -
                     (ImGui::GetWindowPos().x + ImGui::GetCursorStartPos().x);
    // The button moves to the right edge but never back over the buttons before it. With the
    // cursor at 300, a right limit of 600 and a width of 130 it starts at 470; with a limit of 420
    // it stays at 300. The move has to follow the measurement of `toolbar_width_`, which would
    // otherwise include the empty space in between.
    ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, right - width), ImGui::GetCursorScreenPos().y));
    // face() returns a pointer into the scope it is called on, so the menu works from a local copy
    // that stays unchanged even if an action replaces `scope_`.
    const SignMessageTableScope scope = *scope_;
    dropdown_menu_button(ctx, label, false,
                         [&] {
                             if (const SignFaceRef* face = scope.face()) {
                                 show_face_actions_menu(ctx, *face);
                             } else {
                                 show_sign_actions_menu(ctx, scope.sign_key());
                             }
                         },
                         kLeastActionsSize);
}

// The enabled states are worked out anew in each frame that draws the menu, so entries follow
// changes of the model while it is open.
void SignInspectorMessages::show_sign_actions_menu(Context& ctx, const SignKey& sign) {
    if (menu_item(ctx, "inspector-add-manual", true)) open_new_manual_message_dialog();
    ImGui::Separator();
    // One list serves both the enabled check and the reset, so the action covers exactly the
    // messages the check looked at.
    const std::vector<SignMsgKey> keys = message_keys_for_sign(sign);
    if (menu_item(ctx, "inspector-reset-visibility", can_reset_visibility_overrides(keys))) {
        reset_visibility_overrides(keys);
    }
    bool can_reset_order = false;
    {
        auto model = model_.read();
        can_reset_order = model->can_reset_sign_message_order(sign);
    }
    if (menu_item(ctx, "inspector-reset-order", can_reset_order)) {
        // Starts as a failure that the block below overwrites. The block limits the read lock to
        // building the command, so sending and logging happen after it is released.
        lib_utils::Result<SignCmd> command = lib_utils::fail("");
        {
            auto model = model_.read();
            command = SignCmd::reset_sign_message_order(*model, sign);
        }
        // The check that enabled the entry and the building of the command use separate locks, and
        // the model may change between them. An enabled entry can therefore still fail; the
        // failure is logged and nothing is sent.
        if (command) {
            send_sign_command(std::move(*command));
        } else {
            OVX_WARN("Unable to reset sign message order: {}", command.error().message);
        }
    }
    ImGui::Separator();
    if (menu_item(ctx, "inspector-regenerate", true) && scope_) {
        send_sign_command(SignCmd{SignCmd::SignMsgGenerateForSign{scope_->sign_key()}});
    }
    ImGui::Separator();
    // Asked once for both entries, so the CSV export and the TSV copy are enabled or disabled
    // together.
    const bool exportable = has_exportable_data();
    if (menu_item(ctx, "inspector-export-csv", exportable)) export_csv(ctx);
    if (menu_item(ctx, "table-copy-tsv", exportable)) copy_tsv();
}

// Shared by the toolbar in the face scope and by the button on each face band of the whole-sign
// table. It acts on the face it is given and not on `scope_`, which may hold the whole sign.
void SignInspectorMessages::show_face_actions_menu(Context& ctx, const SignFaceRef& face) {
    // Passing the face hands it to the dialog, unlike the sign menu and the toolbar button, which
    // open it without one.
    if (menu_item(ctx, "inspector-add-manual", true)) open_new_manual_message_dialog(face);
    ImGui::Separator();
    const std::vector<SignMsgKey> keys = message_keys_for_face(face);
    if (menu_item(ctx, "inspector-reset-visibility", can_reset_visibility_overrides(keys))) {
        reset_visibility_overrides(keys);
    }
    bool can_reset_order = false;
    {
        auto model = model_.read();
        can_reset_order = model->can_reset_signface_message_order(face);
    }
    if (menu_item(ctx, "inspector-reset-order", can_reset_order)) {
        // Same pattern as in the sign menu: the command is built under its own short lock, and a
        // failure there is logged instead of sent.
        lib_utils::Result<SignCmd> command = lib_utils::fail("");
        {
            auto model = model_.read();
            command = SignCmd::reset_sign_face_message_order(*model, face);
        }
        if (command) {
            send_sign_command(std::move(*command));
        } else {
            OVX_WARN("Unable to reset sign-face message order: {}", command.error().message);
        }
    }
}

// Draws one of two menus. With `selection_menu` set, the entries act on all selected messages and
// the function returns; otherwise the editing and visibility entries act on `key`, while the
// ordering entries act on the selection.
void SignInspectorMessages::show_message_context_menu(Context& ctx, const SignMsgKey& key, bool is_manual) {
    const MessageMenuItems items = message_menu_items(key, is_manual);
    if (items.selection_menu) {
        if (menu_item(ctx, "inspector-selection-visible", items.selection_visible)) set_selected_messages_visibility(true);
        if (menu_item(ctx, "inspector-selection-hidden", items.selection_hidden)) set_selected_messages_visibility(false);
        if (menu_item(ctx, "inspector-reset-override", items.reset_override)) {
            // The set is copied into a list of its own, so the reset does not walk `selection_`
            // itself.
            reset_visibility_overrides(std::vector<SignMsgKey>(selection_.begin(), selection_.end()));
        }
        if (menu_item(ctx, "inspector-reset-order", items.reset_order)) reset_selected_message_order();
        return;
    }
    if (items.edit_manual_shown) {
        if (menu_item(ctx, "inspector-edit-manual", true)) open_manual_message_dialog_for_existing(key);
        ImGui::Separator();
    }
    if (items.message_present) {
        if (menu_item(ctx, "inspector-toggle-visibility", true)) {
            // The current mark is read when the entry is chosen, not when the menu opens. A
            // message that is marked sends {key, true, false}, the old state followed by the new
            // one; if the message has gone in the meantime, `marked` stays empty and nothing is
            // sent.
            std::optional<bool> marked;
            {
                auto model = model_.read();
                if (const auto* message = model->sign_messages.find(key)) marked = message->marked();
            }
            if (marked) send_sign_command(SignCmd{SignCmd::SignMsgSetMarked{key, *marked, !*marked}});
        }
        if (menu_item(ctx, "inspector-reset-override", items.reset_override)) reset_visibility_overrides({key});
    }
    ImGui::Separator();
    // The move and the order reset take no key and work on the selection. They rely on table_body
    // having put the row into the selection on the secondary click that opened this menu.
    if (menu_item(ctx, "inspector-move-up", items.move_up)) move_selected_message(false);
    if (menu_item(ctx, "inspector-move-down", items.move_down)) move_selected_message(true);
    if (menu_item(ctx, "inspector-reset-order", items.reset_order)) reset_selected_message_order();
}

// Passes no separator, where copy_tsv passes a tab; otherwise both take their bytes from the same
// builder. On failure a warning is logged and the save is not started.
void SignInspectorMessages::export_csv(Context& ctx) const {
    auto bytes = as_csv_buffer(std::nullopt);
    if (!bytes) {
        OVX_WARN("Unable to export Message Schedule CSV: {}", bytes.error().message);
        return;
    }
    sorted_table::save_csv_export(ctx, *bytes, csv_file_name());
}

// Nothing reaches the clipboard when building the text fails, so its earlier content stays.
void SignInspectorMessages::copy_tsv() const {
    auto bytes = as_csv_buffer('\t');
    if (!bytes) {
        OVX_WARN("Unable to copy Message Schedule TSV: {}", bytes.error().message);
        return;
    }
    sorted_table::copy_tsv_to_clipboard(*bytes);
}

// --- The rows --------------------------------------------------------------------------

void SignInspectorMessages::announce_hovered(std::optional<SignMsgKey> key) {
    // table_body calls this in each frame for the row under the pointer; the comparison turns that
    // into one message per change. An empty key announces that no message is hovered any more.
    if (announced_hovered_message_ == key) return;
    announced_hovered_message_ = key;
    messenger_.notify_dispatcher(Msg{Msg::SignMessageHovered{key}});
}

// Shows the reasons for one message as a tooltip. The built row is kept together with its key and
// the model revision, so resting on a message does not rebuild it in each frame.
void SignInspectorMessages::hover_explanation(Context& ctx, const SignMsgKey& key) {
    // Read before the lock is taken. If the model changes in between, the entry is stored under
    // the older revision and the next call rebuilds it, instead of keeping outdated content under
    // a new revision.
    const std::uint64_t revision = model_.revision();
    if (!explanation_ || explanation_->key != key || explanation_->model_revision != revision) {
        // The row stays empty when the message is no longer in the model. That result is kept as
        // well, and no tooltip is drawn for it.
        HoverExplanation built{key, revision, std::nullopt, {}};
        {
            auto model = model_.read();
            if (const auto* message = model->sign_messages.find(key)) {
                built.row = lib_gui::views::inspection::build_sign_overlay_row(*model, *message);
            }
            // The cached format has no number formatter; the formatter belongs to the UI context
            // and is set on a copy in each frame. A changed regional format thus takes effect
            // without a rebuild.
            built.distances = views::walking_distance_format(*model, nullptr);
        }
        explanation_ = std::move(built);
    }
    if (!explanation_->row) return;
    views::WalkingDistanceFormat distances = explanation_->distances;
    distances.formatter = i18n::context(ctx).formatter();
    ImGui::BeginTooltip();
    lib_gui::views::inspection::show_sign_overlay_reason_ui(
        ctx, *explanation_->row, [&](float distance) { return views::walking_distance_text(distance, distances); });
    ImGui::EndTooltip();
}

void SignInspectorMessages::widen_right_aligned_columns() {
    // The Distance and Weight columns grow (from the next frame) to their widest text
    // drawn and a cell padding; they never shrink below their defined widths.
    ImGuiTable* table = ImGui::GetCurrentTable();
    // Slot 0 holds the distance and slot 1 the weight, as draw_cell fills them. They are cleared
    // before the early return, so each frame collects its own widths.
    const std::array<float, 2> widest = widest_right_aligned_text_;
    widest_right_aligned_text_ = {};
    if (table == nullptr) return;
    const std::size_t columns[2] = {kDistanceColumn, kWeightColumn};
    for (std::size_t i = 0; i < 2; ++i) {
        // ImGui counts columns by their place among the visible ones, while `column_defs_` is
        // indexed by the fixed column number. With visible columns {0, 1, 4}, column 4 is the
        // table's column 2. A column that is not visible, or in which no text was drawn, is left
        // alone.
        const auto shown = std::ranges::find(visible_columns_, columns[i]);
        if (shown == visible_columns_.end() || widest[i] <= 0.0f) continue;
        const auto at = static_cast<int>(shown - visible_columns_.begin());
        // Keeps the index inside the table's column array if the table has fewer columns than
        // `visible_columns_`.
        if (at >= table->ColumnsCount) continue;
        ImGuiTableColumn& column = table->Columns[at];
        const float needed =
            right_aligned_column_width(column_defs_[columns[i]].column_width.width, widest[i], table->CellPaddingX);
        // A negative request means that ImGui has not settled the width yet, and it is left to do
        // so. The other test lets the column grow only, so a width that is already larger, such as
        // one the user dragged, is kept.
        if (column.WidthRequest >= 0.0f && column.WidthRequest < needed) column.WidthRequest = needed;
    }
}

// Runs one frame of the table in a fixed order: check the running drag and scroll for it, draw the
// rows while collecting drop target, hover and separators, then finish the drag, adjust column
// widths and clear a hover that has ended. `display_order` maps a position on screen to an index
// into `rows_`.
void SignInspectorMessages::table_body(Context& ctx, std::span<const std::size_t> display_order,
                                       sorted_table::TableBody& body) {
    const std::set<SignFaceRef> reorderable = reorderable_faces_with_authoritative_rows(display_order);

    // The drop target is found again in each frame from the row under the pointer. Without the
    // reset, releasing outside the rows would use the target of an earlier frame.
    message_order_drop_.reset();
    insertion_line_y_.reset();
    if (message_order_drag_) {
        const auto order = authoritative_orders_.find(message_order_drag_->face);
        // The rows may have been rebuilt since the drag began. It goes on only while its face can
        // still be reordered and the dragged message occurs exactly once in that face's order;
        // otherwise it is dropped without a change.
        const bool valid = reorderable.contains(message_order_drag_->face) && order != authoritative_orders_.end() &&
                           std::ranges::count(order->second, message_order_drag_->message_key) == 1;
        if (!valid) {
            message_order_drag_.reset();
        } else if (ImGui::IsMousePosValid()) {
            const ImGuiTable* table = ImGui::GetCurrentTable();
            const float top = table ? table->InnerClipRect.Min.y : ImGui::GetWindowPos().y;
            const float bottom = table ? table->InnerClipRect.Max.y : top + ImGui::GetWindowHeight();
            const float y = ImGui::GetMousePos().y;
            float amount = 0.0f;
            // With the table's top at 100 and the pointer at 107, the share is (128 - 107) / 28 =
            // 0.75 and the table scrolls up by 7.5. The lower band mirrors this, and the limits to
            // 0 and 1 cap the speed outside the table.
            if (y < top + kAutoscrollZone) {
                amount = -kAutoscrollStep * std::min(1.0f, std::max(0.0f, (top + kAutoscrollZone - y) / kAutoscrollZone));
            } else if (y > bottom - kAutoscrollZone) {
                amount = kAutoscrollStep *
                         std::min(1.0f, std::max(0.0f, (y - (bottom - kAutoscrollZone)) / kAutoscrollZone));
            }
            if (amount != 0.0f) ImGui::SetScrollY(ImGui::GetScrollY() + amount);
            // A pointer held still produces no input, so each frame of a drag asks for the next
            // one; otherwise the scrolling would stop until the mouse moves.
            ctx.request_repaint();
        }
    }

    ProjectValues project;
    {
        // The lock ends with this block, before the rows are drawn: cells, menus and the hover
        // explanation take the read lock themselves. The distance format gets its number formatter
        // further down, from the UI context.
        auto model = model_.read();
        project.directions = model->direction_presentation_spec;
        project.fonts = model->universal_font_order;
        project.distances = views::walking_distance_format(*model, nullptr);
    }
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    const auto visuals_by_row = row_capacity_visuals(display_order);
    // Covers popups at any level that are open before the rows are drawn; a row that draws its own
    // menu sets it as well. The click handling receives it to tell whether a click happens with a
    // popup open.
    bool popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    std::optional<SignMsgKey> hovered_this_frame;
    const ImGuiStyle& style = ImGui::GetStyle();
    // One height for all rows, headers included. The item spacing is part of it, which is why the
    // row rectangles are widened by half a spacing where they have to meet.
    const float row_height = ImGui::GetFrameHeight() + style.ItemSpacing.y;
    project.distances.formatter = ui.formatter();

    body.rows(row_height, rows_.size(), [&](std::size_t position, sorted_table::TableRow& table_row) {
        // The body is given the number of all rows, but the display order may be shorter or hold
        // an index beyond the rows; such positions stay empty.
        if (position >= display_order.size() || display_order[position] >= rows_.size()) return;
        const std::size_t index = display_order[position];
        // Works on a copy with localised texts, so `rows_` keeps the stored values.
        const DataRow shown = inspector_display_row(rows_[index], project.distances, ui);
        const bool draggable = shown.shown && shown.is_message && reorderable.contains(shown.face);
        const bool selected = shown.message_key && selection_.contains(*shown.message_key);
        // Taken from the last known hover, because the row's own hover test follows only after its
        // cells are drawn. A selected row shows its selection colour even when it is hovered.
        const bool hovered = shown.message_key && hovered_message_ == shown.message_key;
        if (selected) {
            ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, ctx.visuals().selection.bg_fill.to_imgui());
        } else if (hovered) {
            ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, ctx.visuals().widgets.hovered.weak_bg_fill.to_imgui());
        }
        // Pushed before the cells and popped right after them, ahead of the early returns below,
        // so the colour stack stays balanced on every path.
        if (selected) ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().selection.stroke.color.to_imgui());
        std::optional<Response> badge;
        const auto visual = visuals_by_row.find(index);
        for (std::size_t column : visible_columns_) {
            if (!table_row.next_cell()) continue;
            draw_cell(ctx, shown, column, visual == visuals_by_row.end() ? nullptr : &visual->second, draggable, badge);
            (void)project;
        }
        if (selected) ImGui::PopStyleColor();
        const lib_geometry::Rect rect = table_row.rect();
        ImDrawList* draw = ImGui::GetWindowDrawList();

        // Draws a line above the first message of each run of hidden messages within a face. In
        // the order shown, shown, hidden, hidden the third row gets it and the fourth does not.
        if (shown.is_message && !shown.shown) {
            bool starts_run = true;
            // Looks back for the nearest earlier message of the same face, passing over headers
            // and other faces, which may lie in between when the table is sorted. If there is
            // none, the hidden row leads its face and gets the line.
            for (std::size_t p = position; p-- > 0;) {
                const std::size_t earlier = display_order[p];
                if (earlier >= rows_.size()) continue;
                if (rows_[earlier].face == shown.face && rows_[earlier].is_message) {
                    starts_run = rows_[earlier].shown;
                    break;
                }
            }
            if (starts_run) {
                const ImGuiTable* table = ImGui::GetCurrentTable();
                const Stroke& stroke = ctx.visuals().widgets.noninteractive.fg_stroke;
                // The table's background clip rectangle makes the line span the visible width of
                // the table and not just the row's rectangle.
                const float left = table ? table->BgClipRect.Min.x : rect.min.x;
                const float right = table ? table->BgClipRect.Max.x : rect.max.x;
                draw->AddLine(ImVec2(left, rect.min.y), ImVec2(right, rect.min.y), stroke.color.to_imgui(), stroke.width);
            }
        }

        const ImVec2 mouse = ImGui::GetMousePos();
        // A purely geometric test that ignores windows lying on top, so the click handling below
        // combines it with `window_hovered`.
        const bool pointer_in_row = ImGui::IsMousePosValid() && mouse.x >= rect.min.x && mouse.x <= rect.max.x &&
                                    mouse.y >= rect.min.y && mouse.y <= rect.max.y;
        if (!shown.is_message) {
            // A header is no place to drop a message, so a target set by a neighbouring row
            // earlier in this frame is withdrawn.
            if (message_order_drag_ && pointer_in_row) {
                message_order_drop_.reset();
                insertion_line_y_.reset();
            }
            // Only the data is kept here; paint_table_overlays draws the band across all columns
            // once the table is finished.
            face_separators_.push_back(
                {shown.face_label, shown.face_capacity_text, rect, shown.face, shown.sign_has_several_faces});
            return;
        }
        if (!shown.message_key) return;
        const SignMsgKey key = *shown.message_key;
        // Built from the row's index in `rows_` and not from its place on screen, so that sorting
        // the table does not hand a row's interaction state to another one.
        const Id row_id = Id::from_text("sign_inspector_row").with_number(index);
        const auto interaction = sorted_table::full_row_interaction(ctx, rect, row_id);
        // The second flag keeps this true while an item is held down, as during a drag.
        const bool window_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                                           ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

        // Secondary click and the row's context menu.
        const std::string menu_id = fmt::format("sign_inspector_row_menu_{}", index);
        if (pointer_in_row && window_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
            // A secondary click inside the selection keeps it, so the menu can act on all selected
            // messages; a click elsewhere first makes that row the only selected one.
            if (!selection_.contains(key)) {
                selection_.clear();
                selection_.insert(key);
            }
            ImGui::OpenPopup(menu_id.c_str());
        }
        if (ImGui::BeginPopup(menu_id.c_str())) {
            popup_open = true;
            show_message_context_menu(ctx, key, shown.is_manual);
            ImGui::EndPopup();
        }

        if (badge && badge->drag_started) {
            // The drag is stored as face and message key and not as a row index, because the rows
            // are rebuilt while it is running.
            message_order_drag_ = MessageOrderDrag{shown.face, key};
            message_order_drop_.reset();
        }
        if (message_order_drag_) {
            const float half = style.ItemSpacing.y * 0.5f;
            // Half the item spacing is added above and below so that neighbouring rows meet. With
            // a spacing of 4 each side gains 2, and a pointer in the gap between two rows still
            // finds a target.
            const lib_geometry::Rect grown({rect.min.x, rect.min.y - half}, {rect.max.x, rect.max.y + half});
            if (ImGui::IsMousePosValid() && mouse.x >= grown.min.x && mouse.x <= grown.max.x && mouse.y >= grown.min.y &&
                mouse.y <= grown.max.y) {
                const auto order = authoritative_orders_.find(shown.face);
                if (message_order_drag_->face == shown.face && order != authoritative_orders_.end()) {
                    // The result names both the index in the face's order and the height at which
                    // the line is drawn, so the two cannot disagree. Without a result the target
                    // found so far in this frame stays.
                    if (auto insertion = message_order_insertion_for_row(order->second, key, grown, {mouse.x, mouse.y})) {
                        message_order_drop_ = MessageOrderDrop{shown.face, insertion->index};
                        insertion_line_y_ = InsertionLine{shown.face, insertion->line_y};
                    }
                } else if (message_order_drag_->face != shown.face) {
                    // A message can be moved only within its own face; over another face's row
                    // there is no target.
                    message_order_drop_.reset();
                    insertion_line_y_.reset();
                }
            }
        }

        if (interaction.clicked) {
            const bool toggle = ImGui::GetIO().KeyCtrl;
            // The selection is tested after the click was handled: a Ctrl click that removes the
            // row from the selection must not select its destination node.
            if (handle_row_primary_click(key, toggle, popup_open) && selection_.contains(key)) {
                select_destination_node_for_message(key);
            }
        }
        // Editing is offered for manual messages. A double click that landed on the number badge
        // is left out, since the badge has its own interaction.
        if (pointer_in_row && window_hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && shown.is_manual &&
            !(badge && badge->double_clicked)) {
            open_manual_message_dialog_for_existing(key);
        }

        if (interaction.hovered) {
            hovered_this_frame = key;
            announce_hovered(key);
            const double now = ImGui::GetTime();
            if (hovered_message_ == key) {
                // The explanation is tied to selected messages. An unselected row keeps the timer
                // empty, so selecting it under a resting pointer starts the full delay from that
                // moment.
                if (!selection_.contains(key)) {
                    hover_started_at_.reset();
                } else if (!hover_started_at_) {
                    hover_started_at_ = now;
                } else if (now - *hover_started_at_ >= kHoverExplanationDelay) {
                    hover_explanation(ctx, key);
                } else {
                    // Without input no further frame would come, so one is requested for the
                    // moment the delay ends: with a start at 10.0 and the time now 10.5, in 1.5
                    // seconds.
                    const double remaining = kHoverExplanationDelay - (now - *hover_started_at_);
                    ctx.request_repaint_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(remaining)));
                }
            } else {
                hovered_message_ = key;
                // On a newly hovered row the delay starts at once if the row is already selected;
                // a delay that ran on another row does not carry over.
                hover_started_at_ = selection_.contains(key) ? std::optional<double>(now) : std::nullopt;
            }
        } else if (hovered_message_ == key) {
            hover_started_at_.reset();
        }
    });

    // Comes after the rows because the drop target is known only once the row under the pointer
    // has been drawn.
    finish_message_order_drag(ImGui::IsMouseReleased(ImGuiMouseButton_Left), ImGui::IsMouseDown(ImGuiMouseButton_Left));
    widen_right_aligned_columns();

    // Also covers a hovered message whose row has disappeared or scrolled away. Its end is
    // announced once, and only if a hover was announced before.
    if (!hovered_this_frame) {
        hovered_message_.reset();
        hover_started_at_.reset();
        if (announced_hovered_message_) announce_hovered(std::nullopt);
    }
    (void)ui;
}

// --- Cells -----------------------------------------------------------------------------

void SignInspectorMessages::draw_cell(Context& ctx, const DataRow& row, std::size_t column,
                                      const RowCapacityVisual* visual, bool draggable,
                                      std::optional<Response>& badge_response) {
    // Draws one cell in two steps: the capacity tint, if there is one, then the content by column.
    // Only the state cell fills `badge_response`, and only for a draggable row.
    const bool dark = ctx.visuals().dark_mode;
    if (visual != nullptr) {
        // The cell's own background: the tints of neighbouring cells and rows meet
        // without overlapping; a step's line runs along the row's top edge.
        const OverlayColours colours = overlay_colours(dark);
        // ImGui paints cell backgrounds over row backgrounds, so the selection or hover colour
        // stays visible through the translucent tint.
        ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg,
                               (visual->hidden ? colours.fill_hidden : colours.fill_shown).to_imgui());
        const ImGuiTable* table = ImGui::GetCurrentTable();
        if (table != nullptr && (visual->step_boundary || visual->hidden_boundary)) {
            // The background rectangle includes the cell padding, so the pieces drawn by
            // neighbouring cells join into one line across the row.
            const ImRect cell = ImGui::TableGetCellBgRect(table, table->CurrentColumn);
            ImGui::GetWindowDrawList()->AddLine(
                cell.Min, ImVec2(cell.Max.x, cell.Min.y),
                (visual->hidden ? colours.line_hidden : colours.line_shown).to_imgui(), colours.capacity_line_width);
        }
    }
    // The cells of a header row stay without content; its label, capacity and button are painted
    // later as one band.
    if (!row.is_message) return;
    const GuiColor tint = ctx.visuals().widgets.active.fg_stroke.color;
    switch (column) {
        case kStateColumn: draw_state_cell(ctx, row, draggable, badge_response); return;
        case kMessageColumn: {
            // A message whose content is missing shows a localised placeholder in place of its
            // stored text.
            const std::string text = row.content_missing ? i18n::text(ctx, "report-unknown-target") : row.text;
            std::vector<fonts::UniversalFallbackFont> fonts;
            {
                auto model = model_.read();
                fonts = views::toolkit_fonts(model->universal_font_order);
            }
            text::UniversalText universal{text::universal_font_id(ctx, fonts::TextStyle::Body), text, fonts,
                                          ctx.visuals().text_color(), text::WrapMode::Truncate};
            // Moves the text down to the middle of the frame height that the icons and badges of
            // the row use.
            ImGui::AlignTextToFramePadding();
            (void)text::show_universal_text_with_shared_renderer(ctx, Id::from_text("sign_inspector_bidi_renderer"),
                                                                 universal,
                                                                 std::max(1.0f, ImGui::GetContentRegionAvail().x),
                                                                 Sense::hover());
            return;
        }
        case kDirectionColumn: {
            // The starting name stays for a message without a direction. A fingerpost shows the
            // same arrow for every direction; other signs take the icon from the project's
            // direction settings.
            std::string_view name = "dice-1";
            if (row.direction) {
                if (is_fingerpost_) {
                    name = "arrow-square-fingerpost";
                } else {
                    lib_model::message_sorting::DirectionIcon icon;
                    {
                        auto model = model_.read();
                        icon = model->direction_presentation_spec.icon_for(*row.direction);
                    }
                    name = views::direction_icon_name(icon);
                }
            }
            (void)paint_icon_centered_with_tint(ctx, lib_gui::icon(name), tint);
            return;
        }
        case kDistanceColumn:
        case kWeightColumn: {
            const std::string& text = column == kDistanceColumn ? row.distance_text : row.weight_text;
            const float width = ImGui::CalcTextSize(text.c_str()).x;
            const float left = ImGui::GetCursorScreenPos().x;
            const float right = left + ImGui::GetContentRegionAvail().x;
            const ImGuiTable* table = ImGui::GetCurrentTable();
            // The last column may reach beyond the visible part of the table, so the visible edge
            // is passed along with the cell's own right edge.
            const float visible_right = table != nullptr ? table->InnerClipRect.Max.x : right;
            const float padding = table != nullptr ? table->CellPaddingX : 0.0f;
            ImGui::SetCursorScreenPos(
                ImVec2(right_aligned_cell_text_x(left, right, visible_right, padding, width), ImGui::GetCursorScreenPos().y));
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(text.c_str());
            // Collected for widen_right_aligned_columns, which runs after the rows. The slots have
            // to keep the order of its column list, distance first and weight second.
            widest_right_aligned_text_[column == kDistanceColumn ? 0 : 1] =
                std::max(widest_right_aligned_text_[column == kDistanceColumn ? 0 : 1], width);
            return;
        }
        // The remaining columns draw the value that their column definition produces from the row.
        default: column_defs_[column].cell_value(row).ui(ctx, sorted_table::HAlign::Center); return;
    }
}

// The cell is a line of fixed slots: a number badge or an equally wide gap, the eye that toggles
// the display, and then either a hand for a manual message or a marker for an override.
void SignInspectorMessages::draw_state_cell(Context& ctx, const DataRow& row, bool draggable,
                                            std::optional<Response>& badge_response) {
    const GuiColor tint = ctx.visuals().widgets.active.fg_stroke.color;
    const Visuals& visuals = ctx.visuals();
    // Tightens the horizontal spacing between the icons. The pop stands at the end, so an early
    // return added in between would leave the style stack unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
    ImGui::Dummy(ImVec2(2.0f, 0.0f));
    ImGui::SameLine();
    const float height = ImGui::GetFrameHeight();
    // Taken before the badge is allocated, which moves the cursor; the badge is painted relative
    // to this point.
    const ImVec2 slot = ImGui::GetCursorScreenPos();
    if (row.order_number) {
        const std::string number = fmt::format("{}", *row.order_number);
        // The id comes from the message key, so a running drag stays with its message when rows
        // are rebuilt or change places.
        const Id badge_id = Id::from_text("sign_inspector_badge").with_number(row.message_key ? std::hash<SignMsgKey>{}(*row.message_key) : 0);
        Response response = allocate_exact_size(ctx, badge_id, {22.0f, height},
                                                draggable ? Sense::drag_only() : Sense::hover());
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 text_size = ImGui::CalcTextSize(number.c_str());
        // The box follows the number's width but never leaves its slot: a number 7 wide gives a
        // box of 13, placed 4.5 from the slot's left edge.
        const float w = std::min(22.0f, text_size.x + 6.0f);
        const float h = text_size.y + 2.0f;
        const ImVec2 min(slot.x + (22.0f - w) * 0.5f, slot.y + (height - h) * 0.5f);
        const ImVec2 max(min.x + w, min.y + h);
        draw->AddRectFilled(min, max, visuals.widgets.inactive.bg_fill.to_imgui(), 3.0f);
        const Stroke& stroke = visuals.widgets.inactive.bg_stroke;
        if (!stroke.is_empty()) draw->AddRect(min, max, stroke.color.to_imgui(), 3.0f, 0, stroke.width);
        draw->AddText(ImVec2(min.x + 3.0f, min.y + 1.0f), visuals.text_color().to_imgui(), number.c_str());
        // A small triangle in the lower right corner of the badge marks a manually applied order.
        if (row.manual_order_applied) {
            draw->AddTriangleFilled(ImVec2(max.x - 1.0f, max.y - 1.0f), ImVec2(max.x - 6.0f, max.y - 1.0f),
                                    ImVec2(max.x - 1.0f, max.y - 6.0f), visuals.selection.stroke.color.to_imgui());
        }
        std::string hint;
        if (row.manual_order_applied && draggable) {
            hint = i18n::text(ctx, "inspector-manual-order-drag");
        } else if (row.manual_order_applied) {
            hint = i18n::text(ctx, "inspector-manual-order");
        } else if (draggable) {
            hint = i18n::text(ctx, "inspector-drag-order");
        }
        if (response.hovered && !hint.empty()) ImGui::SetTooltip("%s", hint.c_str());
        if (draggable) {
            if (response.hovered) ctx.set_cursor(CursorIcon::Grab);
            // Handed to table_body, which starts the drag from it and keeps a double click on the
            // badge from opening the editor.
            badge_response = response;
        }
    } else {
        // Takes the same space as a badge, so the eye icons of all rows stand in one column.
        ImGui::Dummy(ImVec2(22.0f, height));
    }
    ImGui::SameLine();
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    // Valid only when the row has an automatic state: each state other than 1 counts as hidden
    // here. Both tooltip helpers handle kNoAutomaticState before they call it.
    const auto status_args = [&] {
        return lib_i18n::FluentArgs{
            {"current", ui.text(row.shown ? lib_i18n::MessageId("inspector-status-shown") : "inspector-status-hidden")},
            {"automatic",
             ui.text(row.automatic_state == 1 ? lib_i18n::MessageId("inspector-status-shown") : "inspector-status-auto-hidden")}};
    };
    const auto override_tooltip = [&] {
        if (row.automatic_state == kNoAutomaticState) return ui.text("inspector-override-status");
        return ui.text("inspector-override-states", status_args());
    };
    const auto linked_tooltip = [&] {
        if (row.automatic_state == kNoAutomaticState) return ui.text("inspector-linked-override-status");
        return ui.text("inspector-linked-override-states", status_args());
    };
    const Response eye = paint_icon_with_tint(ctx, lib_gui::icon(row.shown ? "eye" : "eye-off"), tint);
    if (eye.hovered) {
        // A message's own override takes precedence over a linked one, and the marker below
        // follows the same order.
        const std::string hint = row.overridden         ? override_tooltip()
                                 : row.linked_override ? linked_tooltip()
                                                        : ui.text("inspector-toggle-display");
        ImGui::SetTooltip("%s", hint.c_str());
    }
    if (eye.clicked && row.message_key) {
        // Sends the state this row displays together with its opposite, in the order old, new.
        send_sign_command(SignCmd{SignCmd::SignMsgSetMarked{*row.message_key, row.shown, !row.shown}});
    }
    // A manual message shows the hand and no override marker, even if an override flag is set.
    if (row.is_manual) {
        ImGui::SameLine();
        const Response hand = paint_icon_with_tint(ctx, lib_gui::icon("hand"), tint);
        if (hand.hovered) ImGui::SetTooltip("%s", ui.text("inspector-manual-message").c_str());
    } else if (row.overridden || row.linked_override) {
        ImGui::SameLine();
        // A nested scope with three quarters of the interaction height: the marker is
        // smaller than the eye.
        const Response marker = paint_override_marker(ctx, lib_gui::icon(row.overridden ? "user-edit" : "user-down-01"), tint);
        if (marker.hovered) ImGui::SetTooltip("%s", (row.overridden ? override_tooltip() : linked_tooltip()).c_str());
    }
    ImGui::PopStyleVar();
}

// --- Overlays ----------------------------------------------------------------------------

void SignInspectorMessages::paint_table_overlays(Context& ctx) {
    // Takes the list that table_body filled and leaves an empty one, so each band is painted once
    // and the next frame starts fresh.
    std::vector<FaceSeparatorOverlay> separators = std::exchange(face_separators_, {});
    const OverlayColours colours = overlay_colours(ctx.visuals().dark_mode);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Placing the buttons moves the cursor; it is put back at the end, so that the overlays do not
    // shift what is laid out after the table.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const SeparatorText label_text(ctx, separator_font(ctx.style(), fonts::TextStyle::Button, 12.0f));
    const SeparatorText capacity_text(ctx, separator_font(ctx.style(), fonts::TextStyle::Small, 11.0f));
    for (const auto& separator : separators) {
        const auto& r = separator.rect;
        if (!std::isfinite(r.min.x) || !std::isfinite(r.min.y) || !std::isfinite(r.max.x) || !std::isfinite(r.max.y)) continue;
        // Half a spacing on each side makes the band fill the whole row height, including the gaps
        // to its neighbours.
        const ImVec2 min(r.min.x - style.ItemSpacing.x * 0.5f, r.min.y - style.ItemSpacing.y * 0.5f);
        const ImVec2 max(r.max.x + style.ItemSpacing.x * 0.5f, r.max.y + style.ItemSpacing.y * 0.5f);
        draw->AddRectFilled(min, max, colours.separator_fill.to_imgui());
        draw->AddLine(min, ImVec2(max.x, min.y), colours.separator_lines.to_imgui(), colours.separator_line_width);
        draw->AddLine(ImVec2(min.x, max.y), max, colours.separator_lines.to_imgui(), colours.separator_line_width);
        float x = min.x + 8.0f;
        const float cy = (min.y + max.y) * 0.5f;
        // The button at the band's right end, as wide as its label needs, kept in view
        // when the table scrolls sideways; the texts are cut short, with an ellipsis, before it.
        const std::string actions = i18n::text(ctx, "inspector-face-actions");
        const float button_height = std::min(ImGui::GetFrameHeight(), 20.0f);
        const lib_geometry::Vec2 button = dropdown_menu_button_size(actions, true, {104.0f, button_height});
        const float right = std::min(r.max.x, draw->GetClipRectMax().x) - style.ItemSpacing.x;
        // With a row ending at 900, a clip edge at 700, a spacing of 8 and a button 104 wide, the
        // button starts at 588 and the texts end at 582. In a very narrow table it stops at the
        // band's left edge.
        const float button_left = std::max(min.x, right - button.x);
        const float text_right = button_left - 6.0f;
        // With a single face the label says nothing new, so the capacity text takes its place at
        // the left.
        if (separator.sign_has_several_faces) {
            const std::string label = label_text.fitted(
                i18n::text(ctx, "inspector-face-label", {{"face", separator.face_label}}), text_right - x);
            const ImVec2 size = label_text.measure(label);
            label_text.draw(draw, ImVec2(x, cy - size.y * 0.5f), colours.face_label, label);
            // The second pass, shifted by a fraction of a pixel, makes the label look bolder
            // without a bold font.
            label_text.draw(draw, ImVec2(x + 0.35f, cy - size.y * 0.5f), colours.face_label, label);
            x += size.x + 10.0f;
        }
        // Gets the space the label has left. If that is used up the width is negative, and
        // fitted() returns an empty text.
        const std::string capacity = capacity_text.fitted(separator.face_capacity_text, text_right - x);
        const ImVec2 size = capacity_text.measure(capacity);
        capacity_text.draw(draw, ImVec2(x, cy - size.y * 0.5f), colours.capacity, capacity);

        ImGui::SetCursorScreenPos(ImVec2(button_left, cy - button_height * 0.5f));
        ImGui::PushID("face_actions");
        // All bands have a button with the same label; the face's hash keeps their ids, and with
        // them their open menus, apart.
        ImGui::PushID(static_cast<int>(std::hash<SignFaceRef>{}(separator.face)));
        const SignFaceRef face = separator.face;
        dropdown_menu_button(ctx, actions, true, [&] { show_face_actions_menu(ctx, face); }, {104.0f, button_height});
        ImGui::PopID();
        ImGui::PopID();
    }
    if (!separators.empty()) ImGui::SetCursorScreenPos(cursor);
    // The drag may have ended in table_body in this same frame, so its state is checked again
    // here. Painted last, the line lies over the bands.
    if (insertion_line_y_ && message_order_drag_ && insertion_line_y_->face == message_order_drag_->face) {
        const ImVec2 clip_min = draw->GetClipRectMin();
        const ImVec2 clip_max = draw->GetClipRectMax();
        draw->AddLine(ImVec2(clip_min.x, insertion_line_y_->y), ImVec2(clip_max.x, insertion_line_y_->y),
                      ctx.visuals().selection.stroke.color.to_imgui(), 2.0f);
    }
}

}  // namespace lib_gui::editors::sign_messages
