// The calibration view: the drawing in its red frame, the rectangle being dragged, the
// two dimension labels, the confirmation dialog and the help dialog; and the level
// commands of a confirmed or an abandoned calibration.
#include "lib_gui/plan/viewport/drawing/calibration_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "lib_gui/plan/viewport/drawing/level_drawing.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/window_order.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/views/geometry_input.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::LevelKey;
using lib_model::commands::level::LevelCmd;
using lib_model::level::drawing::CalibrationInput;
using lib_model::level::drawing::CalibrationInputImage;
using widgets::NumericInput;

const GuiColor kFrameRed = GuiColor::from_rgb(255, 0, 0);
// In premultiplied form equal channels mean white at that opacity: the plate is white at 95/255,
// about 37 %, and the selection fill white at 60/255, about 24 %. The dark outline is black at
// 192/255, about 75 %.
const GuiColor kPlateGrey = GuiColor::from_premultiplied(95, 95, 95, 95);
const GuiColor kSelectionFill = GuiColor::from_premultiplied(60, 60, 60, 60);
const GuiColor kOutlineDark = GuiColor::from_premultiplied(0, 0, 0, 192);
const GuiColor kWidthGreen = GuiColor::from_rgb(0, 100, 0);

// There is no clamping: a rectangle narrower than twice `by` comes out with its min beyond its
// max.
Rect shrink(const Rect& r, float by) { return Rect{r.min + Vec2{by, by}, r.max - Vec2{by, by}}; }
Pos2 centre_of(const Rect& r) { return Pos2{(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f}; }

// Clears what was measured against the old placement of the drawing: the accepted rectangle, its
// origin, size and offset, and the rectangle being dragged. The placement itself, the unit and the
// flags for the help and the recalibration stay.
void reset_selection(CalibrationInput& input) {
    input.ss_c_rect.reset();
    input.ss_origin.reset();
    input.ms_c_rect_size.reset();
    input.ms_offset.reset();
    input.ss_c_tmp_rect = Rect{};
}

// The strong text of the help: the bold face at the body size.
void strong_text(Context& ctx, const std::string& text) {
    ImGui::PushFont(ctx.font(fonts::FontId{ImGui::GetFontSize(), fonts::FontFamily::named(fonts::kInterBoldFamily)}));
    // The text goes through "%s" because a translation may contain a percent sign, which would
    // otherwise be read as a format.
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopFont();
}

}  // namespace

bool calibration_rect_large_enough(const Rect& rect) {
    // The absolute values accept a rectangle whose max lies left of or above its min. A side
    // exactly on the limit is too small: 200 × 150 fails, 201 × 101 passes.
    return std::abs(rect.max.x - rect.min.x) > kMinCalibrationWidth &&
           std::abs(rect.max.y - rect.min.y) > kMinCalibrationHeight;
}

Rect calibration_frame_box(const Rect& pane, Vec2 texture_size) {
    // The smaller of the two factors makes the padded drawing fit both ways. A 1000 × 600 texture
    // pads to 1075 × 660; in a 2150 × 990 pane the factors are 2 and 1.5, so the frame is 1612.5 ×
    // 990.
    const float s1 = std::min(pane.width() / (texture_size.x + 75.0f), pane.height() / (texture_size.y + 60.0f));
    const Vec2 size{(texture_size.x + 75.0f) * s1, (texture_size.y + 60.0f) * s1};
    const Pos2 c = centre_of(pane);
    return Rect{c - size * 0.5f, c + size * 0.5f};
}

CalibrationInputImage calibration_image_placement(const Rect& inner, Vec2 texture_size) {
    // Leaves at least 75 free on the left and right and 60 above and below. For a 2000 × 1000
    // texture in 1150 × 720 the factors are 0.5 and 0.6, so the drawing is shown at 1000 × 500.
    // The zoom is positive only while `inner` is larger than 150 × 120.
    const float s2 = std::min((inner.width() - 150.0f) / texture_size.x, (inner.height() - 120.0f) / texture_size.y);
    const Vec2 size{texture_size.x * s2, texture_size.y * s2};
    const Pos2 c = centre_of(inner);
    return CalibrationInputImage{Rect{c - size * 0.5f, c + size * 0.5f}, texture_size, s2};
}

Vec2 calibration_shown_size(const CalibrationInput& input) { return input.ms_c_rect_size.value_or(Vec2{0.0f, 0.0f}); }

