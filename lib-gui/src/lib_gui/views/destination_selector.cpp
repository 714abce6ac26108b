/*
 * Draws a button that shows the current pick and, while it is open, a popup with a search field
 * and a clipped list of rows. Each call fetches the row list from a cache in the GUI memory,
 * paints the button, handles its click and then draws the popup, so a click opens the list in the
 * same frame. The search state is copied out of the memory, edited by the text field and written
 * back before the rows are filtered. The button is painted before the rows are handled, so a new
 * pick shows on it from the next frame.
 */
#include "lib_gui/views/destination_selector.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/popup_placement.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/style.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/views/fallback_fonts.hpp"

namespace lib_gui::views {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

// The toolkit's standard width of a combo box.
constexpr float kComboWidth = 100.0f;
// The list grows with its rows up to this height and scrolls beyond it.
constexpr float kListMaxHeight = 220.0f;

// One fixed id for all selectors, so that button texts and rows share a single renderer.
Id renderer_id() { return Id::from_text("destination_selector_bidi_renderer"); }

// What the button and the rows need to draw text. `fonts` only borrows the list, so the vector
// behind it must outlive the last paint of the frame.
struct Painting {
    fonts::FontId font;
    std::span<const fonts::UniversalFallbackFont> fonts;
};

// Text wider than `rect` is cut off instead of wrapped, which keeps the button and the rows one
// line high.
void paint_text(Context& ctx, const Painting& painting, std::string_view text, GuiColor color, const Rect& rect) {
    const text::UniversalText shown{painting.font, text, painting.fonts, color, text::WrapMode::Truncate};
    text::paint_universal_text_with_shared_renderer(ctx, renderer_id(), shown, rect);
}

// The translation entry sets the word order and the brackets. An item without a level uses a
// separate entry, so no empty level part appears.
std::string row_text(Context& ctx, const DestinationSelectorItem& item) {
    std::string kind = item.is_group ? i18n::text(ctx, "destination-selector-group")
                                     : i18n::text(ctx, "destination-selector-destination");
    if (item.level_label) {
        return i18n::text(ctx, "destination-selector-with-level",
                          {{"name", item.label}, {"kind", std::move(kind)}, {"level", *item.level_label}});
    }
    return i18n::text(ctx, "destination-selector-row", {{"name", item.label}, {"kind", std::move(kind)}});
}

// One row of the popup; true when it was clicked.
bool selector_row_button(Context& ctx, const DestinationSelectorItem& item, bool selected, const Painting& painting) {
    const Spacing& spacing = ctx.style().spacing;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The visible label is empty because the text is painted afterwards with the fallback fonts.
    // The flag leaves closing to the caller, which does it after the whole list is drawn.
    const bool clicked = ImGui::Selectable("##row", selected, ImGuiSelectableFlags_DontClosePopups,
                                           ImVec2(width, spacing.interact_size.y));
    // The rectangle and the active and hovered tests below refer to the last submitted item, so
    // they must be read before anything else is submitted.
    const ImRect bb = GImGui->LastItemData.Rect;
    const WidgetStates& widgets = ctx.style().visuals().widgets;
    const GuiColor color = ImGui::IsItemActive()    ? widgets.active.fg_stroke.color
                           : ImGui::IsItemHovered() ? widgets.hovered.fg_stroke.color
                                                    : widgets.inactive.fg_stroke.color;
    const Rect inner{Pos2{bb.Min.x + spacing.button_padding.x, bb.Min.y},
                     Pos2{bb.Max.x - spacing.button_padding.x, bb.Max.y}};
    paint_text(ctx, painting, row_text(ctx, item), color, inner);
    return clicked;
}

}  // namespace

// The ids depend on the salt alone, so the reset function finds the same popup and search text
// without drawing the selector. Two selectors with equal salts would share their popup, search
// text and cached rows.
Id selector_base_id(Id id_salt) { return Id::from_text("destination_selector").with_number(id_salt.value); }
Id selector_popup_id(Id id_salt) { return selector_base_id(id_salt).with("button").with("popup"); }
Id selector_search_state_id(Id id_salt) { return selector_base_id(id_salt).with("search_state"); }

