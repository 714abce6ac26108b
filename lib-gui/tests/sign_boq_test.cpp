// The sign bill of quantities: counting per level, both CSV dialects byte for byte, and
// the pane's reaction to the bus.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lib_gui/reports/csv.hpp"
#include "lib_gui/reports/sign_boq.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/channel.hpp"
#include "sign_edit_series.hpp"

namespace sign_boq_test {

namespace {

namespace boq = lib_gui::reports::sign_boq;
namespace dyn = lib_model::dyn_property;
using lib_model::messenger::Msg;

std::string boq_text_of(const lib_utils::Result<lib_utils::Bytes>& bytes) {
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string{};
}

// Three types: "WS" (wall sign, powered, 400 × 250 × 4, two signs on the ground level),
// "D02" (a description with a quote, the delimiter and a line break, no dimensions or
// drawing reference, one sign on the upper level) and "D03" (the default properties, no
// sign).
struct BoqFixture : model_fixture::SmallModel {
    lib_model::graph::NodeIndex at_ground = point({0.0f, 0.0f});
    lib_model::graph::NodeIndex at_upper = point({5.0f, 0.0f}, lib_model::path::PathPointKind::DecisionPoint, &upper);
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::commands::ModelHandle handle;

    BoqFixture() {
        auto* ws = model.sign_types.get_mut(single);
        ws->code = "WS";
        ws->short_description = "Wall sign";
        ws->mounting = lib_model::sign::sign_type::enums::MountingMode::Wall;
        ws->props.props.erase("Data");
        ws->props.props.erase("Drawing reference");
        (void)ws->props.set("Power", dyn::Boolean{true});
        (void)ws->props.set("Dimensions", dyn::DimensionWHD{400.0f, 250.0f, 4.0f});
        auto* d02 = model.sign_types.get_mut(double_sided);
        d02->short_description = "Say \"hi\", now\nok";
        d02->long_description = "Long text";
        d02->mounting = lib_model::sign::sign_type::enums::MountingMode::Overhead;
        d02->props.props.erase("Dimensions");
        d02->props.props.erase("Drawing reference");
        (void)sign(at_ground, single);
        (void)sign(at_ground, single);
        (void)sign(at_upper, double_sided);
        handle = lib_model::commands::ModelHandle(std::move(model));
    }

