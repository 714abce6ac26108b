/*
 * Runs the window frame by frame: a tab switch queued earlier is applied first, then the strip,
 * the current tab's body and the footer are drawn, and the clicks they report are acted on
 * afterwards. Two results travel to a later frame through members: the requested tab with the
 * frame number it was asked in, and the window size worked out from the measured body. Finishing
 * and closing both ask the embedded editors about unsaved input, and closing also compares the
 * model with the text taken in the constructor.
 */
#include "lib_gui/editors/new_project_configurator.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "lib_gui/editors/discard_confirmation.hpp"
#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_utils/json/writer.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::new_project_configurator";
constexpr std::array kTabs{ConfiguratorTab::General, ConfiguratorTab::MessageDisplay, ConfiguratorTab::SignTypes,
                           ConfiguratorTab::Levels};

lib_i18n::MessageId tab_label(ConfiguratorTab tab) {
    switch (tab) {
        case ConfiguratorTab::General: return "configurator-general";
        case ConfiguratorTab::MessageDisplay: return "configurator-message-display";
        case ConfiguratorTab::SignTypes: return "configurator-sign-types";
        case ConfiguratorTab::Levels: return "configurator-levels";
    }
    return "configurator-general";
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

// The application window's content area less 32 points each way.
lib_geometry::Vec2 available_area() {
    const ImVec2 size = ImGui::GetMainViewport()->WorkSize;
    // The floor of 1 keeps both sides positive in a tiny window. show_window uses them as upper
    // bounds of std::clamp with a lower bound of 1, which needs the upper one to be no smaller.
    return {std::max(size.x - 32.0f, 1.0f), std::max(size.y - 32.0f, 1.0f)};
}

}  // namespace

std::optional<std::string> model_snapshot(const lib_model::model::Model& model) {
    lib_utils::json::Writer w;
    to_json(w, model);
    auto text = std::move(w).finish();
    if (!text) {
        OVX_WARN("The new project's model could not be written: {}", text.error().message);
        return std::nullopt;
    }
    return std::move(*text);
}

// The editors take copies of the handle, and the move into model_ comes last because members are
// built in the order the class declares them, with model_ after the editors. Declaring it earlier
// would hand them a moved-from handle.
NewProjectConfigurator::NewProjectConfigurator(ModelHandle model, SettingsHandle settings, MsgDispatcher& dispatcher)
    : sign_type_editor_(model, std::move(settings), dispatcher),
      project_editor_(model, dispatcher),
      message_display_editor_(model, dispatcher),
      levels_editor_(model, dispatcher),
      model_(std::move(model)),
      catalogues_(lib_i18n::Catalogues::bundled()) {
    auto read = model_.read();
    window_id_ = editors::window_id("new_project_configurator_window", &read.get());
    model_snapshot_ = editors::model_snapshot(*read);
}

bool NewProjectConfigurator::sign_types_pending() const {
    return sign_type_editor_.new_signtype_category_and_prefix().has_value() || sign_type_editor_.details_changed();
}

// Create or Clone mode and an open delete question count as pending by themselves, even with
// nothing typed, so the user must end them before leaving the tab.
bool NewProjectConfigurator::levels_pending() const {
    using levels_editor::LevelsEditorMode;
    return levels_editor_.modified() || levels_editor_.delete_modal_open() ||
           levels_editor_.mode() == LevelsEditorMode::Create || levels_editor_.mode() == LevelsEditorMode::Clone;
}

// Only these two tabs can hold the user back. General is absent because commit_pending pushes its
// drafts before a switch or a finish is decided.
bool NewProjectConfigurator::tab_pending(ConfiguratorTab tab) const {
    if (tab == ConfiguratorTab::SignTypes) return sign_types_pending();
    if (tab == ConfiguratorTab::Levels) return levels_pending();
    return false;
}

void NewProjectConfigurator::request_tab(Context& ctx, ConfiguratorTab tab) {
    if (tab == current_tab_) return;
    pending_tab_ = tab;
    pending_tab_frame_ = ctx.frame_number();
}

