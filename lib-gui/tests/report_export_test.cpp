// Reports: the levels selector, the report fonts, the bundle's entries and the dialog
// driven headlessly (with a plan exporter of the test's own).

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "lib_gui/reports/dialog.hpp"
#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_gui/reports/report_bundle.hpp"
#include "lib_gui/reports/report_selector.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/export_fonts.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/local_time.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/zip_archive.hpp"

namespace report_export_test {

namespace {

namespace reports = lib_gui::reports;
using lib_gui::fonts::UniversalFallbackFont;

// --- Selector ---------------------------------------------------------------------------

struct SelectorFixture : model_fixture::SmallModel {
    lib_model::commands::ModelHandle handle;
    SelectorFixture() {
        model.levels.find_mut(upper)->description = "Wards, east";
        handle = lib_model::commands::ModelHandle(std::move(model));
    }
};

TEST(ReportSelector, RowsPerLevelLabelledByTheUnitsValueText) {
    SelectorFixture f;
    reports::report_selector::ReportSelector selector(f.handle);
    ASSERT_EQ(selector.rows().size(), 2u);
    // Level order: the highest elevation first.
    EXPECT_EQ(selector.rows()[0].level_key, f.upper);
    EXPECT_EQ(selector.rows()[0].label,
              "L1 [" + lib_model::units::format_value(lib_model::units::LengthUnit::Meter, 4.0f) + " - Wards, east]");
    EXPECT_EQ(selector.rows()[1].label,
              "L0 [" + lib_model::units::format_value(lib_model::units::LengthUnit::Meter, 0.0f) + " - Ground]");
    f.handle.write()->levels.find_mut(f.ground)->description.clear();
    EXPECT_EQ(reports::report_selector::ReportSelector(f.handle).rows()[1].label,
              "L0 [" + lib_model::units::format_value(lib_model::units::LengthUnit::Meter, 0.0f) + "]");

    selector.rows()[0].boq = false;
    selector.rows()[1].location_plan = false;
    selector.rows()[1].message_schedule = false;
    EXPECT_EQ(selector.levels_for_location_plan(), std::vector{f.upper});
    EXPECT_EQ(selector.levels_for_boq(), std::vector{f.ground});
    EXPECT_EQ(selector.levels_for_message_schedule(), std::vector{f.upper});

    // The copy: English headers, "yes"/"no", quotes only where needed, no mark; a
    // missing row position is skipped.
    const std::vector<std::size_t> order{1, 7, 0};
    const auto csv = selector.as_csv_buffer(order, std::nullopt);
    ASSERT_TRUE(csv.has_value());
    EXPECT_EQ(std::string(csv->begin(), csv->end()),
              "Level,Location plan,BoQ,Message schedule\n" + selector.rows()[1].label + ",no,yes,no\n\"" +
                  selector.rows()[0].label + "\",yes,no,yes\n");
    const auto tsv = selector.as_csv_buffer(order, '\t');
    ASSERT_TRUE(tsv.has_value());
    EXPECT_TRUE(std::string(tsv->begin(), tsv->end()).starts_with("Level\tLocation plan\tBoQ\tMessage schedule\n"));
}

// The table shows the levels in level order, the highest first, until a header is
// clicked: a sort by the label text would put "G" above "3" and "B2" above "B1".
TEST(ReportSelector, TheTableShowsTheLevelsInLevelOrder) {
    lib_model::model::Model model;
    const std::pair<const char*, float> levels[] = {{"B2", -6.0f}, {"1", 4.0f}, {"G", 0.0f},
                                                    {"3", 12.0f},  {"B1", -3.0f}, {"2", 8.0f}};
    for (const auto& [code, elevation] : levels) {
        model.levels.insert_with_key(lib_model::LevelKey::new_v4(),
                                     lib_model::level::levels::Level::new_level(code, "", lib_model::units::LengthUnit::Meter,
                                                                                elevation));
    }
    reports::report_selector::ReportSelectorTable table(
        reports::report_selector::ReportSelector(lib_model::commands::ModelHandle(std::move(model))));
    const auto shown = [&] {
        table.sort_data();
        std::vector<std::string> codes;
        auto* source = &table.source();
        for (std::size_t row : table.display_order()) {
            const std::string& label = source->row(row)->label;
            codes.push_back(label.substr(0, label.find(' ')));
        }
        return codes;
    };
    EXPECT_TRUE(table.sort_keys().empty());
    EXPECT_EQ(shown(), (std::vector<std::string>{"3", "2", "1", "G", "B1", "B2"}));

    // A click on the Level header sorts by the label text, as every column sorts.
    table.toggle_sort_key(reports::report_selector::kSelectorLevelColumn);
    EXPECT_EQ(shown(), (std::vector<std::string>{"1", "2", "3", "B1", "B2", "G"}));
}

// A level removed while the dialog is open keeps its row and still counts.
TEST(ReportSelector, ARemovedLevelKeepsItsRow) {
    SelectorFixture f;
    reports::report_selector::ReportSelector selector(f.handle);
    (void)f.handle.write()->levels.remove(f.upper);
    EXPECT_EQ(selector.rows().size(), 2u);
    EXPECT_EQ(selector.levels_for_boq().size(), 2u);
}

// --- Fonts ------------------------------------------------------------------------------

TEST(ReportFonts, FamilyStackListsEachFaceOnce) {
    struct Case {
        std::string_view language;
        std::vector<UniversalFallbackFont> project;
        std::string_view stack;
    };
    using enum UniversalFallbackFont;
    for (const Case& c : {
             Case{"en-GB", {}, "Inter, Noto Sans Arabic, Noto Sans SC, Noto Sans TC, Noto Sans HK, Noto Sans JP, "
                               "Noto Sans KR, sans-serif"},
             Case{"ja", {}, "Inter, Noto Sans JP, Noto Sans Arabic, Noto Sans SC, Noto Sans TC, Noto Sans HK, "
                            "Noto Sans KR, sans-serif"},
             Case{"ja-JP", {KR, JP}, "Inter, Noto Sans JP, Noto Sans KR, Noto Sans Arabic, Noto Sans SC, Noto Sans TC, "
                                     "Noto Sans HK, sans-serif"},
             Case{"de", {TC, TC}, "Inter, Noto Sans TC, Noto Sans Arabic, Noto Sans SC, Noto Sans HK, Noto Sans JP, "
                                  "Noto Sans KR, sans-serif"},
         }) {
        EXPECT_EQ(lib_gui::views::family_stack(c.language, c.project), c.stack) << c.language;
    }
}

TEST(ReportFonts, TextsPassWhenSomeReportFaceDrawsEveryVisibleCharacter) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> error;
    };
    for (const Case& c : {
             Case{"", std::nullopt},
             Case{" \n\t\u200B\u200F\uFEFF", std::nullopt},
             Case{"Reception – Café", std::nullopt},  // Latin inside Inter
             Case{"\u0645\u0631\u062D\u0628\u0627", std::nullopt},  // Arabic, from the Arabic face
             Case{"\u0E02\u0E01 \u0E02", "Available report fonts cannot render U+0E01, U+0E02"},  // Thai: no face
             // The answers are kept per character: characters asked about before and new
             // ones together, in code-point order, and the drawn ones still pass.
             Case{"\u0E03 A \u0E01", "Available report fonts cannot render U+0E01, U+0E03"},
             Case{"Caf\u00E9 \u0E02", "Available report fonts cannot render U+0E02"},
             Case{"Reception \u2013 Caf\u00E9 \u0645", std::nullopt},
         }) {
        const auto checked = lib_gui::views::validate_text(c.text);
        if (c.error) {
            ASSERT_FALSE(checked.has_value()) << c.text;
            EXPECT_EQ(checked.error().message, *c.error);
        } else {
            EXPECT_TRUE(checked.has_value()) << c.text << ": " << (checked ? "" : checked.error().message);
        }
    }
}