bool calibration_confirmable(const CalibrationInput& input) {
    return input.ss_c_rect && input.ms_c_rect_size && input.ms_c_rect_size->x > kCalibrationSizeEpsilon &&
           input.ms_c_rect_size->y > kCalibrationSizeEpsilon;
}

void calibration_help_text(Context& ctx) {
    strong_text(ctx, i18n::text(ctx, "calibration-intro"));
    const float gap = std::max(0.0f, 19.2f - ImGui::GetStyle().ItemSpacing.y);
    // The gap is the wanted 19.2 less one item spacing, rounded to 1/32 of a point: with a spacing
    // of 4, 15.2 becomes 486/32 = 15.1875.
    ImGui::Dummy(ImVec2(0.0f, std::round(gap * 32.0f) / 32.0f));
    strong_text(ctx, i18n::text(ctx, "calibration-steps-title"));
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    ImGui::TextWrapped("%s", i18n::text(ctx, "calibration-steps").c_str());
}

bool show_calibration_help_modal(Context& ctx) {
    bool keep_open = true;
    lib_gui::Modal dialog(ctx, "clb_description");
    const float content_width = ImGui::GetMainViewport()->WorkSize.x;
    // 60 narrower than the main window, within 180 to 550: a work area 500 wide gives 440, one of
    // 1000 gives 550.
    const auto outcome = dialog.with_width(std::clamp(content_width - 60.0f, 180.0f, 550.0f)).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, "calibration-help-title"));
        lib_gui::scroll_body(ctx, {false, true}, [&] { calibration_help_text(ctx); });
        lib_gui::footer(ctx);
        if (ImGui::Button(i18n::text(ctx, "calibration-help-continue").c_str())) {
            keep_open = false;
            dialog.request_close();
        }
    });
    // Either the continue button or the dialog's own closing ends the help. The caller stores this
    // result back into the input's flag, so the help is not shown again on the next frame.
    return keep_open && !outcome.should_close;
}

Response paint_line_dimension_popover(Context& ctx, Id id, std::optional<GuiColor> colour, float& value,
                                      lib_model::units::LengthUnit unit, Pos2 first, Pos2 second) {
    const Pos2 anchor = first + (second - first) * 0.25f;
    GuiColor fill = colour.value_or(ctx.visuals().widgets.inactive.bg_fill);
    // Only a colour passed in is brightened, never the inactive widget fill. Each channel is
    // multiplied by 1.5 and capped: the green (0, 100, 0) becomes (0, 150, 0), while the red is at
    // 255 already. The alpha is then set to opaque.
    if (colour && ctx.style().theme == Theme::Dark) {
        for (std::size_t c = 0; c < 3; ++c) {
            fill.rgba[c] = static_cast<std::uint8_t>(std::min(255.0f, std::floor(fill.rgba[c] * 1.5f)));
        }
        fill.rgba[3] = 255;
    }
    // The pivot of 0.5 puts the middle of the window, not its corner, on the anchor, whatever size
    // the field takes.
    ImGui::SetNextWindowPos(ImVec2(anchor.x, anchor.y), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 3.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.to_imgui());
    // The id in the window name keeps the labels apart; two labels with the same name would be
    // drawn into one window.
    const std::string name = fmt::format("##popover{}", id.value);
    // Has to be read before `Begin`, which makes the popover the current window; the popover is
    // then floated above the window it was opened from.
    const WindowRef plan_window = current_top_window();
    Response response;
    if (ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing)) {
        float_above(ctx, plan_window, FloatLayer::Menu);
        // The field takes the full float range, negative lengths included;
        // `handle_calibration_inner` turns the result into a positive size.
        response = views::GeometryInput{id.with("value"), value, "", 1.0, std::numeric_limits<float>::lowest(),
                                        std::numeric_limits<float>::max(), unit}
                       .ui(ctx);
    }
    // ImGui needs `End` even when `Begin` returned false, and the pops must match the one colour
    // and three style variables pushed above. In that case the response stays the default one.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return response;
}

