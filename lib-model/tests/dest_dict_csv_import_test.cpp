// Planning a destination dictionary CSV import and running the planned command: the
// diagnostics, the matching of rows against the dictionary, the order the items take
// effect in, the sync clean-up, and an exported bundle planned back as no change.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "stored_without_automatic.hpp"
#include "undo_round_trip.hpp"
#include "import_plan_text.hpp"

namespace dest_dict_csv_import_test {

using namespace lib_model;
using namespace lib_model::dest_dict::model;
using namespace lib_model::dest_dict::csv;
using lib_model::commands::boxed;
using lib_model::commands::CompositeItem;
using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using lib_model::commands::model::ModelCmd;
using lib_model::path::PathPointKind;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;
using model_fixture::SmallModel;
namespace dc = lib_model::dest_dict::commands;

using import_plan_text::counters;
using import_plan_text::diagnostics;

namespace {

// Automatic updating off: edits mark the messages outdated, no regeneration runs.
const UserSettings kUser{.auto_update_sign_msgs = false};

constexpr const char* kWard = "d1000000-0000-4000-8000-000000000001";
constexpr const char* kLab = "d2000000-0000-4000-8000-000000000002";
// The columns of the destinations file, as a missing column's error lists them.
constexpr const char* kDestinationColumns =
    "id, kind, level_code, msg_mode, msg, msg_1_mode, msg_1, msg_2_mode, msg_2, weight, signing_distance_m, "
    "expand_distance_m, expand_on_ambiguity_override, is_active";
constexpr const char* kDesk = "d3000000-0000-4000-8000-000000000003";
constexpr const char* kNewDest = "d9000000-0000-4000-8000-000000000009";
constexpr const char* kZone = "91000000-0000-4000-8000-000000000001";
constexpr const char* kWing = "92000000-0000-4000-8000-000000000002";
constexpr const char* kNewGroup = "99000000-0000-4000-8000-000000000009";

template <class K>
K id(const char* text) {
    return *K::from_str(text);
}

// Every stored record of the fixture as a destinations row, in full.
const std::string kHeader =
    "id,kind,level_code,msg_mode,msg,msg_1,msg_2_mode,msg_2,weight,signing_distance_m,expand_distance_m,"
    "expand_on_ambiguity_override,is_active\n";
const std::string kWardRow = std::string(kWard) + ",d,L0,t,Ward,,,,50,,,,yes\n";
const std::string kLabRow = std::string(kLab) + ",d,Annex,n,12,Block A,,,70,30.5,,,no\n";
const std::string kDeskRow = std::string(kDesk) + ",d,,t,Desk,,,,50,,,,yes\n";
const std::string kZoneRow = std::string(kZone) + ",g,,t,Zone,,,,50,,12.5,Expand,yes\n";
const std::string kWingRow = std::string(kWing) + ",g,,t,Wing,,n,3,50,,,,yes\n";
const std::string kMembershipsHeader = "relation_kind,from_kind,from_id,to_kind,to_id\n";

// Ground "L0" and upper "L1" levels; destinations Ward (ground), Lab (number message,
// level code "Annex" that names no level, inactive) and Desk (bound to a target point
// on the upper level); groups Zone (holding Ward and Lab) and Wing (holding Desk);
// overrides Wing → Zone and Zone → Desk; on a sign, manual messages whose source is Lab,
// Wing, and none.
struct Fixture {
    SmallModel m;
    PathPointId target;
    SignMsgKey lab_message;
    SignMsgKey wing_message;
    SignMsgKey free_message;

    Fixture() {
        auto& d = m.model.destination_dictionary_mut();
        Destination ward;
        ward.id = id<DestinationId>(kWard);
        ward.msg.text = "Ward";
        ward.level_key = m.ground;
        ward.level_code = "L0";
        Destination lab;
        lab.id = id<DestinationId>(kLab);
        lab.msg = {MessageAtomMode::Integer, "", 12};
        lab.msg_1 = MessageAtom{MessageAtomMode::Text, "Block A", std::nullopt};
        lab.weight = 70;
        lab.signing_distance_m = 30.5f;
        lab.is_active = false;
        lab.level_code = "Annex";
        Destination desk;
        desk.id = id<DestinationId>(kDesk);
        desk.msg.text = "Desk";
        d.insert_destination(ward);
        d.insert_destination(lab);
        d.insert_destination(desk);
        DestinationGroup zone;
        zone.id = id<DestinationGroupId>(kZone);
        zone.msg.text = "Zone";
        zone.expand_distance_m = 12.5f;
        zone.expand_on_ambiguity_override = AmbiguityOverride::Expand;
        DestinationGroup wing;
        wing.id = id<DestinationGroupId>(kWing);
        wing.msg.text = "Wing";
        wing.msg_2 = MessageAtom{MessageAtomMode::Integer, "", 3};
        d.insert_group(zone);
        d.insert_group(wing);
        d.memberships = {{zone.id, ward.id}, {zone.id, lab.id}, {wing.id, desk.id}};
        d.hierarchy_overrides = {{wing.id, DestinationNodeRef::group(zone.id)},
                                 {zone.id, DestinationNodeRef::destination(desk.id)}};

        target = m.id_of(m.point({2.0f, 2.0f}, PathPointKind::TargetPoint, &m.upper));
        EXPECT_TRUE(m.model.set_pathpoint_destination_id(target, desk.id).has_value());
        const SignKey sign = m.sign(m.point({0.0f, 0.0f}), m.single);
        lab_message = manual(id<SignMsgKey>("a1000000-0000-4000-8000-000000000001"), SignFaceRef{sign, 0},
                             DestinationNodeRef::destination(lab.id));
        wing_message = manual(id<SignMsgKey>("a2000000-0000-4000-8000-000000000002"), SignFaceRef{sign, 0},
                              DestinationNodeRef::group(wing.id));
        free_message = manual(id<SignMsgKey>("a3000000-0000-4000-8000-000000000003"), SignFaceRef{sign, 0},
                              std::nullopt);
        m.model.sign_msgs_state_dirty = true;
    }

