// Writing the destination dictionary as its CSV bundle, and the template bundle.
#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/templates.hpp"

namespace dest_dict_csv_export_test {

using namespace lib_model;
using namespace lib_model::dest_dict::model;
using namespace lib_model::dest_dict::csv;
using lib_model::level::levels::Level;
using lib_model::units::LengthUnit;

namespace {

// The first byte rises from kD1 to kD6, and kG1 is below kG2. The expected files list them in
// another order (kD2 first, kG2 before kG1), so writing rows simply by id would fail the tests.
constexpr const char* kD1 = "d1000000-0000-4000-8000-000000000001";
constexpr const char* kD2 = "d2000000-0000-4000-8000-000000000002";
constexpr const char* kD3 = "d3000000-0000-4000-8000-000000000003";
constexpr const char* kD4 = "d4000000-0000-4000-8000-000000000004";
constexpr const char* kD5 = "d5000000-0000-4000-8000-000000000005";
constexpr const char* kD6 = "d6000000-0000-4000-8000-000000000006";
constexpr const char* kG1 = "91000000-0000-4000-8000-000000000001";
constexpr const char* kG2 = "92000000-0000-4000-8000-000000000002";

// Parses a typed id from its text. The result is dereferenced at once, so the text must be a
// well-formed id.
template <class K>
K key(const char* text) {
    return *K::from_str(text);
}

const LevelKey kUpper = key<LevelKey>("1e000000-0000-4000-8000-000000000001");
const LevelKey kLower = key<LevelKey>("1e000000-0000-4000-8000-000000000002");
// Not inserted by `two_levels`, so a destination bound to it points to a level that no longer
// exists.
const LevelKey kDeleted = key<LevelKey>("1e000000-0000-4000-8000-000000000009");

// The blanks around " L2 " must not reach the file or the sort key. The level at 10 m takes
// position 0 in the level order, ahead of the one at 0 m.
Levels two_levels() {
    Levels levels;
    levels.insert_with_key(kUpper, Level::new_level(" L2 ", "", LengthUnit::Meter, 10.0f));
    levels.insert_with_key(kLower, Level::new_level("L1", "", LengthUnit::Meter, 0.0f));
    return levels;
}

// Leaves all else at its defaults. The expected rows show them: weight 50, active, no distance, no
// extra messages.
Destination destination(const char* id, std::string text, std::optional<LevelKey> level = std::nullopt) {
    Destination d;
    d.id = key<DestinationId>(id);
    d.msg.text = std::move(text);
    d.level_key = level;
    return d;
}

// Destinations on two levels, one on a deleted level, one without a level; two groups.
DestinationDictionary fixture() {
    DestinationDictionary d;
    Destination zoo = destination(kD1, "Zoo", kLower);
    zoo.level_code = "stale";  // the bound level's code wins
    d.insert_destination(zoo);
    Destination twelve = destination(kD2, "", kUpper);
    // In number mode the integer wins over the atom's text: the cell reads 12, not "Twelve".
    twelve.msg = {MessageAtomMode::Integer, "Twelve", 12};
    twelve.signing_distance_m = 12.5f;
    d.insert_destination(twelve);
    Destination atrium = destination(kD3, " Atrium, east", kUpper);
    // Present but empty, which differs from absent: the mode cell is still written as "t", with an
    // empty message cell after it.
    atrium.msg_1 = MessageAtom{MessageAtomMode::Text, "", std::nullopt};
    // Number mode without a number falls back on the trimmed text, giving "n,Annex".
    atrium.msg_2 = MessageAtom{MessageAtomMode::Integer, " Annex ", std::nullopt};
    atrium.weight = 7;
    atrium.signing_distance_m = 30.0f;
    atrium.is_active = false;
    // The header has no column for the scope, so this value leaves no trace in the row.
    atrium.scope = DestinationScope::Global;
    d.insert_destination(atrium);
    d.insert_destination(destination(kD4, "atrium, East", kUpper));  // the same sort key as kD3
    Destination beta = destination(kD5, "Beta", kDeleted);
    // With the level gone, this stored code is what the level column can still show, trimmed to
    // "B1".
    beta.level_code = " B1 ";
    d.insert_destination(beta);
    // Neither a level nor a stored code, so its level cell is empty and its row comes last among
    // the destinations.
    d.insert_destination(destination(kD6, "Alpha"));

    DestinationGroup wards;
    wards.id = key<DestinationGroupId>(kG1);
    wards.msg.text = "Wards";
    wards.expand_distance_m = 15.0f;
    // Set on one group only, so that the rows show both a filled and an empty override cell.
    wards.expand_on_ambiguity_override = AmbiguityOverride::Collapse;
    d.insert_group(wards);
    DestinationGroup clinics;
    clinics.id = key<DestinationGroupId>(kG2);
    clinics.msg.text = "Clinics";
    clinics.weight = 60;
    d.insert_group(clinics);
    return d;
}

// Each row gets a line feed, the last one too, as the exported file ends with one.
std::string lines(std::initializer_list<std::string> rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Fourteen columns shared by destinations and groups. A column that does not apply to a kind stays
// empty, such as the level for groups and the expand columns for destinations.
const std::string kDestinationHeader =
    "id,kind,level_code,msg_mode,msg,msg_1_mode,msg_1,msg_2_mode,msg_2,weight,signing_distance_m,expand_distance_m,"
    "expand_on_ambiguity_override,is_active";

// On L2 the number 12 comes first, then kD3 and kD4, whose messages are equal once trimmed and
// lower-cased, so the id decides. L1 follows, then the deleted level, then no level. Groups come
// after all destinations, by message: Clinics before Wards.
TEST(DictionaryCsvExport, WritesDestinationsByLevelThenMessageThenGroups) {
    const auto text = export_destinations_csv(fixture(), two_levels(), ',');
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, lines({kDestinationHeader,
                            std::string(kD2) + ",dest,L2,n,12,,,,,50,12.5,,,yes",
                            std::string(kD3) + ",dest,L2,t,\"Atrium, east\",t,,n,Annex,7,30,,,no",
                            std::string(kD4) + ",dest,L2,t,\"atrium, East\",,,,,50,,,,yes",
                            std::string(kD1) + ",dest,L1,t,Zoo,,,,,50,,,,yes",
                            std::string(kD5) + ",dest,B1,t,Beta,,,,,50,,,,yes",
                            std::string(kD6) + ",dest,,t,Alpha,,,,,50,,,,yes",
                            std::string(kG2) + ",group,,t,Clinics,,,,,60,,,,yes",
                            std::string(kG1) + ",group,,t,Wards,,,,,50,,15,Collapse,yes"}));

    // Another delimiter: the comma needs no quotes any more.
    const auto semicolons = export_destinations_csv(fixture(), two_levels(), ';');
    ASSERT_TRUE(semicolons);
    // The trailing line feed belongs to the search, so the match must reach the end of the row.
    EXPECT_NE(semicolons->find(std::string(kD3) + ";dest;L2;t;Atrium, east;t;;n;Annex;7;30;;;no\n"),
              std::string::npos);
}

TEST(DictionaryCsvExport, LevelColumnFollowsTheBoundLevel) {
    // Not const, as a level is renamed further down.
    Levels levels = two_levels();
    const DestinationDictionary dictionary = fixture();
    const Destination& atrium = *dictionary.find_destination(key<DestinationId>(kD3));
    // Three sources in turn: the bound level's code, the stored code if that level is missing, and
    // empty text if there is neither. Both codes are trimmed.
    EXPECT_EQ(export_level_code(levels, kUpper, std::nullopt), "L2");
    EXPECT_EQ(export_level_code(levels, kDeleted, std::string("\tB1 ")), "B1");
    EXPECT_EQ(export_level_code(levels, std::nullopt, std::nullopt), "");

    const LevelOrder order = level_order(levels);
    // The key compares the level's position first, then the lower-cased text that starts with the
    // level's code, then the id, which keeps the order definite when the other two tie.
    EXPECT_EQ(destination_sort_key(levels, order, atrium, atrium.id),
              (DestinationCsvSortKey{0, "l2|1|atrium, east", atrium.id}));
    // The same destination bound to a missing level gets the position reserved for unknown levels,
    // whatever code it has stored.
    Destination lost = atrium;
    lost.level_key = kDeleted;
    EXPECT_EQ(destination_sort_key(levels, order, lost, lost.id).level_position, kUnknownLevelPosition);

    // The rows are built from the levels passed in at export, so a rename shows without touching
    // any destination. The level keeps its place, so its destinations still come first.
    levels.find_mut(kUpper)->code = "L3";
    const auto rows = destination_csv_export_rows(fixture(), levels);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().level_code, "L3");
}

// Memberships and overrides share one file and are interleaved, not written as two blocks. Rows go
// by parent, then target kind, then target id, and a membership precedes the override for the same
// target.
TEST(DictionaryCsvExport, WritesMembershipsAndOverridesByParentThenTarget) {
    DestinationDictionary d = fixture();
    const auto g1 = key<DestinationGroupId>(kG1);
    const auto g2 = key<DestinationGroupId>(kG2);
    const auto d1 = key<DestinationId>(kD1);
    const auto d2 = key<DestinationId>(kD2);
    const auto d3 = key<DestinationId>(kD3);
    // Given out of order and with g2 d3 twice: the export sorts the rows but keeps the repeat, as
    // the last two expected lines show.
    d.memberships = {{g2, d3}, {g1, d2}, {g1, d1}, {g2, d3}};
    // The target group's id begins with 92 and the destinations' with d1 and d2, so by id alone
    // the group would come first. It is expected last, because the kind is compared before the id.
    d.hierarchy_overrides = {{g1, DestinationNodeRef::group(g2)},
                             {g1, DestinationNodeRef::destination(d2)},
                             {g1, DestinationNodeRef::destination(d1)}};
    const std::string g1t = kG1;
    const std::string g2t = kG2;
    EXPECT_EQ(export_hierarchy_csv(d, ','),
              lines({"relation_kind,from_kind,from_id,to_kind,to_id",
                     "membership,group," + g1t + ",dest," + kD1,
                     "override,group," + g1t + ",dest," + kD1,
                     "membership,group," + g1t + ",dest," + kD2,
                     "override,group," + g1t + ",dest," + kD2,
                     "override,group," + g1t + ",group," + kG2,
                     "membership,group," + g2t + ",dest," + kD3,
                     "membership,group," + g2t + ",dest," + kD3}));

    DestinationDictionary memberships_only = d;
    memberships_only.hierarchy_overrides.clear();
    const auto memberships = export_hierarchy_csv(memberships_only, ',');
    ASSERT_TRUE(memberships);
    EXPECT_EQ(memberships->find("override"), std::string::npos);
    // The header and four memberships, the repeated one counted twice.
    EXPECT_EQ(std::count(memberships->begin(), memberships->end(), '\n'), 5);

    d.memberships.clear();
    const auto overrides_only = export_hierarchy_csv(d, '\t');
    ASSERT_TRUE(overrides_only);
    EXPECT_EQ(overrides_only->find("membership"), std::string::npos);
    // With the memberships gone the first data row is an override, and the tab replaces the comma
    // in the header and the rows alike.
    EXPECT_TRUE(overrides_only->starts_with("relation_kind\tfrom_kind\tfrom_id\tto_kind\tto_id\noverride\tgroup\t"));
}

// With no rows a file has no header either: only the UTF-8 byte-order mark remains, or nothing at
// all without it. Both files are still part of the bundle.
TEST(DictionaryCsvExport, FilesAreNamedAfterTheStemAndEmptyWithoutRows) {
    const auto files = destination_dictionary_export_files({}, {}, "Hospital", "-dd", ',', true);
    ASSERT_TRUE(files);
    // A name is the stem, then the suffix, then the kind of file: "Hospital" and "-dd" give
    // "Hospital-dd-destinations.csv".
    EXPECT_EQ(*files, (std::vector<CsvFile>{{"Hospital-dd-destinations.csv", "\xEF\xBB\xBF"},
                                            {"Hospital-dd-memberships.csv", "\xEF\xBB\xBF"}}));
    const auto plain = destination_dictionary_export_files({}, {}, "Hospital", "-dd", ',', false);
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)[0].bytes, "");
    EXPECT_EQ((*plain)[1].bytes, "");

    const auto full = destination_dictionary_export_files(fixture(), two_levels(), "Hospital", "-dd", ';', true);
    ASSERT_TRUE(full);
    // The mark comes once at the very start, directly before the first header cell.
    EXPECT_TRUE((*full)[0].bytes.starts_with("\xEF\xBB\xBFid;kind;"));
}