std::optional<CalibrationStep::Kind> show_overlay_and_process_calibration_confirmation(Context& ctx,
                                                                                       const CalibrationSite& site,
                                                                                       const Rect& pane,
                                                                                       CalibrationInput& input) {
    // The caller must have checked that a rectangle is accepted; it is read here without a test.
    const Rect r = *input.ss_c_rect;
    // The dialog is kept inside the rectangle only if that leaves 20 points beyond its starting
    // size of 350 × 200; for a smaller rectangle it may use the whole pane.
    const Rect bounds = (r.width() > 370.0f && r.height() > 220.0f) ? r : pane;
    const std::string name = fmt::format("##clb_confirmation{}", site.ids.with("clb_confirmation").value);
    ImVec2 size(350.0f, 200.0f);
    // The height follows the content, so the position is worked out from the size the window had
    // when last drawn. The 350 × 200 above serves until the window exists.
    if (const ImGuiWindow* previous = ImGui::FindWindowByName(name.c_str())) size = previous->Size;
    const Pos2 c = centre_of(r);
    // Centred on the rectangle, then pushed inside `bounds`. With bounds from 100 to 800 and a
    // width of 350, a centre at 700 asks for 525 and gets 450. The inner `max` keeps the upper
    // limit from falling below the lower one, which `std::clamp` does not allow; a dialog wider
    // than the bounds starts at their left edge.
    const float x = std::clamp(c.x - size.x / 2.0f, bounds.min.x, std::max(bounds.min.x, bounds.max.x - size.x));
    const float y = std::clamp(c.y - size.y / 2.0f, bounds.min.y, std::max(bounds.min.y, bounds.max.y - size.y));
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(350.0f, 0.0f), ImGuiCond_Always);
    bool close = false;
    bool confirm = false;
    bool cancel = false;
    const WindowRef plan_window = current_top_window();
    if (ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_AlwaysAutoResize)) {
        float_above(ctx, plan_window, FloatLayer::Menu);
        // Header: the title and "x".
        ImGui::PushFont(ctx.font(fonts::TextStyle::Heading));
        ImGui::TextUnformatted(i18n::text(ctx, "calibration-title").c_str());
        ImGui::PopFont();
        // `SameLine` takes the start of the next item, so the button's own width, its label plus
        // the padding on both sides, is subtracted to align it right. The cancel button below is
        // placed the same way.
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize("x").x -
                        ImGui::GetStyle().FramePadding.x * 2.0f);
        close = ImGui::Button("x");
        // After a click on "x" the rest of the dialog is skipped for this frame, so neither
        // confirm nor cancel can be set along with it.
        if (!close) {
            ImGui::Separator();
            ImGui::Dummy(ImVec2(0.0f, 10.0f));
            if (ImGui::BeginTable("level_detail_grid", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(i18n::text(ctx, "calibration-size").c_str());
                ImGui::TableNextColumn();
                Vec2 value = calibration_shown_size(input);
                if (views::ui_vector_input(ctx, value, input.ms_mu, "x: ", "y: ").changed) {
                    const Vec2 a{std::abs(value.x), std::abs(value.y)};
                    // One side above the limit is enough to store the size, so the sides can be
                    // entered one after the other: from 0 × 0, typing 5 for x stores 5 × 0, which
                    // cannot be confirmed yet. If both sides are zero the edit is ignored and the
                    // earlier size stays. A minus sign is dropped.
                    if (a.x > kCalibrationSizeEpsilon || a.y > kCalibrationSizeEpsilon) input.ms_c_rect_size = a;
                }
                ImGui::EndTable();
            }
            ImGui::Dummy(ImVec2(0.0f, 16.0f));
            ImGui::Separator();
            // Confirm is blocked while a number field of this scope has an unfinished edit,
            // wherever in the scope the field is. This is worked out after the size fields are
            // drawn, so `ready` takes in a size changed in this frame.
            const bool pending = NumericInput::scope_has_pending_edits(ctx, site.numeric_owner);
            if (pending) ImGui::TextUnformatted(i18n::text(ctx, "numeric-finish-or-cancel").c_str());
            ImGui::Dummy(ImVec2(0.0f, 8.0f));
            const bool ready = !pending && calibration_confirmable(input);
            ImGui::BeginDisabled(!ready);
            confirm = ImGui::Button(i18n::text(ctx, "calibration-confirm").c_str());
            ImGui::EndDisabled();
            // A disabled item does not count as hovered without this flag, and the tooltip is what
            // explains why Confirm is unavailable.
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
                const std::string tip = ready     ? i18n::text(ctx, "calibration-confirm-hint")
                                        : pending ? i18n::text(ctx, "numeric-finish-or-cancel")
                                                  : i18n::text(ctx, "calibration-required-data");
                ImGui::SetTooltip("%s", tip.c_str());
            }
            const std::string cancel_label = i18n::text(ctx, "common-cancel");
            ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(cancel_label.c_str()).x -
                            ImGui::GetStyle().FramePadding.x * 2.0f);
            cancel = ImGui::Button(cancel_label.c_str());
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::text(ctx, "calibration-cancel-hint").c_str());
        }
    }
    ImGui::End();
    // Leaving is tested first and wins over confirming.
    if (close || cancel) return CalibrationStep::Kind::Leave;
    if (confirm && calibration_confirmable(input)) return CalibrationStep::Kind::Confirm;
    return std::nullopt;
}

