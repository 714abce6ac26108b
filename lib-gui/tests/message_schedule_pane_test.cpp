// The message schedule pane: rows of varying height found by prefix sums, the rows it
// lists, its filters, selection over the bus and the arrow keys.

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <thread>

#include "lib_gui/sign/message_schedule.hpp"
#include "lib_gui/table/row_offsets.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/channel.hpp"
#include "sign_inspector_fixture.hpp"

namespace message_schedule_pane_test {

namespace {

namespace schedule = lib_gui::sign::message_schedule;
using lib_gui::sorted_table::RowOffsets;
using lib_model::messenger::Msg;

TEST(RowOffsets, PrefixSumsAndTheRowsInABand) {
    const std::vector<float> heights{10.0f, 0.0f, 20.0f, 5.0f, -3.0f, 5.0f};
    const RowOffsets offsets(heights);
    EXPECT_EQ(offsets.size(), 6u);
    EXPECT_EQ(offsets.total(), 40.0f);
    EXPECT_EQ(offsets.top(2), 10.0f);
    EXPECT_EQ(offsets.top(5), 35.0f);
    struct Case {
        float y0;
        float y1;
        std::size_t first;
        std::size_t last;
    };
    for (const Case c : {Case{0.0f, 10.0f, 0, 1}, Case{5.0f, 15.0f, 0, 3}, Case{10.0f, 30.0f, 2, 3},
                         Case{10.0f, 31.0f, 2, 4}, Case{29.0f, 100.0f, 2, 6}, Case{40.0f, 50.0f, 6, 6},
                         Case{-20.0f, -1.0f, 0, 0}, Case{12.0f, 12.0f, 0, 0}}) {
        EXPECT_EQ(offsets.visible(c.y0, c.y1), std::make_pair(c.first, c.last)) << c.y0 << ".." << c.y1;
    }
    EXPECT_EQ(offsets.row_at(9.9f), 0u);
    EXPECT_EQ(offsets.row_at(10.0f), 2u);  // the empty row 1 holds nothing
    EXPECT_EQ(offsets.row_at(39.0f), 5u);
    EXPECT_EQ(RowOffsets{}.visible(0.0f, 100.0f), std::make_pair(std::size_t{0}, std::size_t{0}));
}

// Down with nothing selected goes to the second row on purpose; Up from nothing to the
// second-to-last; both stop at the ends; Up wins over Down.
TEST(MessageScheduleArrowKeys, TargetsOfEachKey) {
    struct Case {
        std::optional<std::size_t> selected;
        std::size_t count;
        schedule::ArrowKeys keys;
        std::optional<std::size_t> target;
    };
    const schedule::ArrowKeys up{true, false};
    const schedule::ArrowKeys down{false, true};
    const schedule::ArrowKeys both{true, true};
    for (const Case c : {Case{1, 3, up, 0}, Case{1, 3, down, 2}, Case{0, 3, up, 0}, Case{2, 3, down, 2},
                         Case{std::nullopt, 3, down, 1}, Case{std::nullopt, 3, up, 1}, Case{std::nullopt, 1, down, 0},
                         Case{std::nullopt, 1, up, 0}, Case{1, 3, both, 0}, Case{1, 3, {}, std::nullopt},
                         Case{std::nullopt, 0, down, std::nullopt}}) {
        EXPECT_EQ(schedule::arrow_key_target(c.selected, c.count, c.keys), c.target)
            << (c.selected ? static_cast<int>(*c.selected) : -1) << " of " << c.count;
    }
}

// A direction sign with two shown messages, a fingerpost without messages (no row), an
// identification sign whose message has no target text, and a single-sided sign with no
// message at all (a row of height 0).
struct ScheduleFixture : sign_inspector_fixture::SignedModel {
    lib_model::SignKey direction_sign = sign(at, single);
    lib_model::SignKey post = sign(at, fingerpost);
    lib_model::SignKey id_sign = sign(at, identification);
    lib_model::SignKey empty_sign = sign(at, single);
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::commands::ModelHandle handle;

    ScheduleFixture() {
        manual({direction_sign, 0}, destination("Reception"), sign_inspector_fixture::Direction::Left);
        manual({direction_sign, 0}, destination("Wards"));
        identification_message({id_sign, 0}, target(5.0f, destination("", "Floor 2")));
        handle = lib_model::commands::ModelHandle(std::move(model));
    }
    std::string code_of(const lib_model::SignKey& key) { return *handle.read()->sign_display_code(key); }
};

// A peer on the pane's bus that waits until the relay passed its messages on.
struct ScheduleBusPeer {
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    std::optional<lib_model::messenger::Messenger> peer;