// A drawing's texts are those inside its text elements; compressed drawings are read
// inflated; entities expand within bounds (a billion-laughs drawing is refused).
TEST(ReportFonts, DrawingsAreCheckedOverTheTextsTheyShow) {
    const auto bytes_of = [](std::string_view text) { return lib_utils::Bytes(text.begin(), text.end()); };
    struct Case {
        std::string_view svg;
        std::optional<std::string_view> error;
    };
    for (const Case& c : {
             Case{"<svg xmlns='http://www.w3.org/2000/svg'><title>\u0E01</title><text>Ward <tspan>A</tspan></text>"
                  "</svg>",
                  std::nullopt},
             Case{"<svg><s:text xmlns:s='x'><tspan>\u0E02</tspan></s:text><text>\u0E01</text></svg>",
                  "Available report fonts cannot render U+0E02"},
             // Drawing programs declare entities for names they repeat: their texts are checked
             // expanded; an external entity expands to nothing and is never read.
             Case{"<!DOCTYPE svg [<!ENTITY ns_svg 'http://www.w3.org/2000/svg'><!ENTITY room 'Café'>]>"
                  "<svg xmlns='&ns_svg;'><text>&room;</text></svg>",
                  std::nullopt},
             Case{"<!DOCTYPE svg [<!ENTITY a 'ก'><!ENTITY b '&a;&a;'>]><svg><text>&b;</text></svg>",
                  "Available report fonts cannot render U+0E01"},
             Case{"<!DOCTYPE svg [<!ENTITY a SYSTEM 'file:///etc/passwd'>]><svg><text>&a;ก</text></svg>",
                  "Available report fonts cannot render U+0E01"},
             Case{"<!DOCTYPE svg [<!ENTITY a SYSTEM 'file:///etc/passwd'>]><svg><text>&a;</text></svg>",
                  std::nullopt},
             Case{"<svg><text>open", "The drawing is not readable XML: no element found at line 1"},
             Case{"<svg><text>\xFF</text></svg>", "The drawing is not valid UTF-8"},
         }) {
        const auto checked = lib_gui::views::validate_drawing(bytes_of(c.svg));
        if (c.error) {
            ASSERT_FALSE(checked.has_value()) << c.svg;
            EXPECT_EQ(checked.error().message, *c.error) << c.svg;
        } else {
            EXPECT_TRUE(checked.has_value()) << c.svg << ": " << (checked ? "" : checked.error().message);
        }
    }
    // Ten levels of ten references each would expand to 10^10 bytes.
    std::string bomb = "<!DOCTYPE svg [<!ENTITY e0 'aaaaaaaaaa'>";
    for (int i = 1; i <= 10; ++i) {
        bomb += fmt::format("<!ENTITY e{} '", i);
        for (int j = 0; j < 10; ++j) bomb += fmt::format("&e{};", i - 1);
        bomb += "'>";
    }
    bomb += "]>";
    // Shown, the runaway text stops at the length of one run; not shown, at the bound on
    // the entities' expansion.
    const auto bombed = lib_gui::views::validate_drawing(bytes_of(bomb + "<svg><text>&e10;</text></svg>"));
    ASSERT_FALSE(bombed.has_value());
    EXPECT_EQ(bombed.error().message, "a text of the document holds more than 500 characters");
    const auto hidden = lib_gui::views::validate_drawing(bytes_of(bomb + "<svg><desc>&e10;</desc></svg>"));
    ASSERT_FALSE(hidden.has_value());
    EXPECT_TRUE(hidden.error().message.starts_with("The drawing is not readable XML: limit on input amplification"))
        << hidden.error().message;
    // The same Thai text, gzip-compressed (gzip -9 of "<svg><text>\u0E01</text></svg>").
    const lib_utils::Bytes gz{0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x29, 0x2e, 0x4b,
                              0xb7, 0xb3, 0x29, 0x49, 0xad, 0x28, 0xb1, 0x7b, 0xb0, 0xa3, 0xd1, 0x46, 0x1f, 0xcc,
                              0xb2, 0xd1, 0x07, 0x89, 0x02, 0x00, 0xbc, 0x53, 0x5b, 0x97, 0x1b, 0x00, 0x00, 0x00};
    const auto compressed = lib_gui::views::validate_drawing(gz);
    ASSERT_FALSE(compressed.has_value());
    EXPECT_EQ(compressed.error().message, "Available report fonts cannot render U+0E01");
    const auto truncated = lib_gui::views::validate_drawing(lib_utils::Bytes(gz.begin(), gz.begin() + 14));
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error().message, "The compressed drawing cannot be read");
}

