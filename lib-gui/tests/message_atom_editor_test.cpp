/*
 * Checks how a message cell is edited, first as plain functions and then through a drawn cell. The
 * function tests cover converting a draft between text and number, the status shown for a number
 * draft, and whether an edit goes on, commits or cancels. The widget tests feed mouse, text and
 * key input frame by frame to a cell in a floating window, then read the reported action and the
 * editing state kept in the context's memory under the cell's id.
 */
#include "lib_gui/views/message_atom_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/testing/headless.hpp"

namespace message_atom_editor_test {

namespace {

using lib_gui::Id;
using lib_gui::Key;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_gui::views::EditEnd;
using lib_gui::views::MessageAtom;
using lib_gui::views::MessageAtomEditor;
using lib_gui::views::MessageAtomEditorAction;
using lib_gui::views::MessageAtomEditorDraft;
using lib_gui::views::MessageAtomEditorResult;
using Mode = lib_gui::views::MessageAtomMode;
namespace fw = lib_gui::editors;

TEST(MessageAtomEditorDrafts, ModeSwitches) {
    struct Case {
        MessageAtomEditorDraft draft;
        Mode to;
        MessageAtomEditorDraft expected;
    };
    // Going to text keeps a valid number and drops an invalid one, so "abc" becomes empty. Going
    // to a number extracts the digits, so " Room 15 " becomes "15", and text without a number
    // becomes empty. Staying in the same mode leaves the draft alone.
    const Case cases[] = {
        {{"7", Mode::Integer}, Mode::Text, {"7", Mode::Text}},
        {{"-12", Mode::Integer}, Mode::Text, {"-12", Mode::Text}},
        {{"abc", Mode::Integer}, Mode::Text, {"", Mode::Text}},
        {{"", Mode::Integer}, Mode::Text, {"", Mode::Text}},
        {{"15", Mode::Text}, Mode::Integer, {"15", Mode::Integer}},
        {{" Room 15 ", Mode::Text}, Mode::Integer, {"15", Mode::Integer}},
        {{"no number", Mode::Text}, Mode::Integer, {"", Mode::Integer}},
        {{"same", Mode::Text}, Mode::Text, {"same", Mode::Text}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::views::draft_in_mode(c.draft, c.to), c.expected) << c.draft.text;
    }
}

TEST(MessageAtomEditorDrafts, NumberStatusAndHowEditsEnd) {
    const std::optional<MessageAtom> fallback = MessageAtom{Mode::Integer, "Lobby", std::nullopt};
    const std::optional<MessageAtom> none;
    // No status means the draft is a usable number; the surrounding spaces and the plus sign do
    // not count against it.
    EXPECT_FALSE(lib_gui::views::number_status(" +42 ", none));
    auto unset = lib_gui::views::number_status("  ", fallback);
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->label.view(), "message-number-unset");
    EXPECT_EQ(unset->hover.view(), "message-number-fallback-hint");
    EXPECT_EQ(unset->fallback, "Lobby");
    EXPECT_EQ(lib_gui::views::number_status("", none)->hover.view(), "message-number-unset-hint");
    EXPECT_EQ(lib_gui::views::number_status("12a", none)->label.view(), "message-number-invalid");
    EXPECT_TRUE(lib_gui::views::number_status("12a", none)->error);
    // Twenty nines are well formed but exceed even an unsigned 64-bit integer, so this gets a
    // label other than the one for "12a".
    EXPECT_EQ(lib_gui::views::number_status("99999999999999999999", none)->label.view(), "message-number-out-of-range");

    struct Case {
        MessageAtomEditorDraft draft;
        bool focused, lost_focus, escape, enter;
        EditEnd end;
    };
    // Escape wins over the commit that losing focus would otherwise cause. An invalid number never
    // commits: with Enter the edit stays open, and losing focus without Enter cancels it. An empty
    // number draft is allowed to commit.
    const Case cases[] = {
        {{"x", Mode::Text}, true, false, false, false, EditEnd::Continue},
        {{"x", Mode::Text}, false, true, false, true, EditEnd::Commit},
        {{"x", Mode::Text}, false, true, false, false, EditEnd::Commit},
        {{"x", Mode::Text}, false, true, true, false, EditEnd::Cancel},
        {{" +42 ", Mode::Integer}, false, true, false, true, EditEnd::Commit},
        {{"", Mode::Integer}, false, true, false, false, EditEnd::Commit},
        {{"12a", Mode::Integer}, false, true, false, true, EditEnd::KeepEditing},
        {{"12a", Mode::Integer}, false, true, false, false, EditEnd::Cancel},
        {{"99999999999999999999", Mode::Integer}, true, false, false, true, EditEnd::KeepEditing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::views::edit_end(c.draft, c.focused, c.lost_focus, c.escape, c.enter), c.end)
            << c.draft.text << " " << c.focused << c.lost_focus << c.escape << c.enter;
    }
}

// One cell in a floating window, driven by synthetic input.
struct Cell {
    Headless gui;
    bool window_open = true;
    std::optional<MessageAtom> atom;
    MessageAtomEditorResult result;
    // The result is overwritten on every frame, so an action is latched here and stays until a
    // test resets it. Nothing writes it back into atom, so a later edit starts from the same atom
    // as before.
    std::optional<MessageAtomEditorAction> committed;
    lib_geometry::Rect rect;

