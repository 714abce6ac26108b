// The inspection overlays' rows built from a small generated model: the per-sign face
// context (face order, labels, plans), one message's row on its own, the open sign
// overlay's sections and the signs whose messages lead to an inspected target point.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_gui/views/face_order.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "sign_messages_fixture.hpp"

namespace overlay_rows_test {

namespace {

namespace overlay_rows_inspection = lib_gui::views::inspection;
using OverlayRowsModel = sign_messages_fixture::SignedModel;
using lib_model::PathPointId;
using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgType;

// A decision point with two targets bound to destinations ("North" straight ahead,
// "East" to the right), joined to it; a one-face direction sign stands there.
struct OverlayRowsCrossing : OverlayRowsModel {
    PathPointId north;
    PathPointId east;
    // The destinations are created by member initialisers, which run after the base fixture is
    // built and before the constructor body. The body can therefore bind the targets to them.
    lib_model::DestinationId north_destination = destination("North");
    lib_model::DestinationId east_destination = destination("East");

    OverlayRowsCrossing() {
        north = bound_target({0.0f, 20.0f}, north_destination);
        east = bound_target({20.0f, 0.0f}, east_destination);
    }
    // Creates a target point, binds it to a destination and joins it to the crossing. The model is
    // edited by node index, but the id is returned because messages, routes and overlays name a
    // target by id.
    PathPointId bound_target(lib_geometry::Pos2 pos, const lib_model::DestinationId& bound) {
        const auto index = point(pos, lib_model::path::PathPointKind::TargetPoint);
        (*model.pathpoint_mut(index))->destination_id = bound;
        join(at, index);
        return id_of(index);
    }
    // Changes the one-face sign type, so the other types keep their capacity. The tests call it
    // before they place signs, so that messages generated with a sign already fall under the
    // limit.
    void limit_single_face_to(std::uint64_t messages) {
        model.sign_types.get_mut(single)->faces[0].message_capacity =
            lib_model::sign::sign_type::FaceMessageCapacity{messages, 0, messages};
    }
    // Collects a sign's direction messages from whichever face they are on. The pointers refer to
    // messages held by the model, so use them before the model's messages are changed again.
    std::vector<std::pair<SignMsgKey, const SignMsgDirAuto*>> direction_messages(const SignKey& sign) const {
        std::vector<std::pair<SignMsgKey, const SignMsgDirAuto*>> found;
        for (const auto& [key, message] : model.sign_messages) {
            // Null for manual, identification and other message types, which are thereby left out.
            const auto* dir = message.get_if<SignMsgDirAuto>();
            if (dir != nullptr && dir->sfk.sign == sign) found.emplace_back(key, dir);
        }
        return found;
    }
};

// Goes through the kinds of sign in turn: unknown, one face, named faces, fingerpost, and at last
// a sign whose type has been removed. That removal comes at the end because the earlier parts need
// the type.
TEST(OverlayFaceContext, FaceOrderLabelsAndFingerpostFlag) {
    OverlayRowsCrossing m;
    EXPECT_FALSE(overlay_rows_inspection::build_overlay_face_context(m.model, SignKey::new_v4()));

    // One face of a single-sided type: no suffix, so the English "Face".
    const SignKey single = m.sign(m.at, m.single);
    auto context = overlay_rows_inspection::build_overlay_face_context(m.model, single);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->face_refs, (std::vector<SignFaceRef>{{single, 0}}));
    EXPECT_EQ(context->face_labels.at({single, 0}), "Face");
    EXPECT_FALSE(context->fingerpost);
    // The face has an entry in the plans, which is where the row builders look for aggregated
    // messages.
    EXPECT_TRUE(context->plans.contains({single, 0}));

    // Named faces are listed by their labels, not by index.
    m.model.sign_types.get_mut(m.double_sided)->faces[0].face_name = "West";
    // Index 0 is now "West" and index 1 "East". Both names are set before the context is built,
    // and sorting by label puts index 1 first.
    m.model.sign_types.get_mut(m.double_sided)->faces[1].face_name = "East";
    const SignKey two = m.sign(m.at, m.double_sided);
    context = overlay_rows_inspection::build_overlay_face_context(m.model, two);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->face_refs, (std::vector<SignFaceRef>{{two, 1}, {two, 0}}));
    EXPECT_EQ(context->face_labels.at({two, 0}), "West");
    EXPECT_EQ(context->face_labels.at({two, 1}), "East");