// --- Bundle -----------------------------------------------------------------------------

// A plan exporter of the test's own: the level's key in a few bytes, every call recorded
// (the bundle calls it from several threads at once). A plan for which `failure` gives a
// message fails with it.
struct RecordingPlans final : reports::PlanExporter {
    mutable std::mutex mutex;
    mutable std::vector<std::string> calls;
    std::function<std::optional<std::string>(const lib_model::LevelKey&, reports::PlanFormat)> failure;
    std::optional<std::string> failure_of(const lib_model::LevelKey& level, reports::PlanFormat format) const {
        return failure ? failure(level, format) : std::nullopt;
    }
    void record(std::string call) const {
        const std::scoped_lock lock(mutex);
        calls.push_back(std::move(call));
    }
    lib_utils::Result<lib_utils::Bytes> pdf_bytes(const lib_model::LevelKey& level,
                                                  const reports::PlanExportOptions& options) const override {
        record(fmt::format("pdf {} signs={}", level, options.settings.include_signs));
        if (auto message = failure_of(level, reports::PlanFormat::Pdf)) return lib_utils::fail("{}", *message);
        const std::string text = fmt::format("%PDF {}", level);
        return lib_utils::Bytes(text.begin(), text.end());
    }
    lib_utils::Result<std::string> svg_string(const lib_model::LevelKey& level,
                                              const reports::PlanExportOptions&) const override {
        record(fmt::format("svg {}", level));
        if (auto message = failure_of(level, reports::PlanFormat::Svg)) return lib_utils::fail("{}", *message);
        return fmt::format("<svg>{}</svg>", level);
    }
    lib_utils::Result<std::filesystem::path> save_file(const lib_model::LevelKey& level, reports::PlanFormat format,
                                                       const reports::PlanExportOptions& options) const override {
        record(fmt::format("save {} {} svg={} pdf={} signs={} paths={}", level,
                           format == reports::PlanFormat::Svg ? "svg" : "pdf", options.settings.export_to_svg,
                           options.settings.export_to_pdf, options.settings.include_signs,
                           options.settings.include_paths));
        return lib_utils::fail("No file handle");
    }
};

