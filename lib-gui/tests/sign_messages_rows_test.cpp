// The sign inspector's rows, capacity texts and visuals, column badges, file names,
// ordering diagnostics and the arithmetic of reordering, over a small signed model.

#include <gtest/gtest.h>

#include <string>

#include "lib_gui/editors/sign_messages/message_rows.hpp"
#include "lib_gui/editors/sign_messages/manual_message_dialog_state.hpp"
#include "lib_gui/editors/sign_messages/message_reordering.hpp"
#include "lib_gui/editors/sign_messages/ordering_diagnostics.hpp"
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/commands/description.hpp"
#include "sign_messages_fixture.hpp"

namespace sign_messages_rows_test {

namespace {

using namespace sign_messages_fixture;
namespace si = lib_gui::editors::sign_messages;
using lib_model::message_sorting::MessageSortField;
using lib_model::message_sorting::MessageSortRule;
using lib_model::message_sorting::SortDirection;

// Removes the isolation marks the catalogue puts around placeables.
std::string plain(std::string text) {
    // In UTF-8 these marks, U+2068 and U+2069, take three bytes each, so whole strings are
    // searched for and erased by size. Left in place, they would make a comparison with a plain
    // literal fail although both texts look the same when printed.
    for (const std::string mark : {"\u2068", "\u2069"}) {
        // Searching again from the start after each erase is enough: the text gets shorter each
        // time, so the loop ends once no mark is left.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
    }
    return text;
}

// The tests compare against English literals, so they pass this context explicitly instead of
// depending on a language setting.
const lib_i18n::UiContext& english() { return lib_gui::i18n::fallback_context(); }

// A double-sided sign whose faces are named so that face 1 sorts first, with three
// shown manual messages and one hidden one on face 0 and one on face 1.
struct TwoFaces : SignedModel {
    // The base class is constructed before this initializer runs, so the location and the sign
    // type it reads are already in place.
    SignKey sign_key = SmallModel::sign(at, double_sided);
    SignMsgKey alpha, bravo, hidden, charlie, other;
    TwoFaces() {
        // Face names belong to the sign type, so they apply to the sign created above as well. The
        // names run against the indices, with face 1 "Alpha" before face 0 "Zed", so a list sorted
        // by index would not pass for one sorted by name.
        auto* type = model.sign_types.get_mut(double_sided);
        type->faces[0].face_name = "Zed";
        type->faces[1].face_name = "Alpha";
        alpha = manual({sign_key, 0}, destination("Alpha"));
        bravo = manual({sign_key, 0}, destination("Bravo"));
        // The last argument, false, hides the message. "Bob" would sort between "Alpha" and
        // "Bravo", so finding it last shows that hidden messages are kept apart from the shown
        // ones and not merely sorted by text.
        hidden = manual({sign_key, 0}, destination("Bob"), std::nullopt, 0.0f, false);
        charlie = manual({sign_key, 0}, destination("Charlie"));
        other = manual({sign_key, 1}, destination("Other"), Direction::Left);
    }
};

TEST(SignInspectorRows, WholeSignShowsFacesInSortOrderWithHeaders) {
    TwoFaces m;
    const auto built = si::build_inspector_rows(m.model, si::SignMessageTableScope::whole_sign(m.sign_key), english());
    std::vector<std::string> seen;
    for (const auto& r : built.rows) {
        // Each row is flattened to one string, with "-" standing for a missing order number, so a
        // single comparison covers header positions, face order, message order and numbering.
        // Numbers restart on each face: "Other" is 1 on Alpha and "Alpha" is 1 on Zed.
        seen.push_back(r.is_message ? fmt::format("{} {} {}", r.face_label, r.text,
                                                  r.order_number ? fmt::format("{}", *r.order_number) : "-")
                                    : "header " + r.face_label);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"header Alpha", "Alpha Other 1", "header Zed", "Zed Alpha 1", "Zed Bravo 2",
                                              "Zed Charlie 3", "Zed Bob -"}));
    EXPECT_TRUE(built.shows_face_headers);
    EXPECT_TRUE(built.offers_face_choice);
    EXPECT_FALSE(built.is_fingerpost);
    EXPECT_TRUE(built.rows.front().sign_has_several_faces);
    // The authoritative order holds the shown messages only.
    EXPECT_EQ(built.authoritative_orders.at(SignFaceRef{m.sign_key, 0}),
              (std::vector<SignMsgKey>{m.alpha, m.bravo, m.charlie}));
}

