// The bounds of a dictionary CSV import, which reads files from outside: the rows a
// file may hold, counted before any row is planned, and a plan the process runs out of
// memory for, which is the plan's error.

#include <cstdint>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/testing/address_space.hpp"
#include "import_plan_text.hpp"

namespace dest_dict_csv_limits_test {

using namespace lib_model;
using namespace lib_model::dest_dict::model;
using namespace lib_model::dest_dict::csv;

using import_plan_text::counters;
using import_plan_text::diagnostics;

namespace {

constexpr const char* kLab = "d2000000-0000-4000-8000-000000000002";
constexpr const char* kZone = "91000000-0000-4000-8000-000000000001";

// The small model with a destination Lab and a group Zone, not yet its member.
struct Fixture {
    model_fixture::SmallModel m;

    Fixture() {
        auto& dictionary = m.model.destination_dictionary_mut();
        Destination lab;
        lab.id = *DestinationId::from_str(kLab);
        lab.msg.text = "Lab";
        dictionary.insert_destination(lab);
        DestinationGroup zone;
        zone.id = *DestinationGroupId::from_str(kZone);
        zone.msg.text = "Zone";
        dictionary.insert_group(zone);
    }

    DestinationCsvImportPlan plan(const DestinationCsvImportRequest& request) const {
        const auto& model = m.model;
        return plan_destination_csv_import(
            {model.destination_dictionary, model.levels, model.paths, model.sign_messages}, request);
    }
};

}  // namespace

// Each file may hold a bounded number of rows after its header: its records are counted
// before any row is planned, and a file with more is refused with the limit named.
// Blank lines and rows of empty fields take no row; a row that fails to read counts.
TEST(DictionaryCsvImportBounds, RefusesAFileWithMoreRowsThanTheLimitBeforePlanningAny) {
    const std::string memberships_header = "from_kind,from_id,to_kind,to_id\n";
    const std::string membership = std::string("g,") + kZone + ",d," + kLab + "\n";
    struct Case {
        const char* what;
        std::optional<std::string> destinations;
        std::optional<std::string> memberships;
        std::vector<std::string> expected;
        std::string counted;
    };
    const std::string too_many = "The destinations CSV has more than 3 rows, the most an import reads";
    const std::vector<Case> cases = {
        {"as many rows as the limit", "kind,msg\nd,A\nd,B\nd,C\n", std::nullopt, {},
         "created 3/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0"},
        {"blank and empty rows take none", "\n,,\nkind,msg\nd,A\n\n,\nd,B\n \" \" , \nd,C\n,\n", std::nullopt, {},
         "created 3/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0"},
        {"one row more", "kind,msg\nd,A\nd,B\nd,C\nd,D\n", std::nullopt, {"Error: " + too_many},
         "created 0/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0"},
        // The first row is wrong too, but nothing is planned before the files are counted.
        {"a bad row before the limit", "kind,msg\nplace,A\nd,B\nd,C\nd,D\n", std::nullopt, {"Error: " + too_many},
         "created 0/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0"},
        {"rows that cannot be read count", "kind,msg\nd,A\nd,B,x\nd,\xFF\nd,D\n", std::nullopt, {"Error: " + too_many},
         "created 0/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0"},
        {"the memberships file", std::nullopt, memberships_header + membership + membership + membership + membership,
         {"Error: The memberships CSV has more than 3 rows, the most an import reads"},
         "created 0/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0"},
        {"memberships within the limit", std::nullopt, memberships_header + membership + membership + membership, {},
         "created 0/0/1/0 updated 0/0 skipped 0/0/2/0 removed 0/0/0/0 cleanup 0/0"},
    };
    const Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DestinationCsvImportRequest request{
            .destinations_csv = c.destinations ? std::optional<std::string_view>(*c.destinations) : std::nullopt,
            .memberships_csv = c.memberships ? std::optional<std::string_view>(*c.memberships) : std::nullopt,
            .max_rows = 3};
        const DestinationCsvImportPlan plan = f.plan(request);
        EXPECT_EQ(diagnostics(plan), c.expected);
        EXPECT_EQ(counters(plan), c.counted);
    }
}