    SignMsgKey manual(SignMsgKey key, const SignFaceRef& face, std::optional<DestinationNodeRef> source) {
        SignMsgManual message;
        message.sfk = face;
        message.source = std::move(source);
        message.selected = true;
        (void)m.model.sign_messages.insert(key, SignMsgType{message});
        return key;
    }

    // The plan from the model, checked against the plan from a copy of the model.
    DestinationCsvImportPlan plan(std::optional<std::string> destinations, std::optional<std::string> memberships,
                                  bool create_missing = true, bool sync = false) const;

    // A short name for an id the fixture knows.
    std::string name(const lib_utils::Uuid& uuid) const {
        const std::map<std::string, std::string> names{
            {kWard, "Ward"}, {kLab, "Lab"},   {kDesk, "Desk"},           {kNewDest, "NewDest"},
            {kZone, "Zone"}, {kWing, "Wing"}, {kNewGroup, "NewGroup"},
            {target.uuid().to_string(), "target"},
            {lab_message.uuid().to_string(), "lab message"},
            {wing_message.uuid().to_string(), "wing message"},
            {free_message.uuid().to_string(), "free message"},
        };
        const auto found = names.find(uuid.to_string());
        return found == names.end() ? "new" : found->second;
    }

    std::string ref(const DestinationNodeRef& node) const {
        if (const auto* g = node.get_if<DestinationNodeRef::Group>()) return "group " + name(g->id.uuid());
        return name(node.get_if<DestinationNodeRef::Destination>()->id.uuid());
    }

    // "create destination Ward", "add membership Zone Ward", "unbind target from Desk", …
    std::string summary(const CompositeItem& item) const {
        using lib_utils::overloaded;
        return std::visit(
            overloaded{
                [&](const dc::DestinationCmd& c) {
                    return std::visit(
                        overloaded{
                            [&](const dc::DestinationCmd::Create& x) {
                                return "create destination " + name(x.destination->id.uuid());
                            },
                            [&](const dc::DestinationCmd::Update& x) { return "update destination " + name(x.id.uuid()); },
                            [&](const dc::DestinationCmd::Remove& x) { return "remove destination " + name(x.id.uuid()); },
                        },
                        c.kind);
                },
                [&](const dc::DestinationGroupCmd& c) {
                    return std::visit(
                        overloaded{
                            [&](const dc::DestinationGroupCmd::Create& x) { return "create group " + name(x.group->id.uuid()); },
                            [&](const dc::DestinationGroupCmd::Update& x) { return "update group " + name(x.id.uuid()); },
                            [&](const dc::DestinationGroupCmd::Remove& x) { return "remove group " + name(x.id.uuid()); },
                        },
                        c.kind);
                },
                [&](const dc::DestinationMembershipCmd& c) {
                    const bool add = c.is<dc::DestinationMembershipCmd::Add>();
                    const auto& row = add ? c.get_if<dc::DestinationMembershipCmd::Add>()->row
                                          : c.get_if<dc::DestinationMembershipCmd::Remove>()->row;
                    return fmt::format("{} membership {} {}", add ? "add" : "remove", name(row.group_id.uuid()),
                                       name(row.dest_id.uuid()));
                },
                [&](const dc::DestinationHierarchyOverrideCmd& c) {
                    const bool add = c.is<dc::DestinationHierarchyOverrideCmd::Add>();
                    const auto& row = add ? c.get_if<dc::DestinationHierarchyOverrideCmd::Add>()->row
                                          : c.get_if<dc::DestinationHierarchyOverrideCmd::Remove>()->row;
                    return fmt::format("{} override {} {}", add ? "add" : "remove", name(row.from_group_id.uuid()),
                                       ref(row.to_ref));
                },
                [&](const commands::path_point::PathPointCmd& c) {
                    const auto* x = c.get_if<commands::path_point::PathPointCmd::PathPointSetDestination>();
                    if (x == nullptr || x->after || !x->before) return debug_text(item);
                    return fmt::format("unbind {} from {}", name(x->point.uuid()), name(x->before->uuid()));
                },
                [&](const commands::sign::SignCmd& c) {
                    const auto* x = c.get_if<commands::sign::SignCmd::SignMsgManualRemove>();
                    if (x == nullptr || x->restore) return debug_text(item);
                    return "remove manual " + name(x->key.uuid());
                },
                [&](const auto&) { return debug_text(item); },
            },
            item.kind);
    }