bool NewProjectConfigurator::changed(Context& ctx) {
    {
        auto read = model_.read();
        if (!model_snapshot_) return true;
        const auto now = editors::model_snapshot(*read);
        if (!now || *now != *model_snapshot_) return true;
        // Drafts may not have reached the model yet, so they are compared on their own. Trimming
        // makes "Site " equal to a stored "Site".
        if (trimmed(project_editor_.name_draft()) != read->name) return true;
        if (trimmed(project_editor_.description_draft()) != read->description.value_or("")) return true;
        if (project_editor::normalize_group_name_prefix_input(project_editor_.group_prefix_draft(), *read,
                                                              catalogues_) != read->default_group_name_prefix) {
            return true;
        }
        const auto& distance = project_editor_.signing_distance();
        if (distance.draft_distance_m != read->default_signing_distance_m ||
            distance.draft_auto_enable != read->auto_enable_signing_distance) {
            return true;
        }
        if (project_editor_.enumeration_draft() != read->sign_enumeration) return true;
    }
    const auto& display = message_display_editor_.draft();
    if (display.settings_changed() || display.reset_manual_order) return true;
    if (sign_types_pending() || levels_pending()) return true;
    return widgets::NumericInput::has_pending_edits(ctx);
}

void NewProjectConfigurator::apply_pending_tab_change(Context& ctx) {
    if (!pending_tab_ || ctx.frame_number() <= pending_tab_frame_) return;
    const ConfiguratorTab requested = *pending_tab_;
    // Cleared before the decision, so a refused switch is dropped and not retried by itself once
    // the pending input is gone.
    pending_tab_.reset();
    // General's fields are committed while it is still current; the tab is then free to change,
    // since tab_pending reports nothing for it.
    if (current_tab_ == ConfiguratorTab::General) project_editor_.commit_pending();
    if (tab_pending(current_tab_)) {
        section_warning_ = true;
        return;
    }
    current_tab_ = requested;
    section_warning_ = false;
}

std::optional<ConfiguratorTab> NewProjectConfigurator::show_tab_strip(Context& ctx) {
    std::optional<ConfiguratorTab> clicked;
    for (const ConfiguratorTab tab : kTabs) {
        if (tab != ConfiguratorTab::General) ImGui::SameLine();
        std::string label = i18n::text(ctx, tab_label(tab));
        const bool pending = tab_pending(tab);
        if (pending) label += " *";
        ImGui::PushID(static_cast<int>(tab));
        // Without an explicit width a Selectable takes the rest of the row, and the next tab would
        // have no room beside it.
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        if (ImGui::Selectable(label.c_str(), tab == current_tab_, 0, size)) clicked = tab;
        if (pending) (void)widgets::hover_text(ctx, i18n::text(ctx, "configurator-pending-section"));
        ImGui::PopID();
    }
    return clicked;
}

BodyMetrics NewProjectConfigurator::show_tab_body(Context& ctx, ConfiguratorTab tab) {
    // Leaves 70 points for the gaps, separator and footer drawn below. With 600 points free the
    // body is 530 high; with 100 it is held at 120, and with 900 at 752, which is fit_height's 750
    // content cap plus its 2 spare points.
    const float height = std::clamp(ImGui::GetContentRegionAvail().y - 70.0f, 120.0f, 752.0f);
    BodyMetrics metrics;
    ImGui::PushID("new_project_configurator_body");
    // Gives each tab its own child window, and with it its own scroll position.
    ImGui::PushID(static_cast<int>(tab));
    if (ImGui::BeginChild("body", ImVec2(0.0f, height), false, ImGuiWindowFlags_HorizontalScrollbar)) {
        switch (tab) {
            case ConfiguratorTab::General: project_editor_.show_general_ui_with_group_spacing(ctx, false); break;
            case ConfiguratorTab::MessageDisplay: message_display_editor_.show_with_group_gap(ctx, false); break;
            case ConfiguratorTab::SignTypes: sign_type_editor_.show_ui(ctx); break;
            case ConfiguratorTab::Levels: levels_editor_.show_ui(ctx); break;
        }
        // The cursor extent in ImGui's internal window already covers what was laid out in this
        // frame, including content scrolled out of view.
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        metrics.content_height = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
        metrics.visible_height = window->InnerRect.GetHeight();
    }
    // EndChild is required whatever BeginChild returned. When the child was skipped the metrics
    // stay zero.
    ImGui::EndChild();
    ImGui::PopID();
    ImGui::PopID();
    last_body_tab_ = tab;
    return metrics;
}