    // Fingerpost faces by the centre angles of their sectors.
    const SignKey post = m.sign(m.at, m.fingerpost);
    context = overlay_rows_inspection::build_overlay_face_context(m.model, post);
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->fingerpost);
    // The type is needed by the sort key below, which works from the type, the face index and the
    // label.
    const auto* type = m.model.sign_types.get(m.fingerpost);
    // With fewer than two faces the loop below would compare nothing and the test would pass
    // without checking the order.
    ASSERT_GE(context->face_refs.size(), 2u);
    // Checks the order through the sort key instead of listing angles: no face may have a smaller
    // key than the one before it. Equal keys are accepted.
    for (std::size_t i = 1; i < context->face_refs.size(); ++i) {
        const auto& a = context->face_refs[i - 1];
        const auto& b = context->face_refs[i];
        EXPECT_LE(lib_gui::views::sign_face_sort_key(*type, a.face_idx, context->face_labels.at(a)),
                  lib_gui::views::sign_face_sort_key(*type, b.face_idx, context->face_labels.at(b)));
    }

    // A sign whose type is gone keeps its faces in index order under "Face", unplanned
    // plans aside.
    (void)m.model.sign_types.remove(m.double_sided);
    // The same sign as before, whose faces were listed 1, 0 by name. Without the type the names
    // are gone, so the order returns to 0, 1 and the label to "Face".
    context = overlay_rows_inspection::build_overlay_face_context(m.model, two);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->face_refs, (std::vector<SignFaceRef>{{two, 0}, {two, 1}}));
    EXPECT_EQ(context->face_labels.at({two, 1}), "Face");
    EXPECT_FALSE(context->fingerpost);
}

// Checks that a row built from a message alone agrees with the plan of its face and with the
// routes of its decision point.
TEST(OverlayRow, GeneratedDirectionMessagesMatchTheirPlan) {
    OverlayRowsCrossing m;
    const SignKey sign = m.sign(m.at, m.single);
    const auto messages = m.direction_messages(sign);
    // One message for each of the two targets. Stopping here on another count keeps the loop from
    // passing with nothing to check.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& [key, dir] : messages) {
        // The message is handed over by value and without its key, so sign and face have to come
        // from the message itself.
        const auto row = overlay_rows_inspection::build_sign_overlay_row(m.model, SignMsgType{*dir});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->display_text, m.model.sign_message_display_text(SignMsgType{*dir}));
        EXPECT_TRUE(row->selected);
        EXPECT_FALSE(row->manual || row->identification || row->fingerpost);
        ASSERT_TRUE(row->aggregated_message);
        // The target must appear exactly once among the covered ones. This shows that the right
        // planned message was matched and that its list holds no duplicate of the target.
        EXPECT_TRUE(std::ranges::count(row->aggregated_message->covered_target_point_ids, dir->target_point) == 1);
        EXPECT_TRUE(row->telemetry);
        ASSERT_TRUE(row->path);
        // Guards the call to back() below, which needs a path with at least one point.
        ASSERT_FALSE(row->path->empty());
        EXPECT_EQ(row->path->back(), dir->target_point);
        ASSERT_TRUE(row->route_choice);
        // The crossing has two targets, so the row must carry the choice for this message's target
        // and not merely some choice.
        EXPECT_EQ(row->route_choice->target_point_id, dir->target_point);
        EXPECT_EQ(row->distance, dir->distance);
        EXPECT_TRUE(row->direction_icon);
    }
}