TEST(SignInspectorRows, ManualRowValuesAndOneFaceView) {
    TwoFaces m;
    const auto built = si::build_inspector_rows(m.model, si::SignMessageTableScope::one_face({m.sign_key, 1}), english());
    // This has to be an ASSERT, since calling front() on an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(built.rows.size(), 1u);
    const auto& r = built.rows.front();
    EXPECT_TRUE(r.is_manual);
    EXPECT_EQ(r.distance_text, "Unknown");
    EXPECT_EQ(r.weight_text, "50.0");
    EXPECT_EQ(r.automatic_state, si::kNoAutomaticState);
    EXPECT_EQ(r.direction, Direction::Left);
    // The flag follows the scope and not the sign: the same double-sided sign sets it in the
    // whole-sign view and clears it when one face is in view.
    EXPECT_FALSE(r.sign_has_several_faces);
    EXPECT_FALSE(built.shows_face_headers);
    EXPECT_FALSE(built.offers_face_choice);

    // The fingerpost gets no messages here, so these flags come from the sign and the scope and
    // not from rows. One face of it offers no face choice, while the whole sign does.
    const SignKey post = m.sign(m.at, m.fingerpost);
    const auto fingerpost_face = si::build_inspector_rows(m.model, si::SignMessageTableScope::one_face({post, 0}), english());
    EXPECT_TRUE(fingerpost_face.is_fingerpost);
    EXPECT_FALSE(fingerpost_face.offers_face_choice);
    const auto fingerpost_sign = si::build_inspector_rows(m.model, si::SignMessageTableScope::whole_sign(post), english());
    EXPECT_TRUE(fingerpost_sign.offers_face_choice);
    // An absent scope is valid input and gives a result without face headers.
    EXPECT_FALSE(si::build_inspector_rows(m.model, std::nullopt, english()).shows_face_headers);
}

// Hidden messages follow the shown ones and carry no number.
TEST(SignInspectorRows, HiddenMessagesFollowWithoutANumber) {
    SignedModel m;
    const SignKey sign = m.sign(m.at, m.single);
    m.manual({sign, 0}, m.destination("A"));
    // The hidden message is created between the two shown ones, so "C" must get number 2, not 3:
    // hidden messages use up no number.
    m.manual({sign, 0}, m.destination("B"), std::nullopt, 0.0f, false);
    m.manual({sign, 0}, m.destination("C"));
    // Hidden messages follow the shown ones in the ordered list.
    const auto built = si::build_inspector_rows(m.model, si::SignMessageTableScope::one_face({sign, 0}), english());
    std::vector<std::optional<std::uint32_t>> numbers;
    for (const auto& r : built.rows) numbers.push_back(r.order_number);
    EXPECT_EQ(numbers, (std::vector<std::optional<std::uint32_t>>{1, 2, std::nullopt}));
}

TEST(SignInspectorRows, DistanceAndWeightTexts) {
    using lib_model::units::LengthUnit;
    struct Case {
        std::optional<float> distance;
        LengthUnit unit;
        const char* expected;
    };
    // Values are printed in the unit they are given in, with one decimal and no conversion. Feet
    // and inches take a mark directly after the number, the other units a space and a symbol. 1.25
    // is exact in binary and the tie rounds to the even digit, hence "1.2". A missing distance
    // reads "Unknown" whatever the unit.
    for (const Case c : {Case{12.5f, LengthUnit::Meter, "12.5 m"}, Case{40.0f, LengthUnit::Foot, "40.0'"},
                         Case{3.0f, LengthUnit::Inch, "3.0\""}, Case{12500.0f, LengthUnit::Millimeter, "12500.0 mm"},
                         Case{1.25f, LengthUnit::Mile, "1.2 mi"}, Case{std::nullopt, LengthUnit::Meter, "Unknown"}}) {
        EXPECT_EQ(si::stored_distance_text(c.distance, c.unit), c.expected);
    }
    EXPECT_EQ(si::stored_weight_text(50.0f), "50.0");
}

