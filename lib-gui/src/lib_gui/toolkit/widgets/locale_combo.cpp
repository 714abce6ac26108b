/*
 * Filters and sorts a list of locales and lets the user pick one from a drop-down with a search
 * field. Each frame `locale_combo` measures the names and draws the closed box; while the list is
 * open it passes the search text to `matches`, draws the result and writes the picked code.
 * `matches` returns indices into the caller's options, whereas `arrow_key_target` works with
 * positions in the filtered list, so the two must not be mixed. The context's memory keeps just
 * one frame number per box.
 */
#include "lib_gui/toolkit/widgets/locale_combo.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::widgets {
namespace {

// Kept per box: with 41 stored, a list open in frame 42 has stayed open, while one open in frame
// 50 was opened anew.
struct ComboOpenFrame {
    std::uint64_t frame = 0;
};

// The white-space-separated words of a text.
std::vector<std::string_view> words(std::string_view text) {
    // The results are views into `text`, which has to outlive them. `at` is where the current code
    // point begins and `offset` where it ends, so a run of spaces adds no empty words: "de  at"
    // gives "de" and "at".
    std::vector<std::string_view> out;
    std::size_t offset = 0;
    std::size_t start = 0;
    while (offset < text.size()) {
        const std::size_t at = offset;
        if (lib_utils::text::is_white_space(lib_utils::next_code_point(text, offset))) {
            if (at > start) out.push_back(text.substr(start, at - start));
            start = offset;
        }
    }
    if (text.size() > start) out.push_back(text.substr(start));
    return out;
}

}  // namespace

// The words may occur in any order and inside longer words: "swi ger" finds "German
// (Switzerland)". With no words `all_of` is true, which is how an empty search keeps all options.
// Options with equal names stay in the caller's order, thanks to the stable sort.
std::vector<std::size_t> matches(std::span<const LocaleOption> options, std::string_view search) {
    const std::string query = lib_i18n::text_utils::to_lowercase(lib_utils::text::trim_white_space(search));
    const std::vector<std::string_view> query_words = words(query);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string haystack =
            lib_i18n::text_utils::to_lowercase(options[i].name + " " + options[i].code);
        const bool all = std::all_of(query_words.begin(), query_words.end(), [&](std::string_view word) {
            return haystack.find(word) != std::string::npos;
        });
        if (all) out.push_back(i);
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](std::size_t a, std::size_t b) { return options[a].name < options[b].name; });
    return out;
}

std::size_t arrow_key_target(std::size_t focused, std::size_t count, Key key) {
    // Written as `focused + 1 < count` because `count - 1` would wrap around for an empty list.
    if (key == Key::ArrowDown && focused + 1 < count) return focused + 1;
    if (key == Key::ArrowUp && focused > 0) return focused - 1;
    return focused;
}

std::string shown_text(std::span<const LocaleOption> options, std::string_view selected) {
    // If several options share the code, the first one's name is shown.
    for (const LocaleOption& option : options) {
        if (option.code == selected) return option.name;
    }
    return std::string(selected);
}

