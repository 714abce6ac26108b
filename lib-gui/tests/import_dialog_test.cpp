#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/bus/bus.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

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

TEST(ImportDialogRequests, RebuildConfirmAndClose) {
    ImportFixture f;
    lib_utils::Shared<Model> model(std::move(f.model));
    std::optional<DestinationImportDialogState> dialog = dde::open_import_dialog(model, f.loaded());
    EXPECT_FALSE(dialog->sync);
    EXPECT_TRUE(dialog->create_missing);
    EXPECT_EQ(dialog->plan.destinations_created, 1u);
    EXPECT_EQ(dialog->plan.memberships_created, 1u);

    // A changed option plans again.
    dialog->create_missing = false;
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {}), std::nullopt);
    EXPECT_EQ(dialog->plan.destinations_created, 1u);  // no request: the plan stays
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {.rebuild = true}), std::nullopt);
    EXPECT_EQ(dialog->plan.destinations_created, 0u);
    EXPECT_EQ(dialog->plan.destinations_skipped, 1u);

    // Close sends nothing.
    auto closing = dialog;
    EXPECT_EQ(dde::apply_import_requests(closing, model, {.close = true}), std::nullopt);
    EXPECT_FALSE(closing.has_value());

    // Confirm sends the plan's command and closes.
    auto command = dde::apply_import_requests(dialog, model, {.confirm = true});
    ASSERT_TRUE(command.has_value());
    EXPECT_FALSE(dialog.has_value());
}

TEST(ImportDialogRequests, ConfirmPlansAgainFromTheCurrentModel) {
    ImportFixture f;
    lib_utils::Shared<Model> model(std::move(f.model));
    std::optional<DestinationImportDialogState> dialog = dde::open_import_dialog(model, f.loaded());
    ASSERT_FALSE(dialog->plan.has_errors());
    // The group is deleted meanwhile (another editor, an undo): the shown plan is stale.
    model.write()->destination_dictionary_mut().groups.erase(f.g1);
    EXPECT_EQ(dde::apply_import_requests(dialog, model, {.confirm = true}), std::nullopt);
    // The dialog stays open and shows why.
    ASSERT_TRUE(dialog.has_value());
    EXPECT_TRUE(dialog->plan.has_errors());
    EXPECT_EQ(english(dde::import_status_line(dialog->plan)), "Blocked: errors 1, warnings 0");
}

TEST(ImportDialogWidget, EscapeClosesWithoutImporting) {
    ImportFixture f;
    lib_utils::Shared<Model> model(std::move(f.model));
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

}  // namespace

}  // namespace import_dialog_test