struct BundleFixture : SelectorFixture {
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    std::shared_ptr<RecordingPlans> plans = std::make_shared<RecordingPlans>();
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    lib_i18n::ReportContext report_context = *catalogues.report_with_locale("en-GB", "en-GB");

    reports::ReportBundleRequest request(std::vector<lib_model::LevelKey> plan_levels, bool localised) {
        reports::ReportBundleRequest r;
        r.model = handle;
        r.settings = settings;
        r.plan_levels = std::move(plan_levels);
        r.boq_levels = {ground};
        r.schedule_levels = {};
        r.csv_localised = localised;
        r.report = &report_context;
        r.started = lib_utils::test_help::local_time(2025, 3, 14, 9, 30, 10);
        r.plans = plans.get();
        return r;
    }
};

struct BundleEntry {
    std::string name;
    std::string text;
    std::time_t time = 0;
    std::uint32_t mode = 0;
};

std::vector<BundleEntry> bundle_entries(const lib_utils::Bytes& archive) {
    std::vector<BundleEntry> entries;
    auto reader = lib_utils::zip::ZipReader::open(archive);
    EXPECT_TRUE(reader.has_value());
    if (!reader) return entries;
    for (std::uint64_t i = 0; i < reader->entry_count(); ++i) {
        const auto info = reader->entry(i);
        const auto bytes = reader->read(i, 1 << 20);
        EXPECT_TRUE(info.has_value() && bytes.has_value());
        if (!info || !bytes) continue;
        entries.push_back({info->name, std::string(bytes->begin(), bytes->end()), info->modification_time,
                           info->unix_mode});
    }
    return entries;
}