// Manual and identification messages have no counterpart in a plan, so their rows come without
// aggregation data. Route choice and direction icon depend on what the message itself names.
TEST(OverlayRow, MessagesWithoutPlanOrSign) {
    OverlayRowsCrossing m;
    const SignKey sign = m.sign(m.at, m.single);
    const SignFaceRef face{sign, 0};

    // Holds the key of a stored message and the two results that differ from case to case. What
    // the cases have in common is checked in the loop.
    struct Case {
        const char* name;
        SignMsgKey key;
        bool route_choice;
        bool direction_icon;
    };
    // The helpers add their messages to the model while the array is being initialised, so all
    // three are there before the first row is built. The first case names a destination but no
    // target point and gets no route choice; the identification message names the target and gets
    // one.
    const Case cases[] = {
        {"manual towards a target", m.manual(face, m.north_destination, std::nullopt, 5.0f), false, false},
        {"manual with a direction", m.manual(face, std::nullopt, lib_model::sign::sign_type::enums::Direction::Left),
         false, true},
        {"identification", m.identification_message(face, m.north), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = overlay_rows_inspection::build_sign_overlay_row(m.model, *m.model.sign_messages.find(c.key));
        ASSERT_TRUE(row);
        // Aggregated message, traces and telemetry are missing together: the latter two describe a
        // match in the plan, and there is none.
        EXPECT_FALSE(row->aggregated_message);
        EXPECT_TRUE(row->traces.empty());
        EXPECT_FALSE(row->telemetry);
        EXPECT_EQ(row->route_choice.has_value(), c.route_choice);
        EXPECT_EQ(row->direction_icon.has_value(), c.direction_icon);
    }

    // A manual message naming a target point gets that target's route choice.
    lib_model::sign_msg::SignMsgManual manual;
    // This message is never inserted into the model. A row can be built from it all the same,
    // since its face and target say enough.
    manual.sfk = face;
    manual.target_point = m.east;
    const auto row = overlay_rows_inspection::build_sign_overlay_row(m.model, SignMsgType{manual});
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->route_choice);
    EXPECT_EQ(row->route_choice->target_point_id, m.east);
    EXPECT_TRUE(row->manual);

    // A message of a sign that is not there gets no row.
    manual.sfk = SignFaceRef{SignKey::new_v4(), 0};
    EXPECT_FALSE(overlay_rows_inspection::build_sign_overlay_row(m.model, SignMsgType{manual}));
}

// The capacity of one message is set against two generated messages, so one is shown and the other
// overflows.
TEST(SignOverlayData, SectionsListShownRowsBeforeHiddenOnes) {
    OverlayRowsCrossing m;
    // Has to come before the sign is placed, so that its generated messages are split into one
    // selected and one hidden.
    m.limit_single_face_to(1);
    const SignKey sign = m.sign(m.at, m.single);
    EXPECT_FALSE(overlay_rows_inspection::build_sign_overlay_data(m.model, SignKey::new_v4()));

    const auto data = overlay_rows_inspection::build_sign_overlay_data(m.model, sign);
    ASSERT_TRUE(data);
    // The title is the sign's display code, the same text the model gives for the key.
    EXPECT_EQ(data->title, *m.model.sign_display_code(sign));
    EXPECT_EQ(data->sign, sign);
    EXPECT_FALSE(data->pinned);
    // A single section is expected for the one face, and the assertion protects the call to
    // front() below.
    ASSERT_EQ(data->sections.size(), 1u);
    const auto& section = data->sections.front();
    EXPECT_EQ(section.label, "Face");
    ASSERT_EQ(section.rows.size(), 2u);
    // Two rows but a count of one: hidden messages stay listed and don't add to the selected
    // count.
    EXPECT_EQ(section.selected_count, 1u);
    EXPECT_TRUE(section.rows[0].selected);
    EXPECT_FALSE(section.rows[1].selected);
    // The hidden message is matched among the plan's overflow.
    EXPECT_TRUE(section.rows[0].aggregated_message);
    EXPECT_TRUE(section.rows[1].aggregated_message);
    // Telemetry describes the whole plan, so the hidden row carries it as well once its message
    // has been matched.
    EXPECT_TRUE(section.rows[1].telemetry);

    // A sign with messages on one face only: the other face has no section.
    const SignKey two = m.sign(m.at, m.double_sided);
    const auto both = overlay_rows_inspection::build_sign_overlay_data(m.model, two);
    ASSERT_TRUE(both);
    // The number of sections is left open, because it depends on how the messages fall on the two
    // faces. The rule checked is that no section is empty.
    for (const auto& s : both->sections) EXPECT_FALSE(s.rows.empty());
}