    std::vector<std::string> summaries(const DestinationCsvImportPlan& plan) const {
        std::vector<std::string> out;
        for (const CompositeItem& item : plan.items_in_order()) out.push_back(summary(item));
        return out;
    }
};

// The plan from a copy of the model (as the import dialog plans off the frame) is the
// plan from the model itself, but for the fresh ids of rows without one.
DestinationCsvImportPlan Fixture::plan(std::optional<std::string> destinations,
                                       std::optional<std::string> memberships, bool create_missing, bool sync) const {
    const auto& model = m.model;
    const DestinationCsvImportSource source{model.destination_dictionary, model.levels, model.paths,
                                            model.sign_messages};
    const DestinationCsvImportRequest request{
        .destinations_csv = destinations ? std::optional<std::string_view>(*destinations) : std::nullopt,
        .memberships_csv = memberships ? std::optional<std::string_view>(*memberships) : std::nullopt,
        .create_missing = create_missing,
        .sync = sync};
    DestinationCsvImportPlan planned = plan_destination_csv_import(source, request);
    const DestinationCsvImportPlan from_copy = plan_destination_csv_import(copy_import_source(source), request);
    // Rows without id take fresh ids in each plan: their plans are compared item by item.
    const std::vector<std::string> items = summaries(planned);
    const bool fresh_ids = std::ranges::find(items, "create destination new") != items.end() ||
                           std::ranges::find(items, "create group new") != items.end();
    const std::string copied =
        fresh_ids ? fmt::format("{} {} {}", summaries(from_copy), counters(from_copy), diagnostics(from_copy))
                  : debug_text(from_copy);
    const std::string direct =
        fresh_ids ? fmt::format("{} {} {}", items, counters(planned), diagnostics(planned)) : debug_text(planned);
    EXPECT_EQ(copied, direct) << "the plan from a copy of the model differs";
    return planned;
}

}  // namespace

// Every diagnostic the planning raises, through the model's entry point: warnings keep
// their row and never stop planning; the first error ends it, without a row, after the
// warnings before it, and leaves the command empty.
TEST(DictionaryCsvImport, DiagnosticsTable) {
    const std::string lab = kLab;
    const std::string zone = kZone;
    const std::string wing = kWing;
    const std::string desk = kDesk;
    struct Case {
        const char* what;
        std::optional<std::string> destinations;
        std::optional<std::string> memberships;
        bool create_missing;
        bool sync;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, std::nullopt, true, false,
         {"Error: No destination dictionary CSV payloads supplied"}},
        {"header only", "id,kind,msg\n", std::nullopt, true, false, {}},
        // No record of an outside file takes more memory than a spreadsheet's row.
        {"more fields than a spreadsheet has columns", "kind,msg" + std::string(2 * 16'383, ',') + "\nd,A\n",
         std::nullopt, true, false, {"Error: CSV row 1: the record has more than 16384 fields"}},
        {"unreadable record", "id,kind,msg\n,d,A,extra\n", std::nullopt, true, false,
         {"Error: CSV row 2: the record has 4 fields, the header has 3"}},
        {"no kind column", "id,msg\n,A\n", std::nullopt, true, false,
         {"Error: CSV row 2: missing field `kind`: row 1 names no column `kind` (the column names, case-sensitive, "
          "are " + std::string(kDestinationColumns) + ")"}},
        {"bad kind", "kind,msg\nplace,A\n", std::nullopt, true, false, {"Error: CSV row 2: invalid kind 'place'"}},
        {"rows without id, create_missing off", "id,kind,msg\n,g,A\n , d ,B\n", std::nullopt, false, false,
         {"Warning@2: group row skipped because it has no id",
          "Warning@3: destination row skipped because it has no id"}},
        {"group level code", "kind,msg,level_code\ng,A, L0 \n", std::nullopt, true, false,
         {"Warning@2: group level_code 'L0' ignored; group levels are derived from members"}},
        {"repeated group id", "id,kind,msg\n" + zone + ",g,A\n" + zone + " ,g,B\n", std::nullopt, true, false,
         {"Error: CSV row 3: duplicate group id '" + zone + "'"}},
        {"repeated destination id", "id,kind,msg\n" + lab + ",d,7\n{" + lab + "},d,8\n", std::nullopt, true, false,
         {"Error: CSV row 3: duplicate destination id '{" + lab + "}'"}},
        {"one id as a destination and a group", "id,kind,msg\n" + lab + ",d,7\n" + lab + ",g,B\n", std::nullopt,
         true, false, {}},
        {"expansion distance on a destination", "kind,msg,expand_distance_m\nd,A,5\n", std::nullopt, true, false,
         {"Error: CSV row 2: expand_distance_m is only valid for group rows"}},
        {"ambiguity override on a destination", "kind,msg,expand_on_ambiguity_override\nd,A,expand\n", std::nullopt,
         true, false, {"Error: CSV row 2: expand_on_ambiguity_override is only valid for group rows"}},
        {"bad ambiguity override", "kind,msg,expand_on_ambiguity_override\ng,A,Sometimes\n", std::nullopt, true,
         false, {"Error: CSV row 2: invalid expand_on_ambiguity_override 'Sometimes'"}},
        {"NaN distance", "kind,msg,signing_distance_m\nd,A,NaN\n", std::nullopt, true, false,
         {"Error: CSV row 2: invalid signing_distance_m 'NaN': distance must be a finite number"}},
        {"infinite distance", "kind,msg,expand_distance_m\ng,A,-inf\n", std::nullopt, true, false,
         {"Error: CSV row 2: invalid expand_distance_m '-inf': distance must be a finite number"}},
        {"distance past the float range", "kind,msg,signing_distance_m\ng,A,1e39\n", std::nullopt, true, false,
         {"Error: CSV row 2: invalid signing_distance_m '1e39': distance must be a finite number"}},
        {"negative distance", "kind,msg,signing_distance_m\nd,A,-0.5\n", std::nullopt, true, false,
         {"Error: CSV row 2: invalid signing_distance_m '-0.5': distance must not be negative"}},
        {"empty message", "kind,msg\nd, \n", std::nullopt, true, false, {"Error: CSV row 2: msg is required"}},
        {"warnings stay before the error", "id,kind,msg\n,d,A\n,x,B\n", std::nullopt, false, false,
         {"Warning@2: destination row skipped because it has no id", "Error: CSV row 3: invalid kind 'x'"}},
        {"membership from a destination", std::nullopt, "from_kind,from_id,to_kind,to_id\nd," + lab + ",d," + lab + "\n",
         true, false, {"Error: CSV row 2: from_kind must reference a group"}},
        {"unknown parent group", std::nullopt, "from_kind,from_id,to_kind,to_id\ng," + lab + ",d," + lab + "\n", true,
         false, {"Error: CSV row 2: unknown destination group id '" + lab + "'"}},
        {"unknown target group", std::nullopt,
         "relation_kind,from_kind,from_id,to_kind,to_id\no,g," + zone + ",g, " + lab + "\n", true, false,
         {"Error: CSV row 2: unknown destination group id '" + lab + "'"}},
        {"membership of a group", std::nullopt,
         "relation_kind,from_kind,from_id,to_kind,to_id\nmembership,g," + zone + ",g," + zone + "\n", true, false,
         {"Error: CSV row 2: membership rows must target destinations"}},
        {"empty destination", std::nullopt, "from_kind,from_id,to_kind,to_id\ng," + zone + ",d, \n", true, false,
         {"Error: CSV row 2: to_id requires a non-empty destination id"}},
        {"unknown destination", std::nullopt, "from_kind,from_id,to_kind,to_id\ng," + zone + ",d," + zone + "\n",
         true, false, {"Error: CSV row 2: unknown destination id '" + zone + "'"}},
        {"missing parent id", std::nullopt, "from_kind,from_id,to_kind,to_id\ng,,d," + lab + "\n", true, false,
         {"Error: CSV row 2: from_id requires a non-empty group id"}},
        {"rows naming records the sync removes", kHeader + kWardRow + kZoneRow,
         kMembershipsHeader + "membership,g," + zone + ",d," + desk + "\noverride,g," + zone + ",d," + lab +
             "\noverride,g," + wing + ",d," + kWard + "\n",
         true, true,
         {"Warning@2: membership row skipped because the sync removes destination " + desk,
          "Warning@3: hierarchy row skipped because the sync removes destination " + lab,
          "Warning@4: hierarchy row skipped because the sync removes destination group " + wing}},
    };
    const Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DestinationCsvImportPlan plan = f.plan(c.destinations, c.memberships, c.create_missing, c.sync);
        EXPECT_EQ(diagnostics(plan), c.expected);
        const bool failed = !c.expected.empty() && c.expected.back().starts_with("Error");
        EXPECT_EQ(plan.has_errors(), failed);
        if (failed) {
            EXPECT_TRUE(plan.items_in_order().empty());
        }
    }
}