void locale_combo(Context& ctx, std::string_view id_salt, std::string& selected, std::string& search,
                  std::span<const LocaleOption> options) {
    const Spacing& spacing = ctx.style().spacing;
    const fonts::FontId button_font = ctx.style().font(fonts::TextStyle::Button);
    ImGuiWindow* window = ImGui::GetCurrentWindow();

    // Measured over all options, not just the matches, so the box keeps its width whatever is
    // selected or searched for.
    float widest = 0.0f;
    ImFont* font = ctx.font(button_font);
    for (const LocaleOption& option : options) {
        ctx.note_text(option.name);
        widest =
            std::max(widest, font->CalcTextSizeA(button_font.size, FLT_MAX, 0.0f, option.name.c_str()).x);
    }
    const float wanted =
        std::ceil(widest + 2.0f * spacing.button_padding.x + spacing.icon_width + spacing.icon_spacing);
    // The room up to the window's edge (a table cell's own rectangle follows its
    // contents, so it can't bound them).
    const float right = std::min(window->InnerClipRect.Max.x, window->ContentRegionRect.Max.x - 15.0f);
    // With 40 points left before the edge the box is still 80 wide; with 300 left and 155 wanted
    // it is 155.
    const float room = std::max(right - window->DC.CursorPos.x, 80.0f);
    ImGui::SetNextItemWidth(std::min(wanted, room));

    const std::string salt(id_salt);
    // The salt keeps several boxes in one window apart. `GetID` has to run inside this scope to
    // give the id under which the box's memory is kept.
    ImGui::PushID(salt.c_str());
    const Id combo_id{ImGui::GetID("##combo")};
    // The last frame in which the list was open: a list open now but not then was
    // opened by a click in this frame.
    auto& open_frame = ctx.memory().get_or_default<ComboOpenFrame>(combo_id);
    const std::uint64_t frame = ctx.frame_number();
    const std::string shown = shown_text(options, selected);
    ctx.note_text(shown);
    // Applies to the next window, which is the list's popup, so it has to come right before
    // `BeginCombo`.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 350.0f));
    if (ImGui::BeginCombo("##combo", shown.c_str(), ImGuiComboFlags_HeightLargest)) {
        const bool just_opened = open_frame.frame + 1 != frame;
        open_frame.frame = frame;
        // Both steps have to come before the search field is drawn: the focus request goes to the
        // next item, and the field would otherwise show the old search for a frame.
        if (just_opened) {
            search.clear();
            ImGui::SetKeyboardFocusHere();
        }
        const std::string hint = i18n::text(ctx, "locale-search");
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint((std::string("##") + salt + "_search").c_str(), hint.c_str(), &search);
        ctx.note_text(search);
        // Enter ends the editing of a single-line field, but so do Escape and a click elsewhere,
        // hence the test of the keys as well.
        const bool enter =
            ImGui::IsItemDeactivated() && (key_pressed(Key::Enter) || key_pressed(Key::KeypadEnter));

        // Computed after the search field, so the list already follows what was typed in this
        // frame.
        const std::vector<std::size_t> found = matches(options, search);
        if (found.empty()) ImGui::TextUnformatted(i18n::text(ctx, "locale-no-matches").c_str());

        const float item_spacing = ImGui::GetStyle().ItemSpacing.y;
        const float row =
            std::max(spacing.interact_size.y, button_font.size + 2.0f * spacing.button_padding.y);
        // Three matches with rows of 24 and a spacing of 4 make the area 3 * 24 + 2 * 4 = 80
        // points high; ten matches make it 6 * 24 + 5 * 4 = 164, and the rest scrolls.
        const auto rows = static_cast<float>(std::min<std::size_t>(found.size(), 6));
        std::optional<std::size_t> picked;
        if (!found.empty()) {
            const float height = rows * row + (rows - 1.0f) * item_spacing;
            // Flattened for the keyboard: Down from the search field reaches the entries.
            ImGui::BeginChild("##matches", ImVec2(0.0f, height), false,
                              ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NavFlattened);
            ImGuiWindow* list = ImGui::GetCurrentWindow();
            ImGuiContext& g = *ctx.imgui();
            // Holds the id and rectangle of each entry in list order, because the arrow keys may
            // move the focus to an entry drawn after the focused one.
            std::vector<std::pair<ImGuiID, ImRect>> buttons;
            buttons.reserve(found.size());
            std::optional<std::size_t> focused;
            for (std::size_t n = 0; n < found.size(); ++n) {
                const LocaleOption& option = options[found[n]];
                // Scoped by the code, so that two locales with the same name remain separate
                // entries.
                ImGui::PushID(option.code.c_str());
                ctx.note_text(option.name);
                if (ImGui::Selectable(option.name.c_str(), option.code == selected, 0, ImVec2(0.0f, row))) {
                    picked = found[n];
                }
                if (ImGui::IsItemHovered()) {
                    ImGui::SetTooltip("%s (%s)", option.name.c_str(), option.code.c_str());
                }
                buttons.emplace_back(ImGui::GetItemID(), g.LastItemData.NavRect);
                // Keyboard focus: the navigation rests on it visibly.
                if (ImGui::IsItemFocused() && !g.NavDisableHighlight) focused = n;
                ImGui::PopID();
            }
            // A clicked entry goes before Enter. With no matches this isn't reached, so Enter then
            // picks nothing.
            if (enter && !picked) picked = found.front();
            // Without a focused entry the arrow keys aren't consumed here and stay with the search
            // field.
            if (focused) {
                // The arrow keys move the focus within the list, ours alone: the
                // toolkit's own move is called off.
                for (Key key : {Key::ArrowUp, Key::ArrowDown, Key::ArrowLeft, Key::ArrowRight}) {
                    if (!consume_key_or_repeat(ctx, Modifiers::none(), key)) continue;
                    ImGui::NavMoveRequestCancel();
                    const std::size_t target = arrow_key_target(*focused, buttons.size(), key);
                    const auto& [id, rect] = buttons[target];
                    ImGui::SetFocusID(id, list);
                    // The toolkit keeps the focus rectangle relative to the window: an entry at y
                    // 248 in a list at y 200 is stored as 48.
                    list->NavRectRel[0] = ImRect(rect.Min.x - list->Pos.x, rect.Min.y - list->Pos.y,
                                                 rect.Max.x - list->Pos.x, rect.Max.y - list->Pos.y);
                    // Shows the focus mark, which the search for `focused` above also requires;
                    // otherwise the next arrow key would find no focused entry.
                    g.NavDisableHighlight = false;
                    g.NavDisableMouseHover = true;
                    ImGui::ScrollToBringRectIntoView(list, rect);
                    // One key per frame, since `focused` is out of date once the focus has moved.
                    break;
                }
            }
            ImGui::EndChild();
        }
        // Enter in the search field presses no entry, so the popup has to be closed explicitly.
        // `picked` is already an index into `options`.
        if (picked) {
            selected = options[*picked].code;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

}  // namespace lib_gui::widgets