// Two signs at the same crossing each have a generated message for both targets. Inspecting one
// target must keep both signs but filter their rows.
TEST(TargetMessageOverlayData, SignsWhoseMessagesLeadToTheTarget) {
    OverlayRowsCrossing m;
    const SignKey first = m.sign(m.at, m.single);
    const SignKey second = m.sign(m.at, m.single);
    // A manual message for the other destination only: not listed.
    (void)m.manual({second, 0}, m.east_destination);

    const auto data = overlay_rows_inspection::build_target_message_overlay_data(m.model, m.ground, m.north, true);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->target, m.north);
    EXPECT_TRUE(data->pinned);
    ASSERT_EQ(data->signs.size(), 2u);
    // The signs are ordered by title. The strict comparison also requires the two titles to
    // differ.
    EXPECT_LT(data->signs[0].title, data->signs[1].title);
    for (const auto& sign : data->signs) {
        // Either sign may come first, since the titles decide the order and not the order of
        // creation.
        EXPECT_TRUE(sign.sign == first || sign.sign == second);
        ASSERT_EQ(sign.sections.size(), 1u);
        // One row per sign remains: the generated message for "North". The messages for "East",
        // generated or manual, are filtered out.
        ASSERT_EQ(sign.sections[0].rows.size(), 1u);
        const auto& row = sign.sections[0].rows[0];
        ASSERT_TRUE(row.path);
        EXPECT_EQ(row.path->back(), m.north);
        ASSERT_TRUE(row.route_choice);
        // The path shown is the accepted route of the target's choice, so path and diagnostics
        // can't tell different stories.
        EXPECT_EQ(row.route_choice->accepted.path.to_vector(), *row.path);
    }

    // A target on another level, or none at all.
    const auto upstairs = m.point({0.0f, 0.0f}, lib_model::path::PathPointKind::TargetPoint, &m.upper);
    // The point exists, but on the upper level, so asking for it on the ground level gives no
    // overlay.
    EXPECT_FALSE(overlay_rows_inspection::build_target_message_overlay_data(m.model, m.ground, m.id_of(upstairs), false));
    EXPECT_FALSE(overlay_rows_inspection::build_target_message_overlay_data(m.model, m.ground, PathPointId::new_v4(), false));
}