TEST(SignInspectorCapacity, ExtensionStepsAndThresholds) {
    // The capacity lists the initial room, the growth per step and the maximum. Steps count how
    // often the room must grow to hold the shown messages, and thresholds are the room before each
    // of those steps.
    struct Case {
        si::FaceMessageCapacity capacity;
        std::uint64_t shown;
        std::uint64_t steps;
        std::vector<std::uint64_t> thresholds;
    };
    // With (3, 2, 9) the room grows 3, 5, 7, 9. Six messages need two steps, and seven fit exactly
    // after the same two. Twelve exceed the maximum, so growth stops at 9 after three. With (2, 3,
    // 4) the single step is cut off at 4, and a step of zero never extends, even when five
    // messages exceed the initial three.
    const Case cases[] = {
        {{3, 2, 9}, 6, 2, {3, 5}},
        {{3, 2, 9}, 12, 3, {3, 5, 7}},
        {{3, 2, 9}, 7, 2, {3, 5}},
        {{3, 2, 9}, 3, 0, {}},
        {{2, 3, 4}, 6, 1, {2}},
        {{3, 0, 5}, 5, 0, {}},
    };
    for (const auto& c : cases) {
        const auto label = fmt::format("({},{},{}) with {}", c.capacity.initial, c.capacity.step, c.capacity.max, c.shown);
        EXPECT_EQ(si::capacity_extension_steps(c.capacity, c.shown), c.steps) << label;
        EXPECT_EQ(si::capacity_step_thresholds(c.capacity, c.shown), c.thresholds) << label;
    }
}

TEST(SignInspectorCapacity, CapacityTexts) {
    SignedModel m;
    auto* type = m.model.sign_types.get_mut(m.single);
    // The capacity is set on the sign type, whose pointer is used again below to clear it. That
    // pointer must therefore stay valid while signs and messages are added.
    type->faces[0].message_capacity = si::FaceMessageCapacity{3, 2, 9};
    const SignKey sign = m.sign(m.at, m.single);
    for (int i = 0; i < 6; ++i) m.manual({sign, 0}, m.destination(fmt::format("D{}", i)));
    const auto built = si::build_inspector_rows(m.model, si::SignMessageTableScope::whole_sign(sign), english());
    // Six messages exceed 3 and then 5, and fit at 7, so two steps are reported. The second figure
    // is the maximum of 9, not the 7 reached so far.
    EXPECT_EQ(plain(built.rows.front().face_capacity_text), "6 / 9 messages, after 2 extension steps");

    // With no capacity set the text still has the same form: it shows 6 on both sides and reports
    // zero steps.
    type->faces[0].message_capacity.reset();
    const auto without = si::build_inspector_rows(m.model, si::SignMessageTableScope::whole_sign(sign), english());
    EXPECT_EQ(plain(without.rows.front().face_capacity_text), "6 / 6 messages, after 0 extension steps");

    const SignKey post = m.sign(m.at, m.fingerpost);
    m.manual({post, 1}, m.destination("Wards"));
    const auto fingerpost = si::build_inspector_rows(m.model, si::SignMessageTableScope::one_face({post, 1}), english());
    // The fingerpost text leaves out the clause about extension steps altogether, instead of
    // reporting zero of them.
    EXPECT_EQ(plain(fingerpost.rows.front().face_capacity_text), "1 / 12 messages");
}