TEST(DictionaryCsvExport, RefusesADelimiterThatCannotSeparateFields) {
    // Quotes and line breaks already have a meaning in CSV. The last one is a byte outside ASCII,
    // which is only a piece of a character in UTF-8 and would break the file's encoding.
    for (const char delimiter : {'"', '\n', '\r', '\xE2'}) {
        EXPECT_FALSE(export_destinations_csv(fixture(), two_levels(), delimiter));
        // Refused with an empty dictionary too, so the delimiter is checked even when there is no
        // row to separate.
        EXPECT_FALSE(export_hierarchy_csv({}, delimiter));
        EXPECT_FALSE(destination_dictionary_export_files(fixture(), two_levels(), "P", "-dd", delimiter, false));
        EXPECT_FALSE(destination_dictionary_template_files("P", "-dd", delimiter, false));
    }
}

TEST(DictionaryCsvExport, WritesNonFiniteDistancesAsWords) {
    EXPECT_EQ(distance_text(std::nullopt), "");
    // The float nearest to 0.1 is not exactly 0.1; the text is the short form and not the long run
    // of digits behind it.
    EXPECT_EQ(distance_text(0.1f), "0.1");
    EXPECT_EQ(distance_text(-5.0f), "-5");
    // Small values are written out in full, without an exponent.
    EXPECT_EQ(distance_text(1e-7f), "0.0000001");
    EXPECT_EQ(distance_text(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(distance_text(std::numeric_limits<float>::infinity()), "inf");
}

// A dictionary whose destinations file runs to many parts: destinations on both levels,
// a deleted one and none, texts that need quotes, numbers, groups, memberships.
DestinationDictionary large_dictionary(std::size_t destinations) {
    // The fixture's own records stay in, so its special cases are mixed among the generated ones.
    DestinationDictionary d = fixture();
    const std::vector<std::optional<LevelKey>> levels{kUpper, kLower, kDeleted, std::nullopt};
    // A comma, quotes and a line feed force quoting, the blanks need trimming, and the last two
    // words take several bytes per character.
    const std::vector<std::string> words{"Ward", "Clinic, east", "Lab \"B\"", "Room\n2", " Ärztezimmer ", "放射科"};
    std::vector<DestinationId> ids;
    for (std::size_t i = 0; i < destinations; ++i) {
        Destination x;
        // The counter goes into both halves of the id, so no two generated ids are equal.
        x.id = DestinationId(lib_utils::Uuid::from_u64_pair(0x1000'0000'0000'4000ull + i, 0x8000'0000'0000'0000ull | i));
        // The word repeats after 6 steps, the number after 1000 and the level after 4, so texts
        // recur after 3000. Destinations 1 and 3001 both read "Clinic, east 919" on the lower
        // level, and only their ids tell them apart.
        x.msg.text = words[i % words.size()] + " " + std::to_string(i * 7919 % 1000);
        // Numbers from -40 to 56. The cast comes before the subtraction because `i` is unsigned
        // and would wrap around below zero.
        if (i % 5 == 0) x.msg = {MessageAtomMode::Integer, "n", static_cast<std::int64_t>(i % 97) - 40};
        if (i % 3 == 0) x.msg_1 = MessageAtom{MessageAtomMode::Text, words[(i + 1) % words.size()], std::nullopt};
        x.level_key = levels[i % levels.size()];
        // Shows in the file only where the level is deleted or absent; a live level's code takes
        // precedence.
        if (i % 7 == 0) x.level_code = " X" + std::to_string(i % 4);
        x.weight = static_cast<std::uint32_t>(1 + i % 100);
        // Only even `i` get here, so the distances run from 0 to 12 in half metres.
        if (i % 2 == 0) x.signing_distance_m = static_cast<float>(i % 50) / 4.0f;
        x.is_active = i % 11 != 0;
        // The ids are kept so that the memberships below can refer to destinations that exist.
        ids.push_back(d.insert_destination(x));
    }
    // One group for every 20 destinations, so 6,000 give 300. Below 20 the loop does not run, and
    // the remainder by `ids.size()` inside it is not taken on an empty list.
    for (std::size_t g = 0; g < destinations / 20; ++g) {
        DestinationGroup group;
        group.id = DestinationGroupId(lib_utils::Uuid::from_u64_pair(0x2000'0000'0000'4000ull + g, 0x8000'0000'0000'0000ull | g));
        group.msg.text = "Group " + words[g % words.size()];
        d.insert_group(group);
        for (std::size_t m = 0; m < 12; ++m) d.memberships.push_back({group.id, ids[(g * 31 + m * 17) % ids.size()]});
    }
    return d;
}

// The destinations file handed on in parts: the parts joined are the file the bundle
// holds, whatever the dictionary, delimiter and byte-order mark; a large file comes in
// many parts (so its first parts can be used while the rest is written), none empty.
TEST(DictionaryCsvExport, DestinationsHandedOnInPartsAreTheWholeFile) {
    // `many_parts` tells whether more than four parts are expected; a small file has to stay at
    // four or fewer.
    struct Case {
        const char* what;
        DestinationDictionary dictionary;
        bool many_parts;
    };
    const std::vector<Case> cases{
        {"empty", {}, false},
        {"fixture", fixture(), false},
        {"large", large_dictionary(6'000), true},
    };
    for (const Case& c : cases) {
        for (const char delimiter : {',', ';', '\t'}) {
            for (const bool bom : {false, true}) {
                // Names the combination in any failure below, which the nested loops would
                // otherwise leave unclear.
                SCOPED_TRACE(std::string(c.what) + ", delimiter " + delimiter + (bom ? ", mark" : ""));
                const auto files = destination_dictionary_export_files(c.dictionary, two_levels(), "P", "-dd", delimiter, bom);
                ASSERT_TRUE(files) << files.error().message;
                std::vector<std::string> parts;
                const auto written = write_destinations_csv(c.dictionary, two_levels(), delimiter, bom,
                                                            [&](std::string_view part) {
                                                                // Each part is copied into a string, so the check
                                                                // does not depend on the view staying valid after
                                                                // the sink returns.
                                                                parts.emplace_back(part);
                                                                return lib_utils::ok();
                                                            });
                ASSERT_TRUE(written) << written.error().message;
                std::string joined;
                for (const std::string& part : parts) joined += part;
                EXPECT_EQ(joined, (*files)[0].bytes);
                EXPECT_EQ(parts.size() > 4, c.many_parts) << parts.size() << " parts";
                // For the empty dictionary without a mark this means that the sink is not called
                // at all, since the joined text is empty and no part may be.
                EXPECT_TRUE(std::ranges::none_of(parts, [](const std::string& part) { return part.empty(); }));
            }
        }
    }
}

// The memberships file's order against a plain stable sort of its rows by their texts
// (parent id, then destinations before groups, then target id), memberships listed
// before overrides: random rows over few ids, so that equal parents, equal targets and
// repeated rows abound, and ids that differ only in their later bytes.
TEST(DictionaryCsvExport, MembershipRowsFollowAPlainStableSortOfTheirTexts) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 rng(40);
    const auto id = [&](std::uint64_t kind) {
        // Six ids for each kind. The first half holds only the parity of `n`, so ids 0, 2 and 4
        // agree in their first eight bytes and differ in the last eight. A comparison that stops
        // after the first half would mix them up.
        const std::uint64_t n = rng() % 6;
        return lib_utils::Uuid::from_u64_pair((kind << 48) | 0x4000 | (n % 2), 0x8000'0000'0000'0000ull | (n * 0x1000'0001ull));
    };
    for (int round = 0; round < 40; ++round) {
        DestinationDictionary d;
        const int memberships = static_cast<int>(rng() % 60);
        const int overrides = static_cast<int>(rng() % 60);
        for (int i = 0; i < memberships; ++i) d.memberships.push_back({DestinationGroupId(id(2)), DestinationId(id(1))});
        for (int i = 0; i < overrides; ++i) {
            // Target groups draw from the same ids as destinations, so a destination and a group
            // can carry the same id text. Only the kind then orders them.
            const DestinationNodeRef to = rng() % 2 == 0 ? DestinationNodeRef::destination(DestinationId(id(1)))
                                                         : DestinationNodeRef::group(DestinationGroupId(id(1)));
            d.hierarchy_overrides.push_back({DestinationGroupId(id(2)), to});
        }
        // Memberships are added first and overrides after them. The stable sort keeps that order
        // for equal parent and target, which is what puts a membership before its override.
        std::vector<DestinationHierarchyCsvExportRow> expected;
        for (const auto& m : d.memberships) {
            expected.push_back({"membership", "group", m.group_id.uuid().to_string(), "dest", m.dest_id.uuid().to_string()});
        }
        for (const auto& o : d.hierarchy_overrides) {
            const auto* dest = o.to_ref.get_if<DestinationNodeRef::Destination>();
            const std::string to = dest != nullptr ? dest->id.uuid().to_string()
                                                   : o.to_ref.get_if<DestinationNodeRef::Group>()->id.uuid().to_string();
            expected.push_back({"override", "group", o.from_group_id.uuid().to_string(), dest != nullptr ? "dest" : "group", to});
        }
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            // The relation kind is left out of the comparison on purpose, so that ties fall back
            // on the listing order. "dest" sorts before "group" as plain text.
            return std::tie(a.from_id, a.to_kind, a.to_id) < std::tie(b.from_id, b.to_kind, b.to_id);
        });
        EXPECT_EQ(hierarchy_csv_export_rows(d), expected) << "round " << round;
    }
}