// The target overlay as it was built before it shared one planning context between
// the signs of its level, planned only signs with routed messages and ordered only
// faces with two or more rows: every sign planned afresh, every face ordered.
std::optional<lib_gui::views::inspection::TargetMessageOverlayData> literal_target_message_overlay_data(
    const lib_model::model::Model& model, const lib_model::LevelKey& level, const PathPointId& target, bool pinned) {
    using namespace lib_gui::views::inspection;
    const auto point = model.pathpoint_by_id(target);
    // An unknown point or one on another level gives no overlay at all. This differs from a point
    // on the level to which no message leads, which gives an overlay without signs.
    if (!point || (*point)->level_key != level) return std::nullopt;
    TargetMessageOverlayData data;
    data.target = target;
    data.pinned = pinned;
    for (const auto& [key, sign] : model.signs_iter_for_level(level)) {
        auto title = model.sign_display_code(key);
        // A sign without a display code has no title to be shown or sorted by, so it is left out.
        if (!title) continue;
        const auto context = overlay_rows_inspection::build_overlay_face_context(model, key);
        if (!context) continue;
        auto all_choices = lib_model::routing::route_choice_diagnostics_for_dp_id(model, sign->decision_point);
        // The vector has to live as long as the pointer taken from it below, so it is held for the
        // whole round of the sign. Missing diagnostics become an empty list, and the rows are
        // still built.
        const auto choices = all_choices ? std::move(*all_choices) : std::vector<lib_model::routing::RouteChoiceDiagnostics>{};
        const lib_model::routing::RouteChoiceDiagnostics* choice = nullptr;
        for (const auto& c : choices) {
            // The first choice for the target wins; the pointer stays null when the decision point
            // has none.
            if (c.target_point_id == target) {
                choice = &c;
                break;
            }
        }
        TargetMessageOverlaySignData sign_data;
        sign_data.title = std::move(*title);
        sign_data.sign = key;
        // Following the context's face order gives the sections the order in which the faces are
        // displayed.
        for (const auto& face : context->face_refs) {
            const auto label = context->face_labels.find(face);
            if (label == context->face_labels.end()) continue;
            auto ordered = lib_model::model::ordered_sign_messages(model, face, false);
            if (!ordered) continue;
            const auto found_plan = context->plans.find(face);
            // A face without a plan still gets its rows, but without aggregated message, traces
            // and telemetry.
            const auto* plan = found_plan == context->plans.end() ? nullptr : &found_plan->second;
            SignOverlayFaceSection section;
            section.label = label->second;
            for (const auto& entry : ordered->messages) {
                const SignMsgType* message = model.sign_messages.find(entry.sign_msg_key);
                // The ordering hands out keys only, so the message itself is looked up and skipped
                // if the model has none under that key.
                if (message == nullptr) continue;
                std::optional<overlay_rows_inspection::RouteAggregatedMessage> aggregated;
                std::vector<overlay_rows_inspection::RouteAggregationTrace> traces;
                std::optional<RouteAggregationTelemetry> telemetry;
                if (plan != nullptr) {
                    // The match is made for the inspected target in particular, since one
                    // aggregated message can cover several.
                    aggregated = overlay_rows_inspection::matching_aggregation_message_for_target(*message, *plan, target);
                    if (aggregated) {
                        traces = overlay_rows_inspection::matching_aggregation_traces(*aggregated, *plan);
                        telemetry = RouteAggregationTelemetry::of(*plan);
                    }
                }
                // The test of relevance also takes the aggregated match, so the match must be
                // looked up before it. It must also run before the row is built, which moves that
                // match away.
                if (!overlay_rows_inspection::sign_message_points_to_target(model, *message, target, aggregated)) continue;
                std::optional<std::vector<PathPointId>> path;
                // The accepted route comes first. Without a choice a direction message falls back
                // to its stored path, and other messages get no path.
                if (choice != nullptr) {
                    path = choice->accepted.path.to_vector();
                } else if (const auto* dir = message->get_if<SignMsgDirAuto>()) {
                    path = dir->path.to_vector();
                }
                // Path, match and traces belong to this row and are moved in. The choice is
                // copied, because the sign's later rows use the same one.
                section.rows.push_back(overlay_rows_inspection::sign_overlay_row_from_msg(
                    model, *message, context->fingerpost, std::move(path), std::move(aggregated), std::move(traces),
                    telemetry, choice != nullptr ? std::optional(*choice) : std::nullopt));
                if (message->marked()) ++section.selected_count;
            }
            // Empty sections are dropped here and signs without sections below, so what remains
            // has at least one row.
            if (!section.rows.empty()) sign_data.sections.push_back(std::move(section));
        }
        if (!sign_data.sections.empty()) data.signs.push_back(std::move(sign_data));
    }
    // A stable sort keeps signs with equal titles in the order of the level's iteration. The
    // comparison with the other builder depends on that, as it includes the order of the signs.
    std::ranges::stable_sort(data.signs, [](const auto& a, const auto& b) { return a.title < b.title; });
    return data;
}