// The product's limit: a file of a million and one rows is refused, after reading the
// rows up to the limit only.
TEST(DictionaryCsvImportBounds, TheRowLimitIsAMillion) {
    std::string rows = "kind,msg\n";
    rows.reserve(rows.size() + 4 * (kMaxImportRows + 1));
    for (std::size_t i = 0; i <= kMaxImportRows; ++i) rows += "d,x\n";
    const Fixture f;
    const DestinationCsvImportPlan plan =
        f.plan(DestinationCsvImportRequest{.destinations_csv = rows, .memberships_csv = std::nullopt});
    EXPECT_EQ(diagnostics(plan),
              std::vector<std::string>{"Error: The destinations CSV has more than 1000000 rows, the most an import reads"});
    EXPECT_EQ(plan.destinations_created, 0u);
}

// A plan whose request was stopped (the dialog that asked for it went) ends early with
// its error rather than planning every row of a large file.
TEST(DictionaryCsvImportBounds, AStoppedPlanEndsEarly) {
    constexpr int kRows = 5'000;
    std::string destinations = "kind,msg\n";
    std::string memberships = "from_kind,from_id,to_kind,to_id\n";
    const std::string membership = fmt::format("g,{},d,{}\n", kZone, kLab);
    for (int i = 0; i < kRows; ++i) {
        destinations += fmt::format("d,Destination {}\n", i);
        memberships += membership;
    }
    const Fixture f;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "going on");
        std::stop_source source;
        if (stop) source.request_stop();
        for (const bool destinations_file : {true, false}) {
            const DestinationCsvImportRequest request{
                .destinations_csv = destinations_file ? std::optional<std::string_view>(destinations) : std::nullopt,
                .memberships_csv = destinations_file ? std::nullopt : std::optional<std::string_view>(memberships),
                .stop = source.get_token()};
            const DestinationCsvImportPlan plan = f.plan(request);
            const std::uint64_t rows = destinations_file ? plan.destinations_created
                                                         : plan.memberships_created + plan.memberships_skipped;
            if (stop) {
                EXPECT_EQ(diagnostics(plan),
                          std::vector<std::string>{"Error: The import was stopped before it was planned"});
                EXPECT_LT(rows, std::uint64_t{kRows});
                EXPECT_TRUE(plan.items_in_order().empty());
            } else {
                EXPECT_EQ(diagnostics(plan), std::vector<std::string>{});
                EXPECT_EQ(rows, std::uint64_t{kRows});
            }
        }
    }
}

// A plan the process has no memory for is the plan's error, not the end of the process:
// with little address space left, planning thousands of new records runs out.
TEST(DictionaryCsvImportBounds, RunningOutOfMemoryIsThePlansError) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    std::string rows = "kind,msg,msg_1,msg_2\n";
    for (int i = 0; i < 200'000; ++i) rows += fmt::format("d,Destination {0},First {0},Second {0}\n", i);
    const Fixture f;
    DestinationCsvImportPlan plan = DestinationCsvImportPlan::empty();
    std::string escaped;
    {
        lib_utils::test_help::AddressSpaceLimit limit(std::uint64_t{48} << 20);
        ASSERT_TRUE(limit.applied());
        try {
            plan = f.plan(DestinationCsvImportRequest{.destinations_csv = rows, .memberships_csv = std::nullopt});
        } catch (const std::bad_alloc&) {
            escaped = "std::bad_alloc escaped the plan";
        }
    }
    EXPECT_EQ(escaped, "");
    EXPECT_EQ(diagnostics(plan),
              std::vector<std::string>{"Error: Not enough memory to plan the destination dictionary import"});
    EXPECT_TRUE(plan.items_in_order().empty());
    EXPECT_EQ(counters(plan), "created 0/0/0/0 updated 0/0 skipped 0/0/0/0 removed 0/0/0/0 cleanup 0/0");
}

}  // namespace dest_dict_csv_limits_test