bool NewProjectConfigurator::show_footer(Context& ctx) {
    const float row_width = ImGui::GetContentRegionAvail().x;
    const ImVec2 start = ImGui::GetCursorPos();
    const std::string label = i18n::text(ctx, "configurator-confirm");
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 text = ImGui::CalcTextSize(label.c_str());
    const ImVec2 button(std::max(text.x + 2.0f * padding.x, ImGui::GetFrameHeight()),
                        std::max(text.y + 2.0f * padding.y, ImGui::GetFrameHeight()));
    // A button 120 wide in a row of 800 starts 340 in. One wider than the row starts at its left
    // edge.
    const float button_x = start.x + std::max(0.0f, (row_width - button.x) / 2.0f);
    ImGui::SetCursorPos(ImVec2(button_x, start.y + (40.0f - button.y) / 2.0f));
    const bool clicked = ImGui::Button(label.c_str(), button);
    if (section_warning_) {
        const float left = button_x + button.x + ImGui::GetStyle().ItemSpacing.x;
        const float space = start.x + row_width - left;
        if (space > 0.0f) {
            ImGui::SetCursorPos(ImVec2(left, start.y + (40.0f - text.y) / 2.0f));
            ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().warn_fg_color.to_imgui());
            ImGui::PushTextWrapPos(left + space);
            ImGui::TextWrapped("%s", i18n::text(ctx, "configurator-pending").c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
        }
    }
    // SetCursorPos was used freely above, so the cursor is put back at the row's lower edge; the
    // empty item makes ImGui count the full row in the window's extent.
    ImGui::SetCursorPos(ImVec2(start.x, start.y + 40.0f));
    ImGui::Dummy(ImVec2(row_width, 0.0f));
    return clicked;
}

void NewProjectConfigurator::fit_height(Context& ctx, const BodyMetrics& body, lib_geometry::Vec2 window_size, float w,
                                        float h) {
    const float content = std::min(body.content_height, 750.0f);
    // Remembered as the least body height for the other tabs, so the window does not shrink when
    // the user moves from General to a shorter one.
    if (current_tab_ == ConfiguratorTab::General) general_body_height_ = content;
    // The window's own size is not among the inputs, so a height the user drags to stays until the
    // tab changes or the content or available area moves by more than a point.
    const bool refit = last_fit_inputs_.tab != current_tab_ ||
                       std::abs(last_fit_inputs_.content_height - content) > 1.0f ||
                       std::abs(last_fit_inputs_.available_width - w) > 1.0f ||
                       std::abs(last_fit_inputs_.available_height - h) > 1.0f;
    if (!refit) return;
    last_fit_inputs_ = FitInputs{content, w, h, current_tab_};
    // With a 710-point window and 560 visible, the chrome is 150. If General has not been measured
    // and the content is 400, the target is 150 + max(550, 402) = 700.
    const float chrome = std::max(0.0f, window_size.y - body.visible_height);
    const float base = general_body_height_.value_or(550.0f);
    const float target = chrome + std::max(base, content + 2.0f);
    // The lower bound gives way in a small area: with h at 200 both bounds are 200, where a fixed
    // 360 would exceed the upper bound and break std::clamp.
    const float height = std::clamp(target, std::min(h, 360.0f), h);
    if (std::abs(height - window_size.y) > 1.0f) {
        // Left for the next frame, as this frame's window is already laid out; the repaint makes
        // that frame come without user input.
        pending_size_ = lib_geometry::Vec2{window_size.x, height};
        ctx.request_repaint();
    }
}