// Random levels: two decision points, five targets (one unbound, one past the second
// point), signs of every type at both points with their generated messages (some faces
// limited so that messages overflow), and manual and identification messages added
// at random: the overlay of every target, pinned or not, is the one the signs built
// one by one give.
TEST(TargetMessageOverlayData, SharedPlanningGivesWhatEachSignPlannedAloneGives) {
    using lib_model::sign::sign_type::enums::Direction;
    // A fresh model for each seed, so nothing carries over between rounds, and the trace names the
    // seed of a failure.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Gives an index from 0 to n - 1. The argument must not be 0, since n - 1 would wrap
        // around; pick(4) == 0 holds about one time in four.
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        OverlayRowsCrossing m;
        const auto second = m.point({40.0f, 0.0f});
        // The second point hangs on the "East" target instead of the crossing, so a route between
        // the two points runs through a target.
        m.join(m.model.pathpoint_index_by_id(m.east).value(), second);
        // As plain text "South 10" sorts before "South 9", as numbers the other way round, so a
        // builder that orders the names differently shows up.
        const auto south_destination = m.destination("South 10");
        const auto west_destination = m.destination("South 9");
        const auto south = m.point({40.0f, -20.0f}, lib_model::path::PathPointKind::TargetPoint);
        (*m.model.pathpoint_mut(south))->destination_id = south_destination;
        m.join(second, south);
        const auto west = m.point({-20.0f, 0.0f}, lib_model::path::PathPointKind::TargetPoint);
        (*m.model.pathpoint_mut(west))->destination_id = west_destination;
        m.join(m.at, west);
        const auto unbound = m.point({0.0f, -20.0f}, lib_model::path::PathPointKind::TargetPoint);
        m.join(m.at, unbound);
        // About half of the seeds get the limit. It comes before the signs, so their messages are
        // generated under it.
        if (pick(2) == 0) m.limit_single_face_to(1);

        const lib_model::SignTypeKey types[] = {m.single, m.double_sided, m.fingerpost, m.identification};
        const lib_model::graph::NodeIndex points[] = {m.at, second};
        std::vector<SignKey> signs;
        // Six signs spread over two points, so several share a point and with it the same route
        // choices. The last argument is 0, 90, 180 or 270.
        for (int i = 0; i < 6; ++i) signs.push_back(m.sign(points[pick(2)], types[pick(4)], static_cast<float>(pick(4)) * 90.0f));
        const lib_model::DestinationId destinations[] = {m.north_destination, m.east_destination, south_destination,
                                                         west_destination};
        const PathPointId targets[] = {m.north, m.east, m.id_of(south), m.id_of(west), m.id_of(unbound)};
        // Up to 25 additions: a sign without faces uses up its turn without adding a message.
        for (int i = 0; i < 25; ++i) {
            const SignKey sign = signs[pick(signs.size())];
            const auto faces = m.model.sign_face_refs_for_sign(sign);
            // Also protects the pick below, which needs at least one face to choose from.
            if (faces.empty()) continue;
            const SignFaceRef face = faces[pick(faces.size())];
            if (pick(4) == 0) {
                (void)m.identification_message(face, targets[pick(5)]);
                continue;
            }
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = face;
            // Destination, direction and target point are drawn independently. A manual message
            // may therefore name a target directly, reach it through a destination, or name
            // nothing at all.
            if (pick(5) != 0) manual.source = lib_model::dest_dict::model::DestinationNodeRef::destination(destinations[pick(4)]);
            if (pick(2) == 0) manual.direction = static_cast<Direction>(pick(3));
            if (pick(3) == 0) manual.target_point = targets[pick(5)];
            manual.distance = static_cast<float>(pick(30));
            manual.selected = pick(3) != 0;
            (void)m.model.sign_messages.insert(SignMsgKey::new_v4(), SignMsgType{manual});
        }
        std::vector<PathPointId> inspected(std::begin(targets), std::end(targets));
        // The crossing itself is on the level but is no target point. Both builders have to agree
        // on that case too.
        inspected.push_back(m.id_of(m.at));
        // Taken by reference because the failure text works out the index from the element's
        // address; a copy would break that subtraction.
        for (const PathPointId& target : inspected) {
            for (const bool pinned : {false, true}) {
                const auto built = overlay_rows_inspection::build_target_message_overlay_data(m.model, m.ground, target, pinned);
                const auto literal = literal_target_message_overlay_data(m.model, m.ground, target, pinned);
                // Presence is compared first, and the contents only where there are any to
                // compare.
                ASSERT_EQ(built.has_value(), literal.has_value());
                if (built) {
                    EXPECT_TRUE(*built == *literal) << "target " << (&target - inspected.data());
                }
            }
        }
    }
}