    std::string csv(std::optional<std::vector<lib_model::LevelKey>> levels, const lib_i18n::ReportContext* report,
                    std::optional<char> delimiter = std::nullopt) {
        return boq_text_of(lib_gui::reports::csv::bill_of_quantities_csv(handle, settings, std::move(levels), report,
                                                                       delimiter));
    }
};

constexpr std::string_view kBoqHeader =
    "\"Sign Type\",\"Description\",\"Category\",\"Quantity\",\"Fixing\",\"Power\",\"Data\",\"Dimensions\","
    "\"Drawing reference\",\"Outline specifications\"\n";

TEST(SignBoqCsv, CompatibleDialectIsByteExact) {
    BoqFixture f;
    EXPECT_EQ(f.csv(std::nullopt, nullptr),
              std::string("\xEF\xBB\xBF") + std::string(kBoqHeader) +
                  "\"D02\",\"Say \"\"hi\"\", now\nok\",\"Direction\",\"1\",\"Overhead\",\"no\",\"no\",\"None\",\"None\","
                  "\"Long text\"\n"
                  "\"D03\",\"\",\"Direction\",\"0\",\"Wall\",\"no\",\"no\",\"\",\"\",\"\"\n"
                  "\"WS\",\"Wall sign\",\"Direction\",\"2\",\"Wall\",\"yes\",\"no\",\"400x250x4\",\"None\",\"\"\n");
}

TEST(SignBoqCsv, LocalisedDialectInMillimetresAndInches) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto report = *catalogues.report_with_locale("en-GB", "en-GB");
    struct Case {
        lib_model::project_presentation::SignDimensionUnit unit;
        std::string_view ws_dimensions;
    };
    for (const Case c : {Case{lib_model::project_presentation::SignDimensionUnit::Millimetres, "400.0 × 250.0 × 4.0 mm"},
                         Case{lib_model::project_presentation::SignDimensionUnit::Inches, "15.75 × 9.84 × 0.16 in"}}) {
        BoqFixture f;
        f.handle.write()->presentation.sign_dimension_unit = c.unit;
        f.settings.write()->user.csv_include_utf8_bom = false;
        // Appended to one string: a chain of `+` on temporaries makes the compiler see
        // a copy past a short string's inline buffer that never happens.
        std::string expected(kBoqHeader);
        expected += "\"D02\",\"Say \"\"hi\"\", now\nok\",\"Direction\",\"1\",\"Overhead\",\"no\",\"no\",\"\",\"None\","
                    "\"Long text\"\n"
                    "\"D03\",\"\",\"Direction\",\"0\",\"Wall\",\"no\",\"no\",\"\",\"\",\"\"\n"
                    "\"WS\",\"Wall sign\",\"Direction\",\"2\",\"Wall\",\"yes\",\"no\",\"";
        expected += c.ws_dimensions;
        expected += "\",\"None\",\"\"\n";
        EXPECT_EQ(f.csv(std::nullopt, &report), expected);
    }
}

// Dimensions of the localised dialect: no depth gives two numbers, a zero width or
// height an empty field; the compatible dialect follows the property's display.
TEST(SignBoqCsv, DimensionShapes) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto report = *catalogues.report_with_locale("en-GB", "en-GB");
    struct Case {
        dyn::DimensionWHD whd;
        std::string_view compatible;
        std::string_view localised;
    };
    for (const Case c : {Case{{400.0f, 250.0f, 0.0f}, "400x250", "400.0 × 250.0 mm"},
                         Case{{0.0f, 250.0f, 4.0f}, "", ""}, Case{{400.0f, 0.0f, 4.0f}, "", ""}}) {
        BoqFixture f;
        (void)f.handle.write()->sign_types.get_mut(f.single)->props.set("Dimensions", c.whd);
        const std::string compatible = f.csv(std::vector{f.ground}, nullptr, '\t');
        EXPECT_NE(compatible.find("\t\"" + std::string(c.compatible) + "\"\t\"None\""), std::string::npos) << compatible;
        const std::string localised = f.csv(std::vector{f.ground}, &report, '\t');
        EXPECT_NE(localised.find("\"no\"\t\"" + std::string(c.localised) + "\"\t\"None\""), std::string::npos)
            << localised;
    }
}

// The level filter: none counts every sign, a list only the listed levels' signs, an
// empty list nothing; every type keeps its row.
TEST(SignBoqCsv, LevelFilterCountsSignsOnTheListedLevels) {
    BoqFixture f;
    struct Case {
        std::optional<std::vector<lib_model::LevelKey>> levels;
        std::uint64_t d02;
        std::uint64_t ws;
    };
    for (const Case& c : {Case{std::nullopt, 1, 2}, Case{std::vector{f.ground}, 0, 2}, Case{std::vector{f.upper}, 1, 0},
                          Case{std::vector<lib_model::LevelKey>{}, 0, 0}}) {
        lib_model::messenger::MsgDispatcher dispatcher;
        auto table = boq::SignBoq::new_table_view(f.handle, f.settings, dispatcher);
        auto* guard = &table;
        auto* source = &guard->source();
        source->set_level_filter(c.levels);
        ASSERT_EQ(source->rows().size(), 3u);
        for (const boq::DataRow& row : source->rows()) {
            if (row.sign_type_code == "WS") {
                EXPECT_EQ(row.quantity, c.ws);
            }
            if (row.sign_type_code == "D02") {
                EXPECT_EQ(row.quantity, c.d02);
            }
            if (row.sign_type_code == "D03") {
                EXPECT_EQ(row.quantity, 0u);
            }
        }
    }
}

