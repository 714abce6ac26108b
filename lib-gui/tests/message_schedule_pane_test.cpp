// The message schedule pane: rows of varying height found by prefix sums, the rows it
// lists, its filters, selection over the bus and the arrow keys; its rebuild against a
// face-by-face reference on random projects.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "lib_gui/reports/message_schedule.hpp"
#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/sorted_table/row_offsets.hpp"
#include "lib_gui/views/face_order.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/sign_msg/queries.hpp"
#include "lib_utils/channel.hpp"
#include "sign_messages_fixture.hpp"

namespace message_schedule_pane_test {

namespace {

namespace schedule = lib_gui::reports::message_schedule;
using lib_gui::sorted_table::RowOffsets;
using lib_model::messenger::Msg;

// Works on heights 10, 0, 20, 5, -3, 5. A negative height counts as 0, so the tops are 0, 10, 10,
// 30, 35, 35 and the total is 40. A plain sum would give 37 and put row 5 at 32.
TEST(RowOffsets, PrefixSumsAndTheRowsInABand) {
    const std::vector<float> heights{10.0f, 0.0f, 20.0f, 5.0f, -3.0f, 5.0f};
    const RowOffsets offsets(heights);
    EXPECT_EQ(offsets.size(), 6u);
    EXPECT_EQ(offsets.total(), 40.0f);
    EXPECT_EQ(offsets.top(2), 10.0f);
    EXPECT_EQ(offsets.top(5), 35.0f);
    // `first` and `last` form a half-open range, so equal values mean that no row is visible.
    struct Case {
        float y0;
        float y1;
        std::size_t first;
        std::size_t last;
    };
    // A row that only touches the band's edge is out: 0..10 stops before row 1, and 10..30 leaves
    // out row 0, which ends at 10, and row 3, which starts at 30. An empty row between two visible
    // ones stays in the range, so 5..15 gives 0 to 3. Below the last row the range is empty at the
    // row count (6, 6), while a band above the first row or of no height gives 0, 0.
    for (const Case c : {Case{0.0f, 10.0f, 0, 1}, Case{5.0f, 15.0f, 0, 3}, Case{10.0f, 30.0f, 2, 3},
                         Case{10.0f, 31.0f, 2, 4}, Case{29.0f, 100.0f, 2, 6}, Case{40.0f, 50.0f, 6, 6},
                         Case{-20.0f, -1.0f, 0, 0}, Case{12.0f, 12.0f, 0, 0}}) {
        EXPECT_EQ(offsets.visible(c.y0, c.y1), std::make_pair(c.first, c.last)) << c.y0 << ".." << c.y1;
    }
    EXPECT_EQ(offsets.row_at(9.9f), 0u);
    EXPECT_EQ(offsets.row_at(10.0f), 2u);  // the empty row 1 holds nothing
    // Rows 4 and 5 both start at 35, but row 4 was clamped to height 0, so the point belongs to
    // row 5.
    EXPECT_EQ(offsets.row_at(39.0f), 5u);
    // Default-constructed offsets hold no rows, and a band over them must yield the empty range.
    EXPECT_EQ(RowOffsets{}.visible(0.0f, 100.0f), std::make_pair(std::size_t{0}, std::size_t{0}));
}

// Down with nothing selected goes to the second row on purpose; Up from nothing to the
// second-to-last; both stop at the ends; Up wins over Down.
TEST(MessageScheduleArrowKeys, TargetsOfEachKey) {
    // `target` is empty when there is nothing to move to. At an end it is the row already
    // selected, not an empty value, so a caller has to compare it with the selection to know
    // whether anything moved.
    struct Case {
        std::optional<std::size_t> selected;
        std::size_t count;
        schedule::ArrowKeys keys;
        std::optional<std::size_t> target;
    };
    const schedule::ArrowKeys up{true, false};
    const schedule::ArrowKeys down{false, true};
    const schedule::ArrowKeys both{true, true};
    // With a single row, both keys from no selection are clamped to row 0, because there is no
    // second or second-to-last row. Zero rows or no key pressed gives no target.
    for (const Case c : {Case{1, 3, up, 0}, Case{1, 3, down, 2}, Case{0, 3, up, 0}, Case{2, 3, down, 2},
                         Case{std::nullopt, 3, down, 1}, Case{std::nullopt, 3, up, 1}, Case{std::nullopt, 1, down, 0},
                         Case{std::nullopt, 1, up, 0}, Case{1, 3, both, 0}, Case{1, 3, {}, std::nullopt},
                         Case{std::nullopt, 0, down, std::nullopt}}) {
        // The failure text prints -1 for no selection, since an optional has no stream output of
        // its own.
        EXPECT_EQ(schedule::arrow_key_target(c.selected, c.count, c.keys), c.target)
            << (c.selected ? static_cast<int>(*c.selected) : -1) << " of " << c.count;
    }
}

// A direction sign with two shown messages, a fingerpost without messages (no row), an
// identification sign whose message has no target text, and a single-sided sign with no
// message at all (a row of height 0).
struct ScheduleFixture : sign_messages_fixture::SignedModel {
    // The sign keys are default member initialisers, so the signs are placed in the inherited
    // `model` in declaration order before the constructor body adds messages to them.
    lib_model::SignKey direction_sign = sign(at, single);
    lib_model::SignKey post = sign(at, fingerpost);
    lib_model::SignKey id_sign = sign(at, identification);
    lib_model::SignKey empty_sign = sign(at, single);
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::commands::ModelHandle handle;

