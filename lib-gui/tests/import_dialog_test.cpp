#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <future>
#include <memory>
#include <stop_token>

#include <fmt/format.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/bus/bus.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"
#include "lib_utils/testing/wait.hpp"

namespace import_dialog_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
using dde::DestinationImportDialogState;
using dde::DestinationImportLoadedPayload;
using dde::ImportDialogRequests;
using lib_model::dest_dict::csv::DestinationCsvImportDiagnostic;
using lib_model::dest_dict::csv::DestinationCsvImportPlan;
using lib_model::dest_dict::csv::DestinationCsvImportSeverity;
using Model = lib_model::model::Model;

// The English text without the isolation marks placed around arguments.
std::string english(const dde::ImportTextLine& line) {
    std::string text = lib_gui::i18n::fallback_context().text(line.id, line.args);
    for (const std::string_view mark : {"\u2068", "\u2069"}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
    }
    return text;
}

std::vector<std::string> english(const std::vector<dde::ImportTextLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(english(line));
    return out;
}

lib_utils::Bytes bytes(std::string_view text) { return lib_utils::Bytes(text.begin(), text.end()); }

TEST(ImportPlanSummary, LinesAndStatus) {
    struct Case {
        const char* what;
        DestinationCsvImportPlan plan;
        std::vector<std::string> lines;
        std::string status;
    };
    DestinationCsvImportPlan created;
    created.destinations_created = 2;
    created.memberships_created = 1200;
    DestinationCsvImportPlan every_row;
    every_row.groups_updated = 1;
    every_row.destinations_removed = 3;
    every_row.hierarchy_rows_skipped = 4;
    every_row.hierarchy_rows_created = 1;
    DestinationCsvImportPlan cleanup_only;
    cleanup_only.manual_messages_removed = 1;
    DestinationCsvImportPlan blocked;
    blocked.diagnostics = {DestinationCsvImportDiagnostic::error("a"), DestinationCsvImportDiagnostic::warning(3, "b"),
                           DestinationCsvImportDiagnostic::error("c"), {std::nullopt, "d", DestinationCsvImportSeverity::Info}};
    DestinationCsvImportPlan warned;
    warned.diagnostics = {DestinationCsvImportDiagnostic::warning(2, "a"), DestinationCsvImportDiagnostic::warning(3, "b"),
                          DestinationCsvImportDiagnostic::warning(4, "c")};
    const std::vector<Case> cases{
        {"nothing", {}, {"No dictionary changes planned."}, "Ready to import."},
        {"created",
         created,
         {"Create: destinations 2, groups 0, memberships 1,200, hierarchy rows 0"},
         "Ready to import."},
        {"every row",
         every_row,
         {"Create: destinations 0, groups 0, memberships 0, hierarchy rows 1",
          "Update: destinations 0, groups 1, memberships 0, hierarchy rows 0",
          "Remove: destinations 3, groups 0, memberships 0, hierarchy rows 0",
          "Skip: destinations 0, groups 0, memberships 0, hierarchy rows 4"},
         "Ready to import."},
        {"clean-up only",
         cleanup_only,
         {"Cleanup: target bindings cleared 0, manual messages removed 1"},
         "Ready to import."},
        {"blocked", blocked, {"No dictionary changes planned."}, "Blocked: errors 2, warnings 1"},
        {"warnings", warned, {"No dictionary changes planned."}, "Ready with warnings: 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(english(dde::import_summary_lines(c.plan)), c.lines) << c.what;
        EXPECT_EQ(english(dde::import_status_line(c.plan)), c.status) << c.what;
    }
}

TEST(ImportPlanSummary, DiagnosticLines) {
    const auto line = [](const DestinationCsvImportDiagnostic& d) {
        const std::string severity = lib_gui::i18n::fallback_context().text(dde::import_severity_id(d.severity));
        return english(dde::import_diagnostic_line(d, severity));
    };
    EXPECT_EQ(line({7, "bad id", DestinationCsvImportSeverity::Error}), "Error, row 7: bad id");
    EXPECT_EQ(line(DestinationCsvImportDiagnostic::error("no file")), "Error: no file");
    EXPECT_EQ(line(DestinationCsvImportDiagnostic::warning(2, "skipped")), "Warning, row 2: skipped");
    EXPECT_EQ(line({std::nullopt, "note", DestinationCsvImportSeverity::Info}), "Info: note");
}

// A model with group g1 and destination d1, and a bundle whose memberships file puts
// d1 into g1 and whose destinations file adds one destination without id.
struct ImportFixture : dest_dict_fixture::Dictionary {
    lib_model::DestinationId d1 = destination("d1", "Lobby");
    lib_model::DestinationGroupId g1 = group("g1", "Wing");

    DestinationImportLoadedPayload loaded() const {
        return {"bundle.zip",
                {bytes("id,kind,msg\n,d,New place\n"),
                 bytes(fmt::format("from_kind,from_id,to_kind,to_id\ng,{},d,{}\n", g1.uuid(), d1.uuid()))}};
    }
};

using SharedModel = lib_utils::Shared<Model>;

// Takes the plans that arrive until none is being built; the command a confirm that
// waited for its plan sent meanwhile, if any.
std::optional<lib_model::commands::model::ModelCmd> settle(std::optional<DestinationImportDialogState>& dialog,
                                                            const SharedModel& model) {
    std::optional<lib_model::commands::model::ModelCmd> sent;
    const bool settled = lib_utils::test_help::wait_until([&] {
        if (auto command = dde::apply_import_requests(dialog, model, {})) sent = std::move(command);
        return !dialog || !dialog->planning();
    });
    EXPECT_TRUE(settled) << "no plan arrived";
    return sent;
}

// A planner that plans as the dialog does once the test lets it go (or, should that
// never come, once the test's patience is spent), counting its calls and noting
// whether each was asked to stop by the time it went on.
class HeldPlanner {
public:
    HeldPlanner() = default;
    HeldPlanner(const HeldPlanner&) = delete;
    HeldPlanner& operator=(const HeldPlanner&) = delete;
    ~HeldPlanner() { release(); }

    dde::ImportPlanner planner() const {
        return [shared = shared_](const SharedModel& model, const DestinationImportLoadedPayload& loaded,
                                  dde::ImportOptions options, std::stop_token stop) {
            ++shared->started;
            (void)shared->released.wait_for(lib_utils::test_help::kPatience);
            shared->stopped.push_back(stop.stop_requested());
            auto built = dde::plan_import_from_model(model, loaded, options, stop);
            ++shared->finished;
            return built;
        };
    }
    // Lets every waiting and later call go on.
    void release() {
        if (!std::exchange(shared_->released_once, true)) shared_->let_go.set_value();
    }
    int started() const { return shared_->started; }
    int finished() const { return shared_->finished; }
    // Whether each call that went on had been asked to stop; read once `finished` says so.
    std::vector<bool> stopped() const { return shared_->stopped; }

private:
    struct Shared {
        std::promise<void> let_go;
        std::shared_future<void> released = let_go.get_future().share();
        bool released_once = false;
        std::atomic<int> started = 0;
        std::atomic<int> finished = 0;
        std::vector<bool> stopped;  // written before `finished` counts the call
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

TEST(ImportDialogRequests, RebuildConfirmAndClose) {
    ImportFixture f;
    SharedModel model(std::move(f.model));
    std::optional<DestinationImportDialogState> dialog = dde::open_import_dialog(model, f.loaded());
    EXPECT_FALSE(dialog->sync);
    EXPECT_TRUE(dialog->create_missing);
    EXPECT_EQ(settle(dialog, model), std::nullopt);
    ASSERT_TRUE(dialog->plan.has_value());
    EXPECT_EQ(dialog->plan->destinations_created, 1u);
    EXPECT_EQ(dialog->plan->memberships_created, 1u);

    // A changed option plans again.
    dialog->create_missing = false;
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {}), std::nullopt);
    EXPECT_FALSE(dialog->planning());  // no request: the plan stays
    EXPECT_EQ(dialog->plan->destinations_created, 1u);
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {.rebuild = true}), std::nullopt);
    EXPECT_EQ(settle(dialog, model), std::nullopt);
    EXPECT_EQ(dialog->plan->destinations_created, 0u);
    EXPECT_EQ(dialog->plan->destinations_skipped, 1u);

    // Close sends nothing.
    std::optional<DestinationImportDialogState> closing = dde::open_import_dialog(model, f.loaded());
    EXPECT_EQ(dde::apply_import_requests(closing, model, {.close = true}), std::nullopt);
    EXPECT_FALSE(closing.has_value());

    // Confirm sends the plan shown, from the model as it still is, and closes.
    auto command = dde::apply_import_requests(dialog, model, {.confirm = true});
    ASSERT_TRUE(command.has_value());
    EXPECT_FALSE(dialog.has_value());
}