    ScheduleBusPeer() {
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        peer.emplace(dispatcher.add_sender());
    }
    void send_all(std::vector<Msg> messages) {
        for (Msg& msg : messages) peer->notify_dispatcher(std::move(msg));
        ASSERT_TRUE(passes.recv_timeout(std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (passes.try_recv()) {
        }
    }
    std::vector<Msg> received(std::size_t count) {
        std::vector<Msg> got;
        for (int i = 0; i < 100 && got.size() < count; ++i) {
            while (auto msg = peer->try_recv()) got.push_back(*msg);
            if (got.size() < count) (void)passes.recv_timeout(std::chrono::milliseconds(100));
        }
        return got;
    }
};

TEST(MessageSchedulePane, ListsFacesWithTheirMessageLines) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto guard = table.write();
    auto source = guard->source().write();
    std::map<std::string, std::uint32_t> lines;
    for (const auto& row : source->rows()) lines[row.sign_id] = row.line_count;
    EXPECT_EQ(lines, (std::map<std::string, std::uint32_t>{
                         {f.code_of(f.direction_sign), 2}, {f.code_of(f.id_sign), 1}, {f.code_of(f.empty_sign), 0}}));
    for (const auto& row : source->rows()) {
        if (row.sign_id != f.code_of(f.id_sign)) continue;
        ASSERT_EQ(row.messages.size(), 1u);
        EXPECT_TRUE(row.messages[0].missing_target);
        EXPECT_EQ(row.category_id, lib_i18n::MessageId("category-identification"));
    }
    // Heights follow the display order: lines times the line height, 0 without lines.
    std::vector<std::size_t> order(source->rows().size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    const auto heights = source->row_heights(order, 10.0f);
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(heights[i], 10.0f * static_cast<float>(source->rows()[order[i]].line_count));
    }
}

TEST(MessageSchedulePane, TextAndLevelFilters) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto guard = table.write();
    auto source = guard->source().write();
    const std::string code = f.code_of(f.direction_sign);  // "D01-L0.01"
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string filter;
        std::optional<std::vector<lib_model::LevelKey>> levels;
        std::size_t rows;
    };
    for (const Case& c : {Case{"", std::nullopt, 3}, Case{"  " + lower + " ", std::nullopt, 1},
                          Case{"   ", std::nullopt, 3}, Case{"", std::vector<lib_model::LevelKey>{}, 0},
                          Case{"", std::vector{f.upper}, 0}, Case{"", std::vector{f.ground}, 3},
                          Case{"zz", std::vector{f.ground}, 0}}) {
        source->set_level_filter(c.levels);
        source->set_filter_text(c.filter);
        EXPECT_EQ(source->rows().size(), c.rows) << "'" << c.filter << "'";
    }
}

TEST(MessageSchedulePane, SelectionFromTheBusAndByClickWithoutEcho) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto guard = table.write();
    auto source = guard->source().write();

    bus.send_all({Msg{Msg::SignSelected{f.direction_sign}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_face(), (lib_model::SignFaceRef{f.direction_sign, 0}));
    EXPECT_TRUE(source->scroll_to_row().has_value());

    // A face that is not listed selects nothing visible and reveals nothing.
    bus.send_all({Msg{Msg::SignFaceSelected{lib_model::SignFaceRef{f.post, 0}}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_face(), (lib_model::SignFaceRef{f.post, 0}));
    EXPECT_FALSE(source->scroll_to_row().has_value());

    bus.send_all({Msg{Msg::SignSelected{std::nullopt}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_face(), std::nullopt);

    // The bus's selections were not answered; a click announces its face once.
    EXPECT_TRUE(bus.received(1).empty());
    source->select_row(0);
    const auto got = bus.received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Msg{Msg::SignFaceSelected{source->rows()[0].face}}));
}

// The arrow keys move over the table's display order while nothing else holds the
// keyboard, in a frame of the real table.
TEST(MessageSchedulePane, ArrowKeysMoveOverTheDisplayOrder) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    lib_gui::testing::Headless gui;
    const auto draw = [&] { table.write()->show_ui(gui.ctx()); };
    gui.window_frame(draw);
    std::vector<std::size_t> order = table.read()->display_order();
    ASSERT_EQ(order.size(), 3u);
    const auto face_at = [&](std::size_t position) { return table.read()->source().read()->rows()[order[position]].face; };

    gui.press_key(lib_gui::Key::ArrowDown, draw);
    EXPECT_EQ(table.read()->source().read()->selected_face(), face_at(1));
    gui.press_key(lib_gui::Key::ArrowDown, draw);
    EXPECT_EQ(table.read()->source().read()->selected_face(), face_at(2));
    gui.press_key(lib_gui::Key::ArrowDown, draw);
    EXPECT_EQ(table.read()->source().read()->selected_face(), face_at(2));
    gui.press_key(lib_gui::Key::ArrowUp, draw);
    EXPECT_EQ(table.read()->source().read()->selected_face(), face_at(1));
    // One announcement per move, none for the key that did not move.
    EXPECT_EQ(bus.received(3).size(), 3u);
}

}  // namespace

}  // namespace message_schedule_pane_test