TEST(ReportBundle, EntriesInOrderWithTheExportsTimeAndRegularMode) {
    BundleFixture f;
    f.settings.write()->report_export.export_to_svg = true;  // PDF is on by default
    const auto bundle = reports::build_report_bundle(f.request({f.upper, f.ground}, false));
    ASSERT_TRUE(bundle.has_value()) << bundle.error().message;
    EXPECT_EQ(bundle->suggested_name, "ovx-project-reports-2025-03-14.zip");
    const auto entries = bundle_entries(bundle->archive);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ovx-project-L1-location-plan.pdf", "ovx-project-L1-location-plan.svg",
                                               "ovx-project-L0-location-plan.pdf", "ovx-project-L0-location-plan.svg",
                                               "ovx-project-BoQ.csv", "ovx-project-msg-schedule.csv"}));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].text, fmt::format("%PDF {}", f.upper));
    EXPECT_EQ(entries[1].text, fmt::format("<svg>{}</svg>", f.upper));
    EXPECT_TRUE(entries[4].text.starts_with("\xEF\xBB\xBF\"Sign Type\""));
    for (const auto& e : entries) {
        EXPECT_EQ(e.time, lib_utils::test_help::local_time(2025, 3, 14, 9, 30, 10)) << e.name;
        EXPECT_EQ(e.mode, 0100644u) << e.name;
    }
}

// Which entries a bundle holds: the formats, the ticked levels and the dialect decide;
// the CSV files are always there; suffixes are made safe and lose one ".csv".
TEST(ReportBundle, EntryNamesFollowFormatsLevelsDialectAndSuffixes) {
    struct Case {
        bool svg;
        bool pdf;
        bool with_levels;
        bool localised;
        std::string_view boq_suffix;
        std::string_view level_code;
        std::vector<std::string> names;
    };
    for (const Case& c : {
             Case{false, false, true, false, "-BoQ", "L0", {"ovx-project-BoQ.csv", "ovx-project-msg-schedule.csv"}},
             Case{true, true, false, false, "-BoQ", "L0", {"ovx-project-BoQ.csv", "ovx-project-msg-schedule.csv"}},
             Case{true, false, true, true, "-BoQ", "L0",
                  {"ovx-project-L0-location-plan.svg", "ovx-project-BoQ-localised.csv",
                   "ovx-project-msg-schedule-localised.csv"}},
             Case{false, true, true, true, "-BoQ.csv", "A/B",
                  {"ovx-project-A_B-location-plan.pdf", "ovx-project-BoQ.csv-localised.csv",
                   "ovx-project-msg-schedule-localised.csv"}},
             Case{false, false, true, false, "/..\\x", "L0", {"ovx-project_.._x.csv", "ovx-project-msg-schedule.csv"}},
         }) {
        BundleFixture f;
        f.handle.write()->levels.find_mut(f.ground)->code = std::string(c.level_code);
        {
            auto settings = f.settings.write();
            settings->report_export.export_to_svg = c.svg;
            settings->report_export.export_to_pdf = c.pdf;
            settings->user.boq_suffix = std::string(c.boq_suffix);
        }
        const auto bundle = reports::build_report_bundle(
            f.request(c.with_levels ? std::vector{f.ground} : std::vector<lib_model::LevelKey>{}, c.localised));
        ASSERT_TRUE(bundle.has_value()) << bundle.error().message;
        std::vector<std::string> names;
        for (const auto& e : bundle_entries(bundle->archive)) names.push_back(e.name);
        EXPECT_EQ(names, c.names) << c.boq_suffix;
    }
}