TEST(ImportDialogRequests, ConfirmPlansAgainFromTheCurrentModel) {
    ImportFixture f;
    SharedModel model(std::move(f.model));
    HeldPlanner held;
    std::optional<DestinationImportDialogState> dialog = dde::open_import_dialog(model, f.loaded(), {}, held.planner());
    held.release();
    EXPECT_EQ(settle(dialog, model), std::nullopt);
    ASSERT_FALSE(dialog->plan->has_errors());
    // The group is deleted meanwhile (another editor, an undo): the shown plan is stale.
    model.write()->destination_dictionary_mut().groups.erase(f.g1);
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {.confirm = true}), std::nullopt);
    EXPECT_TRUE(dialog->planning());
    EXPECT_EQ(settle(dialog, model), std::nullopt);
    EXPECT_EQ(held.started(), 2);
    // The dialog stays open and shows why.
    ASSERT_TRUE(dialog.has_value());
    EXPECT_TRUE(dialog->plan->has_errors());
    EXPECT_EQ(english(dde::import_status_line(*dialog->plan)), "Blocked: errors 1, warnings 0");

    // The group back, a confirm plans again and sends that plan once it has arrived.
    {
        lib_model::dest_dict::model::DestinationGroup wing;
        wing.id = f.g1;
        model.write()->destination_dictionary_mut().insert_group(std::move(wing));
    }
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {.confirm = true}), std::nullopt);
    const auto sent = settle(dialog, model);
    EXPECT_EQ(held.started(), 3);
    ASSERT_TRUE(sent.has_value());
    EXPECT_FALSE(dialog.has_value());
}