    ScheduleFixture() {
        manual({direction_sign, 0}, destination("Reception"), sign_messages_fixture::Direction::Left);
        manual({direction_sign, 0}, destination("Wards"));
        identification_message({id_sign, 0}, target(5.0f, destination("", "Floor 2")));
        // The model moves into the handle as the last step. Whatever edits `model` directly has to
        // come before this line; afterwards the tests reach the project only through `handle`.
        handle = lib_model::commands::ModelHandle(std::move(model));
    }
    // Dereferences the code without a check, so the key must belong to a sign that has a display
    // code.
    std::string code_of(const lib_model::SignKey& key) { return *handle.read()->sign_display_code(key); }
};

// A peer on the pane's bus that waits until the relay passed its messages on (marked by
// a message the pane ignores).
struct ScheduleBusPeer {
    // Declared first and therefore destroyed last: both messengers below are gone before their
    // dispatcher is.
    lib_model::messenger::MsgDispatcher dispatcher;
    // A placeholder receiver from a throwaway channel; the constructor replaces it with the one
    // that the dispatcher's hook feeds.
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    std::optional<lib_model::messenger::Messenger> peer;
    // A second sender used just for the marker message, so that `peer` can see it arrive through
    // the relay like a message from someone else.
    std::optional<lib_model::messenger::Messenger> marker;

    ScheduleBusPeer() {
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        // The hook puts one token into `passes` after a send of the dispatcher. The lambda owns
        // the sending end, which keeps the channel open as long as the dispatcher holds the hook.
        dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        peer.emplace(dispatcher.add_sender());
        marker.emplace(dispatcher.add_send_only_sender());
    }
    void send_all(std::vector<Msg> messages) {
        for (Msg& msg : messages) peer->notify_dispatcher(std::move(msg));
        // The marker is sent after the messages, so once it has come through, they have been
        // relayed too. A test can then call `check_and_handle_messages` straight away without
        // sleeping.
        model_fixture::flush(*marker, *peer, Msg{Msg::DestinationDictionaryUiStateChanged{}});
        // Drains the tokens left by these sends. Left in place, they would end the waits in
        // `received` early and use up its rounds without a new message.
        while (passes.try_recv()) {
        }
    }
    // Collects what arrives until `count` messages are there or 100 rounds of at most 100 ms have
    // passed, about ten seconds. The inner loop empties the queue, so the result may hold more
    // than `count`, which lets a test notice surplus messages. With fewer messages it returns what
    // it has, so callers check the size.
    std::vector<Msg> received(std::size_t count) {
        std::vector<Msg> got;
        for (int i = 0; i < 100 && got.size() < count; ++i) {
            while (auto msg = peer->try_recv()) got.push_back(*msg);
            // Sleeps until the next relay token or the timeout. The token is just a wake-up call;
            // the queue is read again either way.
            if (got.size() < count) (void)passes.recv_timeout(std::chrono::milliseconds(100));
        }
        return got;
    }
};

TEST(MessageSchedulePane, ListsFacesWithTheirMessageLines) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto* guard = &table;
    auto* source = &guard->source();
    std::map<std::string, std::uint32_t> lines;
    // Keyed by display code, so the fingerpost must be absent from the map altogether, while the
    // empty sign must be present with 0 lines.
    for (const auto& row : source->rows()) lines[row.sign_id] = row.line_count;
    EXPECT_EQ(lines, (std::map<std::string, std::uint32_t>{
                         {f.code_of(f.direction_sign), 2}, {f.code_of(f.id_sign), 1}, {f.code_of(f.empty_sign), 0}}));
    for (const auto& row : source->rows()) {
        if (row.sign_id != f.code_of(f.id_sign)) continue;
        // A fatal check, because the next line indexes the first message.
        ASSERT_EQ(row.messages.size(), 1u);
        EXPECT_TRUE(row.messages[0].missing_target);
        EXPECT_EQ(row.category_id, lib_i18n::MessageId("category-identification"));
    }
    // Heights follow the display order: lines times the line height, 0 without lines.
    std::vector<std::size_t> order(source->rows().size());
    // Reverses the rows, for three rows 2, 1, 0, so that position and row index differ. The line
    // counts are 2, 1 and 0, so heights returned in row order instead of display order would not
    // match.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    const auto heights = source->row_heights(order, 10.0f);
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(heights[i], 10.0f * static_cast<float>(source->rows()[order[i]].line_count));
    }
}