TEST(ReportBundle, APlanFailureEndsTheExport) {
    BundleFixture f;
    f.plans->failure = [](const lib_model::LevelKey&, reports::PlanFormat format) -> std::optional<std::string> {
        if (format == reports::PlanFormat::Pdf) return "Available report fonts cannot render U+0E01";
        return std::nullopt;
    };
    const auto bundle = reports::build_report_bundle(f.request({f.ground}, false));
    ASSERT_FALSE(bundle.has_value());
    EXPECT_EQ(bundle.error().message, "Available report fonts cannot render U+0E01");
}

// The plans of many levels made on several threads: the archive is byte for byte the
// one made a level at a time, and every plan was asked for once.
TEST(ReportBundle, PlansOnSeveralThreadsMakeTheSameArchive) {
    BundleFixture f;
    f.settings.write()->report_export.export_to_svg = true;
    std::vector<lib_model::LevelKey> levels{f.upper, f.ground};
    for (int i = 2; i < 12; ++i) {
        const auto key = lib_model::LevelKey::new_v4();
        f.handle.write()->levels.insert_with_key(
            key, lib_model::level::levels::Level::new_level(fmt::format("L{}", i), "", lib_model::units::LengthUnit::Meter,
                                                            4.0f * static_cast<float>(i)));
        levels.push_back(key);
    }
    auto request = f.request(levels, false);
    request.schedule_levels = levels;
    request.threads = 1;
    const auto one = reports::build_report_bundle(request);
    ASSERT_TRUE(one.has_value()) << one.error().message;
    for (const std::size_t threads : {2u, 5u, 8u}) {
        f.plans->calls.clear();
        request.threads = threads;
        const auto several = reports::build_report_bundle(request);
        ASSERT_TRUE(several.has_value()) << several.error().message;
        EXPECT_EQ(several->archive, one->archive) << threads;
        EXPECT_EQ(f.plans->calls.size(), 2 * levels.size()) << threads;
    }
}

// Several levels' plans fail: the export ends with the failure of the first of them in
// level order (its PDF before its SVG), whichever thread met its failure first.
TEST(ReportBundle, TheFirstFailingLevelsFailureEndsTheExport) {
    BundleFixture f;
    f.settings.write()->report_export.export_to_svg = true;
    std::vector<lib_model::LevelKey> levels;
    for (int i = 0; i < 10; ++i) {
        const auto key = lib_model::LevelKey::new_v4();
        f.handle.write()->levels.insert_with_key(
            key, lib_model::level::levels::Level::new_level(fmt::format("F{}", i), "", lib_model::units::LengthUnit::Meter,
                                                            static_cast<float>(i)));
        levels.push_back(key);
    }
    const auto failing_from = [&](std::size_t first) {
        return [levels, first](const lib_model::LevelKey& level) -> std::optional<std::size_t> {
            const auto at = static_cast<std::size_t>(std::find(levels.begin(), levels.end(), level) - levels.begin());
            return at >= first ? std::optional(at) : std::nullopt;
        };
    };
    const auto fails = failing_from(4);
    f.plans->failure = [fails](const lib_model::LevelKey& level,
                               reports::PlanFormat format) -> std::optional<std::string> {
        const auto at = fails(level);
        if (!at) return std::nullopt;
        if (format == reports::PlanFormat::Svg) return fmt::format("svg of level {} failed", *at);
        // Later levels fail sooner: a thread on a later level meets its failure first.
        if (*at > 4) return fmt::format("pdf of level {} failed", *at);
        return std::nullopt;
    };
    for (const std::size_t threads : {1u, 3u, 8u}) {
        auto request = f.request(levels, false);
        request.threads = threads;
        const auto bundle = reports::build_report_bundle(request);
        ASSERT_FALSE(bundle.has_value()) << threads;
        EXPECT_EQ(bundle.error().message, "svg of level 4 failed") << threads;
    }
}