TEST(ImportDialogWidget, EscapeClosesWithoutImporting) {
    ImportFixture f;
    SharedModel model(std::move(f.model));
    lib_model::messenger::MsgDispatcher dispatcher;
    const lib_model::messenger::Messenger messenger = dispatcher.add_sender();
    lib_gui::testing::Headless gui;
    std::optional<DestinationImportDialogState> dialog = dde::open_import_dialog(model, f.loaded());
    const auto draw = [&] { dde::show_import_dialog(gui.ctx(), "import_test", dialog, model, messenger); };
    gui.frame(draw);
    gui.frame(draw);

    // The dialog shows the plan's lines.
    EXPECT_TRUE(dialog.has_value());
    // Escape closes the dialog without importing.
    gui.press_key(lib_gui::Key::Escape, draw, false);
    gui.frame(draw);
    EXPECT_FALSE(dialog.has_value());
}

// The dialog over a bundle whose plan is held until the test lets it go, with a probe on
// the bus that sees what the dialog sends.
struct HeldDialog {
    ImportFixture f;
    SharedModel model{std::move(f.model)};
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_model::messenger::Messenger probe = dispatcher.add_sender();
    lib_model::messenger::Messenger messenger = dispatcher.add_sender();
    lib_gui::testing::Headless gui;
    HeldPlanner held;
    std::atomic<int> wakes = 0;
    std::optional<DestinationImportDialogState> dialog;