ConfiguratorOutcome NewProjectConfigurator::show_window(Context& ctx) {
    apply_pending_tab_change(ctx);
    // Every frame, whichever tab shows: what is unsaved compares the block with the model.
    project_editor_.follow_signing_distance();

    const lib_geometry::Vec2 area = available_area();
    const float w = area.x;
    const float h = area.y;
    editors::FloatingWindowOptions options{
        .id = window_id_,
        .title = i18n::text(ctx, "configurator-title"),
        .default_size = {std::max(std::min(w, 900.0f), 1.0f), std::max(std::min(h, 710.0f), 1.0f)},
        .min_size = lib_geometry::Vec2{std::max(std::min(w, 560.0f), 1.0f), std::max(std::min(h, 360.0f), 1.0f)},
        .max_size = lib_geometry::Vec2{w, h},
        .resizable = true,
        .collapsible = false,
        .keyboard_scope = views::KeyboardScope{views::KeyboardScope::FloatingWindow{}}};
    // Used for one frame and then cleared, which leaves the window free to be resized by hand. The
    // clamp is repeated because the area may have shrunk since the size was computed.
    if (pending_size_) {
        options.fixed_size = lib_geometry::Vec2{std::clamp(pending_size_->x, 1.0f, w), std::clamp(pending_size_->y, 1.0f, h)};
        pending_size_.reset();
    }
    bool open = true;
    ConfiguratorTab requested = current_tab_;
    if (requested_tab_) {
        requested = *requested_tab_;
        requested_tab_.reset();
    }
    bool finish = false;
    std::optional<BodyMetrics> body;
    const auto shown = editors::show_floating_window(ctx, open, options, [&] {
        if (const auto clicked = show_tab_strip(ctx)) requested = *clicked;
        add_space(4.0f);
        ImGui::Separator();
        add_space(8.0f);
        body = show_tab_body(ctx, current_tab_);
        if (section_warning_ && !tab_pending(current_tab_)) section_warning_ = false;
        add_space(8.0f);
        ImGui::Separator();
        add_space(8.0f);
        if (show_footer(ctx)) finish = true;
    });
    if (shown && body && requested == current_tab_) fit_height(ctx, *body, shown->window.response.rect.size(), w, h);
    if (requested != current_tab_) {
        pending_tab_ = requested;
        pending_tab_frame_ = ctx.frame_number();
        ctx.request_repaint();
    }
    // Commits General first, then looks for blocking input, sign types before levels. A block
    // switches tabs directly, without the queue, so that the user lands on the section that needs
    // attention.
    if (finish) {
        project_editor_.commit_pending();
        if (sign_types_pending()) {
            current_tab_ = ConfiguratorTab::SignTypes;
            section_warning_ = true;
        } else if (levels_pending()) {
            current_tab_ = ConfiguratorTab::Levels;
            section_warning_ = true;
        } else {
            return ConfiguratorOutcome::Finish;
        }
    }
    // The comparison writes the whole model as text, so it runs when a close is asked for and not
    // in each frame.
    if (!open && !discard_confirmation_open_) {
        if (!changed(ctx)) return ConfiguratorOutcome::Discard;
        discard_confirmation_open_ = true;
    }
    if (discard_confirmation_open_) {
        const std::string id = fmt::format("discard_confirmation_{:x}", window_id_.with("discard_confirmation").value);
        if (show_discard_confirmation(ctx, id, "configurator-discard-title", "configurator-discard-prompt",
                                      discard_confirmation_open_)) {
            return ConfiguratorOutcome::Discard;
        }
    }
    return ConfiguratorOutcome::KeepOpen;
}

}  // namespace lib_gui::editors