// Works on its own copy of the input and hands it back in the step, so the edits of a frame last
// only if the caller stores the returned input. Several stages return early; whatever comes after
// them is first drawn on a later frame.
CalibrationStep handle_calibration_inner(Context& ctx, LevelDrawing& drawing, const CalibrationSite& site,
                                         CalibrationInput input, const Rect& pane) {
    using Kind = CalibrationStep::Kind;

    // 1-2. The drawing in its frame.
    const std::optional<TextureId> texture = drawing.texture(ctx);
    std::optional<CalibrationInputImage> placement;
    if (texture) {
        const Vec2 size = drawing.texture_size();
        Painter painter(ctx);
        const std::string caption = i18n::text(ctx, "calibration-mode");
        const fonts::FontId mono{10.0f, fonts::FontFamily::monospace()};
        const Vec2 caption_size = text_size(ctx, mono, caption);
        // The band is 4 points thicker than the caption. For a caption 12 high `t` is 16: the
        // stroke runs 8 inside the frame box, so it covers the outer 16 points, and the inner
        // rectangle begins at 24, which leaves 8 free between band and drawing area.
        const float t = caption_size.y + 4.0f;
        const Rect frame = calibration_frame_box(pane, size);
        painter.rect_stroke(shrink(frame, t / 2.0f), std::min(std::round(t / 2.0f), 255.0f), Stroke{t, kFrameRed});
        const float mid_x = (frame.min.x + frame.max.x) / 2.0f;
        // The caption appears twice, in the middle of the top band and of the bottom band.
        for (const float band_y : {frame.min.y + t / 2.0f, frame.max.y - t / 2.0f}) {
            const Vec2 plate{caption_size.x + 12.0f, caption_size.y + 4.0f};
            const Pos2 c{mid_x, band_y};
            painter.rect_filled(Rect{c - plate * 0.5f, c + plate * 0.5f}, 3.0f, kPlateGrey);
            painter.text(c - caption_size * 0.5f, mono, caption, kFrameRed);
        }
        placement = calibration_image_placement(shrink(frame, 1.5f * t), size);
        drawing.paint(painter, placement->ss_drawing_rect);
    }

    // 3. A new placement (a resized pane, another texture) starts the selection anew.
    // Without a texture the view cannot be used, unless the texture is still being
    // built on its thread.
    if (!placement && !input.calibration_input_image) {
        // This step is `Unchanged` and carries an empty input, which must not replace the
        // caller's.
        if (drawing.texture_building()) return {};
        return {Kind::Leave, {}};
    }
    // The two optionals are compared as a whole. On the first frame the stored one is empty, so
    // the placement is only recorded. If the texture goes away later, the empty placement is
    // stored here, and the next frame takes the branch above.
    if (input.calibration_input_image != placement) {
        reset_selection(input);
        input.calibration_input_image = placement;
        return {Kind::Continue, std::move(input)};
    }

    // 4. The help first.
    if (input.show_description_modal) {
        // On the frame that closes the help the step still returns here; the rectangle appears on
        // the next one.
        input.show_description_modal = show_calibration_help_modal(ctx);
        return {Kind::Continue, std::move(input)};
    }

    // 5. A recalibration starts from the drawing's calibration.
    if (input.recalibration) {
        {
            // Comes after the placement step, whose reset would wipe the starting values again.
            // The flag is cleared even if the level or its drawing is not found, so this is tried
            // once only.
            const auto model = site.model.read();
            const auto* level = model->levels.find(site.level);
            if (level != nullptr && level->drawing) level->drawing->initialize_recalibration_input(input);
        }
        input.recalibration = false;
    }

    // 6. The rectangle.
    ctx.set_cursor(CursorIcon::Crosshair);
    // The accepted rectangle takes precedence; until there is one, the rectangle being dragged is
    // shown. The outline and the hint stay red until it is large enough.
    const Rect shown = input.ss_c_rect.value_or(input.ss_c_tmp_rect);
    const bool large = calibration_rect_large_enough(shown);
    const GuiColor outline = large ? kOutlineDark : kFrameRed;
    {
        Painter painter(ctx);
        painter.rect_filled(shrink(shown, 1.5f), 0.0f, kSelectionFill);
        for (const auto& dash : dashed_rect(shown, Stroke{1.5f, outline}, 10.0f, 10.0f)) painter.add(Shape{dash});
        // Only chooses the hint: Shift counts while Ctrl is not held, and the rectangle is not
        // changed here.
        const bool square = ImGui::GetIO().KeyShift && !ImGui::GetIO().KeyCtrl;
        const std::string hint = !large   ? i18n::text(ctx, "calibration-select-larger")
                                 : square ? i18n::text(ctx, "calibration-drag-square")
                                          : i18n::text(ctx, "calibration-drag");
        const fonts::FontId body{14.0f, fonts::FontFamily::proportional()};
        const Vec2 hint_size = text_size(ctx, body, hint);
        painter.text(centre_of(shown) - hint_size * 0.5f, body, hint, outline);
    }

    if (input.ss_c_rect) {
        // 7. The dimension labels and the confirmation dialog.
        ctx.set_cursor(CursorIcon::Default);
        const Rect r = *input.ss_c_rect;
        const Vec2 shown = calibration_shown_size(input);
        float w = shown.x;
        float h = shown.y;
        const Pos2 top_left = r.min;
        const Pos2 bottom_left{r.min.x, r.max.y};
        const Pos2 top_right{r.max.x, r.min.y};
        // The labels edit the local copies `w` and `h`. Both results are kept in variables of
        // their own because joining the calls with `||` would skip drawing the width label in a
        // frame where the height changed.
        const bool h_changed = paint_line_dimension_popover(ctx, site.ids.with("clb_y_dim"), kFrameRed, h,
                                                            site.unit, top_left, bottom_left)
                                   .changed;
        const bool w_changed = paint_line_dimension_popover(ctx, site.ids.with("clb_x_dim"), kWidthGreen, w,
                                                            site.unit, top_left, top_right)
                                   .changed;
        if (h_changed || w_changed) {
            // A side not entered yet is raised to the epsilon, not left at zero. Typing 5 for the
            // width of a 0 × 0 size stores 5 × epsilon, and `calibration_confirmable` still
            // refuses it, since each side has to exceed the epsilon.
            input.ms_c_rect_size = Vec2{std::max(std::abs(w), kCalibrationSizeEpsilon),
                                        std::max(std::abs(h), kCalibrationSizeEpsilon)};
        }
        // Runs after the labels and on the same input, so a size typed into a label shows in the
        // dialog in the same frame.
        if (const auto ended = show_overlay_and_process_calibration_confirmation(ctx, site, pane, input)) {
            return {*ended, std::move(input)};  // the mode ended
        }
    }
    // 10. Written back.
    return {Kind::Continue, std::move(input)};
}