Response destination_selector(Context& ctx, Id id_salt, const lib_utils::Shared<lib_model::model::Model>& model,
                              std::optional<DestinationNodeRef>& pick, const DestinationSelectorFilter& filter,
                              const ExcludedNodes* excluded, std::string_view placeholder) {
    const Id base = selector_base_id(id_salt);
    const Id popup = selector_popup_id(id_salt);
    const Id search_key = selector_search_state_id(id_salt);
    auto& cache = ctx.memory().get_or_default<SelectorItemsCache>(base.with("items"));
    const std::vector<DestinationSelectorItem>& items = cache.items(model);
    std::vector<fonts::UniversalFallbackFont> font_order;
    {
        // The lock is held only for this copy and is released before any drawing. The cache call
        // above takes its own read lock when it rebuilds, so the two do not nest.
        auto read = model.read();
        font_order = views::toolkit_fonts(read->universal_font_order);
    }
    const Painting painting{text::universal_font_id(ctx, fonts::TextStyle::Button), font_order};

    const Spacing& spacing = ctx.style().spacing;
    // Sampled before the click is handled: the same value picks the button's look and decides
    // whether a click opens or closes the popup.
    const bool was_open = ImGui::IsPopupOpen(popup.value, ImGuiPopupFlags_None);
    const std::string shown = button_text(items, pick, placeholder);
    const float available = ImGui::GetContentRegionAvail().x;
    // An available width that is zero, negative or practically unbounded falls back to the
    // standard width. Otherwise the button fills the space but keeps that minimum: 240 available
    // gives 240, and 60 gives 100.
    const float width = available > 0.0f && available < FLT_MAX / 2.0f ? std::max(available, kComboWidth) : kComboWidth;
    Response response = allocate_exact_size(ctx, base.with("button"), Vec2{width, spacing.interact_size.y},
                                            Sense::click_only());

    // The frame, the triangle and the text, in the visuals of the button's state.
    const WidgetStates& widgets = ctx.style().visuals().widgets;
    // An open popup outranks the pressed and hovered looks. `IsItemActive` asks about the last
    // item, so no other item may be submitted between the button and this line.
    const WidgetVisuals& visuals = was_open                            ? widgets.open
                                   : ImGui::IsItemActive()             ? widgets.active
                                   : response.hovered                  ? widgets.hovered
                                                                       : widgets.inactive;
    Painter painter(ctx);
    const Rect& rect = response.rect;
    const Rect frame{Pos2{rect.min.x - visuals.expansion, rect.min.y - visuals.expansion},
                     Pos2{rect.max.x + visuals.expansion, rect.max.y + visuals.expansion}};
    painter.rect_filled(frame, visuals.corner_radius, visuals.weak_bg_fill);
    painter.rect_stroke(frame, visuals.corner_radius, visuals.bg_stroke);
    const float icon = spacing.icon_width;
    const Pos2 icon_center{rect.max.x - spacing.button_padding.x - icon / 2.0f, rect.center().y};
    // The triangle points down and is smaller than its icon box: an icon width of 20 gives half
    // extents of 7 and 4.5.
    const float half_w = 0.7f * icon / 2.0f;
    const float half_h = 0.45f * icon / 2.0f;
    painter.draw_list()->AddTriangleFilled(ImVec2(icon_center.x - half_w, icon_center.y - half_h),
                                           ImVec2(icon_center.x + half_w, icon_center.y - half_h),
                                           ImVec2(icon_center.x, icon_center.y + half_h),
                                           visuals.fg_stroke.color.to_imgui());
    // The text ends one icon spacing before the icon box, so a long label is truncated before it
    // reaches the triangle.
    const Rect text_rect{Pos2{rect.min.x + spacing.button_padding.x, rect.min.y},
                         Pos2{icon_center.x - icon / 2.0f - spacing.icon_spacing, rect.max.y}};
    paint_text(ctx, painting, shown, visuals.fg_stroke.color, text_rect);

    if (response.clicked && !was_open) {
        // Each opening starts with an empty search and asks for the keyboard focus, whatever was
        // typed last time.
        ctx.memory().insert(search_key, DestinationSelectorSearchState{.text = "", .request_focus = true});
        ImGui::OpenPopupEx(popup.value, ImGuiPopupFlags_None);
    } else if (response.clicked && was_open) {
        // The number of popups begun around this button is the level at which its own popup sits.
        // Closing to that level removes it and anything opened from it, but keeps a popup that
        // contains the button.
        ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
    }

    // Asked again because the click above may have changed the state. Returning here also keeps
    // the placement and size settings below from applying to some other window.
    if (!ImGui::IsPopupOpen(popup.value, ImGuiPopupFlags_None)) return response;
    place_next_popup_below(popup.value, rect);
    // Equal minimum and maximum widths pin the popup to the button's width, while its height
    // follows the contents.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    if (!ImGui::BeginPopupEx(popup.value, flags)) return response;

    DestinationSelectorSearchState search =
        ctx.memory().get<DestinationSelectorSearchState>(search_key) != nullptr
            ? *ctx.memory().get<DestinationSelectorSearchState>(search_key)
            : DestinationSelectorSearchState{};
    // The focus call applies to the next widget, so it must come directly before the search field.
    // The flag is cleared and stored below, otherwise the field would take the focus again every
    // frame.
    if (search.request_focus) {
        ImGui::SetKeyboardFocusHere();
        search.request_focus = false;
    }
    const std::string hint = i18n::text(ctx, "destination-search");
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::PushID(static_cast<int>(base.value));
    ImGui::InputTextWithHint("##search", hint.c_str(), &search.text);
    ImGui::PopID();
    ctx.note_text(search.text);
    ctx.memory().insert(search_key, search);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));

    // Filtered after the text field has run, so a typed letter narrows the list in the same frame.
    // The result holds indices into `items`.
    const std::vector<std::size_t> offered = offered_items(items, pick, filter, excluded, search.text);
    bool close = false;
    if (offered.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ctx.style().visuals().weak_text_color().to_imgui()));
        ImGui::TextUnformatted(i18n::text(ctx, "destination-no-matches").c_str());
        ImGui::PopStyleColor();
    } else {
        const float row = spacing.interact_size.y;
        const float item_spacing = ImGui::GetStyle().ItemSpacing.y;
        const auto rows = static_cast<float>(offered.size());
        // The gaps number one fewer than the rows. With rows of 20 and gaps of 4, five rows need
        // 116, while ten would need 236 and are held to 220.
        const float height = std::min(kListMaxHeight, rows * row + (rows - 1.0f) * item_spacing);
        ImGui::BeginChild("##rows", ImVec2(0.0f, height), false, ImGuiWindowFlags_NoSavedSettings);
        ImGuiListClipper clipper;
        // The clipper submits only the visible rows and computes their positions from this step,
        // so it must equal a row's height plus the spacing.
        clipper.Begin(static_cast<int>(offered.size()), row + item_spacing);
        while (clipper.Step()) {
            for (int n = clipper.DisplayStart; n < clipper.DisplayEnd; ++n) {
                const DestinationSelectorItem& item = items[offered[static_cast<std::size_t>(n)]];
                // All rows use the same widget label, so the index is what keeps their ids apart.
                ImGui::PushID(n);
                const bool selected = pick && *pick == item.node;
                if (selector_row_button(ctx, item, selected, painting)) {
                    // Clicking the row that is already picked closes the popup without reporting a
                    // change.
                    if (pick_row(pick, item.node)) response.mark_changed();
                    close = true;
                }
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }
    if (consume_key(ctx, Modifiers::none(), Key::Escape)) close = true;
    // Closing waits until the child area has ended, so the remaining rows are still drawn and the
    // popup itself is the current window.
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return response;
}

void reset_destination_selector_state(Context& ctx, Id id_salt) {
    const Id popup = selector_popup_id(id_salt);
    ImGuiContext& g = *ctx.imgui();
    // This may be called from outside the popup, so its level is searched by id in the stack of
    // open popups. Closing shortens that stack, hence the `break`.
    for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
        if (g.OpenPopupStack[i].PopupId == popup.value) {
            ImGui::ClosePopupToLevel(i, true);
            break;
        }
    }
    (void)ctx.memory().remove<DestinationSelectorSearchState>(selector_search_state_id(id_salt));
}

}  // namespace lib_gui::views