    explicit HeldDialog(DestinationImportLoadedPayload loaded) {
        dialog = dde::open_import_dialog(model, std::move(loaded), [this] { ++wakes; }, held.planner());
    }
    void frame() {
        gui.frame([&] { dde::show_import_dialog(gui.ctx(), "import_test", dialog, model, messenger); });
    }
    // A click on the text where the last frame drew it (nowhere when it drew none).
    void click(std::string_view text) {
        const auto found = lib_gui::testing::find_drawn_text(text, {}, false);
        const ImVec2 at = found ? ImVec2(found->center().x, found->center().y) : ImVec2(-100.0f, -100.0f);
        gui.click(at, [&] { dde::show_import_dialog(gui.ctx(), "import_test", dialog, model, messenger); }, false);
    }
    // Frames until the text is drawn as `enabled` says, in the same place as in the
    // frame before (the modal takes a frame or two to fit what it shows); whether it came.
    bool frames_until_shown(std::string_view text, bool enabled = true) {
        std::optional<lib_geometry::Rect> before;
        return lib_utils::test_help::wait_until(
            [&] {
                const auto found = lib_gui::testing::find_drawn_text(text, {}, false);
                const bool settled = found && found->enabled() == enabled && before && found->rect == *before;
                if (found) before = found->rect;
                return settled;
            },
            [&] { frame(); });
    }
    // Whether the text is on the screen, and whether it is drawn at full strength (an
    // enabled button's label) rather than greyed out.
    static std::optional<bool> shown(std::string_view text) {
        const auto found = lib_gui::testing::find_drawn_text(text, {}, false);
        if (!found) return std::nullopt;
        return found->enabled();
    }
    // The commands the dialog sent, once at least `count` have arrived.
    std::vector<lib_model::commands::model::ModelCmd> commands(std::size_t count) {
        std::vector<lib_model::commands::model::ModelCmd> got;
        EXPECT_TRUE(lib_utils::test_help::wait_until([&] {
            while (auto msg = probe.try_recv()) {
                if (auto* execute = msg->get_if<lib_model::messenger::Msg::ExecuteModelCommand>()) {
                    got.push_back(execute->command);
                }
            }
            return got.size() >= count;
        }));
        return got;
    }
};

// The dialog's frames go on while its plan is being built: it says that it is reading,
// Confirm is disabled; the plan shows once it has arrived, and Confirm then sends its
// command. A plan with an error is shown with its error, and cannot be confirmed.
TEST(ImportDialogWidget, FramesGoOnWhileThePlanIsBuilt) {
    struct Case {
        const char* what;
        std::string memberships;  // the group's and the destination's ids filled in
        std::vector<std::string> shown;
        bool confirmable = false;
    };
    const std::vector<Case> cases{
        {"a plan", "from_kind,from_id,to_kind,to_id\ng,{},d,{}\n",
         {"Create: destinations 1, groups 0, memberships 1, hierarchy rows 0", "Ready to import."}, true},
        {"an error", "from_kind,from_id,to_kind,to_id\ng,{1},d,{0}\n",
         {"Blocked: errors 1, warnings 0", "unknown destination group id"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto new_place = lib_model::DestinationId(dest_dict_fixture::ordered_uuid(1, 77));
        ImportFixture ids;
        const DestinationImportLoadedPayload loaded{
            "bundle.zip",
            {bytes(fmt::format("id,kind,msg\n{},d,New place\n", new_place.uuid())),
             bytes(fmt::format(fmt::runtime(c.memberships), ids.g1.uuid(), ids.d1.uuid()))}};
        HeldDialog h(loaded);
        ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return h.held.started() == 1; }));
        // Frames while the plan waits: the dialog says it is reading, Confirm is disabled.
        ASSERT_TRUE(h.frames_until_shown("Reading the CSV files…"));
        EXPECT_TRUE(h.frames_until_shown("Confirm import", false));
        EXPECT_EQ(h.held.finished(), 0);
        ASSERT_TRUE(h.dialog.has_value());
        EXPECT_TRUE(h.dialog->planning());
        EXPECT_EQ(HeldDialog::shown("Ready to import."), std::nullopt);
        // A click on the disabled Confirm sends nothing.
        h.click("Confirm import");
        EXPECT_TRUE(h.dialog.has_value());

        // The plan arrives with a repaint asked for it, and the one frame that repaint
        // brings shows it.
        h.held.release();
        ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return h.wakes.load() >= 1; }));
        h.frame();
        EXPECT_EQ(HeldDialog::shown("Reading the CSV files…"), std::nullopt);
        for (const std::string& text : c.shown) EXPECT_TRUE(h.frames_until_shown(text)) << text;
        EXPECT_TRUE(h.frames_until_shown("Confirm import", c.confirmable));
        EXPECT_EQ(HeldDialog::shown("Reading the CSV files…"), std::nullopt);
        if (!c.confirmable) continue;

        // Confirm sends what planning the model as it is gives, without planning again.
        const auto expected = [&] {
            auto read = h.model.read();
            return dde::build_import_plan(*read, loaded, true, false);
        }();
        h.click("Confirm import");
        EXPECT_FALSE(h.dialog.has_value());
        EXPECT_EQ(h.commands(1), std::vector{expected.command});
        EXPECT_EQ(h.held.started(), 1);
    }
}