// The pane laid out narrow first, then wider and wider: the table always fills it and
// the messages keep their room.
TEST(MessageSchedulePane, FillsItsPaneAndFollowsItAsItGrows) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    // The window is wider than the widest pane tried, 1700, so the pane's width is set by the
    // child region and not by the window.
    lib_gui::testing::Headless gui(ImVec2(1800, 900));
    float pane = 0.0f;
    // Captures `pane` by reference, so the loop below resizes the same child region between frames
    // instead of opening a new one.
    const auto draw = [&] {
        ImGui::BeginChild("schedule_pane", ImVec2(pane, 600.0f));
        table.show_ui(gui.ctx());
        ImGui::EndChild();
    };
    for (const float width : {500.0f, 900.0f, 1700.0f}) {
        pane = width;
        // ImGui sizes columns from what it measured in earlier frames, so a new width needs a few
        // frames to settle before it is checked.
        for (int i = 0; i < 3; ++i) gui.window_frame(draw);
        // ImGui has no public call for a table's final geometry, so the test reads its internal
        // context.
        const ImGuiContext& g = *GImGui;
        const ImGuiTable* shown = nullptr;
        for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
            // Freed slots of the pool come back as null, and `TryGetMapData` is not const, hence
            // the cast.
            const ImGuiTable* t = const_cast<ImGuiContext&>(g).Tables.TryGetMapData(n);
            // Tables stay in the pool after their last use. Comparing with the current frame
            // number picks one that was really drawn in this frame.
            if (t != nullptr && t->LastFrameActive == g.FrameCount) shown = t;
        }
        ASSERT_NE(shown, nullptr) << width;
        EXPECT_FLOAT_EQ(shown->OuterRect.GetWidth(), width);
        ASSERT_EQ(shown->ColumnsCount, 4);
        // The fourth column holds the messages. The half pixel allows for ImGui rounding column
        // widths to whole pixels.
        EXPECT_GE(shown->Columns[3].WidthGiven, 200.0f - 0.5f) << "the messages at " << width;
        // At 500 the other columns may take more than half of the pane, so just the minimum is
        // checked there. At 900 the messages must get more than 450, at 1700 more than 850.
        if (width >= 900.0f) {
            EXPECT_GT(shown->Columns[3].WidthGiven, width / 2.0f) << "the messages take the rest";
        }
    }
}

TEST(MessageSchedulePane, TextAndLevelFilters) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto* guard = &table;
    auto* source = &guard->source();
    const std::string code = f.code_of(f.direction_sign);  // "D01-L0.01"
    std::string lower = code;
    // The cast to `unsigned char` is needed because `std::tolower` is undefined for negative
    // values, which a plain `char` may hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string filter;
        std::optional<std::vector<lib_model::LevelKey>> levels;
        std::size_t rows;
    };
    // No level list means all levels, but an empty list means none, hence 3 rows against 0. The
    // text is trimmed and compared without regard to case, and blanks alone filter nothing. All
    // the fixture's signs stand on the ground level, so `upper` leaves no row. The last case
    // passes the level filter but fails the text, which shows that both must match.
    for (const Case& c : {Case{"", std::nullopt, 3}, Case{"  " + lower + " ", std::nullopt, 1},
                          Case{"   ", std::nullopt, 3}, Case{"", std::vector<lib_model::LevelKey>{}, 0},
                          Case{"", std::vector{f.upper}, 0}, Case{"", std::vector{f.ground}, 3},
                          Case{"zz", std::vector{f.ground}, 0}}) {
        // Both filters are set for each case, so nothing of the previous case carries over.
        source->set_level_filter(c.levels);
        source->set_filter_text(c.filter);
        EXPECT_EQ(source->rows().size(), c.rows) << "'" << c.filter << "'";
    }
}