// The schedule goes into its entry as it is written: the entry holds the bytes of the
// schedule made whole, in both dialects.
TEST(ReportBundle, ScheduleEntryHoldsTheScheduleMadeWhole) {
    for (const bool localised : {false, true}) {
        SCOPED_TRACE(localised);
        BundleFixture f;
        auto request = f.request({}, localised);
        request.schedule_levels = {f.ground, f.upper};
        const auto bundle = reports::build_report_bundle(request);
        ASSERT_TRUE(bundle.has_value()) << bundle.error().message;
        const auto entries = bundle_entries(bundle->archive);
        ASSERT_EQ(entries.size(), 2u);
        const auto whole = lib_gui::reports::message_schedule_csv(
            *f.handle.read(), f.settings.read()->user, request.schedule_levels, localised ? &f.report_context : nullptr,
            std::nullopt);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(entries[1].text, std::string(whole->begin(), whole->end()));
        EXPECT_EQ(entries[1].name, localised ? "ovx-project-msg-schedule-localised.csv" : "ovx-project-msg-schedule.csv");
    }
}

// --- Dialog -----------------------------------------------------------------------------

struct DialogFixture : BundleFixture {
    std::shared_ptr<lib_utils::file_dialog::ScriptedFileDialogs> panels =
        std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   fmt::format("ovx-report-dialog-{}", static_cast<long>(::getpid()));
    DialogFixture() {
        lib_utils::file_dialog::install_file_dialogs(panels);
        std::filesystem::create_directories(folder);
    }
    ~DialogFixture() {
        lib_utils::file_dialog::install_file_dialogs(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    reports::ReportDialog dialog() {
        reports::ReportDialog d(handle, settings, plans);
        d.clock = [] { return lib_utils::test_help::local_time(2025, 3, 14, 9, 30, 10); };
        return d;
    }
};

// A cancelled save panel keeps the dialog open with "No file handle"; a saved bundle
// closes it and lands where the user chose.
TEST(ReportDialog, CancelledPanelKeepsTheDialogOpenAndASaveClosesIt) {
    DialogFixture f;
    auto d = f.dialog();
    const auto ui = lib_i18n::Catalogues::bundled().ui("en-GB");

    const auto cancelled = d.export_report(ui);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().message, "No file handle");
    ASSERT_EQ(f.panels->shown().size(), 1u);
    EXPECT_EQ(f.panels->shown()[0].file_name, "ovx-project-reports-2025-03-14.zip");
    EXPECT_EQ(f.panels->shown()[0].filter.name, "ZIP files");

    const auto target = f.folder / "bundle.zip";
    f.panels->answer(target);
    ASSERT_TRUE(d.export_report(ui).has_value());
    std::ifstream in(target, std::ios::binary);
    const lib_utils::Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bundle_entries(saved).size(), 4u);  // two plans (PDF only), two CSV files
}

// A point inside the modal's first footer button (the last line laid out in it, at
// its left), after a frame.
std::optional<ImVec2> report_export_button() {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if ((window->Active || window->WasActive) && std::string_view(window->Name) == "project_report_modal") {
            return ImVec2(window->DC.CursorStartPos.x + 12.0f,
                          window->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() * 0.5f);
        }
    }
    return std::nullopt;
}