// Failures while handing on in parts: the writer's error is the whole file's; a sink
// that refuses a part stops the writing with its error.
TEST(DictionaryCsvExport, DestinationsInPartsStopAtTheFirstError) {
    const auto ignore = [](std::string_view) { return lib_utils::ok(); };
    DestinationDictionary broken = large_dictionary(3'000);
    // \xC3 opens a two-byte UTF-8 character whose second byte is missing, so this message is not
    // valid text and the export has to fail.
    Destination bad = destination("ffffffff-0000-4000-8000-000000000001", "Bad \xC3", kUpper);
    broken.insert_destination(bad);
    const auto whole = export_destinations_csv(broken, two_levels(), ',');
    ASSERT_FALSE(whole);
    const auto in_parts = write_destinations_csv(broken, two_levels(), ',', false, ignore);
    ASSERT_FALSE(in_parts);
    // Both ways of writing must report the same message, so a caller can switch between them
    // without its errors changing.
    EXPECT_EQ(in_parts.error().message, whole.error().message);

    // A refused delimiter is reported through the same result, here for a small dictionary.
    const auto bad_delimiter = write_destinations_csv(fixture(), two_levels(), '"', false, ignore);
    ASSERT_FALSE(bad_delimiter);
    EXPECT_EQ(bad_delimiter.error().message, export_destinations_csv(fixture(), two_levels(), '"').error().message);

    // Counts how often the sink is called: after its first refusal it must not be called again,
    // although a dictionary of this size has more to hand on.
    int calls = 0;
    const auto refused = write_destinations_csv(large_dictionary(3'000), two_levels(), ',', false,
                                                [&](std::string_view) -> lib_utils::Status {
                                                    ++calls;
                                                    return lib_utils::fail("no room");
                                                });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "no room");
    EXPECT_EQ(calls, 1);
}

// A message's text for its cell, from the atom's own text or a number, is the main
// message the atom shows, empty when it shows none.
TEST(DictionaryCsvExport, MessageCellsAreTheMainMessage) {
    // Plain rows, each atom made in the loop: GCC 12 at -O3 takes the clean-up of a
    // table of atoms for a use of unset texts.
    struct Case {
        MessageAtomMode mode;
        std::string_view atom_text;
        std::optional<std::int64_t> integer;
        std::string_view text;
    };
    // Text mode ignores a number that is set (5 beside "Ärzte"), and number mode uses its text
    // only when there is no number. Zero counts as a number. Trimming covers the no-break space
    // and the em space, and the two limits give the longest numbers.
    const Case cases[] = {
        {MessageAtomMode::Text, "", std::nullopt, ""},
        {MessageAtomMode::Text, " \t\u00a0", std::nullopt, ""},
        {MessageAtomMode::Text, " Lab, east\u2003", std::nullopt, "Lab, east"},
        {MessageAtomMode::Text, "Ärzte", 5, "Ärzte"},
        {MessageAtomMode::Integer, " Annex ", std::nullopt, "Annex"},
        {MessageAtomMode::Integer, "n", 0, "0"},
        {MessageAtomMode::Integer, "", -40, "-40"},
        {MessageAtomMode::Integer, "", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {MessageAtomMode::Integer, "", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
    };
    for (const Case& c : cases) {
        const MessageAtom atom{c.mode, std::string(c.atom_text), c.integer};
        // A new holder for each atom, so no digits are left over from the case before. The form
        // without a holder must give the same text.
        MessageNumberText number;
        EXPECT_EQ(message_text(atom, number), c.text) << debug_text(atom);
        EXPECT_EQ(message_text(atom), c.text) << debug_text(atom);
        // `main_message` gives nothing for a blank atom where `message_text` gives empty text;
        // `value_or` makes the two comparable.
        EXPECT_EQ(atom.main_message().value_or(""), c.text) << debug_text(atom);
    }
}

// The destinations file's rows as the cell texts make them: each destination's level
// column, modes, messages, numbers and flags.
DestinationCsvExportRow reference_row(const Destination& x, const Levels& levels) {
    // Built from the single-cell helpers, so a test using it checks which value goes into which
    // column and in what order the rows come. The two expand cells are left at their defaults, as
    // destinations have none.
    DestinationCsvExportRow row;
    row.id = x.id.uuid().to_string();
    row.kind = "dest";
    row.level_code = export_level_code(levels, x.level_key, x.level_code);
    row.msg_mode = mode_text(x.msg.mode);
    row.msg = message_text(x.msg);
    // The comma joins both assignments under the one `if`: an absent message leaves its mode and
    // its text empty together.
    if (x.msg_1) row.msg_1_mode = mode_text(x.msg_1->mode), row.msg_1 = message_text(*x.msg_1);
    if (x.msg_2) row.msg_2_mode = mode_text(x.msg_2->mode), row.msg_2 = message_text(*x.msg_2);
    row.weight = x.weight;
    row.signing_distance_m = distance_text(x.signing_distance_m);
    row.is_active = active_text(x.is_active);
    return row;
}

DestinationCsvExportRow reference_row(const DestinationGroup& g) {
    // The level cell stays at its default, since groups are not bound to a level; in return the
    // two expand cells are filled.
    DestinationCsvExportRow row;
    row.id = g.id.uuid().to_string();
    row.kind = "group";
    row.msg_mode = mode_text(g.msg.mode);
    row.msg = message_text(g.msg);
    if (g.msg_1) row.msg_1_mode = mode_text(g.msg_1->mode), row.msg_1 = message_text(*g.msg_1);
    if (g.msg_2) row.msg_2_mode = mode_text(g.msg_2->mode), row.msg_2 = message_text(*g.msg_2);
    row.weight = g.weight;
    row.signing_distance_m = distance_text(g.signing_distance_m);
    row.expand_distance_m = distance_text(g.expand_distance_m);
    row.expand_on_ambiguity_override = ambiguity_override_text(g.expand_on_ambiguity_override);
    row.is_active = active_text(g.is_active);
    return row;
}

// The rows in the order of a plain sort by `destination_sort_key` (groups: a stable
// sort of the id-ordered groups by their messages' sort keys), with the cells above,
// on random dictionaries: levels whose codes differ in case and white space, deleted
// levels and none, stored codes, messages that tie, that share long beginnings, that
// end where another goes on (with a zero byte even), numbers and other scripts.
TEST(DictionaryCsvExport, RowsFollowAPlainSortByTheirKeys) {
    std::mt19937 rng(4040);
    // Codes that are equal after trimming and lower-casing (" L2 " and "l2", "B1" and "b1\t"), one
    // that continues another ("L2!"), and an empty one.
    const std::vector<std::string> codes{" L2 ", "l2", "L2!", "B1", "b1\t", "Z", "", "Ä1", "L10"};
    // The length of 5 keeps the zero byte in the text; from the literal alone the string would end
    // before it.
    const std::vector<std::string> texts{"Ward", "ward", " Ward ", "Ward 1", "Ward 10", std::string("Ward\0", 5),
                                         "Wardrobe cupboard", "Wardrobe cupboard 2", "Wardrobe Cupboard", "Ärzte",
                                         "ärzte", "", "  ", "放射科", "a"};
    // 12 is listed twice to make equal numbers more likely.
    const std::vector<std::optional<std::int64_t>> numbers{std::nullopt, -3, 0, 12, 12, std::numeric_limits<std::int64_t>::min(),
                                                          std::numeric_limits<std::int64_t>::max()};
    // About one atom in four is in number mode, and some of those have no number and fall back on
    // their text.
    const auto atom = [&] {
        if (rng() % 4 == 0) return MessageAtom{MessageAtomMode::Integer, texts[rng() % texts.size()], numbers[rng() % numbers.size()]};
        return MessageAtom{MessageAtomMode::Text, texts[rng() % texts.size()], std::nullopt};
    };
    // The first half takes one of at most eight values, so many ids agree there and are told apart
    // by the random second half.
    const auto uuid = [&] { return lib_utils::Uuid::from_u64_pair(0x4000u | (rng() % 8) << 32, rng()); };
    for (int round = 0; round < 60; ++round) {
        Levels levels;
        std::vector<LevelKey> keys;
        // Zero to four levels, so some rounds have no live level at all. Elevations are drawn from
        // 40 values and may coincide.
        for (std::uint32_t l = 0, count = rng() % 5; l < count; ++l) {
            keys.push_back(LevelKey(uuid()));
            levels.insert_with_key(keys.back(), Level::new_level(codes[rng() % codes.size()], "", LengthUnit::Meter,
                                                                 static_cast<float>(rng() % 40)));
        }
        // Added to the keys to pick from but not to the levels. It also keeps the list from being
        // empty, which the remainder further down relies on.
        keys.push_back(kDeleted);
        DestinationDictionary d;
        for (std::uint32_t i = 0, count = rng() % 90; i < count; ++i) {
            Destination x;
            x.id = DestinationId(uuid());
            x.msg = atom();
            if (rng() % 3 == 0) x.msg_1 = atom();
            if (rng() % 5 == 0) x.msg_2 = atom();
            if (rng() % 5 != 0) x.level_key = keys[rng() % keys.size()];
            // Stored with no regard to the level, so live levels often come with a differing
            // stored code that has to be ignored.
            if (rng() % 2 == 0) x.level_code = codes[rng() % codes.size()];
            x.weight = 1 + rng() % 100;
            if (rng() % 2 == 0) x.signing_distance_m = static_cast<float>(rng() % 100) / 8.0f;
            x.is_active = rng() % 4 != 0;
            d.insert_destination(x);
        }
        for (std::uint32_t g = 0, count = rng() % 25; g < count; ++g) {
            DestinationGroup group;
            group.id = DestinationGroupId(uuid());
            group.msg = atom();
            if (rng() % 3 == 0) group.expand_distance_m = static_cast<float>(rng() % 60);
            if (rng() % 3 == 0) group.expand_on_ambiguity_override = AmbiguityOverride::Expand;
            d.insert_group(group);
        }

        const LevelOrder order = level_order(levels);
        // Holds pointers into the dictionary, which is not changed any more from here on.
        std::vector<std::pair<DestinationCsvSortKey, const Destination*>> sorted;
        for (const auto& [id, x] : d.destinations) sorted.emplace_back(destination_sort_key(levels, order, x, id), &x);
        // No stable sort is needed, because the key ends with the id and two destinations cannot
        // tie. Only the keys are compared, not the pointers.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Gathered in id order, which the stable sort then keeps for groups with equal messages.
        std::vector<const DestinationGroup*> groups;
        for (const auto& [id, group] : d.groups) groups.push_back(&group);
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto* a, const auto* b) { return a->msg.sort_key() < b->msg.sort_key(); });
        std::vector<DestinationCsvExportRow> expected;
        for (const auto& [key, x] : sorted) expected.push_back(reference_row(*x, levels));
        for (const DestinationGroup* group : groups) expected.push_back(reference_row(*group));

        const auto rows = destination_csv_export_rows(d, levels);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(rows.size(), expected.size()) << "round " << round;
        // Compared row by row, so a failure names the first place where the order or a cell
        // departs, with both ids and messages.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], expected[i]) << "round " << round << ", row " << i << ": " << rows[i].id << " "
                                            << rows[i].msg << " against " << expected[i].id << " " << expected[i].msg;
        }
    }
}