TEST(MessageSchedulePane, SelectionFromTheBusAndByClickWithoutEcho) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto* guard = &table;
    auto* source = &guard->source();

    bus.send_all({Msg{Msg::SignSelected{f.direction_sign}}});
    source->check_and_handle_messages();
    // A selected sign arrives without a face, and the pane takes its face 0.
    EXPECT_EQ(source->selected_face(), (lib_model::SignFaceRef{f.direction_sign, 0}));
    EXPECT_TRUE(source->scroll_to_row().has_value());

    // A face that is not listed selects nothing visible and reveals nothing.
    bus.send_all({Msg{Msg::SignFaceSelected{lib_model::SignFaceRef{f.post, 0}}}});
    source->check_and_handle_messages();
    // The selection is kept although the fingerpost has no row, so the state follows the bus and
    // not the list.
    EXPECT_EQ(source->selected_face(), (lib_model::SignFaceRef{f.post, 0}));
    EXPECT_FALSE(source->scroll_to_row().has_value());

    bus.send_all({Msg{Msg::SignSelected{std::nullopt}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_face(), std::nullopt);

    // The bus's selections were not answered; a click announces its face once.
    EXPECT_TRUE(bus.received(1).empty());
    source->select_row(0);
    const auto got = bus.received(1);
    // Exactly one message is required; the size check also protects the access to `got[0]`.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Msg{Msg::SignFaceSelected{source->rows()[0].face}}));
}

// The rows as the pane first built them, one face at a time: each face ordered on its
// own and each message's target resolved again for its missing mark.
std::vector<schedule::DataRow> reference_schedule_rows(const lib_model::model::Model& model,
                                                       const std::optional<std::vector<lib_model::LevelKey>>& levels,
                                                       std::string_view filter_text) {
    // Folds the ASCII letters and leaves other bytes alone, so the result does not depend on the
    // locale and multi-byte characters stay whole.
    const auto fold = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    };
    // Trims the filter at both ends. For " i0 " the first kept position is 1 and the last is 2, so
    // two characters from position 1 remain: "i0". If there is nothing but blanks,
    // `find_first_not_of` returns npos and the filter is empty, which lets every code through.
    const auto first = filter_text.find_first_not_of(" \t\n\r\f\v");
    const std::string filter =
        first == std::string_view::npos
            ? std::string()
            : fold(filter_text.substr(first, filter_text.find_last_not_of(" \t\n\r\f\v") - first + 1));
    std::vector<schedule::DataRow> rows;
    // Rows come out in the model's own face order. The tests compare index by index, so the pane
    // has to keep this order as well.
    for (const auto& [face, record] : model.sign_faces_iter()) {
        (void)record;
        if (!lib_gui::reports::signface_matches_levels(model, face, levels)) continue;
        const auto* sign = model.signs.get(face.sign);
        const auto* type = sign != nullptr ? model.sign_types.get(sign->id.stk) : nullptr;
        if (type == nullptr) continue;
        schedule::DataRow row;
        row.face = face;
        row.is_fingerpost = type->face_configuration == lib_model::sign::sign_type::FaceConfiguration::FingerPost;
        row.sign_id = model.sign_display_code(face.sign).value_or(std::string{});
        // A sign without a display code has an empty `sign_id`, so any text filter leaves it out
        // while no filter keeps it.
        if (!filter.empty() && fold(row.sign_id).find(filter) == std::string::npos) continue;
        row.side = type->face_suffix(face.face_idx);
        // Takes `row.side` as input, so the side has to be set first.
        row.face_sort_key = lib_gui::views::sign_face_sort_key(*type, face.face_idx, row.side);
        row.category = std::string(lib_model::sign::sign_type::enums::display_text(sign->id.category));
        switch (sign->id.category) {
            case lib_model::sign::sign_type::enums::SignCategory::Navigation: row.category_id = "category-navigation"; break;
            case lib_model::sign::sign_type::enums::SignCategory::Direction: row.category_id = "category-direction"; break;
            case lib_model::sign::sign_type::enums::SignCategory::Identification:
                row.category_id = "category-identification";
                break;
        }
        const auto ordered = lib_model::model::ordered_sign_messages(model, face, true);
        // An EXPECT and not an ASSERT, because gtest's fatal checks return without a value and so
        // cannot be used in a function that returns rows.
        EXPECT_TRUE(ordered.has_value());
        if (ordered) {
            for (const auto& entry : ordered->messages) {
                schedule::MessageData data;
                data.text = entry.content;
                data.direction = entry.direction;
                const auto* message = model.sign_messages.find(entry.sign_msg_key);
                // The mark comes from resolving the content again, not from comparing the text: a
                // destination may itself be named like the unknown-target text and is then not
                // missing.
                data.missing_target = message == nullptr || !model.sign_message_content(*message).has_value();
                row.messages.push_back(std::move(data));
            }
        }
        // Only fingerpost faces are dropped when they have no messages; other signs keep a row
        // with a line count of 0. The check has to come after the messages are gathered.
        if (row.is_fingerpost && row.messages.empty()) continue;
        row.line_count = static_cast<std::uint32_t>(row.messages.size());
        rows.push_back(std::move(row));
    }
    return rows;
}

// A random project: signs of every kind on both levels, messages of each kind shown and
// hidden, targets that resolve to a destination, to a point name, or to nothing, texts
// that differ by case, accents and digits (one of them the unknown-target text itself),
// and manual orders on some faces. Enough signs give more faces than the pane orders at
// once.
struct RandomScheduleProject : sign_messages_fixture::SignedModel {
    using DestinationId = lib_model::DestinationId;
    using DestinationNodeRef = lib_model::dest_dict::model::DestinationNodeRef;
    using Direction = lib_model::sign::sign_type::enums::Direction;
    using SignFaceRef = lib_model::SignFaceRef;
    using SignKey = lib_model::SignKey;
    using SignMsgKey = lib_model::SignMsgKey;
    using SignTypeKey = lib_model::SignTypeKey;

    // The one source of randomness, seeded by the test. An added, removed or reordered draw
    // changes everything a seed produces after it.
    std::mt19937 rng;

