// The sign inspector driven frame by frame with synthetic input on a headless GUI:
// clicks, Ctrl-clicks, right clicks, double clicks, dragging a row by its order badge,
// the hover announcement and the delayed explanation; the menus' enable rules; and the
// sign-face pane following the bus.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <chrono>
#include <cmath>
#include <functional>

#include "lib_gui/editors/sign_messages/message_reordering.hpp"
#include "lib_gui/editors/sign_messages/sign_face_pane.hpp"
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/layout_checks.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_utils/channel.hpp"
#include "sign_messages_fixture.hpp"

namespace sign_messages_interaction_test {

namespace {

using namespace sign_messages_fixture;
namespace si = lib_gui::editors::sign_messages;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;

const Msg kMarker{Msg::SignIdsReenumerated{424242}};

// The bus of a test: a probe that sees what the inspector sends, a sender for the
// messages a test feeds in, and a way to wait until a relaying pass delivered them.
struct Bus {
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_utils::Sender<int> pass_tx;
    lib_utils::Receiver<int> pass_rx;
    Messenger probe;
    Messenger feeder;

    Bus() : Bus(lib_utils::channel<int>()) {}
    explicit Bus(std::pair<lib_utils::Sender<int>, lib_utils::Receiver<int>> passes)
        : pass_tx(std::move(passes.first)), pass_rx(std::move(passes.second)), probe(dispatcher.add_sender()),
          feeder(dispatcher.add_sender()) {
        dispatcher.set_post_send([tx = pass_tx] { (void)tx.send(1); });
    }