// The template bundle, byte for byte.
const std::string kTemplateRows =
    ",dest,L1,text,Gate A | \u5317\u53e3 | \u0645\u062f\u062e\u0644,text,\u5317\u53e3,text,A \u0645\u062f\u062e\u0644,"
    "50,30,,,yes\n"
    ",dest,L1,number,12,,,,,50,20,,,yes\n"
    ",group,,text,Amenities,,,,,50,30,15,expand,yes\n";

// The template's rows have empty ids and spell out the modes ("text", "number") where the export
// writes "t" and "n". The whole text is compared, so any change to the template has to be made
// here as well.
TEST(DictionaryCsvTemplates, ComeOutByteForByte) {
    EXPECT_EQ(destination_dictionary_template_destinations_csv_bytes(',', false), kDestinationHeader + "\n" + kTemplateRows);
    EXPECT_EQ(destination_dictionary_template_destinations_csv_bytes(',', true),
              "\xEF\xBB\xBF" + kDestinationHeader + "\n" + kTemplateRows);

    // With "|" the first message holds the delimiter and is quoted.
    const auto bars = destination_dictionary_template_destinations_csv_bytes('|', false);
    ASSERT_TRUE(bars);
    EXPECT_NE(bars->find("|dest|L1|text|\"Gate A | \u5317\u53e3 | \u0645\u062f\u062e\u0644\"|text|"),
              std::string::npos);

    const auto tabs = destination_dictionary_template_destinations_csv_bytes('\t', false);
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->starts_with("id\tkind\tlevel_code\tmsg_mode\tmsg\t"));

    // The header alone, as memberships need ids and the template's rows have none. The export of
    // an empty dictionary differs: it writes no header.
    EXPECT_EQ(destination_dictionary_template_memberships_csv_bytes(';', false),
              "relation_kind;from_kind;from_id;to_kind;to_id\n");
    EXPECT_EQ(destination_dictionary_template_memberships_csv_bytes(',', true),
              "\xEF\xBB\xBFrelation_kind,from_kind,from_id,to_kind,to_id\n");
}