// Files as spreadsheets save them: empty rows (blank, or delimiters alone) above the
// header and below the data are skipped as blank lines are; a header in capitals, a
// decimal comma, a UTF-16 file ("Unicode text"), a file that is no text and a
// Windows-1252 file fail with words that say what to change.
TEST(DictionaryCsvImport, SpreadsheetHabits) {
    struct Case {
        const char* what;
        std::string destinations;
        std::vector<std::string> expected;
        std::size_t created = 0;
    };
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("k\0i\0n\0d\0;\0m\0s\0g\0\n\0", 18);
    const std::vector<Case> cases = {
        {"rows of delimiters below the data", "kind;msg;weight\r\nd;Lab;1\r\ng;Zone;2\r\n;;\r\n;;\r\n;;;;;;;;;;;;;\r\n", {}, 2},
        // The rows before the failing one (row 4: the skipped rows take no number) count.
        {"a row of delimiters between rows", "kind;msg\nd;Lab\n;\n  ;  \nd;Desk\nd;\n",
         {"Error: CSV row 4: msg is required"}, 2},
        {"a header in capitals", "ID,KIND,MSG\n,d,Lab\n",
         {"Error: CSV row 2: missing field `kind`: the column names in row 1 are case-sensitive, and `KIND` is not "
          "`kind` (the columns are " + std::string(kDestinationColumns) + ")"}},
        {"a blank first line", "   \nid;kind;msg_mode;msg\n;d;t;Lab\n", {}, 1},
        {"delimiters alone above the header", ";;;\r\nkind;msg\r\nd;Lab\r\ng;Zone\r\n", {}, 2},
        {"commas alone above a semicolon header", ",,,\n,\nkind;msg\nd;Lab\n", {}, 1},
        {"a mark and a blank line above the header", "\xEF\xBB\xBF\r\n \t \r\nkind\tmsg\r\nd\tLab\r\n", {}, 1},
        {"the empty rows take no row number", ";;\n\nkind;msg;weight\nd;Lab;1\nd;Desk;x\n",
         {"Error: CSV row 3: invalid weight 'x': invalid digit found in string"}, 1},
        {"a decimal comma", "kind;msg;signing_distance_m\nd;Lab;12,5\n",
         {"Error: CSV row 2: invalid signing_distance_m '12,5': invalid float literal; numbers take a decimal point "
          "(12.5, not 12,5)"}},
        {"a decimal comma in the weight", "kind;msg;weight\nd;Lab;\"12,5\"\n",
         {"Error: CSV row 2: invalid weight '12,5': invalid digit found in string; a weight is a whole number (12, "
          "not 12,5)"}},
        // An empty top row written with quoting on: the header below gives the delimiter.
        {"quoted blanks above a semicolon header", "\"\"\n\"\";\" \";\"\"\r\nkind;msg\nd;Lab\n", {}, 1},
        {"UTF-16", utf16, {"Error: CSV row 1: the file is UTF-16 text: save it as CSV UTF-8"}},
        {"UTF-16 without its mark", std::string("k\0i\0n\0d\0;\0m\0s\0g\0\n\0", 18),
         {"Error: CSV row 1: the file is UTF-16 text: save it as CSV UTF-8"}},
        {"no text", std::string("kind;msg\nd;\0\x01\0\0\xFF\n", 17),
         {"Error: CSV row 1: the file is not a text file: save it as CSV UTF-8"}},
        {"Windows-1252", "kind;msg\nd;Caf\xE9\n",
         {"Error: CSV row 2: invalid UTF-8 in field 2: the file must be saved as CSV UTF-8"}},
    };
    const Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DestinationCsvImportPlan plan = f.plan(c.destinations, std::nullopt, true, false);
        EXPECT_EQ(diagnostics(plan), c.expected);
        EXPECT_EQ(plan.destinations_created + plan.groups_created, c.created);
    }
}