// Cancel while the plan is being built closes the dialog at once: the plan is asked
// to stop, and nothing is sent.
TEST(ImportDialogWidget, CancelWhileReadingDropsThePlan) {
    ImportFixture f;
    HeldDialog h(f.loaded());
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return h.held.started() == 1; }));
    ASSERT_TRUE(h.frames_until_shown("Reading the CSV files…"));
    ASSERT_TRUE(h.frames_until_shown("Cancel"));
    h.click("Cancel");
    EXPECT_FALSE(h.dialog.has_value());
    h.held.release();
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return h.held.finished() == 1; }));
    EXPECT_EQ(h.held.stopped(), std::vector<bool>{true});
    h.frame();
    EXPECT_FALSE(h.dialog.has_value());
    EXPECT_TRUE(h.commands(0).empty());
}

// Long diagnostics (a missing column lists every column read) wrap at the dialog's
// width instead of running out of sight; the area is as high as the wrapped lines.
TEST(ImportDialogWidget, LongDiagnosticsWrapAtTheDialogWidth) {
    lib_gui::testing::Headless gui;
    DestinationCsvImportPlan plan;
    plan.diagnostics = {
        DestinationCsvImportDiagnostic::error(
            "CSV row 2: missing field `kind`: the column names in row 1 are case-sensitive, and `KIND` is not "
               "`kind` (the columns read are id, kind, level_code, msg_mode, msg, msg_1_mode, msg_1, msg_2_mode, "
               "msg_2, weight, signing_distance_m, expand_distance_m, expand_on_ambiguity_override, is_active)"),
        DestinationCsvImportDiagnostic::warning(3, "short"),
    };
    ImGuiWindow* area = nullptr;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 600.0f));
        ImGui::Begin("import_plan");
        dde::show_destination_import_plan(gui.ctx(), plan);
        const ImGuiID id = ImGui::GetID("##import_diagnostics");
        area = ImGui::FindWindowByName(
            fmt::format("{}/{}_{:08X}", ImGui::GetCurrentWindow()->Name, "##import_diagnostics", id).c_str());
        ImGui::End();
    };
    for (int i = 0; i < 3; ++i) gui.frame(draw);
    ASSERT_NE(area, nullptr);
    const float line = ImGui::GetTextLineHeight();
    // Nothing to scroll sideways; the long line takes several lines, all in view.
    EXPECT_EQ(area->ScrollMax.x, 0.0f);
    EXPECT_GT(area->ContentSize.y, 4.0f * line);
    EXPECT_LE(area->ContentSize.x, area->Size.x);
    EXPECT_EQ(area->ScrollMax.y, 0.0f);
}