    // Everything sent to the probe until the marker that `feeder` sends now.
    std::vector<Msg> drain() {
        feeder.notify_dispatcher(kMarker);
        std::vector<Msg> got;
        for (int i = 0; i < 200; ++i) {
            while (auto msg = probe.try_recv()) {
                if (*msg == kMarker) return got;
                got.push_back(std::move(*msg));
            }
            (void)pass_rx.recv_timeout(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the marker never arrived";
        return got;
    }
    // Feeds the messages and waits until the probe has seen them too (both are
    // served by the same relaying passes).
    void feed(const std::vector<Msg>& messages) {
        for (const auto& msg : messages) feeder.notify_dispatcher(msg);
        const auto seen = drain();
        (void)seen;
    }
};

template <class Command>
std::vector<Command> sign_commands(const std::vector<Msg>& messages) {
    std::vector<Command> out;
    for (const auto& msg : messages) {
        if (const auto* sign = msg.get_if<Msg::ExecuteSignCommand>()) {
            if (const auto* command = sign->command.get_if<Command>()) out.push_back(*command);
        }
    }
    return out;
}

// A single-sided sign with three shown manual messages A, B, C (in that order) and a
// hidden one, in the whole-sign inspector on a headless GUI.
struct Inspector {
    SignedModel m;
    SignKey sign = m.sign(m.at, m.single);
    SignMsgKey a = m.manual({sign, 0}, m.destination("A"));
    SignMsgKey b = m.manual({sign, 0}, m.destination("B"));
    SignMsgKey c = m.manual({sign, 0}, m.destination("C"));
    SignMsgKey hidden = m.manual({sign, 0}, m.destination("D"), std::nullopt, 0.0f, false);
    Bus bus;
    si::ModelHandle handle = si::ModelHandle::make(std::move(m.model));
    si::SettingsHandle settings = si::SettingsHandle::make(lib_settings::settings::Settings{});
    si::SignInspectorTable table = si::new_table_view(handle, settings, bus.dispatcher.add_sender(), sign);
    lib_gui::testing::Headless gui{ImVec2(900.0f, 600.0f)};

    Inspector() {
        frame();
        frame();
    }
    void frame(const lib_gui::testing::Input& input = {}) {
        gui.window_frame([&] { table.show_ui(gui.ctx()); }, input);
    }
    auto* source() { return &table.source(); }
    // The text a message's row shows (its destination's name) and its order number.
    std::string text_of(const SignMsgKey& key) const {
        return key == a ? "A" : key == b ? "B" : key == c ? "C" : "D";
    }
    // Where the row of `key` showed its text in the last frame.
    lib_gui::testing::DrawnText row_text(const SignMsgKey& key) {
        const auto drawn = lib_gui::testing::find_drawn_text(text_of(key));
        EXPECT_TRUE(drawn) << text_of(key);
        return drawn.value_or(lib_gui::testing::DrawnText{});
    }
    // A point on the row of `key`, `fraction` down its height (a row is a frame and an
    // item gap high, its text centred).
    ImVec2 row_point(const SignMsgKey& key, float fraction = 0.5f) {
        const auto text = row_text(key);
        const float height = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(text.center().x, text.center().y + (fraction - 0.5f) * height);
    }
    // The order badge of `key`'s row: its order number drawn on the row, left of its text.
    lib_gui::testing::DrawnText badge(const SignMsgKey& key, int number) {
        const auto text = row_text(key);
        for (const auto& drawn : lib_gui::testing::find_all_drawn_text(std::to_string(number))) {
            if (drawn.rect.max.x < text.rect.min.x && drawn.center().y > text.rect.min.y &&
                drawn.center().y < text.rect.max.y) {
                return drawn;
            }
        }
        ADD_FAILURE() << "no badge " << number << " on row " << text_of(key);
        return {};
    }
    void click(ImVec2 at, lib_gui::Modifiers modifiers = {}) {
        lib_gui::testing::Input down{at, true};
        down.modifiers = modifiers;
        frame(down);
        lib_gui::testing::Input up{at, false};
        up.modifiers = modifiers;
        frame(up);
    }
    void right_click(ImVec2 at) {
        frame(lib_gui::testing::Input{at, false, true});
        frame(lib_gui::testing::Input{at, false, false});
    }
    std::set<SignMsgKey> selection() { return source()->selection(); }
    // Clicks `keys`' rows: the first alone, the others added with Ctrl.
    void select(std::initializer_list<SignMsgKey> keys) {
        bool first = true;
        for (const SignMsgKey& key : keys) {
            click(row_point(key), first ? lib_gui::Modifiers{} : lib_gui::Modifiers::command());
            first = false;
        }
        ASSERT_EQ(selection(), std::set<SignMsgKey>(keys));
    }
    // A click on `text` where the inspector, or the dialog over it, draws it on top.
    void click_text(std::string_view text) {
        for (int i = 0; i < 6; ++i) frame();  // a new dialog settles at its size and place
        const auto drawn = lib_gui::testing::find_drawn_text(text);
        ASSERT_TRUE(drawn) << text;
        const ImVec2 at(drawn->center().x, drawn->center().y);
        frame(lib_gui::testing::Input{at, false});
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
        frame();
    }
};

TEST(SignInspectorInteraction, ClickCtrlClickAndDestinationSelection) {
    Inspector t;
    t.click(t.row_point(t.a));
    EXPECT_EQ(t.selection(), (std::set<SignMsgKey>{t.a}));
    t.click(t.row_point(t.b), lib_gui::Modifiers::command());
    EXPECT_EQ(t.selection(), (std::set<SignMsgKey>{t.a, t.b}));
    t.click(t.row_point(t.a), lib_gui::Modifiers::command());
    EXPECT_EQ(t.selection(), (std::set<SignMsgKey>{t.b}));
    t.click(t.row_point(t.c));
    EXPECT_EQ(t.selection(), (std::set<SignMsgKey>{t.c}));
    // Selecting A, B (added) and C each selected its destination in the dictionary; the
    // Ctrl-click that removed A did not.
    std::size_t dictionary_selections = 0;
    for (const auto& msg : t.bus.drain()) dictionary_selections += msg.is<Msg::SelectDestinationNodeInDictionary>();
    EXPECT_EQ(dictionary_selections, 3u);
}

TEST(SignInspectorInteraction, RightClickSelectsAnUnselectedRowOnly) {
    Inspector t;
    t.select({t.a, t.b});
    t.right_click(t.row_point(t.b));
    EXPECT_EQ(t.selection(), (std::set<SignMsgKey>{t.a, t.b}));
    t.frame(lib_gui::testing::Input{ImVec2(890.0f, 590.0f), true});  // closes the menu
    t.frame(lib_gui::testing::Input{ImVec2(890.0f, 590.0f), false});
    t.right_click(t.row_point(t.c));
    EXPECT_EQ(t.selection(), (std::set<SignMsgKey>{t.c}));
}

TEST(SignInspectorInteraction, DoubleClickOpensTheManualMessage) {
    Inspector t;
    const ImVec2 at = t.row_point(t.b);
    t.frame(lib_gui::testing::Input{at, true});
    t.frame(lib_gui::testing::Input{at, false});
    t.frame(lib_gui::testing::Input{at, true});
    t.frame(lib_gui::testing::Input{at, false});
    const auto dialog = t.source()->manual_message_dialog();
    ASSERT_TRUE(dialog.has_value());
    ASSERT_NE(dialog->mode.edited_key(), nullptr);
    EXPECT_EQ(*dialog->mode.edited_key(), t.b);
    EXPECT_EQ(dialog->face, (SignFaceRef{t.sign, 0}));
    // Escape closes it without sending anything.
    t.gui.press_key(lib_gui::Key::Escape, [&] { t.table.show_ui(t.gui.ctx()); });
    t.frame();
    EXPECT_FALSE(t.source()->manual_message_dialog().has_value());
    EXPECT_TRUE(sign_commands<SignCmd::SignMsgManualUpdate>(t.bus.drain()).empty());
}

// Dragging A by its badge onto the lower half of B sends the complete order B, A, C.
TEST(SignInspectorInteraction, DragReorderSendsTheCompleteOrder) {
    Inspector t;
    const auto badge = t.badge(t.a, 1);
    const ImVec2 grab(badge.center().x, badge.center().y);
    t.frame(lib_gui::testing::Input{grab, false});
    t.frame(lib_gui::testing::Input{grab, true});
    const ImVec2 target = t.row_point(t.b, 0.8f);
    for (int i = 1; i <= 6; ++i) {
        const float f = static_cast<float>(i) / 6.0f;
        t.frame(lib_gui::testing::Input{ImVec2(grab.x + (target.x - grab.x) * f, grab.y + (target.y - grab.y) * f), true});
    }
    ASSERT_TRUE(t.source()->message_order_drag().has_value());
    EXPECT_TRUE(t.source()->insertion_line_y().has_value());
    t.frame(lib_gui::testing::Input{target, false});
    EXPECT_FALSE(t.source()->message_order_drag().has_value());
    const auto sent = sign_commands<SignCmd::SetSignFaceMessageOrder>(t.bus.drain());
    ASSERT_EQ(sent.size(), 1u);
    const auto expected = si::build_complete_message_order_command(*t.handle.read(), {t.sign, 0}, {t.b, t.a, t.c});
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(SignCmd{sent.front()}, *expected);
}

// Dropping a row where it already stands sends nothing.
TEST(SignInspectorInteraction, DropInPlaceSendsNothing) {
    Inspector t;
    const auto badge = t.badge(t.a, 1);
    const ImVec2 grab(badge.center().x, badge.center().y);
    t.frame(lib_gui::testing::Input{grab, false});
    t.frame(lib_gui::testing::Input{grab, true});
    const ImVec2 target = t.row_point(t.a, 0.8f);
    for (int i = 1; i <= 4; ++i) t.frame(lib_gui::testing::Input{ImVec2(grab.x + 20.0f * i, target.y), true});
    t.frame(lib_gui::testing::Input{target, false});
    EXPECT_TRUE(sign_commands<SignCmd::SetSignFaceMessageOrder>(t.bus.drain()).empty());
}

// Clicking the eye of a shown message sends its hiding (old state shown, new hidden).
TEST(SignInspectorInteraction, EyeTogglesVisibility) {
    Inspector t;
    // The badge's number is centred in its 22 points wide slot; the eye follows the
    // slot after a gap.
    const auto badge = t.badge(t.b, 2);
    const float side = ImGui::GetFrameHeight() - 4.0f;
    const ImVec2 eye(badge.center().x + 11.0f + 2.0f + 4.0f + side * 0.5f, badge.center().y);
    t.click(eye);
    const auto sent = sign_commands<SignCmd::SignMsgSetMarked>(t.bus.drain());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().key, t.b);
    EXPECT_TRUE(sent.front().before);
    EXPECT_FALSE(sent.front().after);
}

// The explanation waits two seconds of the synthetic clock on a selected row; an
// unselected row never gets one; leaving the messages announces "no message".
TEST(SignInspectorInteraction, HoverAnnouncementAndDelayedExplanation) {
    Inspector t;
    const ImVec2 at = t.row_point(t.a);
    t.frame(lib_gui::testing::Input{at, false});
    // The explanation is the message's overlay reasons, in a tooltip: a shown manual
    // message.
    const auto explained = [&] {
        for (const lib_i18n::MessageId line :
             {lib_i18n::MessageId("overlay-displayed"), lib_i18n::MessageId("overlay-manual-selected")}) {
            if (!lib_gui::testing::find_drawn_text(lib_gui::i18n::text(t.gui.ctx(), line), "##Tooltip", false)) {
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < 150; ++i) {
        t.frame(lib_gui::testing::Input{at, false});
        ASSERT_FALSE(explained()) << "not selected";
    }
    t.click(at);
    // A new tooltip shows from its second frame: the frame after the one the
    // explanation was due in.
    int frames_until_explained = -1;
    while (!explained() && frames_until_explained < 400) {
        t.frame(lib_gui::testing::Input{at, false});
        ++frames_until_explained;
    }
    EXPECT_TRUE(explained());
    // 1/60 s per frame: two seconds are about 120 frames.
    EXPECT_GE(frames_until_explained, 118);
    EXPECT_LE(frames_until_explained, 122);
    t.frame(lib_gui::testing::Input{ImVec2(890.0f, 590.0f), false});
    std::vector<std::optional<SignMsgKey>> announced;
    for (const auto& msg : t.bus.drain()) {
        if (const auto* hovered = msg.get_if<Msg::SignMessageHovered>()) announced.push_back(hovered->message);
    }
    EXPECT_EQ(announced, (std::vector<std::optional<SignMsgKey>>{t.a, std::nullopt}));
}

TEST(SignInspectorInteraction, TheToolbarSharesItsRowWithTheTableIndent) {
    Inspector t;
    float top = 0.0f;
    float frame_height = 0.0f;
    float spacing = 0.0f;
    t.gui.window_frame([&] {
        top = ImGui::GetCursorScreenPos().y;
        frame_height = ImGui::GetFrameHeight();
        spacing = ImGui::GetStyle().ItemSpacing.y;
        t.table.show_ui(t.gui.ctx());
    });
    // The first row (A's) is a frame and an item gap high, its text centred.
    const float first_row = t.row_text(t.a).center().y - 0.5f * (frame_height + spacing);
    // Above the first row: 6 points, the toolbar row, 4 points and the header row; no
    // line of the toolbar's own below the row's indent.
    EXPECT_LT(first_row - top, 6.0f + 4.0f + 2.0f * (frame_height + spacing) + 0.5f * frame_height)
        << first_row << " " << top << " " << frame_height << " " << spacing;
}

TEST(SignInspectorInteraction, SelectMessagesForATarget) {
    SignedModel m;
    const auto lift = m.destination("Lift");
    const auto stairs = m.destination("Stairs");
    const PathPointId lift_point = m.target(10.0f, lift);
    const PathPointId unbound = m.target(20.0f);
    const SignKey sign = m.sign(m.at, m.double_sided);
    const SignMsgKey front_lift = m.manual({sign, 0}, lift);
    const SignMsgKey back_lift = m.manual({sign, 1}, lift);
    (void)m.manual({sign, 0}, stairs);
    const SignMsgKey named = m.identification_message({sign, 1}, unbound);
    Bus bus;
    const auto handle = si::ModelHandle::make(std::move(m.model));
    const auto settings = si::SettingsHandle::make(lib_settings::settings::Settings{});

    const struct {
        const char* name;
        std::optional<si::SignMessageTableScope> scope;
        PathPointId target;
        std::set<SignMsgKey> selected;
    } cases[] = {
        {"whole sign, bound destination", si::SignMessageTableScope::whole_sign(sign), lift_point,
         {front_lift, back_lift}},
        {"one face", si::SignMessageTableScope::one_face({sign, 1}), lift_point, {back_lift}},
        {"a message naming the point itself", si::SignMessageTableScope::whole_sign(sign), unbound, {named}},
        {"no scope", std::nullopt, lift_point, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        si::SignInspectorMessages source(handle, settings, bus.dispatcher.add_sender(), c.scope);
        (void)source.handle_row_primary_click(SignMsgKey::new_v4(), false, false);  // replaced, also by nothing
        source.select_messages_for_target(c.target);
        EXPECT_EQ(source.selection(), c.selected);
    }
}

TEST(SignInspectorMenus, SingleManualRowAndSelectionMenus) {
    Inspector t;
    {
        auto s = t.source();
        t.select({t.a});
        const auto first = s->message_menu_items(t.a, true);
        EXPECT_FALSE(first.selection_menu);
        EXPECT_TRUE(first.edit_manual_shown);
        EXPECT_TRUE(first.message_present);
        EXPECT_FALSE(first.reset_override);  // a manual message has no automatic state
        EXPECT_FALSE(first.move_up);
        EXPECT_TRUE(first.move_down);
        t.select({t.c});
        const auto last = s->message_menu_items(t.c, true);
        EXPECT_TRUE(last.move_up);
        EXPECT_FALSE(last.move_down);
        t.select({t.a, t.b, t.c});
        const auto three = s->message_menu_items(t.b, true);
        EXPECT_TRUE(three.selection_menu);
        EXPECT_FALSE(three.selection_visible);  // all three are visible already
        EXPECT_TRUE(three.selection_hidden);
        EXPECT_FALSE(three.move_up);
        // Move Down on B sends A, C, B.
        t.select({t.b});
        s->move_selected_message(true);
    }
    const auto sent = sign_commands<SignCmd::SetSignFaceMessageOrder>(t.bus.drain());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(SignCmd{sent.front()}, *si::build_complete_message_order_command(*t.handle.read(), {t.sign, 0}, {t.a, t.c, t.b}));
    // Move Up on the first message sends nothing.
    {
        auto s = t.source();
        t.select({t.a});
        s->move_selected_message(false);
    }
    EXPECT_TRUE(sign_commands<SignCmd::SetSignFaceMessageOrder>(t.bus.drain()).empty());
}

TEST(SignInspectorMenus, NewManualMessageDialogStartsOnThePreferredFace) {
    SignedModel m;
    const SignKey sign = m.sign(m.at, m.double_sided);
    m.manual({sign, 1}, m.destination("Shown"));
    lib_model::messenger::MsgDispatcher dispatcher;
    const auto handle = si::ModelHandle::make(std::move(m.model));
    const auto settings = si::SettingsHandle::make(lib_settings::settings::Settings{});
    si::SignInspectorMessages source(handle, settings, dispatcher.add_sender(), si::SignMessageTableScope::whole_sign(sign));
    source.open_new_manual_message_dialog();
    ASSERT_TRUE(source.manual_message_dialog().has_value());
    EXPECT_EQ(source.manual_message_dialog()->face, (SignFaceRef{sign, 1}));
    EXPECT_EQ(source.manual_message_dialog()->source, std::nullopt);
    EXPECT_EQ(source.manual_message_dialog()->direction, std::nullopt);
    EXPECT_TRUE(source.manual_message_dialog()->selected);
    EXPECT_TRUE(source.offers_face_choice());
    // An automatic message cannot be opened in the dialog.
    si::SignInspectorMessages closed(handle, settings, dispatcher.add_sender(), si::SignMessageTableScope::whole_sign(sign));
    closed.open_manual_message_dialog_for_existing(SignMsgKey::new_v4());
    EXPECT_FALSE(closed.manual_message_dialog().has_value());
}

// The compound and U-turn directions stand in a second column beside the first: the
// dialog's width leaves them the room, measured with the rows' own spacing.
TEST(SignInspectorMenus, TheManualMessageDialogShowsItsTwoDirectionColumnsSideBySide) {
    Inspector t;
    t.gui.frame({});
    ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 1000.0f);
    t.source()->open_new_manual_message_dialog();
    for (int i = 0; i < 4; ++i) t.frame();
    ASSERT_TRUE(t.source()->manual_message_dialog().has_value());
    ASSERT_GT(GImGui->OpenPopupStack.Size, 0);
    const ImGuiWindow* dialog = GImGui->OpenPopupStack.back().Window;
    ASSERT_NE(dialog, nullptr);
    std::vector<lib_gui::testing::DrawnWord> forward;
    for (auto& word : lib_gui::testing::drawn("Forward")) {
        if (word.min.x >= dialog->Pos.x && word.min.x <= dialog->Pos.x + dialog->Size.x && word.min.y >= dialog->Pos.y &&
            word.min.y <= dialog->Pos.y + dialog->Size.y) {
            forward.push_back(word);
        }
    }
    // First column: None, Forward, ...; second: Forward then right, Forward then left, ...
    ASSERT_EQ(forward.size(), 3u);
    EXPECT_GT(forward[1].min.x - forward[0].min.x, 80.0f) << "side by side";
    EXPECT_LT(forward[1].min.y, forward[0].min.y) << "the second column starts level with None";
    EXPECT_TRUE(lib_gui::testing::layout_faults(t.gui.ctx()).empty());
}

// The face band's "Face actions" drop-down opens its menu, inside the application
// window, however near its right edge the band ends.
TEST(SignInspectorMenus, TheFaceActionsDropDownOpensInsideTheWindow) {
    Inspector t;
    for (int i = 0; i < 2; ++i) t.frame();
    std::optional<ImVec2> at;
    const auto words = lib_gui::testing::drawn_words();
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i].text == "Face" && words[i + 1].text == "actions") {
            at = ImVec2((words[i].min.x + words[i + 1].max.x) * 0.5f, (words[i].min.y + words[i].max.y) * 0.5f);
        }
    }
    ASSERT_TRUE(at.has_value());
    t.frame(lib_gui::testing::Input(*at));
    t.frame(lib_gui::testing::Input(*at, true));
    t.frame(lib_gui::testing::Input(*at, false));
    for (int i = 0; i < 2; ++i) t.frame();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    EXPECT_TRUE(lib_gui::testing::layout_faults(t.gui.ctx()).empty());
}

// A face over its capacity tints its rows: each cell's tint meets its neighbours' (to
// the side and below) without overlapping them, and the face band's capacity text stops
// before the "Face actions" button, in a narrow window as in a wide one.
TEST(SignInspectorCapacity, TintsMeetWithoutOverlapAndTheCapacityTextStopsBeforeTheButton) {
    SignedModel m;
    m.model.sign_types.get_mut(m.single)->faces[0].message_capacity = si::FaceMessageCapacity{3, 2, 9};
    const SignKey sign = m.sign(m.at, m.single);
    for (int i = 0; i < 7; ++i) m.manual({sign, 0}, m.destination(fmt::format("Ward {}", i)));
    for (int i = 0; i < 2; ++i) m.manual({sign, 0}, m.destination(fmt::format("Gate {}", i)), std::nullopt, 0.0f, false);
    Bus bus;
    const auto handle = si::ModelHandle::make(std::move(m.model));
    si::SignInspectorTable table = si::new_table_view(
        handle, si::SettingsHandle::make(lib_settings::settings::Settings{}), bus.dispatcher.add_sender(), sign);
    for (const float width : {380.0f, 900.0f}) {
        SCOPED_TRACE(width);
        lib_gui::testing::Headless gui{ImVec2(width, 600.0f)};
        for (int i = 0; i < 4; ++i) gui.window_frame([&] { table.show_ui(gui.ctx()); });

        // The translucent solid rectangles of the frame, by colour.
        struct Quad {
            ImVec2 min, max;
            ImU32 col;
        };
        std::vector<Quad> quads;
        const ImDrawData* data = ImGui::GetDrawData();
        ASSERT_NE(data, nullptr);
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
            for (int i = 0; i + 3 < v.Size; ++i) {
                const bool solid = v[i].uv.x == white.x && v[i].uv.y == white.y && v[i + 2].uv.x == white.x &&
                                   v[i + 2].uv.y == white.y;
                const ImU32 col = v[i].col;
                const bool same = v[i + 1].col == col && v[i + 2].col == col && v[i + 3].col == col;
                const bool rect = v[i].pos.y == v[i + 1].pos.y && v[i + 1].pos.x == v[i + 2].pos.x &&
                                  v[i + 2].pos.y == v[i + 3].pos.y && v[i + 3].pos.x == v[i].pos.x &&
                                  v[i + 2].pos.x > v[i].pos.x && v[i + 2].pos.y > v[i].pos.y;
                const unsigned alpha = col >> IM_COL32_A_SHIFT;
                if (solid && same && rect && alpha > 0 && alpha < 255) quads.push_back({v[i].pos, v[i + 2].pos, col});
            }
        }
        std::map<ImU32, int> per_colour;
        for (const Quad& q : quads) ++per_colour[q.col];
        ASSERT_FALSE(per_colour.empty());
        for (std::size_t a = 0; a < quads.size(); ++a) {
            for (std::size_t b = a + 1; b < quads.size(); ++b) {
                if (quads[a].col != quads[b].col) continue;
                const float w = std::min(quads[a].max.x, quads[b].max.x) - std::max(quads[a].min.x, quads[b].min.x);
                const float h = std::min(quads[a].max.y, quads[b].max.y) - std::max(quads[a].min.y, quads[b].min.y);
                EXPECT_FALSE(w > 0.5f && h > 0.5f)
                    << "tints overlap: (" << quads[a].min.x << ", " << quads[a].min.y << ")-(" << quads[a].max.x << ", "
                    << quads[a].max.y << ") and (" << quads[b].min.x << ", " << quads[b].min.y << ")-("
                    << quads[b].max.x << ", " << quads[b].max.y << ")";
            }
        }

        // The band's texts (the capacity, "… messages, after … extension steps", cut
        // short when narrow) end before the button.
        const auto words = lib_gui::testing::drawn_words();
        std::optional<lib_gui::testing::DrawnWord> button;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i].text == "Face" && words[i + 1].text == "actions") button = words[i];
        }
        ASSERT_TRUE(button.has_value());
        const float button_left = button->min.x;
        const float band_y = (button->min.y + button->max.y) * 0.5f;
        float text_right = 0.0f;
        int band_words = 0;
        for (const auto& word : words) {
            if (word.min.y > band_y || word.max.y < band_y || word.min.x >= button_left) continue;
            ++band_words;
            text_right = std::max(text_right, word.max.x);
        }
        for (const auto& word : words) {
            const bool on_band = word.min.y <= band_y && word.max.y >= band_y;
            if (on_band && word.text != "Face" && word.text != "actions") {
                EXPECT_LT(word.max.x, button_left) << word.text;
            }
        }
        EXPECT_GT(band_words, 0);
        EXPECT_LT(text_right, button_left);
    }
}