TEST(DictionaryCsvTemplates, BundleHoldsThreeFilesWithTheInstructions) {
    const std::string_view instructions = destination_dictionary_template_instructions();
    // Size and line count together pin the wording: an edit to the instructions fails here until
    // both numbers are adjusted.
    EXPECT_EQ(instructions.size(), 1017u);
    EXPECT_EQ(std::count(instructions.begin(), instructions.end(), '\n'), 21);
    EXPECT_TRUE(instructions.starts_with("Destination dictionary CSV bundle\n\nDestinations CSV\n"));
    EXPECT_NE(instructions.find("- Kind accepts `dest` or `group`.\n"), std::string_view::npos);
    EXPECT_TRUE(instructions.ends_with(
        "- Start from an exported bundle when updating existing dictionary rows or adding membership data.\n"));

    // The mark goes into the two CSV files only; the instructions are the same bytes either way.
    for (const bool bom : {false, true}) {
        const auto files = destination_dictionary_template_files("Hospital", "-dd", ';', bom);
        ASSERT_TRUE(files);
        // Must hold before the three files are read by position.
        ASSERT_EQ(files->size(), 3u);
        EXPECT_EQ((*files)[0].name, "Hospital-dd-destinations.csv");
        EXPECT_EQ((*files)[0].bytes, destination_dictionary_template_destinations_csv_bytes(';', bom).value());
        EXPECT_EQ((*files)[1].name, "Hospital-dd-memberships.csv");
        EXPECT_EQ((*files)[1].bytes, destination_dictionary_template_memberships_csv_bytes(';', bom).value());
        EXPECT_EQ((*files)[2], (CsvFile{"instructions.txt", std::string(instructions)}));
    }
}

}  // namespace

}  // namespace dest_dict_csv_export_test