// A plan of thousands of diagnostics, some of them wrapping over several lines: the list
// draws the lines in view only, yet is as high as all of them, and every diagnostic,
// the error at the end among them, comes into view where the list is scrolled to it.
TEST(ImportDialogWidget, AListOfThousandsOfDiagnosticsScrollsToEachOfThem) {
    lib_gui::testing::Headless gui;
    DestinationCsvImportPlan plan;
    constexpr std::size_t kWarnings = 3'000;
    for (std::size_t i = 0; i < kWarnings; ++i) {
        plan.diagnostics.push_back(DestinationCsvImportDiagnostic::warning(
            i + 2, i % 7 == 3 ? fmt::format("warning {} long enough to wrap over more than one line of the "
                                            "diagnostics area at the width the test draws it with",
                                            i)
                              : fmt::format("warning {}", i)));
    }
    plan.diagnostics.push_back(DestinationCsvImportDiagnostic::error("the last one"));
    dde::ImportPlanView view = dde::import_plan_view(plan);
    ImGuiWindow* area = nullptr;
    std::optional<float> scroll_to;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 700.0f));
        ImGui::Begin("import_plan");
        const ImGuiID id = ImGui::GetID("##import_diagnostics");
        area = ImGui::FindWindowByName(
            fmt::format("{}/{}_{:08X}", ImGui::GetCurrentWindow()->Name, "##import_diagnostics", id).c_str());
        if (area != nullptr && scroll_to) ImGui::SetScrollY(area, *std::exchange(scroll_to, std::nullopt));
        dde::show_destination_import_plan(gui.ctx(), plan, view);
        ImGui::End();
    };
    // Frames until every diagnostic has been measured.
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return view.diagnostics.bottoms.size() == plan.diagnostics.size(); },
                                                 [&] { gui.frame(draw); }));
    gui.frame(draw);
    ASSERT_NE(area, nullptr);

    // As high as every line drawn one after the other at the area's wrap width.
    const float wrap = view.diagnostics.wrap_width;
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    std::vector<float> tops;
    float height = 0.0f;
    const auto text_of = [&](const DestinationCsvImportDiagnostic& d) {
        const std::string severity = lib_gui::i18n::text(gui.ctx(), dde::import_severity_id(d.severity));
        const auto line = dde::import_diagnostic_line(d, severity);
        return lib_gui::i18n::text(gui.ctx(), line.id, line.args);
    };
    for (const auto& d : plan.diagnostics) {
        tops.push_back(height);
        const std::string text = text_of(d);
        height += ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap).y + gap;
    }
    EXPECT_FLOAT_EQ(area->ContentSize.y, height - gap);
    EXPECT_EQ(area->ScrollMax.x, 0.0f);

    // Scrolled to a diagnostic's top, it is drawn at the area's top; scrolled to the end,
    // the error is drawn at its foot.
    struct Case {
        std::size_t index;
        bool at_end;
    };
    for (const Case c : {Case{10, false}, Case{1'503, false}, Case{2'900, false}, Case{kWarnings, true}}) {
        SCOPED_TRACE(c.index);
        scroll_to = c.at_end ? area->ScrollMax.y : tops[c.index];
        gui.frame(draw);
        gui.frame(draw);
        const std::string text = text_of(plan.diagnostics[c.index]);
        const auto found = lib_gui::testing::find_all_drawn_text(text.substr(0, text.find(" long")), "import_plan", false);
        ASSERT_EQ(found.size(), 1u) << text;
        const ImRect inner = area->InnerRect;
        if (c.at_end) {
            EXPECT_LE(found[0].rect.max.y, inner.Max.y);
            EXPECT_GT(found[0].rect.min.y, inner.Max.y - 2.0f * ImGui::GetTextLineHeight());
        } else {
            EXPECT_GE(found[0].rect.min.y, inner.Min.y);
            EXPECT_LT(found[0].rect.min.y, inner.Min.y + ImGui::GetTextLineHeight());
        }
    }
}

}  // namespace

}  // namespace import_dialog_test