// A failing row keeps the counts of the rows before it, and the command is the empty
// batch with the import's description.
TEST(DictionaryCsvImport, FailedPlanKeepsEarlierCountsAndAnEmptyBatch) {
    const Fixture f;
    const auto plan = f.plan("kind,msg\nd,New\nd,Other\nd,\n", std::nullopt);
    EXPECT_EQ(counters(plan), "created 2/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0");
    const auto* batch = plan.command.get_if<ModelCmd::DestinationDictionaryBatch>();
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->commands->empty());
    EXPECT_EQ(batch->description.label(), "Import destination dictionary CSV");
    EXPECT_TRUE(batch->description.arguments.empty());
    EXPECT_TRUE(debug_text(plan).starts_with(
        "DestinationCsvImportPlan { command: DestinationDictionaryBatch { description: CommandDescription"))
        << debug_text(plan);
}

// Rows matched against the dictionary: equal rows yield nothing, a change in any field
// an update carrying both records, unknown ids a create; levels come from a bound point,
// then from a level code matched without regard to case and white space.
TEST(DictionaryCsvImport, RowsMatchStoredRecordsAndLevels) {
    const Fixture f;
    const std::string header = "id,kind,level_code,msg_mode,msg,msg_1,weight,signing_distance_m,is_active\n";
    // Equal to the stored records, written differently: "number" mode, "+70", "30.50",
    // "NO"; Desk's level cell is ignored because a target point binds it.
    const std::string same = header + std::string(kLab) + ",destination,Annex,number,12,Block A,+70,30.50,NO\n" +
                             kWard + ",d, l0 ,,Ward,,,,\n" + kDesk + ",d,L0,t,Desk,,,,yes\n";
    const auto unchanged = f.plan(same, std::nullopt);
    EXPECT_TRUE(unchanged.items_in_order().empty()) << fmt::format("{}", f.summaries(unchanged));
    EXPECT_EQ(counters(unchanged), "created 0/0/0/0 updated 0/0 skipped 3/0/0/0 removed 0/0/0/0 cleanup 0/0");
    EXPECT_TRUE(unchanged.diagnostics.empty());

    // Ward moves to the upper level by its code in another case; the blank mode keeps
    // Lab's number mode; a code naming no level is kept as written without a level.
    const std::string changed = header + kWard + ",d,  l1 ,,Ward,,,,\n" + kLab + ",d,Annex,,13,Block A,70,30.5,no\n" +
                                kNewDest + ",d, Roof ,,Roof,,,,\n";
    const auto plan = f.plan(changed, std::nullopt);
    EXPECT_EQ(f.summaries(plan),
              (std::vector<std::string>{"update destination Ward", "update destination Lab", "create destination NewDest"}));
    const auto items = plan.items_in_order();
    const auto& ward = items[0].get_if<dc::DestinationCmd>()->get_if<dc::DestinationCmd::Update>();
    ASSERT_NE(ward, nullptr);
    EXPECT_EQ(ward->before, *f.m.model.destination_dictionary.find_destination(id<DestinationId>(kWard)));
    EXPECT_EQ(ward->after->level_key, f.m.upper);
    EXPECT_EQ(ward->after->level_code, "L1");
    const auto& lab = items[1].get_if<dc::DestinationCmd>()->get_if<dc::DestinationCmd::Update>();
    EXPECT_EQ(lab->after->msg, (MessageAtom{MessageAtomMode::Integer, "", 13}));
    const auto& roof = items[2].get_if<dc::DestinationCmd>()->get_if<dc::DestinationCmd::Create>();
    EXPECT_EQ(roof->destination->level_key, std::nullopt);
    EXPECT_EQ(roof->destination->level_code, "Roof");
    EXPECT_EQ(counters(plan), "created 1/0/0/0 updated 2/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0");
}

// A row without id, with create_missing on, creates under a fresh random id each time
// it is planned.
TEST(DictionaryCsvImport, RowsWithoutIdGetFreshIdsOnEveryPlan) {
    const Fixture f;
    const std::string csv = "kind,msg\ng,East\nd,Lift\n";
    const auto first = f.plan(csv, std::nullopt);
    const auto second = f.plan(csv, std::nullopt);
    EXPECT_EQ(f.summaries(first), (std::vector<std::string>{"create group new", "create destination new"}));
    const auto id_of = [](const DestinationCsvImportPlan& p) {
        return p.items_in_order()[1].get_if<dc::DestinationCmd>()->get_if<dc::DestinationCmd::Create>()->destination->id;
    };
    EXPECT_EQ(id_of(first).uuid().version(), 4u);
    EXPECT_NE(id_of(first), id_of(second));
}

// Memberships rows: repeats and stored rows are skipped; relation words choose override
// rows; rows may name records the destinations CSV of the bundle creates, and their
// items come after those records' creation.
TEST(DictionaryCsvImport, MembershipRowsAddSkipAndReferToRecordsOfTheBundle) {
    const Fixture f;
    const std::string destinations =
        std::string("id,kind,msg\n") + kNewGroup + ",group,New group\n" + kNewDest + ",dest,New place\n";
    const std::string memberships = std::string("relation_kind,from_kind,from_id,to_kind,to_id\n") +
                                    "membership,g," + kNewGroup + ",d," + kNewDest + "\n" +  // added
                                    ",G," + kNewGroup + ",D," + kNewDest + "\n" +            // repeated
                                    "anything,g," + kZone + ",d," + kWard + "\n" +           // stored
                                    "O,g," + kZone + ",g," + kNewGroup + "\n" +              // added
                                    "Hierarchy,g," + kWing + ",group," + kZone + "\n" +      // stored
                                    "override,g," + kNewGroup + ",d," + kWard + "\n" +       // added
                                    "o,g," + kNewGroup + ",d," + kWard + "\n";               // repeated
    const auto plan = f.plan(destinations, memberships);
    EXPECT_TRUE(plan.diagnostics.empty()) << fmt::format("{}", diagnostics(plan));
    EXPECT_EQ(f.summaries(plan), (std::vector<std::string>{
                                     "create group NewGroup",
                                     "create destination NewDest",
                                     "add membership NewGroup NewDest",
                                     "add override Zone group NewGroup",
                                     "add override NewGroup Ward",
                                 }));
    EXPECT_EQ(counters(plan), "created 1/1/1/2 updated 0/0 skipped 0/0/2/2 removed 0/0/0/0 cleanup 0/0");
}