// A tab-delimited copy never carries the byte-order mark; the settings' mark comes only
// with the default delimiter.
TEST(SignBoqCsv, ByteOrderMarkFollowsTheSettingsAndNeverTheCopy) {
    struct Case {
        bool bom_setting;
        std::optional<char> delimiter;
        bool expect_bom;
    };
    for (const Case c : {Case{true, std::nullopt, true}, Case{false, std::nullopt, false}, Case{true, '\t', false}}) {
        BoqFixture f;
        f.settings.write()->user.csv_include_utf8_bom = c.bom_setting;
        const std::string text = f.csv(std::nullopt, nullptr, c.delimiter);
        EXPECT_EQ(text.starts_with("\xEF\xBB\xBF"), c.expect_bom);
        if (c.delimiter) {
            EXPECT_NE(text.find("\"Sign Type\"\t\"Description\""), std::string::npos);
        }
    }
}

TEST(SignBoqCsv, RemovedSignTypeFailsOnlyTheLocalisedDialect) {
    BoqFixture f;
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto report = *catalogues.report_with_locale("en-GB", "en-GB");
    lib_model::messenger::MsgDispatcher dispatcher;
    auto table = boq::SignBoq::new_table_view(f.handle, f.settings, dispatcher);
    auto* guard = &table;
    ASSERT_EQ(guard->source().rows().size(), 3u);  // read, and so built, before the type goes
    f.handle.write()->sign_types.remove(f.faceless);
    guard->sort_data();
    const auto localised = guard->data_as_report_csv(report);
    ASSERT_FALSE(localised.has_value());
    EXPECT_EQ(localised.error().message, "Report sign type no longer exists");
    EXPECT_NE(boq_text_of(guard->data_as_csv()).find("\"D03\""), std::string::npos);
}

// --- The pane on the bus ------------------------------------------------------------------

// A peer on the pane's bus: sends and waits until the relay has passed the messages on
// (marked by a message the pane ignores).
struct BoqBusPeer {
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    std::optional<lib_model::messenger::Messenger> peer;
    std::optional<lib_model::messenger::Messenger> marker;

    BoqBusPeer() {
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        peer.emplace(dispatcher.add_sender());
        marker.emplace(dispatcher.add_send_only_sender());
    }
    void send_all(std::vector<Msg> messages) {
        for (Msg& msg : messages) peer->notify_dispatcher(std::move(msg));
        model_fixture::flush(*marker, *peer, Msg{Msg::PathPointNameUpdated{}});
        while (passes.try_recv()) {
        }
    }
};