// Seven shown and two hidden messages on a face of capacity (3, 2, 9): the 4th and
// 6th shown rows start an extension step, the 8th (first hidden) a hidden run.
TEST(SignInspectorCapacity, RowVisuals) {
    SignedModel m;
    m.model.sign_types.get_mut(m.single)->faces[0].message_capacity = si::FaceMessageCapacity{3, 2, 9};
    const SignKey sign = m.sign(m.at, m.single);
    for (int i = 0; i < 7; ++i) m.manual({sign, 0}, m.destination(fmt::format("S{}", i)));
    for (int i = 0; i < 2; ++i) m.manual({sign, 0}, m.destination(fmt::format("T{}", i)), std::nullopt, 0.0f, false);
    // The model is moved into the handle, so all signs, messages and capacities must be set up
    // before this point. The sign key is a separate value and remains usable for the scope.
    si::SignInspectorMessages source(si::ModelHandle::make(std::move(m.model)), si::SettingsHandle::make(lib_settings::settings::Settings{}),
                                     lib_model::messenger::MsgDispatcher{}.add_sender(),
                                     si::SignMessageTableScope::one_face({sign, 0}));
    // The visuals are computed for a given display order. Passing 0, 1, 2 and so on keeps the rows
    // in their built order, so position and row index agree in the loop below.
    std::vector<std::size_t> order(source.row_count());
    std::iota(order.begin(), order.end(), 0);
    const auto visuals = source.row_capacity_visuals(order);
    std::string marks;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& v = visuals.at(i);
        // Capitals mark boundaries: S is a shown row that starts an extension step and H the first
        // hidden row, while s and h are the other shown and hidden rows. Seven shown messages give
        // thresholds 3 and 5, which are also the zero-based indices of the two S rows.
        marks += v.hidden ? (v.hidden_boundary ? 'H' : 'h') : (v.step_boundary ? 'S' : 's');
    }
    EXPECT_EQ(marks, "sssSsSsHh");
}

