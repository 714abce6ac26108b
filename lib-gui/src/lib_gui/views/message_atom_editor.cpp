/*
 * Draws a message value either as read-only text or as a text field, and decides when an edit
 * ends. Each frame the editing flag in the GUI memory selects the path: a double-click on the
 * read-only value stores the flag, a draft and a focus request, and later frames edit that draft
 * until it is committed or cancelled. The drawing code gathers focus and key states and passes
 * them to edit_end, whose answer it carries out on the stored state. Drafts, mode changes and
 * number checks are separate functions that draw nothing.
 */
#include "lib_gui/views/message_atom_editor.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_i18n/args.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::views {
namespace {

Id editing_id(Id id) { return id.with("editing"); }
Id draft_id(Id id) { return id.with("draft"); }
Id focus_id(Id id) { return id.with("focus"); }

lib_i18n::MessageId mode_letter(MessageAtomMode mode) {
    if (mode == MessageAtomMode::Integer) return "message-mode-number-short";
    return "message-mode-text-short";
}

void badge(Context& ctx, MessageAtomMode mode) {
    const std::string letter = i18n::text(ctx, mode_letter(mode));
    ImGui::PushFont(ctx.font(fonts::TextStyle::Monospace));
    ImGui::TextUnformatted(letter.data(), letter.data() + letter.size());
    ImGui::PopFont();
    // Keeps the value or the text field on the same row as the letter.
    ImGui::SameLine();
}

bool is_blank(std::string_view text) { return lib_utils::text::trim_white_space(text).empty(); }

// Clears all three entries of an edit. The draft has to go too, or the field could later reopen
// with abandoned text instead of the atom's value.
void stop_editing(Context& ctx, Id id) {
    ctx.memory().remove<MessageAtomEditorDraft>(draft_id(id));
    ctx.memory().insert<bool>(editing_id(id), false);
    ctx.memory().remove<bool>(focus_id(id));
}

MessageAtomEditorResult read_only(Context& ctx, const MessageAtomEditor& editor) {
    MessageAtomEditorResult result;
    // An unset atom has no mode to show here, whereas the editing path always has one from its
    // draft.
    if (editor.show_mode_badge && editor.atom) badge(ctx, editor.atom->mode);
    const std::string text = editor.atom ? editor.atom->main_message().value_or(std::string()) : std::string();
    // Limits the cell to the space left in the region but never below one point: a width of 200
    // with 120 available gives 120, and with nothing available gives 1.
    const float width = std::max(1.0f, std::min(editor.width, ImGui::GetContentRegionAvail().x));
    if (!is_blank(text)) {
        result.response = allocate_exact_size(ctx, editor.id.with("value"),
                                              lib_geometry::Vec2{width, ctx.style().spacing.interact_size.y},
                                              Sense::click_only());
        const text::UniversalText shown{text::universal_font_id(ctx, fonts::TextStyle::Body), text, editor.fonts,
                                        ctx.visuals().text_color(), text::WrapMode::Truncate};
        text::paint_universal_text_with_shared_renderer(ctx, editor.renderer_id, shown, result.response.rect);
    } else {
        ctx.note_text(editor.placeholder);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(editor.placeholder.data(), editor.placeholder.data() + editor.placeholder.size());
        ImGui::PopStyleColor();
        // Plain ImGui text does not sense clicks by itself, so its rectangle is read back and
        // given to interact. Read it before another item is drawn, because LastItemData describes
        // only the latest one.
        const ImRect r = ImGui::GetCurrentContext()->LastItemData.Rect;
        result.response = interact(ctx, editor.id.with("value"),
                                   lib_geometry::Rect{lib_geometry::Pos2{r.Min.x, r.Min.y},
                                                      lib_geometry::Pos2{r.Max.x, r.Max.y}},
                                   Sense::click_only());
    }
    // The cell truncates its text, so the tooltip paints it again in full, wrapped at 35 font
    // sizes (490 for a font size of 14) and under a renderer id separate from the cell's.
    if (editor.hover_full_text && !text.empty() && result.response.hovered) {
        ImGui::BeginTooltip();
        const text::UniversalText full{text::universal_font_id(ctx, fonts::TextStyle::Body), text, editor.fonts,
                                       ctx.visuals().text_color(), text::WrapMode::Wrap};
        text::show_universal_text_with_shared_renderer(ctx, editor.renderer_id.with("hover"), full,
                                                       ImGui::GetFontSize() * 35.0f, Sense::hover());
        ImGui::EndTooltip();
    }
    // This frame still returns the read-only result, since the path was chosen before the click
    // was seen. The repaint request brings up the field, which finds its draft and focus request
    // ready.
    if (result.response.double_clicked) {
        ctx.memory().insert<bool>(editing_id(editor.id), true);
        ctx.memory().insert(draft_id(editor.id), draft_for(editor.atom));
        ctx.memory().insert<bool>(focus_id(editor.id), true);
        ctx.request_repaint();
    }
    return result;
}

MessageAtomEditorResult editing(Context& ctx, const MessageAtomEditor& editor) {
    MessageAtomEditorResult result;
    // The stored draft is copied, so the text field works on a local value and changes reach the
    // memory only through an explicit insert. Without a stored draft the edit starts from the
    // atom.
    const MessageAtomEditorDraft* stored = ctx.memory().get<MessageAtomEditorDraft>(draft_id(editor.id));
    MessageAtomEditorDraft draft = stored ? *stored : draft_for(editor.atom);
    if (editor.show_mode_badge) badge(ctx, draft.mode);

    const ImGuiStyle& style = ImGui::GetStyle();
    // Leaves two item spacings free beside the field: a width of 200 with a spacing of 8 gives
    // 184.
    const float width = std::max(1.0f, std::min(editor.width, ImGui::GetContentRegionAvail().x) -
                                           2.0f * style.ItemSpacing.x);
    const bool* focus = ctx.memory().get<bool>(focus_id(editor.id));
    // The request applies to the next widget drawn, so it has to come before the text field. It is
    // removed at once; otherwise the field would take the keyboard back in every frame and could
    // never be left.
    if (focus && *focus) {
        ImGui::SetKeyboardFocusHere(0);
        ctx.memory().remove<bool>(focus_id(editor.id));
    }
    const std::string hint =
        draft.mode == MessageAtomMode::Integer ? i18n::text(ctx, "dictionary-enter-number") : editor.hint;
    ctx.note_text(hint);
    // Makes the editor's id the base for the field and the popup names below, so cells that use
    // the same names do not collide.
    ImGui::PushOverrideID(editor.id.value);
    ImGui::PushFont(ctx.font(text::universal_font_id(ctx, fonts::TextStyle::Body)));
    ImGui::SetNextItemWidth(width);
    const bool edited = ImGui::InputTextWithHint("##focus", hint.c_str(), &draft.text);
    ImGui::PopFont();
    ctx.note_text(draft.text);
    result.response = item_response(ctx);
    // Both states refer to the last item drawn, so they are read before the status label or the
    // menu adds another one.
    const bool focused = ImGui::IsItemActive();
    const bool lost_focus = ImGui::IsItemDeactivated();
    // Only a changed text needs storing; it becomes the starting draft of the next frame.
    if (edited) ctx.memory().insert(draft_id(editor.id), draft);

    if (draft.mode == MessageAtomMode::Integer) {
        if (auto status = number_status(draft.text, editor.atom)) {
            ImGui::SameLine();
            const std::string label = i18n::text(ctx, status->label);
            const GuiColor colour = status->error ? ctx.visuals().error_fg_color : ctx.visuals().weak_text_color();
            ImGui::PushStyleColor(ImGuiCol_Text, colour.to_imgui());
            ImGui::TextUnformatted(label.data(), label.data() + label.size());
            ImGui::PopStyleColor();
            lib_i18n::FluentArgs args;
            if (status->fallback) args.set("text", *status->fallback);
            widgets::hover_text(ctx, i18n::text(ctx, status->hover, args));
        }
    }

    std::optional<MessageAtomMode> chosen;
    if (editor.mode_menu) {
        if (ImGui::BeginPopupContextItem("mode_menu")) {
            // The entry of the current mode is disabled, so a choice always means a real change of
            // mode.
            ImGui::BeginDisabled(draft.mode == MessageAtomMode::Text);
            if (ImGui::Button(i18n::text(ctx, "message-mode-text").c_str())) chosen = MessageAtomMode::Text;
            ImGui::EndDisabled();
            ImGui::BeginDisabled(draft.mode == MessageAtomMode::Integer);
            if (ImGui::Button(i18n::text(ctx, "message-mode-number").c_str())) chosen = MessageAtomMode::Integer;
            ImGui::EndDisabled();
            if (chosen) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    }
    // Popup names are hashed with the id stack, so this query has to run before PopID to find the
    // popup opened above.
    const bool menu_open = editor.mode_menu && ImGui::IsPopupOpen("mode_menu");
    ImGui::PopID();

    // A mode choice converts the draft and keeps the edit going. Returning here skips the
    // end-of-edit check, which could otherwise take the focus lost to the menu for leaving the
    // field.
    if (chosen) {
        draft = draft_in_mode(draft, *chosen);
        ctx.memory().insert<bool>(editing_id(editor.id), true);
        ctx.memory().insert<bool>(focus_id(editor.id), true);
        ctx.memory().insert(draft_id(editor.id), draft);
        result.mode_chosen = true;
        result.context_menu_open = true;
        ctx.request_repaint();
        return result;
    }
    result.context_menu_open = menu_open;
    // While the menu is open, a field without the keyboard has not been left, so the edit must not
    // end.
    if (menu_open) return result;

    // The focus test comes first, so a cell that neither has nor just lost the keyboard does not
    // consume an Escape meant for something else.
    const bool escape = (focused || lost_focus) && consume_key(ctx, Modifiers::none(), Key::Escape);
    if (escape) suppress_floating_window_escape(ctx);
    switch (edit_end(draft, focused, lost_focus, escape, commit_text_edit(ctx))) {
        case EditEnd::Continue:
            break;
        case EditEnd::Cancel:
            stop_editing(ctx, editor.id);
            ctx.request_repaint();
            break;
        case EditEnd::Commit:
            result.action = MessageAtomEditorAction{draft.trimmed_text(), draft.mode};
            stop_editing(ctx, editor.id);
            ctx.request_repaint();
            break;
        // The ImGui field gives up the keyboard on Enter, so the refused draft is stored and the
        // focus requested again for the next frame.
        case EditEnd::KeepEditing:
            ctx.memory().insert<bool>(editing_id(editor.id), true);
            ctx.memory().insert<bool>(focus_id(editor.id), true);
            ctx.memory().insert(draft_id(editor.id), draft);
            ctx.request_repaint();
            break;
    }
    return result;
}

}  // namespace

std::string MessageAtomEditorDraft::trimmed_text() const {
    return std::string(lib_utils::text::trim_white_space(text));
}

bool commit_text_edit(Context&) {
    // The false argument turns off key repeat, so holding Enter down counts as one press.
    return ImGui::IsKeyPressed(static_cast<int>(Key::Enter), false) || ImGui::IsKeyPressed(static_cast<int>(Key::KeypadEnter), false);
}

MessageAtomEditorDraft draft_for(const std::optional<MessageAtom>& atom) {
    if (!atom) return {};
    return {atom->main_message().value_or(std::string()), atom->mode};
}

// Lets MessageAtom do the conversion: it builds a temporary atom in the opposite mode, switches it
// and reads the shown text back. Going to Text, "42" fills both the integer and its decimal text,
// while "12x" fails to parse and leaves the atom empty.
MessageAtomEditorDraft draft_in_mode(const MessageAtomEditorDraft& draft, MessageAtomMode mode) {
    if (draft.mode == mode) return draft;
    MessageAtom atom;
    if (mode == MessageAtomMode::Text) {
        atom.mode = MessageAtomMode::Integer;
        const auto parsed = MessageAtom::parse_integer_draft(draft.text);
        if (parsed && *parsed) {
            atom.integer = **parsed;
            atom.text = lib_model::dest_dict::model::decimal_text(**parsed);
        }
    } else {
        atom.mode = MessageAtomMode::Text;
        atom.text = draft.trimmed_text();
    }
    (void)atom.switch_mode(mode);
    // The returned draft carries the chosen mode whatever switch_mode reported.
    return {atom.main_message().value_or(std::string()), mode};
}

// The parse has three outcomes: a number, which needs no label; a draft without a number, which is
// allowed and gets a weak label; and an error. For an empty draft over an atom whose text is
// "Hall", the hint receives "Hall" as the fallback, taken from the stored atom and not from the
// draft.
std::optional<NumberStatus> number_status(std::string_view draft_text, const std::optional<MessageAtom>& atom) {
    const auto parsed = MessageAtom::parse_integer_draft(draft_text);
    if (parsed && *parsed) return std::nullopt;
    if (parsed) {
        if (atom && !is_blank(atom->text)) {
            return NumberStatus{"message-number-unset", false, "message-number-fallback-hint", atom->text};
        }
        return NumberStatus{"message-number-unset", false, "message-number-unset-hint", std::nullopt};
    }
    if (parsed.error() == lib_model::dest_dict::model::IntegerDraftError::OutOfRange) {
        return NumberStatus{"message-number-out-of-range", true, "message-number-range-hint", std::nullopt};
    }
    return NumberStatus{"message-number-invalid", true, "dictionary-invalid-integer", std::nullopt};
}

// The order of the tests matters. Escape wins even when the field lost the keyboard in the same
// frame, which would otherwise commit. In Integer mode "12" commits, while "12x" keeps the field
// open on Enter and is dropped when the user clicks elsewhere.
EditEnd edit_end(const MessageAtomEditorDraft& draft, bool focused, bool lost_focus, bool escape, bool enter) {
    if (escape) return EditEnd::Cancel;
    if (!(lost_focus || (focused && enter))) return EditEnd::Continue;
    if (draft.mode == MessageAtomMode::Text) return EditEnd::Commit;
    // This tests only that parsing succeeded, so a draft that parses to no number also commits and
    // leaves the number unset.
    if (MessageAtom::parse_integer_draft(draft.text)) return EditEnd::Commit;
    return enter ? EditEnd::KeepEditing : EditEnd::Cancel;
}

MessageAtomEditorResult MessageAtomEditor::ui(Context& ctx) const {
    const bool* is_editing = ctx.memory().get<bool>(editing_id(id));
    // The group makes the badge, the value and any status label one item for the caller's layout.
    ImGui::BeginGroup();
    MessageAtomEditorResult result = is_editing && *is_editing ? editing(ctx, *this) : read_only(ctx, *this);
    ImGui::EndGroup();
    return result;
}

}  // namespace lib_gui::views