    void frame(const Input& input = {}) {
        gui.frame(
            [&] {
                const fw::FloatingWindowOptions options{.id = Id::from_text("dictionary"), .title = "Dictionary",
                                                        .default_size = {400, 300}, .resizable = true};
                fw::show_floating_window(gui.ctx(), window_open, options, [&] {
                    ImGui::TextUnformatted("cell:");
                    result = MessageAtomEditor{.hint = "Message", .placeholder = "-", .atom = atom,
                                               .id = Id::from_text("cell"), .renderer_id = Id::from_text("renderer"),
                                               .width = 200.0f, .show_mode_badge = true, .mode_menu = true}
                                 .ui(gui.ctx());
                    rect = result.response.rect;
                    if (result.action) committed = result.action;
                });
            },
            input);
    }
    ImVec2 centre() const { return ImVec2(rect.min.x + 4, (rect.min.y + rect.max.y) / 2); }
    void double_click() {
        for (int i = 0; i < 25; ++i) frame();  // no earlier click counts towards this one
        // Read after the idle frames, because rect is only filled in once the cell has been drawn.
        const ImVec2 at = centre();
        frame(Input{at, true});
        frame(Input{at, false});
        frame(Input{at, true});
        frame(Input{at, false});
        frame();
        frame();
    }
    void type(const std::string& text) {
        Input input;
        input.typed = text;
        frame(input);
    }
    // The second frame passes a default Input, so the key is no longer held and a later press of
    // the same key counts as a new one.
    void key(Key k) {
        Input input;
        input.keys_down = {k};
        frame(input);
        frame();
    }
    bool editing() { return gui.ctx().memory().get_or_default<bool>(Id::from_text("cell").with("editing")); }
};

TEST(MessageAtomEditor, ADoubleClickEditsATextAndEnterCommitsItTrimmed) {
    Cell cell;
    for (int i = 0; i < 3; ++i) cell.frame();
    EXPECT_FALSE(cell.editing());
    cell.double_click();
    ASSERT_TRUE(cell.editing());
    // The cell keeps its draft under its own id salted with "draft"; with no atom set, the edit
    // starts as empty text.
    const auto* draft = cell.gui.ctx().memory().get<MessageAtomEditorDraft>(Id::from_text("cell").with("draft"));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(*draft, (MessageAtomEditorDraft{"", Mode::Text}));
    cell.type("  Main hall ");
    cell.key(Key::Enter);
    ASSERT_TRUE(cell.committed);
    EXPECT_EQ(*cell.committed, (MessageAtomEditorAction{"Main hall", Mode::Text}));
    EXPECT_FALSE(cell.editing());
}

TEST(MessageAtomEditor, ANumberCommitsOnlyWhenItIsOne) {
    Cell cell;
    cell.atom = MessageAtom{Mode::Integer, "", std::nullopt};
    for (int i = 0; i < 3; ++i) cell.frame();
    cell.double_click();
    cell.type(" +42 ");
    cell.key(Key::Enter);
    ASSERT_TRUE(cell.committed);
    // The action carries the trimmed text with its sign, not a parsed value; parsing it below
    // gives 42.
    EXPECT_EQ(*cell.committed, (MessageAtomEditorAction{"+42", Mode::Integer}));
    // The result is nested, so both the outer and the inner level must hold something before the
    // number can be read.
    const auto number = MessageAtom::parse_integer_draft(cell.committed->text);
    ASSERT_TRUE(number && *number);
    EXPECT_EQ(**number, 42);

    // "12a": Enter keeps the field open; leaving it drops the edit.
    cell.committed.reset();
    for (int i = 0; i < 2; ++i) cell.frame();
    cell.double_click();
    cell.type("12a");
    cell.key(Key::Enter);
    EXPECT_FALSE(cell.committed);
    EXPECT_TRUE(cell.editing());
    cell.frame();
    EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);  // the field has the keyboard again
    // A click away from the cell takes the focus without Enter, which is the case where edit_end
    // cancels an invalid number.
    cell.frame(Input{ImVec2(5, 790), true});
    cell.frame(Input{ImVec2(5, 790), false});
    cell.frame();
    EXPECT_FALSE(cell.committed);
    EXPECT_FALSE(cell.editing());
}

TEST(MessageAtomEditor, EscapeCancelsTheEditAndKeepsTheWindow) {
    Cell cell;
    cell.atom = MessageAtom{Mode::Text, "Old", std::nullopt};
    for (int i = 0; i < 3; ++i) cell.frame();
    cell.double_click();
    cell.type("New");
    // The cell and the window both react to Escape. The edit must use up this press, or the window
    // would close along with it.
    cell.key(Key::Escape);
    EXPECT_FALSE(cell.committed);
    EXPECT_FALSE(cell.editing());
    EXPECT_TRUE(cell.window_open);
    // The next Escape is the window's.
    cell.key(Key::Escape);
    EXPECT_FALSE(cell.window_open);
}

}  // namespace

}  // namespace message_atom_editor_test
