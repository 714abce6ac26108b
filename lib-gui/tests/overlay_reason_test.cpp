// The overlay rows' matching against a face's plan and the reason panel's lines,
// compared as English text.
#include <gtest/gtest.h>

#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_gui/views/inspection/reason_lines.hpp"

namespace overlay_reason_test {

namespace {

using lib_gui::views::inspection::ReasonLine;
using lib_gui::views::inspection::RouteAggregationTelemetry;
using lib_gui::views::inspection::SignOverlayRow;
using lib_model::PathPointId;
using lib_model::messaging::AggregationReason;
using lib_model::messaging::AmbiguitySource;
using lib_model::messaging::RouteAggregatedMessage;
using lib_model::messaging::RouteAggregationPlan;
using lib_model::messaging::RouteAggregationTrace;
using lib_model::messaging::TraceStage;
using Detail = lib_model::messaging::RouteAggregationTraceDetail;
namespace inspection = lib_gui::views::inspection;

// The catalogue isolates every argument (U+2068 … U+2069); the cases read without.
std::string without_isolates(std::string text) {
    // Both marks are spelled as their three UTF-8 bytes. Opening and closing marks are removed in
    // separate passes, so a mark without its partner goes too.
    for (const std::string mark : {"\xE2\x81\xA8", "\xE2\x81\xA9"}) {
        // The search starts again from the front after an erase. It ends because the text gets
        // three bytes shorter each time, and text without the mark is left as it is.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
    }
    return text;
}

// Flattens the panel's lines to plain strings so that a case can be compared as one vector. The
// kind of a line survives as a marker: a separator becomes "---", a strong line gets "# " in
// front, and other lines stay bare.
std::vector<std::string> lines_of(const SignOverlayRow& row) {
    std::vector<std::string> out;
    // The test passes its own distance formatter, so the expected texts don't depend on the GUI's
    // unit formatting. The cast drops decimals, 42.0f becoming "42 m", which is why the distances
    // in these tests are whole numbers.
    for (const auto& line : inspection::sign_overlay_reason_lines(
             row, lib_gui::i18n::fallback_context(), [](float d) { return std::to_string(static_cast<int>(d)) + " m"; })) {
        // A separator's own text is ignored, so a case fixes where separators stand but not what
        // they hold.
        out.push_back(line.kind == ReasonLine::Kind::Separator ? "---"
                      : line.kind == ReasonLine::Kind::Strong  ? "# " + without_isolates(line.text)
                                                               : without_isolates(line.text));
    }
    return out;
}

// Builds a message with nothing but a reason and a number of covered targets. The ids are freshly
// generated, so two calls never describe the same targets; a trace meant to belong to the message
// has to copy its list. With 0 targets the list stays empty for the caller to fill.
RouteAggregatedMessage aggregated(AggregationReason reason, std::size_t targets) {
    RouteAggregatedMessage m;
    m.reason = reason;
    for (std::size_t i = 0; i < targets; ++i) m.covered_target_point_ids.push_back(PathPointId::new_v4());
    return m;
}

// Wraps one detail struct as a trace. The stage defaults to Disclosure, whose lines the cases
// expect under "# Aggregation trace"; the capacity cases pass TraceStage::Capacity and expect "#
// Capacity packaging". The covered targets stay empty unless the caller sets them.
RouteAggregationTrace trace(Detail::Kind kind, TraceStage stage = TraceStage::Disclosure) {
    RouteAggregationTrace t;
    t.detail.kind = std::move(kind);
    t.stage = stage;
    return t;
}

// Table of rows with the full list of lines expected for them. Comparing whole lists also catches
// a section that should be absent, not just a wrong text. The first line states whether the
// message is displayed, the second says why.
TEST(OverlayReasonLines, StatusRules) {
    struct Case {
        std::string name;
        SignOverlayRow row;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    {
        SignOverlayRow r;
        r.manual = true;
        r.selected = true;
        cases.push_back({"manual shown", r, {"# Displayed", "Manual message selected by the user."}});
        // The case pushed above holds its own copy of the row, so changing r here makes a second
        // case without touching the first.
        r.selected = false;
        cases.push_back({"manual hidden", r, {"# Not displayed", "Manual message hidden by the user."}});
    }
    {
        SignOverlayRow r;
        // Without an aggregated message, traces or telemetry the panel ends after the status and
        // its reason, so no separator is expected either.
        r.identification = true;
        r.selected = true;
        cases.push_back({"identification", r, {"# Displayed", "Identification message."}});
    }
    {
        SignOverlayRow r;
        r.selected = true;
        // The override records what the user asked for and selected records the outcome. Where the
        // two agree, as in both cases of this block, the override itself is given as the reason.
        r.manual_selected_override = true;
        cases.push_back({"override shown", r, {"# Displayed", "Displayed because of manual override by the user."}});
        r.selected = false;
        r.manual_selected_override = false;
        cases.push_back({"override hidden", r,
                         {"# Not displayed", "Not selected for display because of manual override by the user."}});
    }
    {
        // Hidden by capacity, with the state the message had before the overflow.
        SignOverlayRow r;
        // Here the two disagree: the user forced the message visible, yet selected keeps its
        // default and the row counts as hidden. That combination reads as exceeded capacity.
        r.manual_selected_override = true;
        // The reason shows up twice in the expected lines, once as the state before the overflow
        // and once in the aggregation section.
        r.aggregated_message = aggregated(AggregationReason::Distance, 1);
        cases.push_back({"capacity hidden", r,
                         {"# Not displayed", "Not selected for display because sign-face capacity was exceeded.",
                          "Message state before overflow: collapsed by distance.", "---",
                          "Aggregation: collapsed by distance", "Covered destinations: 1"}});
        // With a linked override active the text blames the message that took the slot, and the
        // line about the state before the overflow disappears. The aggregation section stays the
        // same.
        r.linked_override_active = true;
        cases.push_back({"displaced", r,
                         {"# Not displayed",
                          "Not selected for display because a different message was forced visible by manual override "
                          "and used this message's capacity slot.",
                          "---", "Aggregation: collapsed by distance", "Covered destinations: 1"}});
    }
    {
        // Partial coverage wins over a first-hop conflict.
        SignOverlayRow r;
        r.selected = true;
        // The conflict is pushed first on purpose: the status text must still come from the
        // partial coverage that follows, while the trace section lists both in the order they were
        // added. The two ids here give "2 first hops".
        r.traces.push_back(trace(Detail::FirstHopConflict{{PathPointId::new_v4(), PathPointId::new_v4()}}));
        // The numbers 2 and 5 become "2 of 5 destinations", and the single id gives the singular
        // "1 destination is resolved on other sign faces."
        r.traces.push_back(trace(Detail::PartialCoverage{{PathPointId::new_v4()}, 2, 5}));
        cases.push_back(
            {"partial", r,
             {"# Displayed",
              "Shown at destination level because a higher-level group could not collapse from this face's partial "
              "sign-wide subtree.",
              "---", "# Aggregation trace",
              "Expanded by decision-point first-hop conflict: sibling signs use 2 first hops for this higher-level "
              "group.",
              "A higher-level group stayed expanded because this face resolves 2 of 5 destinations in that group.",
              "1 destination is resolved on other sign faces."}});
    }
    {
        // The collapse trace of the message itself decides between the two readings.
        for (const std::uint64_t branches : {1u, 2u}) {
            SignOverlayRow r;
            r.selected = true;
            r.aggregated_message = aggregated(AggregationReason::Distance, 3);
            // Threshold, branch count and distance, in that order: 10 and 42 give "42 m >= 10 m".
            // Since the distance test passes in both rounds, the branch count alone changes the
            // status text.
            auto t = trace(Detail::Collapsed{10.0f, branches, 42.0f});
            // Gives the trace the very targets of the message, which marks it as the message's
            // own. A second call to aggregated would generate other ids.
            t.covered_target_point_ids = r.aggregated_message->covered_target_point_ids;
            r.traces.push_back(t);
            // One branch reads as a plain collapse without ambiguity; two branches mean that an
            // expansion was possible and was suppressed.
            cases.push_back(
                {"collapsed " + std::to_string(branches), r,
                 {"# Displayed",
                  branches == 1 ? "Shown as a collapsed group because it is beyond the expansion threshold and there is "
                                  "no first-hop ambiguity."
                                : "Shown as a collapsed group because expansion was suppressed by ambiguity override.",
                  "Covers 3 destinations.", "---", "Aggregation: collapsed by distance", "Covered destinations: 3", "---",
                  "# Aggregation trace", "Collapsed by distance: 42 m >= 10 m.",
                  "Branch count: " + std::to_string(branches) + "."}});
        }
    }
    {
        // An ambiguity trace first: no "higher" ambiguity line after it.
        SignOverlayRow r;
        r.selected = true;
        r.aggregated_message = aggregated(AggregationReason::Ambiguity, 1);
        // The source OverrideExpand sets both the status text and the words "via override" in the
        // trace line, with 3 branches at 12 m.
        r.traces.push_back(trace(Detail::AmbiguityExpanded{3, 12.0f, AmbiguitySource::OverrideExpand}));
        // This second trace, with 2 branches at 8 m, must leave no line behind: the expected list
        // ends with the 12 m expansion.
        r.traces.push_back(trace(Detail::AmbiguitySuppressed{2, 8.0f, AmbiguitySource::Policy}));
        cases.push_back({"ambiguity", r,
                         {"# Displayed", "Shown at destination level because ambiguity override forced expansion.", "---",
                          "Aggregation: expanded by ambiguity", "Covered destinations: 1", "---", "# Aggregation trace",
                          "Expanded by ambiguity via override: 3 outgoing branches at 12 m."}});
    }
    {
        // A hidden message whose last capacity trace is a face limit: the capacity
        // section only.
        SignOverlayRow r;
        // Telemetry is present but holds its default values, and the expected lines contain no "#
        // Plan telemetry" section for it.
        r.telemetry = RouteAggregationTelemetry{};
        // The cutoff is given as coverage 4, weight 1.5 and distance 30 but printed with the
        // weight first. The last number, 2, is the overflow. The row has no aggregated message, so
        // the capacity section directly follows the status.
        r.traces.push_back(trace(Detail::CapacityOverflow{lib_model::messaging::CapacityCutoff{4, 1.5f, 30.0f}, 6, 6, 2, false},
                                 TraceStage::Capacity));
        cases.push_back({"face limit", r,
                         {"# Not displayed", "Not selected for display because sign-face capacity was exceeded.", "---",
                          "# Capacity packaging", "Face capacity limit 6. Retained 6, overflowed 2.",
                          "Cutoff utility: weight=1.5 coverage=4 distance=30 m."}});
    }
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case name
    // tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(lines_of(c.row), c.lines) << c.name;
}

// One row that fills the aggregation, capacity, telemetry and route choice sections together,
// which fixes their order. Lists with one entry check the singular forms.
TEST(OverlayReasonLines, MergesTelemetryAndRouteChoiceWithPluralForms) {
    SignOverlayRow r;
    r.selected = true;
    r.aggregated_message = aggregated(AggregationReason::Capacity, 1);
    // The candidate's utility is printed as p, c and d, from priority weight 3, coverage 4 and
    // distance 20. The reduction of 2 and the depth of 1 are worded separately.
    lib_model::messaging::RouteAggregationMergeCandidateTrace chosen;
    chosen.selected = true;
    chosen.reduction = 2;
    chosen.depth = 1;
    chosen.priority_weight = 3.0f;
    chosen.coverage = 4;
    chosen.distance = 20.0f;
    // Seven messages are merged down to five under a limit of five, and the one candidate in the
    // list gives "1 merge candidate".
    r.traces.push_back(trace(Detail::CapacityMerge{{chosen}, 5, 7, 5}, TraceStage::Capacity));
    // Eight different values, so a counter printed in the wrong place changes the text: 1 to 3
    // belong to disclosure, 4 to 6 to capacity, 7 and 8 to the messages.
    r.telemetry = RouteAggregationTelemetry{1, 2, 3, 4, 5, 6, 7, 8};
    const PathPointId dp = PathPointId::new_v4();
    const PathPointId tp = PathPointId::new_v4();
    // The path has the same two points as the accepted route below. The route choice section
    // depends on that equality.
    r.path = std::vector<PathPointId>{dp, tp};
    lib_model::routing::RouteChoiceDiagnostics choice;
    choice.accepted.path = lib_model::sign_msg::RoutePath{dp, tp};
    lib_model::routing::RouteChoiceRejected lost;
    lost.reason.kind = lib_model::routing::RouteChoiceRejectReason::FirstHopWeight{};
    choice.rejected = {lost};
    // The row keeps its own copy of the diagnostics, so the later change to the rejected list has
    // to go through r.route_choice.
    r.route_choice = choice;
    EXPECT_EQ(lines_of(r), (std::vector<std::string>{
                               "# Displayed", "Retained after capacity packing.", "---",
                               "Aggregation: packed for capacity", "Covered destinations: 1", "---",
                               "# Capacity packaging", "Merged for capacity: 7 -> 5 messages with limit 5.",
                               "Considered 1 merge candidate.",
                               "Selected merge reduces 2 messages, depth 1, utility p=3 c=4 d=20 m.", "---",
                               "# Plan telemetry", "Disclosure: 1 considered, 2 collapsed, 3 ambiguity expansions.",
                               "Capacity: 4 rounds, 5 candidates, 6 applied merges.",
                               "Messages: 7 selected, 8 overflow.", "---", "# Route choice",
                               "Found 1 alternative route to this target.",
                               "1 alternative route lost on first-hop weight."}));
    // A path other than the accepted route shows no route choice; none at all reads "none".
    r.path = std::vector<PathPointId>{tp};
    // With the section gone, the last line is the one that ends the telemetry.
    EXPECT_EQ(lines_of(r).back(), "Messages: 7 selected, 8 overflow.");
    r.path = std::vector<PathPointId>{dp, tp};
    r.route_choice->rejected.clear();
    EXPECT_EQ(lines_of(r).back(), "No alternative outgoing branches reached this target.");
}

// Four planned messages cover the same target and differ in distance and direction, so the test
// shows which of these decides and in which list the search is made.
TEST(OverlayRows, MatchingPrefersTheNearestDistanceAndTheRightList) {
    const PathPointId tp = PathPointId::new_v4();
    lib_model::sign_msg::SignMsgDirAuto dir;
    dir.target_point = tp;
    dir.distance = 10.0f;
    dir.direction = lib_model::sign::sign_type::enums::Direction::Left;
    dir.selected = true;
    RouteAggregationPlan plan;
    // The wanted target stands second in the covered list, behind an unrelated one, so a match
    // that looked at the first entry alone would fail.
    const auto planned = [&](float distance, lib_model::sign::sign_type::enums::Direction direction) {
        RouteAggregatedMessage m;
        m.covered_target_point_ids = {PathPointId::new_v4(), tp};
        m.distance = distance;
        m.direction = direction;
        return m;
    };
    // Measured from the message's 10 m, the gaps are 20, 2, 2 and 2. The 12 m entry pointing right
    // comes before the 8 m one and is just as near, so it loses by its direction.
    plan.messages = {planned(30, lib_model::sign::sign_type::enums::Direction::Left), planned(12, lib_model::sign::sign_type::enums::Direction::Right),
                     planned(8, lib_model::sign::sign_type::enums::Direction::Left), planned(12, lib_model::sign::sign_type::enums::Direction::Left)};
    const lib_model::sign_msg::SignMsgType message{dir};
    const auto found = inspection::matching_aggregation_message(message, plan);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->distance, 8.0f);  // 8 and 12 are equally near: the earlier wins
    // A hidden message is looked for in the overflow only.
    dir.selected = false;
    // The plan's messages still hold the 8 m match found above, so an empty result proves that a
    // hidden message doesn't fall back to them.
    EXPECT_FALSE(inspection::matching_aggregation_message(lib_model::sign_msg::SignMsgType{dir}, plan));
    plan.overflow_messages = {planned(9, lib_model::sign::sign_type::enums::Direction::Left)};
    EXPECT_EQ(inspection::matching_aggregation_message(lib_model::sign_msg::SignMsgType{dir}, plan)->distance, 9.0f);
    // Identification and manual messages never match.
    lib_model::sign_msg::SignMsgIdAuto id;
    id.target_point = tp;
    id.selected = true;
    // The message names the covered target and is selected, so its type is what rules it out.
    EXPECT_FALSE(inspection::matching_aggregation_message(lib_model::sign_msg::SignMsgType{id}, plan));
}

// Follows the order in which a path is looked for: a planned leaf for the target first, then the
// route stored in a direction message, then nothing.
TEST(OverlayRows, PathFallsBackToTheDirectionMessagesOwnRoute) {
    const PathPointId tp = PathPointId::new_v4();
    const PathPointId hop = PathPointId::new_v4();
    lib_model::sign_msg::SignMsgDirAuto dir;
    dir.target_point = tp;
    dir.path = lib_model::sign_msg::RoutePath{hop, tp};
    lib_model::sign_msg::SignMsgNavAuto nav;
    nav.target_point = tp;
    RouteAggregationPlan plan;
    // Starts without targets, then covers exactly the inspected one, so the missing leaves are
    // what forces the fallback.
    RouteAggregatedMessage m = aggregated(AggregationReason::Destination, 0);
    m.covered_target_point_ids = {tp};
    // No candidate covers the target: the stored path for a direction message, nothing for navigation.
    EXPECT_EQ(inspection::overlay_path_for_msg(lib_model::sign_msg::SignMsgType{dir}, &plan, &m),
              (std::vector<PathPointId>{hop, tp}));
    EXPECT_FALSE(inspection::overlay_path_for_msg(lib_model::sign_msg::SignMsgType{nav}, &plan, &m));
    // Candidates: the nearer wins, the first hop preferred.
    lib_model::messaging::RouteLeafCandidate far;
    far.target_point_id = tp;
    far.first_hop_point_id = hop;
    far.distance = 20;
    far.path = lib_model::sign_msg::RoutePath{hop, tp};
    // The copy keeps the target, so both leaves are candidates for it; distance, first hop and
    // path differ.
    auto near = far;
    near.distance = 5;
    near.first_hop_point_id = PathPointId::new_v4();
    near.path = lib_model::sign_msg::RoutePath{near.first_hop_point_id, tp};
    plan.leaves = {far, near};
    // The aggregated message now leaves by the far leaf's first hop, and that outweighs the
    // shorter distance: the 20 m path is expected, not the 5 m one.
    m.first_hop_point_id = hop;
    EXPECT_EQ(inspection::overlay_path_for_msg(lib_model::sign_msg::SignMsgType{nav}, &plan, &m), far.path.to_vector());
    // A fresh id matches the first hop of neither leaf, so distance decides and the 5 m path is
    // returned.
    m.first_hop_point_id = PathPointId::new_v4();
    EXPECT_EQ(inspection::overlay_path_for_msg(lib_model::sign_msg::SignMsgType{nav}, &plan, &m), near.path.to_vector());
}

}  // namespace

}  // namespace overlay_reason_test