// Right-aligned Distance and Weight texts: at the cell's right edge, but a cell padding
// inside the table's visible edge when the cell reaches it (the last column, whose
// right padding lies beyond the table), never left of the cell; the column grows to
// its widest text and a padding.
TEST(SignInspectorColumns, RightAlignedTextsStayInsideTheVisibleCell) {
    // The text ends at the smaller of the cell's right edge and the visible edge less the padding,
    // but never starts left of the cell. Inner column: 702 - 30 = 672, as 702 is below 768. Last
    // column: 772 - 4 - 52 = 716. Wide text: 768 - 70 = 698, which is raised to the left edge at
    // 710.
    const struct {
        const char* label;
        float left, right, visible_right, padding, text_width, x;
    } cases[] = {
        {"inner column", 640.0f, 702.0f, 772.0f, 4.0f, 30.0f, 672.0f},
        {"last column reaching the edge", 710.0f, 772.0f, 772.0f, 4.0f, 52.0f, 716.0f},
        {"text wider than the cell", 710.0f, 772.0f, 772.0f, 4.0f, 70.0f, 710.0f},
        {"no padding", 710.0f, 772.0f, 772.0f, 0.0f, 52.0f, 720.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(si::right_aligned_cell_text_x(c.left, c.right, c.visible_right, c.padding, c.text_width), c.x)
            << c.label;
    }
    // The column never shrinks: 52 + 4 = 56 leaves it at 62. When it has to grow, the width is
    // rounded up to a whole number, so 61.2 + 4 = 65.2 becomes 66.
    EXPECT_FLOAT_EQ(si::right_aligned_column_width(62.0f, 52.0f, 4.0f), 62.0f);
    EXPECT_FLOAT_EQ(si::right_aligned_column_width(62.0f, 61.2f, 4.0f), 66.0f);
}

TEST(SignInspectorColumns, SortBadgesFollowTheProjectRules) {
    SignedModel m;
    // A rule's place in this list is its priority. Weight occurs twice with opposite directions,
    // and its badge must come from the first occurrence, with priority 1 and descending.
    m.model.message_sort_spec.rules = {{MessageSortField::Weight, SortDirection::Desc},
                                       {MessageSortField::Direction, SortDirection::Asc},
                                       {MessageSortField::Message, SortDirection::Asc},
                                       {MessageSortField::Weight, SortDirection::Asc}};
    const SignKey sign = m.sign(m.at, m.single);
    si::SignInspectorMessages source(si::ModelHandle::make(std::move(m.model)), si::SettingsHandle::make(lib_settings::settings::Settings{}),
                                     lib_model::messenger::MsgDispatcher{}.add_sender(),
                                     si::SignMessageTableScope::whole_sign(sign));
    using lib_gui::sorted_table::SortMarker;
    struct Case {
        std::size_t column;
        std::optional<std::uint32_t> priority;
        SortMarker marker;
        const char* order_text;
    };
    // Columns without a priority expect no badge, so their marker and text are placeholders that
    // the loop never compares. Direction has an ascending rule but a plain marker, because its
    // order is the project's own direction order and not an alphabetical or numeric one.
    const Case cases[] = {
        {si::kFaceColumn, std::nullopt, SortMarker::Plain, ""},
        {si::kStateColumn, std::nullopt, SortMarker::Plain, ""},
        {si::kWeightColumn, 1, SortMarker::Descending, "descending"},
        {si::kDirectionColumn, 2, SortMarker::Plain, "project direction order"},
        {si::kMessageColumn, 3, SortMarker::Ascending, "ascending using project locale en-GB"},
        {si::kDistanceColumn, std::nullopt, SortMarker::Plain, ""},
    };
    for (const auto& c : cases) {
        const auto badge = source.column_sort_badge(c.column, english());
        // The check stops the test on a mismatch, because the lines below dereference both the
        // badge and the expected priority.
        ASSERT_EQ(badge.has_value(), c.priority.has_value()) << c.column;
        if (!badge) continue;
        EXPECT_EQ(badge->priority, *c.priority) << c.column;
        EXPECT_EQ(badge->marker, c.marker) << c.column;
        // A substring search is used, so the hint may carry further text around the sentence about
        // the sort priority.
        EXPECT_NE(plain(*badge->hint).find(fmt::format("Automatic sort priority {}: {}.", *c.priority, c.order_text)),
                  std::string::npos)
            << plain(*badge->hint);
    }
    // The badges only report the project's rules; no column can be sorted by the user.
    for (std::size_t column = 0; column < source.columns().size(); ++column) EXPECT_FALSE(source.columns()[column].sortable);
    EXPECT_EQ(source.column_order(), (std::vector<std::size_t>{1, 4, 2, 5, 3}));
}

TEST(SignInspectorColumns, FileNamesAndExport) {
    SignedModel m;
    const SignKey sign = m.sign(m.at, m.double_sided);
    m.manual({sign, 1}, m.destination("Reception"));
    // The slash in the code cannot stay in a file name, so the expected name has an underscore
    // there while the dots are kept. The code must be set before the model moves into the handle.
    m.model.signs.get_mut(sign)->id_code = "D02/L0.01";
    auto handle = si::ModelHandle::make(std::move(m.model));
    auto settings = si::SettingsHandle::make(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    // Each call builds a new source over the same model and settings handles, so the names differ
    // by scope alone.
    const auto name = [&](std::optional<si::SignMessageTableScope> scope) {
        return si::SignInspectorMessages(handle, settings, dispatcher.add_sender(), scope).csv_file_name();
    };
    EXPECT_EQ(name(si::SignMessageTableScope::whole_sign(sign)), "D02_L0.01-messages.csv");
    // A one-face scope appends the face letter to the code, B for face 1. Keys that are not in the
    // model fall back to a generic name chosen by the kind of scope, and a missing scope uses the
    // generic sign name.
    EXPECT_EQ(name(si::SignMessageTableScope::one_face({sign, 1})), "D02_L0.01B-messages.csv");
    EXPECT_EQ(name(si::SignMessageTableScope::whole_sign(SignKey::new_v4())), "sign-messages.csv");
    EXPECT_EQ(name(si::SignMessageTableScope::one_face({SignKey::new_v4(), 0})), "signface-messages.csv");
    EXPECT_EQ(name(std::nullopt), "sign-messages.csv");

    // The one-face view exports the whole sign; no scope has nothing to export.
    si::SignInspectorMessages face(handle, settings, dispatcher.add_sender(), si::SignMessageTableScope::one_face({sign, 0}));
    EXPECT_TRUE(face.has_exportable_data());
    const auto bytes = face.as_csv_buffer(std::nullopt);
    ASSERT_TRUE(bytes.has_value());
    // The scope is face 0 but "Reception" was added to face 1, so finding it shows that the export
    // reaches beyond the face in view. The quotes in the search text are part of the CSV.
    EXPECT_NE(std::string(bytes->begin(), bytes->end()).find("\"Reception\""), std::string::npos);
    si::SignInspectorMessages none(handle, settings, dispatcher.add_sender(), std::nullopt);
    EXPECT_FALSE(none.has_exportable_data());
    EXPECT_EQ(none.as_csv_buffer(std::nullopt).error().message, "No sign selected");
}

TEST(SignInspectorDiagnostics, ExplanationLinesAndEnglishText) {
    struct Case {
        // After the label, the first flag stands for missing provenance, the third for colliding
        // identities, the fourth for a failed migration and the fifth for a saved order that is
        // kept but suspended. The second is false in each case here.
        si::FaceMessageOrderingDiagnostic d;
        const char* explanation;
        const char* message;
    };
    const Case cases[] = {
        {{"D01-L0.01", false, false, false, true, false},
         "D01-L0.01: The previous manual order could not be migrated because its constraints formed a cycle; automatic "
         "ordering is in use.",
         "D01-L0.01: The previous manual order could not be migrated because its constraints formed a cycle; automatic "
         "ordering is in use."},
        {{"D01-L0.01A", false, false, true, false, true},
         "D01-L0.01A: Reordering is disabled; automatic ordering is in use.\nMessage identities collide. Correct the "
         "affected messages or regenerate them.\nSaved manual ordering is retained but suspended.",
         "D01-L0.01A: Reordering is disabled because of colliding message identities; automatic ordering is in use. "
         "Correct the affected messages or regenerate them. Saved manual ordering is retained but suspended."},
        {{"", true, false, false, false, false},
         ": Reordering is disabled; automatic ordering is in use.\nRouted-message provenance is missing. Regenerate "
         "messages to restore complete identities.",
         ": Reordering is disabled because of missing routed-message provenance; automatic ordering is in use. "
         "Regenerate messages to restore complete identities."},
    };
    for (const auto& c : cases) {
        // The explanation goes through the language context, puts each sentence group on its own
        // line and needs its isolation marks removed. The message takes no context, stays on one
        // line and names the cause within its first sentence. An empty label still leaves the
        // leading colon.
        EXPECT_EQ(plain(c.d.explanation(english())), c.explanation);
        EXPECT_EQ(c.d.message(), c.message);
    }
}

// A face with only a saved manual order reports nothing; an identity problem does.
TEST(SignInspectorDiagnostics, FacesThatReport) {
    TwoFaces m;
    const SignFaceRef face{m.sign_key, 0};
    EXPECT_FALSE(si::face_message_ordering_diagnostic(m.model, face).has_value());
    // An empty list still counts as a saved order: what matters is that one is present, as the
    // flag checked further down confirms.
    m.model.signs.get_mut(m.sign_key)->faces[0].manual_message_order = std::vector<lib_model::message_sorting::MessageOrderIdentity>{};
    EXPECT_FALSE(si::face_message_ordering_diagnostic(m.model, face).has_value());
    // A shown direction message without provenance.
    sign_msg::SignMsgDirAuto dir;
    // The provenance is deliberately left unset, and the message is selected so that it counts as
    // shown. This is the single change that makes the face report.
    dir.sfk = face;
    dir.target_point = m.target(3.0f);
    dir.selected = true;
    (void)m.model.sign_messages.insert(SignMsgKey::new_v4(), sign_msg::SignMsgType{dir});
    const auto d = si::face_message_ordering_diagnostic(m.model, face);
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->missing_provenance);
    EXPECT_TRUE(d->saved_order_present);
    // The whole-sign scope covers both faces but lists just those with something to report, so
    // face 0 gives one entry and face 1 none.
    EXPECT_EQ(si::scoped_message_ordering_diagnostics(m.model, si::SignMessageTableScope::whole_sign(m.sign_key)).size(), 1u);
    EXPECT_TRUE(si::scoped_message_ordering_diagnostics(m.model, si::SignMessageTableScope::one_face({m.sign_key, 1})).empty());
}

TEST(MessageReordering, InsertionForRow) {
    const SignMsgKey a = SignMsgKey::new_v4(), b = SignMsgKey::new_v4(), c = SignMsgKey::new_v4();
    const std::vector<SignMsgKey> order{a, b, c};
    // The row spans y from 10 to 30, so its middle is at 20.
    const lib_geometry::Rect row({0.0f, 10.0f}, {100.0f, 30.0f});
    struct Case {
        SignMsgKey key;
        lib_geometry::Pos2 pointer;
        std::optional<si::MessageOrderInsertion> expected;
    };
    // An insertion holds a slot in the order and the y at which to draw its line. Row b has index
    // 1, so its upper half gives slot 1 at the top edge, 10, and its lower half slot 2 at the
    // bottom edge, 30. A pointer outside the row, or a key not in the order, gives nothing.
    const Case cases[] = {
        {b, {50.0f, 15.0f}, si::MessageOrderInsertion{1, 10.0f}},
        {b, {50.0f, 20.0f}, si::MessageOrderInsertion{2, 30.0f}},  // the middle inserts after
        {b, {50.0f, 30.0f}, si::MessageOrderInsertion{2, 30.0f}},  // edges count
        {b, {50.0f, 31.0f}, std::nullopt},
        {b, {101.0f, 15.0f}, std::nullopt},
        {SignMsgKey::new_v4(), {50.0f, 15.0f}, std::nullopt},
    };
    for (const auto& c2 : cases) EXPECT_EQ(si::message_order_insertion_for_row(order, c2.key, row, c2.pointer), c2.expected);
    // The pointer is inside the row here, yet a key that occurs twice has no single position, so
    // no insertion is offered.
    EXPECT_EQ(si::message_order_insertion_for_row({a, b, a}, a, row, {1.0f, 11.0f}), std::nullopt);
}

TEST(MessageReordering, DropAndMoveOrders) {
    const SignMsgKey a = SignMsgKey::new_v4(), b = SignMsgKey::new_v4(), c = SignMsgKey::new_v4();
    const std::vector<SignMsgKey> order{a, b, c};
    using Order = std::optional<std::vector<SignMsgKey>>;
    // The index is a slot counted before the dragged message is taken out, from 0 to the size of
    // the order. Dropping a at slot 2 therefore puts it at position 1 once it has left position 0,
    // which gives b, a, c.
    struct DropCase {
        SignMsgKey dragged;
        std::size_t index;
        Order expected;
    };
    // The slots just before and just after the dragged message leave the order as it is and give
    // no result, so no change is made for them. Slot 3 is the end of the list and valid, while
    // slot 4 is out of range.
    const DropCase drops[] = {
        {a, 2, Order{{b, a, c}}},  // A on the lower half of B
        {a, 0, std::nullopt},      // upper half of A
        {a, 1, std::nullopt},      // lower half of A
        {c, 3, std::nullopt},      // lower half of C
        {c, 0, Order{{c, a, b}}},
        {a, 3, Order{{b, c, a}}},
        {a, 4, std::nullopt},
    };
    for (const auto& d : drops) EXPECT_EQ(si::order_after_drop(order, d.dragged, d.index), d.expected);
    // True moves the message one place later and false one place earlier. Moving past either end
    // gives no result instead of wrapping round.
    EXPECT_EQ(si::order_after_move(order, b, true), (Order{{a, c, b}}));
    EXPECT_EQ(si::order_after_move(order, b, false), (Order{{b, a, c}}));
    EXPECT_EQ(si::order_after_move(order, a, false), std::nullopt);
    EXPECT_EQ(si::order_after_move(order, c, true), std::nullopt);
}

TEST(MessageReordering, CompleteOrderCommand) {
    TwoFaces m;
    const SignFaceRef face{m.sign_key, 0};
    // Success and failure are both turned into a string, so each case below is a single
    // comparison.
    const auto error = [&](std::vector<SignMsgKey> keys) {
        auto built = si::build_complete_message_order_command(m.model, face, keys);
        return built ? std::string("built") : built.error().message;
    };
    // The hidden message is left out and the command is still built, so a complete order means the
    // shown messages of the face.
    EXPECT_EQ(error({m.bravo, m.alpha, m.charlie}), "built");
    EXPECT_EQ(error({m.bravo, m.alpha}), "Current order is not a complete valid visible-message order");
    // The count is right here, so the repeated key is what gets reported, and not the missing one.
    EXPECT_EQ(error({m.bravo, m.alpha, m.alpha}), "Current order contains a duplicate message");
    // The hidden message does belong to this face, but it is rejected with the same text as a
    // foreign one, because just the shown messages are accepted.
    EXPECT_EQ(error({m.bravo, m.alpha, m.hidden}), "Current order contains a message outside this sign face");
    // One shown message: the face cannot be reordered at all.
    EXPECT_EQ(si::build_complete_message_order_command(m.model, {m.sign_key, 1}, {m.other}).error().message,
              "Sign face message order cannot currently be changed");
    const auto built = si::build_complete_message_order_command(m.model, face, {m.bravo, m.alpha, m.charlie});
    ASSERT_TRUE(built.has_value());
    EXPECT_TRUE(built->is<lib_model::commands::sign::SignCmd::SetSignFaceMessageOrder>());
}

// An edited message keeps its legacy text, target point and distance while its
// destination stays; a new destination clears them.
TEST(ManualMessageDialogState, OnlyChangedFieldsAreWritten) {
    SignedModel m;
    const DestinationId d1 = m.destination("One"), d2 = m.destination("Two");
    sign_msg::SignMsgManual stored;
    stored.sfk = {SignKey::new_v4(), 0};
    stored.source = DestinationNodeRef::destination(d1);
    stored.legacy_text = "old text";
    stored.target_point = PathPointId::new_v4();
    stored.distance = 12.0f;
    stored.selected = true;
    // The state carries the edited values, here with the stored source and a new direction. The
    // stored message is passed to the save function separately, as a pointer.
    si::ManualMessageDialogState state{{si::ManualMessageDialogMode::Edit{SignMsgKey::new_v4()}}, true,
                                       stored.source, Direction::Right, stored.sfk};
    // The source matches the stored one, so the fields the dialog state does not carry come from
    // the stored message, while the direction comes from the state.
    auto same = si::message_to_save(state, &stored);
    EXPECT_EQ(same.legacy_text, "old text");
    EXPECT_EQ(same.target_point, stored.target_point);
    EXPECT_EQ(same.distance, 12.0f);
    EXPECT_EQ(same.direction, Direction::Right);
    state.source = DestinationNodeRef::destination(d2);
    // The stored message still refers to the first destination. That difference from the state is
    // what clears the text, the target point and the distance, which described the old
    // destination.
    auto changed = si::message_to_save(state, &stored);
    EXPECT_EQ(changed.legacy_text, std::nullopt);
    EXPECT_EQ(changed.target_point, std::nullopt);
    EXPECT_EQ(changed.distance, 0.0f);
    EXPECT_EQ(changed.source, state.source);
    // A null pointer means there is nothing to carry over, even though the state is still in edit
    // mode. The result has no legacy text and is selected.
    auto fresh = si::message_to_save(state, nullptr);
    EXPECT_EQ(fresh.legacy_text, std::nullopt);
    EXPECT_TRUE(fresh.selected);
}

}  // namespace

}  // namespace sign_messages_rows_test