    RandomScheduleProject(std::uint32_t seed, int signs) : rng(seed) {
        using lib_model::sign_msg::SignMsgDirAuto;
        using lib_model::sign_msg::SignMsgNavAuto;
        const std::string unknown =
            lib_i18n::Catalogues::bundled().ui("en-GB").text(lib_model::sign_msg::kUnknownTargetPointText);
        const std::vector<std::string> texts{"Reception", "reception", "Réception", "Ward 10", "Ward 9", "Ward 09",
                                             "  ",         "",          unknown,     "Äußere Klinik", "X-ray", "x ray"};
        // The first entry is no destination at all, so each pick from `sources` has one chance in
        // eleven of leaving the reference out.
        std::vector<std::optional<DestinationId>> sources{std::nullopt};
        for (int i = 0; i < 10; ++i) sources.push_back(destination(pick(texts), chance(30) ? pick(texts) : ""));
        std::vector<lib_model::PathPointId> targets;
        for (int i = 0; i < 12; ++i) {
            // The target gets a destination or none, and its name is then overwritten with one of
            // the texts, blank ones included. Their combinations decide whether a message resolves
            // through the destination, through the name or not at all.
            const auto id = target(static_cast<float>(i), pick(sources));
            (*model.pathpoint_mut(*model.pathpoint_index_by_id(id)))->name = pick(texts);
            targets.push_back(id);
        }
        // About half of the signs go to this point on the upper level, so the level filters have
        // something to separate.
        const auto upper_point = point({5.0f, 5.0f}, lib_model::path::PathPointKind::DecisionPoint, &upper);
        const std::vector<SignTypeKey> types{single, double_sided, fingerpost, identification};
        for (int s = 0; s < signs; ++s) {
            const SignKey key = sign(chance(50) ? at : upper_point, pick(types));
            for (const auto& face_record : model.signs.get(key)->faces) {
                const SignFaceRef face{key, face_record.face_idx};
                std::vector<SignMsgKey> shown;
                // Zero to six messages per face, so faces without messages occur too, among them
                // fingerposts that must not get a row.
                for (int m = pick_index(7); m > 0; --m) {
                    const bool is_shown = chance(75);
                    const auto direction = static_cast<Direction>(pick_index(lib_model::sign::sign_type::enums::kDirections.size()));
                    const auto display = pick(sources);
                    SignMsgKey message_key;
                    switch (pick_index(4)) {
                        case 0:
                            message_key = manual(face, pick(sources),
                                                 chance(50) ? std::optional(direction) : std::nullopt,
                                                 static_cast<float>(pick_index(30)), is_shown);
                            break;
                        case 1: {
                            message_key = identification_message(face, pick(targets));
                            (void)model.sign_messages.modify(message_key, [&](lib_model::sign_msg::SignMsgType& message) {
                                std::get<lib_model::sign_msg::SignMsgIdAuto>(message.kind).selected = is_shown;
                            });
                            break;
                        }
                        case 2: {
                            SignMsgDirAuto d;
                            d.sfk = face;
                            d.target_point = pick(targets);
                            d.distance = static_cast<float>(pick_index(50));
                            d.direction = direction;
                            // Without a display destination the reference keeps its default, and
                            // the text has to come from the target point.
                            if (display) d.destination_display_ref = DestinationNodeRef::destination(*display);
                            d.selected = is_shown;
                            message_key = SignMsgKey::new_v4();
                            (void)model.sign_messages.insert(message_key, lib_model::sign_msg::SignMsgType{d});
                            break;
                        }
                        default: {
                            SignMsgNavAuto n;
                            n.sfk = face;
                            n.target_point = pick(targets);
                            n.distance = static_cast<float>(pick_index(50));
                            if (display) n.destination_display_ref = DestinationNodeRef::destination(*display);
                            n.selected = is_shown;
                            message_key = SignMsgKey::new_v4();
                            (void)model.sign_messages.insert(message_key, lib_model::sign_msg::SignMsgType{n});
                            break;
                        }
                    }
                    // Just the shown messages are remembered, so a manual order never names a
                    // hidden one.
                    if (is_shown) shown.push_back(message_key);
                }
                // An order needs at least two messages to make a difference. About 40 percent of
                // such faces get one; the others keep the automatic order, so both paths are
                // compared.
                if (shown.size() >= 2 && chance(40)) {
                    std::ranges::shuffle(shown, rng);
                    std::vector<lib_model::message_sorting::MessageOrderIdentity> order;
                    for (const SignMsgKey& k : shown) {
                        // A message without an order identity is skipped, so the stored order may
                        // be shorter than the list of shown messages.
                        if (auto identity = model.sign_messages.find(k)->message_order_identity(k)) order.push_back(*identity);
                    }
                    model.signs.get_mut(key)->face_mut(face.face_idx)->manual_message_order = std::move(order);
                }
            }
        }
    }