// Driving the dialog's frames: Export (bottom left) with a cancelled panel shows the
// error and stays open; Escape closes it.
TEST(ReportDialog, ExportFailureIsShownInTheDialog) {
    DialogFixture f;
    auto d = f.dialog();
    lib_gui::testing::Headless gui;
    const auto draw = [&] { d.show(gui.ctx()); };
    for (int i = 0; i < 6; ++i) gui.window_frame(draw);  // the modal takes a few frames to size itself
    const auto button = report_export_button();
    ASSERT_TRUE(button.has_value());
    gui.click(*button, draw);
    EXPECT_TRUE(d.open);
    ASSERT_EQ(f.panels->shown().size(), 1u);
    EXPECT_EQ(d.error, "No file handle");
    gui.window_frame(draw);
    gui.press_key(lib_gui::Key::Escape, draw);
    EXPECT_FALSE(d.open);
}

// The part of the dialog's body a user sees: the clip rectangle of the body's child
// area, with whether the body scrolls at all.
struct ReportBody {
    ImRect visible;
    float scroll_max = 0.0f;
};
std::optional<ReportBody> report_body() {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        const bool child = (window->Flags & ImGuiWindowFlags_ChildWindow) != 0;
        if (child && window->WasActive && window->ParentWindow != nullptr &&
            std::string_view(window->ParentWindow->Name) == "project_report_modal") {
            return ReportBody{window->InnerClipRect, window->ScrollMax.y};
        }
    }
    return std::nullopt;
}

// At 1280 × 800 the body is taller than the dialog shows and the error section comes
// last: a failed export scrolls the body to it, so the click on Export is seen to answer.
TEST(ReportDialog, AFailedExportBringsItsErrorIntoView) {
    DialogFixture f;
    auto d = f.dialog();
    lib_gui::testing::Headless gui(ImVec2(1280.0f, 800.0f));
    const auto draw = [&] { d.show(gui.ctx()); };
    for (int i = 0; i < 6; ++i) gui.window_frame(draw);
    const auto button = report_export_button();
    ASSERT_TRUE(button.has_value());
    gui.click(*button, draw);
    ASSERT_EQ(d.error, "No file handle");
    for (int i = 0; i < 4; ++i) gui.window_frame(draw);
    const auto body = report_body();
    ASSERT_TRUE(body.has_value());
    ASSERT_GT(body->scroll_max, 0.0f);  // the body does not fit: the case that matters
    for (const lib_i18n::MessageId id : {lib_i18n::MessageId("report-export-error"),
                                         lib_i18n::MessageId("technical-details")}) {
        const std::string text = lib_gui::i18n::text(gui.ctx(), id);
        SCOPED_TRACE(text);
        // The first words stand on the section's first line however the text wraps.
        const auto drawn = lib_gui::testing::find_drawn_text(text.substr(0, 16), "project_report_modal", false);
        ASSERT_TRUE(drawn.has_value());
        EXPECT_GE(drawn->rect.min.y, body->visible.Min.y);
        EXPECT_LE(drawn->rect.max.y, body->visible.Max.y);
    }
}

TEST(ReportDialog, OneLevelModeSavesSignsOnlyInTheChosenFormat) {
    DialogFixture f;
    f.settings.write()->report_export.include_paths = true;
    auto d = f.dialog();
    d.plan_only = std::pair{f.ground, reports::PlanFormat::Svg};
    const auto ui = lib_i18n::Catalogues::bundled().ui("en-GB");
    const auto result = d.export_report(ui);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "No file handle");
    EXPECT_EQ(f.plans->calls,
              std::vector<std::string>{fmt::format("save {} svg svg=false pdf=true signs=true paths=false", f.ground)});
}

TEST(ReportDialog, AnOutputLanguageWithoutCatalogueFails) {
    DialogFixture f;
    auto d = f.dialog();
    d.output_language = "xx-YY";
    const auto ui = lib_i18n::Catalogues::bundled().ui("en-GB");
    EXPECT_FALSE(d.export_report(ui).has_value());
    EXPECT_TRUE(f.panels->shown().empty());
    EXPECT_TRUE(f.plans->calls.empty());
}

}  // namespace

}  // namespace report_export_test