// The sync clean-up: what each kind of bundle removes, in the order the removals take
// effect (references before the records they name), with the counters.
TEST(DictionaryCsvImport, SyncRemovesWhatTheBundleNoLongerLists) {
    const std::string ward_without_id = ",d,L0,t,Ward,,,,50,,,,yes\n";
    struct Case {
        const char* what;
        std::optional<std::string> destinations;
        std::optional<std::string> memberships;
        bool create_missing;
        std::vector<std::string> items;
        std::string counters;
    };
    const std::vector<Case> cases = {
        {"only memberships: unlisted rows go, records stay", std::nullopt,
         kMembershipsHeader + "membership,g," + kZone + ",d," + kWard + "\noverride,g," + kWing + ",g," + kZone + "\n",
         true,
         {"remove membership Zone Lab", "remove membership Wing Desk", "remove override Zone Desk"},
         "created 0/0/0/0 updated 0/0 skipped 0/0/1/1 removed 0/0/2/1 cleanup 0/0"},
        {"only destinations: unlisted records go with what names them", kHeader + kWardRow + kDeskRow + kZoneRow,
         std::nullopt, true,
         {"remove manual lab message", "remove manual wing message", "remove membership Zone Lab",
          "remove membership Wing Desk", "remove override Wing group Zone", "remove destination Lab",
          "remove group Wing"},
         "created 0/0/0/0 updated 0/0 skipped 2/1/0/0 removed 1/1/2/1 cleanup 0/2"},
        {"destinations header only: everything goes", kHeader, std::nullopt, true,
         {"unbind target from Desk", "remove manual lab message", "remove manual wing message",
          "remove membership Zone Ward", "remove membership Zone Lab", "remove membership Wing Desk",
          "remove override Zone Desk", "remove override Wing group Zone", "remove destination Ward",
          "remove destination Lab", "remove destination Desk", "remove group Zone", "remove group Wing"},
         "created 0/0/0/0 updated 0/0 skipped 0/0/0/0 removed 3/2/3/2 cleanup 1/2"},
        {"a row without id creates anew, and the stored record goes",
         kHeader + ward_without_id + kLabRow + kDeskRow + kZoneRow + kWingRow, std::nullopt, true,
         {"create destination new", "remove membership Zone Ward", "remove destination Ward"},
         "created 1/0/0/0 updated 0/0 skipped 2/2/0/0 removed 1/0/1/0 cleanup 0/0"},
        {"a row without id is skipped, and the stored record goes",
         kHeader + ward_without_id + kLabRow + kDeskRow + kZoneRow + kWingRow, std::nullopt, false,
         {"remove membership Zone Ward", "remove destination Ward"},
         "created 0/0/0/0 updated 0/0 skipped 3/2/0/0 removed 1/0/1/0 cleanup 0/0"},
        {"everything listed: nothing goes", kHeader + kWardRow + kLabRow + kDeskRow + kZoneRow + kWingRow,
         std::nullopt, true, {}, "created 0/0/0/0 updated 0/0 skipped 3/2/0/0 removed 0/0/0/0 cleanup 0/0"},
    };
    const Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = f.plan(c.destinations, c.memberships, c.create_missing, true);
        EXPECT_FALSE(plan.has_errors()) << fmt::format("{}", diagnostics(plan));
        EXPECT_EQ(f.summaries(plan), c.items);
        EXPECT_EQ(counters(plan), c.counters);
    }
    // Without sync nothing is ever removed.
    EXPECT_TRUE(f.plan(kHeader, kMembershipsHeader).items_in_order().empty());

    // A point of any kind bound to a removed destination is unbound, first.
    Fixture g;
    const PathPointId decision = g.m.id_of(g.m.point({4.0f, 4.0f}, PathPointKind::DecisionPoint));
    (*g.m.model.pathpoint_mut(*g.m.model.pathpoint_index_by_id(decision)))->destination_id = id<DestinationId>(kLab);
    const auto plan = g.plan(kHeader + kWardRow + kDeskRow + kZoneRow + kWingRow, std::nullopt, true, true);
    ASSERT_FALSE(plan.items_in_order().empty());
    EXPECT_EQ(plan.items_in_order().front(),
              (CompositeItem{commands::path_point::PathPointCmd{commands::path_point::PathPointCmd::PathPointSetDestination{
                  decision, id<DestinationId>(kLab), std::nullopt}}}));
    EXPECT_EQ(plan.target_bindings_cleared, 1u);
}

// The exported bundle of a dictionary, read back with sync, plans no change, in every
// delimiter, with and without the byte-order mark.
TEST(DictionaryCsvImport, ExportedBundleImportsAsNoChange) {
    const Fixture f;
    for (const char delimiter : {',', ';', '\t', '|'}) {
        for (const bool bom : {false, true}) {
            SCOPED_TRACE(fmt::format("delimiter {}, bom {}", static_cast<int>(delimiter), bom));
            const auto files = destination_dictionary_export_files(f.m.model.destination_dictionary, f.m.model.levels,
                                                                   "P", "-dd", delimiter, bom);
            ASSERT_TRUE(files.has_value());
            const auto plan = f.plan(files->at(0).bytes, files->at(1).bytes, true, true);
            EXPECT_TRUE(plan.diagnostics.empty()) << fmt::format("{}", diagnostics(plan));
            EXPECT_TRUE(plan.items_in_order().empty()) << fmt::format("{}", f.summaries(plan));
            EXPECT_EQ(counters(plan), "created 0/0/0/0 updated 0/0 skipped 3/2/3/2 removed 0/0/0/0 cleanup 0/0");
        }
    }
}