    // Both bounds of the distribution are inclusive, hence `size - 1`. The size must be at least
    // 1, since 0 would wrap to the largest value. The standard does not fix the distribution's
    // algorithm, so a seed reproduces a project with the same standard library but not necessarily
    // with another.
    std::size_t pick_index(std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng); }
    // Draws from 0 to 99; `chance(30)` is true for 0 to 29, which is 30 of 100 values.
    bool chance(int percent) { return static_cast<int>(pick_index(100)) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& values) {
        return values[pick_index(values.size())];
    }
};

TEST(MessageSchedulePane, RebuildMatchesTheFaceByFaceReference) {
    const std::string unknown =
        lib_i18n::Catalogues::bundled().ui("en-GB").text(lib_model::sign_msg::kUnknownTargetPointText);
    std::size_t missing = 0;
    std::size_t unknown_but_resolved = 0;
    std::size_t most_faces = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // The first seed builds the one large project and the others small ones, so the time goes
        // into variety instead of size.
        RandomScheduleProject project(seed, seed == 1 ? 1'200 : 40);
        // Has to be read before the model is moved into the handle below.
        most_faces = std::max(most_faces, project.model.sign_faces_iter().size());
        const std::vector<lib_model::LevelKey> ground{project.ground};
        const std::vector<lib_model::LevelKey> upper{project.upper};
        auto handle = lib_model::commands::ModelHandle(std::move(project.model));
        lib_utils::Shared<lib_settings::settings::Settings> settings;
        lib_model::messenger::MsgDispatcher dispatcher;
        schedule::MessageSchedule pane(handle, settings, dispatcher.add_sender());
        struct Case {
            std::optional<std::vector<lib_model::LevelKey>> levels;
            std::string filter;
        };
        // Covers each filter alone and both together, with surrounding blanks, upper and lower
        // case, and an empty level list. The same pane runs through all cases, so rows left over
        // from an earlier filter would show up as a mismatch.
        for (const Case& c : {Case{std::nullopt, ""}, Case{ground, ""}, Case{upper, ""},
                              Case{std::vector<lib_model::LevelKey>{}, ""}, Case{std::nullopt, " i0 "},
                              Case{ground, "d04"}, Case{std::nullopt, "L1"}, Case{upper, "zz"}}) {
            pane.set_level_filter(c.levels);
            pane.set_filter_text(c.filter);
            // The reference reads the model through the same handle as the pane. The temporary
            // returned by `read()` lives until the end of this statement, so it covers the whole
            // reference build.
            const auto expected = reference_schedule_rows(*handle.read(), c.levels, c.filter);
            const auto& rows = pane.rows();
            // Fatal, because the loop below indexes both lists with one counter.
            ASSERT_EQ(rows.size(), expected.size()) << "seed " << seed << " filter '" << c.filter << "'";
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const schedule::DataRow& got = rows[i];
                const schedule::DataRow& want = expected[i];
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " filter '" << c.filter << "' row " << i);
                EXPECT_EQ(got.face, want.face);
                EXPECT_EQ(got.sign_id, want.sign_id);
                EXPECT_EQ(got.category, want.category);
                EXPECT_EQ(got.category_id, want.category_id);
                EXPECT_EQ(got.side, want.side);
                EXPECT_EQ(got.face_sort_key, want.face_sort_key);
                EXPECT_EQ(got.messages, want.messages);
                EXPECT_EQ(got.line_count, want.line_count);
                EXPECT_EQ(got.is_fingerpost, want.is_fingerpost);
                for (const auto& message : want.messages) {
                    // Adds a bool, so it counts messages. They are counted again under each filter
                    // that lists them, which does no harm, as the totals are just checked for
                    // being above zero.
                    missing += message.missing_target;
                    unknown_but_resolved += !message.missing_target && message.text == unknown;
                }
            }
        }
    }
    // Guards the test's own premise: if the generator changed and gave fewer faces, the large case
    // would quietly stop being exercised while the comparisons still passed.
    EXPECT_GT(most_faces, 2'100u);
    // The projects hold both kinds of message that show the unknown-target text.
    EXPECT_GT(missing, 0u);
    // Without such messages, a pane that derived the missing mark from the text alone would pass
    // as well.
    EXPECT_GT(unknown_but_resolved, 0u);
}

// Each row of `rows` is the reference's row at its place, field by field.
void expect_rows_as_reference(const std::vector<schedule::DataRow>& rows,
                              const std::vector<schedule::DataRow>& expected) {
    // A fatal failure leaves just this helper, so the calling test goes on with its next case.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Adds the row to the caller's own trace, so a failure names seed, filter and split
        // together with the row. Comparing single fields also shows which one differs.
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(rows[i].face, expected[i].face);
        EXPECT_EQ(rows[i].sign_id, expected[i].sign_id);
        EXPECT_EQ(rows[i].category, expected[i].category);
        EXPECT_EQ(rows[i].category_id, expected[i].category_id);
        EXPECT_EQ(rows[i].side, expected[i].side);
        EXPECT_EQ(rows[i].face_sort_key, expected[i].face_sort_key);
        EXPECT_EQ(rows[i].messages, expected[i].messages);
        EXPECT_EQ(rows[i].line_count, expected[i].line_count);
        EXPECT_EQ(rows[i].is_fingerpost, expected[i].is_fingerpost);
    }
}