// Create sends the new message; Save writes the edited one only while it is still a
// manual message, keeping its legacy text while its destination stays; Delete removes it.
TEST(SignInspectorMenus, ManualMessageDialogActions) {
    Inspector t;
    // A's destination, picked by its name "A" in the dialog's destination selector.
    const auto destination =
        t.handle.read()->sign_messages.find(t.a)->get_if<sign_msg::SignMsgManual>()->source;
    ASSERT_TRUE(destination.has_value());
    {
        auto s = t.source();
        s->open_new_manual_message_dialog();
        s->confirm_manual_message_dialog();  // no destination yet: nothing is sent
        s->open_new_manual_message_dialog();
        t.click_text(lib_gui::i18n::text(t.gui.ctx(), "inspector-select-destination"));
        // The selector's search takes the typed name; the one offered row is clicked.
        lib_gui::testing::Input typing;
        typing.typed = "A";
        t.frame(typing);
        for (int i = 0; i < 2; ++i) t.frame();
        ImGuiWindow* rows = nullptr;
        for (ImGuiWindow* w : GImGui->Windows) {
            if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) &&
                std::string_view(w->Name).find("##rows") != std::string_view::npos) {
                rows = w;
            }
        }
        ASSERT_NE(rows, nullptr);
        t.click(ImVec2(rows->InnerRect.GetCenter().x, rows->InnerRect.Min.y + 9.0f));
        t.click_text(lib_gui::i18n::text(t.gui.ctx(), "direction-forward"));
        ASSERT_TRUE(s->manual_message_dialog().has_value());
        EXPECT_EQ(s->manual_message_dialog()->source, destination);
        EXPECT_EQ(s->manual_message_dialog()->direction, Direction::Forward);
        s->confirm_manual_message_dialog();
        EXPECT_FALSE(s->manual_message_dialog().has_value());
    }
    const auto created = sign_commands<SignCmd::SignMsgManualCreate>(t.bus.drain());
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created.front().message->source, destination);
    EXPECT_EQ(created.front().message->direction, Direction::Forward);
    EXPECT_EQ(created.front().message->sfk, (SignFaceRef{t.sign, 0}));
    EXPECT_TRUE(created.front().message->selected);

    {
        auto model = t.handle.write();
        auto* stored = model->sign_messages.find(t.b);
        auto manual = *stored->get_if<sign_msg::SignMsgManual>();
        manual.legacy_text = "Old B";
        (void)model->sign_messages.insert(t.b, sign_msg::SignMsgType{manual});
    }
    {
        auto s = t.source();
        s->open_manual_message_dialog_for_existing(t.b);
        t.click_text(lib_gui::i18n::text(t.gui.ctx(), "direction-backward"));
        ASSERT_TRUE(s->manual_message_dialog().has_value());
        EXPECT_EQ(s->manual_message_dialog()->direction, Direction::Backward);
        s->confirm_manual_message_dialog();
    }
    const auto updated = sign_commands<SignCmd::SignMsgManualUpdate>(t.bus.drain());
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated.front().key, t.b);
    EXPECT_EQ(updated.front().after->legacy_text, "Old B");
    EXPECT_EQ(updated.front().after->direction, Direction::Backward);

    {
        auto s = t.source();
        s->open_manual_message_dialog_for_existing(t.c);
        (void)t.handle.write()->sign_messages.remove(t.c);
        s->confirm_manual_message_dialog();  // vanished meanwhile: nothing is written
        EXPECT_FALSE(s->manual_message_dialog().has_value());
        s->open_manual_message_dialog_for_existing(t.a);
        s->delete_manual_message_in_dialog();
    }
    const auto sent = t.bus.drain();
    EXPECT_TRUE(sign_commands<SignCmd::SignMsgManualUpdate>(sent).empty());
    const auto removed = sign_commands<SignCmd::SignMsgManualRemove>(sent);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.front().key, t.a);
}