// Number messages that also keep a text: the exported bundle holds only their numbers,
// and reading it back still plans no change. The texts come from a text switched to
// number mode (it keeps the number's text), from a level copy's numeric offset (each
// clone's number with its text) and from a file (any text). A row that changes another
// cell updates its record without dropping the text of a number it keeps.
TEST(DictionaryCsvImport, NumberMessagesKeepingATextImportAsNoChange) {
    Fixture f;
    auto& d = f.m.model.destination_dictionary_mut();
    MessageAtom room{MessageAtomMode::Text, "Room 12", std::nullopt};
    ASSERT_TRUE(room.switch_mode(MessageAtomMode::Integer));
    ASSERT_EQ(room, (MessageAtom{MessageAtomMode::Integer, "12", 12}));
    Destination lab = *d.find_destination(id<DestinationId>(kLab));
    lab.msg = room;
    d.insert_destination(lab);
    Destination desk = *d.find_destination(id<DestinationId>(kDesk));
    desk.msg = MessageAtom{MessageAtomMode::Integer, "7", 7};
    desk.msg_1 = MessageAtom{MessageAtomMode::Integer, "Bay 4", 4};
    d.insert_destination(desk);

    // Desk stands on the upper level: its copy clones it and its groups, numbers + 100.
    auto prototype = lib_model::level::levels::LevelPrototype::from(*f.m.model.levels.find(f.m.upper));
    prototype.code = "L2";
    prototype.ms_elevation = 8.0f;
    const lib_model::level::levels::LevelDestinationCloneOptions offset{
        lib_model::level::levels::LevelDestinationHandling::CloneDestinations,
        {lib_model::level::levels::LevelDestinationMessageTransform::OffsetNumeric{100}}};
    auto copied = f.m.model.level_insert_by_copying(f.m.upper, prototype, offset);
    ASSERT_TRUE(copied) << copied.error().message;
    ASSERT_EQ(copied->changes.destinations.size(), 1u);
    ASSERT_EQ(copied->changes.destinations[0].msg, (MessageAtom{MessageAtomMode::Integer, "107", 107}));

    const auto files = destination_dictionary_export_files(d, f.m.model.levels, "P", "-dd", ',', false);
    ASSERT_TRUE(files.has_value());
    const auto plan = f.plan(files->at(0).bytes, files->at(1).bytes, true, true);
    EXPECT_TRUE(plan.diagnostics.empty()) << fmt::format("{}", diagnostics(plan));
    EXPECT_TRUE(plan.items_in_order().empty()) << fmt::format("{}", f.summaries(plan));
    EXPECT_EQ(plan.destinations_updated + plan.groups_updated, 0u);

    // Lab's weight changed in the file: the update keeps its message as stored.
    std::string destinations = files->at(0).bytes;
    const std::string lab_row = fmt::format("{},dest,Annex,n,12,t,Block A,,,70,", kLab);
    ASSERT_NE(destinations.find(lab_row), std::string::npos) << destinations;
    destinations.replace(destinations.find(lab_row), lab_row.size(),
                         fmt::format("{},dest,Annex,n,12,t,Block A,,,71,", kLab));
    const auto weight = f.plan(destinations, files->at(1).bytes, true, true);
    EXPECT_EQ(f.summaries(weight), std::vector<std::string>{"update destination Lab"});
    const auto items = weight.items_in_order();
    ASSERT_EQ(items.size(), 1u);
    const auto* command = items[0].get_if<dc::DestinationCmd>();
    ASSERT_NE(command, nullptr);
    const auto* update = command->get_if<dc::DestinationCmd::Update>();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->after->weight, 71u);
    EXPECT_EQ(update->after->msg, room);
}