// However the faces are split into batches and the batches over threads, the rows are
// the face-by-face rows: batches of one face, of a few faces (batches that end inside a
// sign), of more faces than a small project has, and the pane's own split; one to eight
// threads, more threads than batches among them. The same pane is rebuilt again and
// again, so each split starts where another left off.
TEST(MessageSchedulePane, RebuildOnThreadsMatchesTheFaceByFaceReference) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        RandomScheduleProject project(seed, seed == 1 ? 1'200 : 40);
        const std::vector<lib_model::LevelKey> ground{project.ground};
        auto handle = lib_model::commands::ModelHandle(std::move(project.model));
        lib_utils::Shared<lib_settings::settings::Settings> settings;
        lib_model::messenger::MsgDispatcher dispatcher;
        schedule::MessageSchedule pane(handle, settings, dispatcher.add_sender());
        struct Filter {
            std::optional<std::vector<lib_model::LevelKey>> levels;
            std::string text;
        };
        for (const Filter& filter : {Filter{std::nullopt, ""}, Filter{ground, ""}, Filter{std::nullopt, " i0 "}}) {
            pane.set_level_filter(filter.levels);
            pane.set_filter_text(filter.text);
            // Computed once per filter, since the split must not influence the rows; the twelve
            // splits below are all held against this one list.
            const auto expected = reference_schedule_rows(*handle.read(), filter.levels, filter.text);
            // The pane's own batch size is asked for instead of written down, so the test follows
            // if that default changes.
            const std::size_t default_batch = schedule::default_ordering_split().faces_per_batch;
            // For 40 faces, batches of one make 40, and batches of seven make six with five faces
            // in the last. Eight threads then outnumber the batches in the second case but not in
            // the first.
            for (const std::size_t faces_per_batch : {std::size_t{1}, std::size_t{7}, default_batch}) {
                for (const std::size_t threads : {1u, 2u, 3u, 8u}) {
                    SCOPED_TRACE(::testing::Message() << "seed " << seed << " filter '" << filter.text << "' "
                                                      << faces_per_batch << " faces a batch on " << threads
                                                      << " threads");
                    pane.set_ordering_split({.threads = threads, .faces_per_batch = faces_per_batch});
                    // Neither filter nor model changed, just the split, so the rebuild is
                    // requested directly.
                    pane.rebuild_rows();
                    expect_rows_as_reference(pane.rows(), expected);
                }
            }
        }
    }
}

// Rows built off the frame are the rows built at once: after each change of the filters
// and after a change of the model announced on the bus, the rows the frame takes once
// the build ended equal those of a schedule that builds at once, and until then the
// rows shown are those of before.
TEST(MessageSchedulePane, RowsBuiltOffTheFrameAreTheRowsBuiltAtOnce) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        RandomScheduleProject project(seed, seed == 1 ? 600 : 40);
        const std::vector<lib_model::LevelKey> ground{project.ground};
        const std::vector<lib_model::LevelKey> upper{project.upper};
        auto handle = lib_model::commands::ModelHandle(std::move(project.model));
        lib_utils::Shared<lib_settings::settings::Settings> settings;
        ScheduleBusPeer bus;
        // Both schedules have their own messenger on the same bus, so one announcement from the
        // peer reaches the two of them.
        schedule::MessageSchedule at_once(handle, settings, bus.dispatcher.add_sender());
        schedule::MessageSchedule off(handle, settings, bus.dispatcher.add_sender(), schedule::RowBuilding::OffTheFrame);
        EXPECT_TRUE(off.rows().empty());
        // The constructor asks for the rows but does not wait, so the schedule starts out empty
        // and pending.
        EXPECT_TRUE(off.rows_pending());
        struct Filter {
            std::optional<std::vector<lib_model::LevelKey>> levels;
            std::string text;
        };
        for (const Filter& filter : {Filter{std::nullopt, ""}, Filter{ground, ""}, Filter{upper, " i0 "},
                                     Filter{std::vector<lib_model::LevelKey>{}, ""}, Filter{std::nullopt, "d0"}}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " filter '" << filter.text << "'");
            // A copy, because the rows are replaced when the build is taken over. In the first
            // round it is empty, as the build asked for by the constructor has not been taken yet.
            const std::vector<schedule::DataRow> before = off.rows();
            at_once.set_level_filter(filter.levels);
            at_once.set_filter_text(filter.text);
            off.set_level_filter(filter.levels);
            // The second change comes while the build for the first may still be running. The rows
            // finally taken have to reflect both filters and not just the earlier one.
            off.set_filter_text(filter.text);
            // Asked for, not built: the rows of before stay.
            EXPECT_TRUE(off.rows_pending());
            EXPECT_EQ(off.rows().size(), before.size());
            off.wait_for_rows();
            EXPECT_FALSE(off.rows_pending());
            expect_rows_as_reference(off.rows(), at_once.rows());
        }
        // A change of the model announced on the bus: both rebuild.
        lib_model::SignKey removed;
        // Clears the last filter on both schedules, so the removed sign cannot be hidden by it and
        // the comparison covers the whole project.
        off.set_level_filter(std::nullopt);
        off.set_filter_text("");
        at_once.set_level_filter(std::nullopt);
        at_once.set_filter_text("");
        off.wait_for_rows();
        {
            auto model = handle.write();
            // The key is copied out before the removal, because the map entry it comes from is
            // gone afterwards and the announcement still needs it.
            removed = model->signs.begin()->first;
            ASSERT_TRUE(model->sign_remove(removed));
        }
        // Sent after the block above has given up its write access, since both schedules read the
        // model when they rebuild.
        bus.send_all({Msg{Msg::SignRemoved{removed}}});
        at_once.check_and_handle_messages();
        off.check_and_handle_messages();
        // Handling the message just requests the build, even though the model has already changed.
        EXPECT_TRUE(off.rows_pending());
        off.wait_for_rows();
        expect_rows_as_reference(off.rows(), at_once.rows());
    }
}