// --- The sign-face pane --------------------------------------------------------------

struct Pane {
    SignedModel m;
    SignKey sign = m.sign(m.at, m.double_sided);
    SignKey other = m.sign(m.at, m.single);
    SignMsgKey on_second = m.manual({sign, 1}, m.destination("Shown"));
    Bus bus;
    si::ModelHandle handle = si::ModelHandle::make(std::move(m.model));
    si::SignFaceTabVc pane{handle, si::SettingsHandle::make(lib_settings::settings::Settings{}), bus.dispatcher};

    std::optional<SignFaceRef> after(const std::vector<Msg>& batch) {
        bus.feed(batch);
        pane.check_and_handle_messages();
        return pane.face();
    }
};

TEST(SignFacePane, FollowsTheSelectionOnTheBus) {
    using Face = std::optional<SignFaceRef>;
    struct Case {
        const char* name;
        std::function<std::vector<Msg>(const Pane&)> batch;
        std::function<Face(const Pane&)> expected;
    };
    const Case cases[] = {
        {"face then sign in one batch keeps the face",
         [](const Pane& p) { return std::vector<Msg>{Msg{Msg::SignFaceSelected{SignFaceRef{p.sign, 0}}}, Msg{Msg::SignSelected{p.sign}}}; },
         [](const Pane& p) { return Face{SignFaceRef{p.sign, 0}}; }},
        {"sign alone shows the face with a shown message",
         [](const Pane& p) { return std::vector<Msg>{Msg{Msg::SignSelected{p.sign}}}; },
         [](const Pane& p) { return Face{SignFaceRef{p.sign, 1}}; }},
        {"a sign without messages shows its first face",
         [](const Pane& p) { return std::vector<Msg>{Msg{Msg::SignSelected{p.other}}}; },
         [](const Pane& p) { return Face{SignFaceRef{p.other, 0}}; }},
        {"no sign clears",
         [](const Pane& p) { return std::vector<Msg>{Msg{Msg::SignSelected{p.sign}}, Msg{Msg::SignSelected{std::nullopt}}}; },
         [](const Pane&) { return Face{}; }},
        {"a created sign shows its preferred face",
         [](const Pane& p) { return std::vector<Msg>{Msg{Msg::SignCreated{p.sign}}}; },
         [](const Pane& p) { return Face{SignFaceRef{p.sign, 1}}; }},
    };
    for (const auto& c : cases) {
        Pane p;
        EXPECT_EQ(p.after(c.batch(p)), c.expected(p)) << c.name;
    }
}