// The planned command run on the model: items take effect in file order (the rows it
// appends come out in that order), the sync leaves nothing naming a removed record, and
// undo and redo give back the stored forms exactly.
TEST(DictionaryCsvImport, ImportCommandRunsInOrderAndRoundTripsThroughUndo) {
    Fixture f;
    const std::string destinations = kHeader + kWard + ",d,L0,t,Ward 2,,,,50,,,,yes\n" + kNewDest +
                                     ",d,,t,Roof,,,,,,,,\n" + kZoneRow + kNewGroup + ",g,,t,Top,,,,,,,,\n";
    const std::string memberships = std::string("relation_kind,from_kind,from_id,to_kind,to_id\n") +
                                    "membership,g," + kNewGroup + ",d," + kNewDest + "\n" +  //
                                    "membership,g," + kZone + ",d," + kNewDest + "\n" +      //
                                    "membership,g," + kNewGroup + ",d," + kWard + "\n" +     //
                                    "membership,g," + kZone + ",d," + kWard + "\n" +         //
                                    "membership,g," + kNewGroup + ",d," + kLab + "\n" +      // Lab goes
                                    "override,g," + kZone + ",g," + kNewGroup + "\n";
    const auto plan = f.plan(destinations, memberships, true, true);
    EXPECT_EQ(diagnostics(plan),
              (std::vector<std::string>{"Warning@6: membership row skipped because the sync removes destination " +
                                        std::string(kLab)}));
    EXPECT_EQ(f.summaries(plan), (std::vector<std::string>{
                                     "update destination Ward",
                                     "create destination NewDest",
                                     "create group NewGroup",
                                     "add membership NewGroup NewDest",
                                     "add membership Zone NewDest",
                                     "add membership NewGroup Ward",
                                     "add override Zone group NewGroup",
                                     "unbind target from Desk",
                                     "remove manual lab message",
                                     "remove manual wing message",
                                     "remove membership Zone Lab",
                                     "remove membership Wing Desk",
                                     "remove override Zone Desk",
                                     "remove override Wing group Zone",
                                     "remove destination Lab",
                                     "remove destination Desk",
                                     "remove group Wing",
                                 }));
    EXPECT_EQ(counters(plan), "created 1/1/3/1 updated 1/0 skipped 0/1/2/0 removed 2/1/2/2 cleanup 1/2");
    // The clean-up line says what happens to the manual messages (numbers isolated).
    lib_i18n::FluentArgs cleanup;
    cleanup.set("bindings", static_cast<double>(plan.target_bindings_cleared));
    cleanup.set("messages", static_cast<double>(plan.manual_messages_removed));
    EXPECT_EQ(lib_i18n::Catalogues::bundled().ui("en-GB").text("dictionary-import-cleanup", cleanup),
              "Cleanup: target bindings cleared \u20681\u2069, manual messages removed \u20682\u2069");

    const SignMsgKey free_message = f.free_message;
    const SignMsgKey lab_message = f.lab_message;
    const PathPointId target = f.target;
    const ModelHandle model(std::move(f.m.model));
    const std::string before = stored_without_automatic(model);
    auto done = boxed(plan.command)->execute(model, kUser);
    ASSERT_TRUE(done.has_value()) << done.error().message;
    EXPECT_EQ(done->description.label(), "Import destination dictionary CSV");
    const std::string after = stored_without_automatic(model);
    {
        const auto project = model.read();
        const auto& d = project->destination_dictionary;
        const auto ward = id<DestinationId>(kWard);
        const auto roof = id<DestinationId>(kNewDest);
        const auto zone = id<DestinationGroupId>(kZone);
        const auto top = id<DestinationGroupId>(kNewGroup);
        // Rows in file order, after the stored row that stays.
        EXPECT_EQ(d.memberships, (std::vector<DestinationGroupMembership>{{zone, ward}, {top, roof}, {zone, roof}, {top, ward}}));
        EXPECT_EQ(d.hierarchy_overrides, (std::vector<DestinationHierarchyRow>{{zone, DestinationNodeRef::group(top)}}));
        EXPECT_EQ(d.find_destination(ward)->msg.text, "Ward 2");
        for (const auto& row : d.memberships) {
            EXPECT_TRUE(d.groups.contains(row.group_id) && d.destinations.contains(row.dest_id));
        }
        for (const auto& row : d.hierarchy_overrides) {
            EXPECT_TRUE(d.groups.contains(row.from_group_id) && d.node_exists(row.to_ref));
        }
        for (const auto& node : project->paths.nodes()) {
            if (node.weight.destination_id) {
                EXPECT_TRUE(d.destinations.contains(*node.weight.destination_id));
            }
        }
        for (const auto& [key, message] : project->sign_messages) {
            const auto* manual = message.get_if<SignMsgManual>();
            if (manual != nullptr && manual->source) {
                EXPECT_TRUE(d.node_exists(*manual->source));
            }
        }
        EXPECT_TRUE(project->sign_messages.contains(free_message));
        EXPECT_FALSE(project->sign_messages.contains(lab_message));
        EXPECT_EQ((*project->pathpoint(*project->pathpoint_index_by_id(target)))->destination_id, std::nullopt);
    }

    EXPECT_TRUE(undo_round_trip::undo_and_redo(std::move(*done), model, before, after, {.settings = kUser}));
}

// An odd stored file may bind a destination to a point that is not a target point (here a
// decision point with a name, bound to a destination that names another level). The sync
// unbinds it; undo puts the binding, the name and the destination back exactly, although
// a new binding of such a point is refused.
TEST(DictionaryCsvImport, SyncUnbindingOfAnotherKindOfPointUndoesExactly) {
    Fixture f;
    const PathPointId decision = f.m.id_of(f.m.point({4.0f, 4.0f}, PathPointKind::DecisionPoint));
    {
        auto& point = **f.m.model.pathpoint_mut(*f.m.model.pathpoint_index_by_id(decision));
        point.destination_id = id<DestinationId>(kLab);
        point.name = "Junction";
    }
    f.m.model.destination_dictionary_mut().destinations.at(id<DestinationId>(kLab)).level_key = f.m.upper;
    const auto plan = f.plan(kHeader + kWardRow + kDeskRow + kZoneRow + kWingRow, std::nullopt, true, true);
    ASSERT_FALSE(plan.has_errors());

    const ModelHandle model(std::move(f.m.model));
    const std::string before = stored_without_automatic(model);
    auto done = boxed(plan.command)->execute(model, kUser);
    ASSERT_TRUE(done.has_value()) << done.error().message;
    const std::string after = stored_without_automatic(model);
    EXPECT_EQ((*model.read()->pathpoint_by_id(decision))->destination_id, std::nullopt);

    ASSERT_TRUE(undo_round_trip::undo_and_redo(std::move(*done), model, before, after, {.settings = kUser}));

    // A user's new binding of such a point keeps every check.
    using lib_model::commands::path_point::PathPointCmd;
    auto bind = boxed(PathPointCmd{PathPointCmd::PathPointSetDestination{decision, std::nullopt,
                                                                          id<DestinationId>(kWard)}})
                    ->execute(model, kUser);
    ASSERT_FALSE(bind.has_value());
    EXPECT_EQ(bind.error().message, "Only TargetPoint can be bound to destination");
    EXPECT_EQ(stored_without_automatic(model), after);
}

}  // namespace dest_dict_csv_import_test