// A selection that arrives while the rows are on their way is revealed in them: the face
// of a sign just placed is found once its row is there.
TEST(MessageSchedulePane, SelectionMadeWhileRowsAreBuiltIsRevealedInThem) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    schedule::MessageSchedule off(f.handle, f.settings, bus.dispatcher.add_sender(), schedule::RowBuilding::OffTheFrame);
    // Finishes the first build before the sign is placed, so the new sign cannot already be among
    // the rows.
    off.wait_for_rows();
    // The lambda limits the write access to its own scope; it has ended before the pane handles
    // the messages. Type and decision point are borrowed from an existing sign, so the prototype
    // refers to things the model knows.
    const lib_model::SignKey placed = [&] {
        auto model = f.handle.write();
        lib_model::sign::SignPrototype prototype;
        prototype.sign_type_key = model->signs.get(f.direction_sign)->id.stk;
        prototype.decision_point = model->signs.get(f.direction_sign)->decision_point;
        prototype.pos = {1.0f, 1.0f};
        return *lib_model::model::sign_new_from_prototype(*model, prototype);
    }();
    // Creation goes first, as it is what makes the pane ask for new rows; the selection then
    // arrives while they are pending. Both are handled in the single call below.
    bus.send_all({Msg{Msg::SignCreated{placed}}, Msg{Msg::SignSelected{placed}}});
    off.check_and_handle_messages();
    EXPECT_EQ(off.selected_face(), (lib_model::SignFaceRef{placed, 0}));
    EXPECT_FALSE(off.scroll_to_row().has_value());  // not among the rows shown yet
    off.wait_for_rows();
    // The row to reveal is worked out again once the new rows are in, without a second selection
    // message.
    ASSERT_TRUE(off.scroll_to_row().has_value());
    EXPECT_EQ(off.rows()[*off.scroll_to_row()].face, (lib_model::SignFaceRef{placed, 0}));
}

// The arrow keys move over the table's display order while nothing else holds the
// keyboard, in a frame of the real table.
TEST(MessageSchedulePane, ArrowKeysMoveOverTheDisplayOrder) {
    ScheduleFixture f;
    ScheduleBusPeer bus;
    auto table = schedule::MessageSchedule::new_table_view(f.handle, f.settings, bus.dispatcher);
    lib_gui::testing::Headless gui;
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    // The display order is established when the table is drawn, so one frame has to run before it
    // is read.
    gui.window_frame(draw);
    std::vector<std::size_t> order = table.display_order();
    ASSERT_EQ(order.size(), 3u);
    // Goes from display position to row index to face. The keys move by position, which need not
    // match the order of `rows()`.
    const auto face_at = [&](std::size_t position) { return table.source().rows()[order[position]].face; };

    // Nothing is selected yet, so the first press lands on position 1 and not on 0.
    gui.press_key(lib_gui::Key::ArrowDown, draw);
    EXPECT_EQ(table.source().selected_face(), face_at(1));
    gui.press_key(lib_gui::Key::ArrowDown, draw);
    EXPECT_EQ(table.source().selected_face(), face_at(2));
    // Already on the last of three positions, so the target is the current row and the selection
    // stays.
    gui.press_key(lib_gui::Key::ArrowDown, draw);
    EXPECT_EQ(table.source().selected_face(), face_at(2));
    gui.press_key(lib_gui::Key::ArrowUp, draw);
    EXPECT_EQ(table.source().selected_face(), face_at(1));
    // One announcement per move, none for the key that did not move.
    EXPECT_EQ(bus.received(3).size(), 3u);
}

}  // namespace

}  // namespace message_schedule_pane_test