// Random grids of decision points (several points per worker and more), bound and
// unbound targets along one side, signs of every type at random points with their
// generated messages, manual and identification messages added at random: the overlay
// built on one thread or shared out to several is, for every target, pinned or not,
// the one the signs built one by one give.
TEST(TargetMessageOverlayData, ThreadsGiveWhatEachSignPlannedAloneGives) {
    using lib_model::sign::sign_type::enums::Direction;
    // Thirty decision points for sixteen signs. With one worker per four planned points, even
    // sixteen separate points give four workers, so an offer of eight threads is more than can be
    // used.
    constexpr std::size_t kColumns = 6;
    constexpr std::size_t kRows = 5;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        OverlayRowsCrossing m;
        std::vector<lib_model::graph::NodeIndex> grid;
        for (std::size_t i = 0; i < kColumns * kRows; ++i) {
            // Column and row come from the running index: i = 8 is column 2, row 1 and lies at
            // (70, 15). It is joined to its left neighbour 7 and to 2 in the row before.
            grid.push_back(m.point({static_cast<float>(i % kColumns) * 15.0f + 40.0f, static_cast<float>(i / kColumns) * 15.0f}));
            if (i % kColumns != 0) m.join(grid[i - 1], grid[i]);
            if (i >= kColumns) m.join(grid[i - kColumns], grid[i]);
        }
        // Links the grid to the crossing through the "East" target, so that the crossing's targets
        // can be reached from the grid as well.
        m.join(m.model.pathpoint_index_by_id(m.east).value(), grid[0]);
        std::vector<PathPointId> targets = {m.north, m.east};
        std::vector<lib_model::DestinationId> destinations = {m.north_destination, m.east_destination};
        for (std::size_t t = 0; t < kColumns; ++t) {
            const auto index = m.point({static_cast<float>(t) * 15.0f + 40.0f, -20.0f}, lib_model::path::PathPointKind::TargetPoint);
            // The third target stays unbound. The list of destinations therefore grows by five and
            // that of the targets by six, and the two must not be indexed alike.
            if (t != 2) {
                destinations.push_back(m.destination("Grid " + std::to_string(t)));
                (*m.model.pathpoint_mut(index))->destination_id = destinations.back();
            }
            m.join(grid[t], index);
            targets.push_back(m.id_of(index));
        }
        // A limit of one or two messages in about half of the seeds, again before any sign exists.
        if (pick(2) == 0) m.limit_single_face_to(1 + pick(2));

        const lib_model::SignTypeKey types[] = {m.single, m.double_sided, m.fingerpost, m.identification};
        std::vector<SignKey> signs;
        for (int i = 0; i < 16; ++i) {
            // Points are drawn with repetition, so some carry several signs and others none, which
            // makes the work per point uneven.
            signs.push_back(m.sign(grid[pick(grid.size())], types[pick(4)], static_cast<float>(pick(4)) * 90.0f));
        }
        for (int i = 0; i < 40; ++i) {
            const SignKey sign = signs[pick(signs.size())];
            const auto faces = m.model.sign_face_refs_for_sign(sign);
            if (faces.empty()) continue;
            const SignFaceRef face = faces[pick(faces.size())];
            if (pick(4) == 0) {
                (void)m.identification_message(face, targets[pick(targets.size())]);
                continue;
            }
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = face;
            if (pick(5) != 0) {
                manual.source = lib_model::dest_dict::model::DestinationNodeRef::destination(destinations[pick(destinations.size())]);
            }
            if (pick(2) == 0) manual.direction = static_cast<Direction>(pick(3));
            if (pick(3) == 0) manual.target_point = targets[pick(targets.size())];
            manual.distance = static_cast<float>(pick(60));
            manual.selected = pick(3) != 0;
            (void)m.model.sign_messages.insert(SignMsgKey::new_v4(), SignMsgType{manual});
        }
        std::vector<PathPointId> inspected = targets;
        // Adds one random decision point, which lies on the level without being a target.
        inspected.push_back(m.id_of(grid[pick(grid.size())]));
        for (const PathPointId& target : inspected) {
            for (const bool pinned : {false, true}) {
                // The reference doesn't depend on the number of threads, so it is built once and
                // compared with four builds.
                const auto literal = literal_target_message_overlay_data(m.model, m.ground, target, pinned);
                ASSERT_TRUE(literal);
                // One thread stays with the caller, two and three share out the points, and eight
                // offers more than the level can use. The equality includes the order of signs and
                // rows, so results must not depend on which worker ends first.
                for (const std::size_t threads : {1u, 2u, 3u, 8u}) {
                    const auto built =
                        overlay_rows_inspection::build_target_message_overlay_data(m.model, m.ground, target, pinned, threads);
                    ASSERT_TRUE(built);
                    EXPECT_TRUE(*built == *literal)
                        << "target " << (&target - inspected.data()) << ", " << threads << " threads";
                }
            }
        }
    }
}