TEST(SignFacePane, BusyModelStatesPutTheFaceAside) {
    Pane p;
    EXPECT_EQ(p.after({Msg{Msg::SignFaceSelected{SignFaceRef{p.sign, 0}}}}), (SignFaceRef{p.sign, 0}));
    {
        auto* source = &p.pane.table().source();
        (void)source->handle_row_primary_click(p.on_second, false, false);
    }
    // Deleting messages: empty meanwhile, then the same face with the selection emptied.
    EXPECT_EQ(p.after({Msg{Msg::ModelEnteredState{ModelState{ModelState::DeletingSignMessages{0}}}}}), std::nullopt);
    EXPECT_EQ(p.after({Msg{Msg::ModelExitedState{ModelState{ModelState::DeletingSignMessages{2}}}}}),
              (SignFaceRef{p.sign, 0}));
    EXPECT_TRUE(p.pane.table().source().selection().empty());
    // Regenerating one sign: afterwards its preferred face.
    EXPECT_EQ(p.after({Msg{Msg::ModelEnteredState{ModelState{ModelState::RegeneratingSignMsgs{p.sign}}}}}), std::nullopt);
    EXPECT_EQ(p.after({Msg{Msg::ModelExitedState{ModelState{ModelState::RegeneratingSignMsgs{p.sign}}}}}),
              (SignFaceRef{p.sign, 1}));
    // A face that disappeared meanwhile gives way to its sign's preferred face.
    EXPECT_EQ(p.after({Msg{Msg::SignFaceSelected{SignFaceRef{p.other, 0}}}}), (SignFaceRef{p.other, 0}));
    EXPECT_EQ(p.after({Msg{Msg::ModelEnteredState{ModelState{ModelState::PathnetLevelChanged{}}}}}), std::nullopt);
    {
        auto model = p.handle.write();
        model->signs.get_mut(p.other)->faces.clear();
    }
    EXPECT_EQ(p.after({Msg{Msg::ModelExitedState{ModelState{ModelState::PathnetLevelChanged{}}}}}), std::nullopt);
    // A removed sign clears the pane showing it.
    EXPECT_EQ(p.after({Msg{Msg::SignFaceSelected{SignFaceRef{p.sign, 0}}}}), (SignFaceRef{p.sign, 0}));
    EXPECT_EQ(p.after({Msg{Msg::SignRemoved{p.other}}}), (SignFaceRef{p.sign, 0}));
    EXPECT_EQ(p.after({Msg{Msg::SignRemoved{p.sign}}}), std::nullopt);
}

TEST(SignFacePane, TabTitles) {
    Pane p;
    const auto& ui = lib_gui::i18n::fallback_context();
    EXPECT_EQ(p.pane.signface_id(ui), "Nothing selected");
    p.after({Msg{Msg::SignFaceSelected{SignFaceRef{p.sign, 1}}}});
    EXPECT_EQ(p.pane.signface_id(ui), "D02-L0.01B");
}

}  // namespace

}  // namespace sign_messages_interaction_test