TEST(SignBoqPane, SelectionFollowsSignsAndSignTypes) {
    BoqFixture f;
    BoqBusPeer bus;
    auto table = boq::SignBoq::new_table_view(f.handle, f.settings, bus.dispatcher);
    const lib_model::SignKey ws_sign = [&] {
        auto model = f.handle.read();
        for (const auto& [key, sign] : model->signs) {
            if (sign.id.stk == f.single) return key;
        }
        return lib_model::SignKey{};
    }();
    auto* guard = &table;
    auto* source = &guard->source();
    const auto row_of = [&](const lib_model::SignTypeKey& type) {
        for (std::size_t i = 0; i < source->rows().size(); ++i) {
            if (source->rows()[i].sign_type == type) return i;
        }
        return std::size_t{99};
    };

    // A sign selected elsewhere selects and reveals its type's row.
    bus.send_all({Msg{Msg::SignSelected{ws_sign}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_sign_type(), f.single);
    EXPECT_EQ(source->take_row_to_reveal(), row_of(f.single));

    // In one drain the sign selection decides, whatever the order.
    bus.send_all({Msg{Msg::SignSelected{std::nullopt}}, Msg{Msg::SignTypeSelected{f.double_sided}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_sign_type(), std::nullopt);
    EXPECT_EQ(source->take_row_to_reveal(), std::nullopt);

    bus.send_all({Msg{Msg::SignTypeSelected{f.double_sided}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_sign_type(), f.double_sided);

    // A sign the model does not hold clears the selection.
    bus.send_all({Msg{Msg::SignSelected{lib_model::SignKey::new_v4()}}});
    source->check_and_handle_messages();
    EXPECT_EQ(source->selected_sign_type(), std::nullopt);
}

TEST(SignBoqPane, SignTypeChangesRebuildOnceAndClicksAnnounce) {
    BoqFixture f;
    BoqBusPeer bus;
    auto table = boq::SignBoq::new_table_view(f.handle, f.settings, bus.dispatcher);
    auto* guard = &table;
    auto* source = &guard->source();
    (void)source->take_data_changed();

    const lib_model::SignTypeKey added = f.handle.write()->sign_types.create_new(
        "N", model_fixture::sign_type::SignCategory::Navigation, model_fixture::sign_type::FaceConfiguration::SingleSided,
        std::nullopt);
    bus.send_all({Msg{Msg::ModelSignTypeCreated{added}}, Msg{Msg::PathPointNameUpdated{}}});
    source->check_and_handle_messages();
    EXPECT_TRUE(source->take_data_changed());
    EXPECT_EQ(source->rows().size(), 4u);

    // Messages that are not about signs or sign types leave the rows alone.
    bus.send_all({Msg{Msg::PathPointNameUpdated{}}});
    source->check_and_handle_messages();
    EXPECT_FALSE(source->take_data_changed());

    // A row click selects and announces the type; a click below the rows clears it.
    source->select_row(0);
    EXPECT_EQ(source->selected_sign_type(), source->rows()[0].sign_type);
    source->clear_selection_by_click();
    EXPECT_EQ(source->selected_sign_type(), std::nullopt);
    std::vector<Msg> got;
    for (int i = 0; i < 100 && got.size() < 2; ++i) {
        while (auto msg = bus.peer->try_recv()) got.push_back(*msg);
        if (got.size() < 2) (void)bus.passes.recv_timeout(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Msg{Msg::SignTypeSelected{source->rows()[0].sign_type}}));
    EXPECT_EQ(got[1], (Msg{Msg::SignTypeSelected{std::nullopt}}));
}

// The pane keeping its rows through the edits of a series, beside a source made afresh
// at each step, on every level or on the ones of `levels`.
struct KeptBoq {
    sign_edit_series::SignEditSeries series;
    const lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher bus;
    lib_model::messenger::Messenger marker = bus.add_sender();
    lib_model::messenger::Messenger probe = bus.add_sender();
    lib_model::messenger::MsgDispatcher quiet;
    boq::SignBoq kept{series.handle, settings, bus.add_sender()};
    std::optional<std::vector<lib_model::LevelKey>> levels;

    void expect_fresh(const std::string& step) {
        model_fixture::flush(marker, probe, Msg{Msg::PathPointNameUpdated{}});
        kept.check_and_handle_messages();
        boq::SignBoq fresh(series.handle, settings, quiet.add_sender());
        fresh.set_level_filter(levels);
        EXPECT_EQ(kept.rows(), fresh.rows()) << step << (levels ? " (one level)" : "");
    }
};

// Through placements, deletions, their undo and redo and a sign type's new code, the
// rows the pane keeps (each drain counting only the signs announced) are the rows a
// source made afresh gives, on every level and on one.
TEST(SignBoqPane, KeptRowsAreAFreshBuildThroughSignEdits) {
    for (const bool one_level : {false, true}) {
        KeptBoq boq;
        if (one_level) boq.levels = std::vector<lib_model::LevelKey>{boq.series.ground};
        boq.kept.set_level_filter(boq.levels);
        boq.series.run([&](const std::string& step) { boq.expect_fresh(step); }, &boq.bus);
    }
}

// A level taken out takes its signs without a message for each, and its undo brings
// them back: the kept counts follow both.
TEST(SignBoqPane, KeptRowsFollowALevelRemovedAndRestored) {
    KeptBoq boq;
    boq.series.handle.write()->messenger.attach(boq.bus.add_send_only_sender());
    boq.expect_fresh("opened");
    auto removed = lib_model::commands::level::apply_level_remove(boq.series.handle, boq.series.upper);
    ASSERT_TRUE(removed) << removed.error().message;
    boq.expect_fresh("upper level removed");
    ASSERT_TRUE(lib_model::commands::level::apply_level_restore(boq.series.handle, boq.series.upper, *removed));
    boq.expect_fresh("upper level restored");
}

}  // namespace

}  // namespace sign_boq_test