// A build is shared out only where plans are made: one worker per four decision points
// that have a sign with a routed message, at least one (the caller's), at most the
// threads offered; a level of manual and identification messages alone is built on
// the caller's thread, however many points it has.
TEST(TargetMessageOverlayData, WorkersFollowThePointsWhoseSignsArePlanned) {
    // The expected count is the number of planned points divided by four and rounded up, but at
    // least one and no more than the threads offered.
    struct Case {
        std::size_t planned_points;    // a one-face direction sign with its generated messages
        std::size_t unplanned_points;  // an identification sign and a manual message
        std::size_t threads;
        std::size_t workers;
    };
    // Five planned points round up to two workers, while four still need one. Twelve planned
    // beside twelve unplanned points give three, so the latter don't count. Twenty would take five
    // workers but get three when three threads are offered.
    const Case cases[] = {
        {0, 0, 8, 1},   {0, 20, 8, 1},  {1, 20, 8, 1}, {4, 20, 8, 1}, {5, 0, 8, 2},
        {12, 12, 8, 3}, {20, 0, 8, 5},  {20, 0, 3, 3}, {20, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planned_points << " planned, " << c.unplanned_points << " not, "
                                        << c.threads << " threads");
        OverlayRowsCrossing m;
        // Points in a row apart from the crossing, each with a target of its own bound to
        // "North" beside it.
        std::vector<lib_model::graph::NodeIndex> line;
        for (std::size_t i = 0; i < c.planned_points + c.unplanned_points; ++i) {
            // The row starts at x = 60, beyond the crossing's targets, in steps of 30: i = 2 lies
            // at 120. Its points are joined neither to the crossing nor to each other, so a sign
            // here can route to its own target alone.
            const float x = static_cast<float>(i) * 30.0f + 60.0f;
            line.push_back(m.point({x, 0.0f}));
            const auto target = m.point({x, 10.0f}, lib_model::path::PathPointKind::TargetPoint);
            (*m.model.pathpoint_mut(target))->destination_id = m.north_destination;
            m.join(line[i], target);
        }
        std::size_t routed_signs = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // The first planned_points entries of the row get direction signs; the rest get signs
            // without routed messages.
            if (i < c.planned_points) {
                const SignKey sign = m.sign(line[i], m.single);
                if (!m.direction_messages(sign).empty()) ++routed_signs;
                continue;
            }
            const SignKey sign = m.sign(line[i], m.identification);
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = SignFaceRef{sign, 0};
            // The manual message names a target point, yet it is no generated direction message,
            // so its point must not add to the workers.
            manual.target_point = m.north;
            (void)m.model.sign_messages.insert(SignMsgKey::new_v4(), SignMsgType{manual});
        }
        // Makes sure of the table's premise. If a sign had no generated message, its point would
        // not be planned and the expected number of workers would not apply.
        ASSERT_EQ(routed_signs, c.planned_points) << "every direction sign has generated messages";
        EXPECT_EQ(overlay_rows_inspection::target_message_overlay_workers(m.model, m.ground, c.threads), c.workers);
    }
}

}  // namespace

}  // namespace overlay_rows_test