// Changes the drawing as well as building the command, so it is to be called once per
// confirmation: the first call takes the waiting drawing out, and a second would return a plain
// recalibration in its place.
LevelCmd calibration_command(LevelDrawing& drawing, const LevelKey& level, const CalibrationInput& input) {
    drawing.set_calibration_committed(true);
    std::optional<lib_model::level::drawing::Drawing> pending = drawing.take_pending();
    if (!pending) return LevelCmd{LevelCmd::DrawingCalibration{level, input, std::nullopt}};
    drawing.mark_dirty();
    return LevelCmd{LevelCmd::ImportAndCalibrateDrawing{level, std::move(*pending), input, std::nullopt}};
}

// Has three outcomes. A waiting import is discarded and a drawing that is calibrated already is
// left alone, both without a notice or a command. Otherwise the user is told, the texture goes,
// and a remove command is returned if the level has a drawing.
std::optional<LevelCmd> abandon_calibration(LevelDrawing& drawing, const ModelHandle& model, const LevelKey& level) {
    if (drawing.has_pending()) {
        // Loaded but never applied: the model never had it.
        drawing.discard_pending();
        return std::nullopt;
    }
    bool has_drawing = false;
    {
        const auto read = model.read();
        if (const auto* found = read->levels.find(level)) {
            // `dc` is set on a drawing that has a calibration. Returning here also keeps its
            // texture on screen.
            if (found->drawing && found->drawing->dc) return std::nullopt;  // a recalibration keeps the old one
            has_drawing = found->drawing.has_value();
        }
    }
    lib_log::Notice("notice-calibration-cancelled").emit(lib_utils::log::Level::Warn);
    drawing.drop_texture();
    // The level may be gone or have no drawing; the notice and the texture's removal still apply,
    // but there is nothing to remove from the model.
    if (!has_drawing) return std::nullopt;
    return LevelCmd{LevelCmd::DrawingRemove{level, std::nullopt}};
}

}  // namespace lib_gui::plan::viewport
