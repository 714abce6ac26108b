/*
 * Checks how a Model is read from stored JSON text and written back. Small builders produce the
 * fragments of a level, a sign type, points, a sign, messages and a dictionary, and model_text()
 * nests them into one full model, while kRequiredOnly is a minimal one. The tests splice members
 * into either text, pass it through read_model() or json_text::read_error, and compare the result
 * with exact output or exact error wording. Because output is compared byte by byte, key order,
 * spacing and number spelling in the fragments belong to the expectation.
 */
#include "lib_model/model/serialization.hpp"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/json.hpp"

namespace model_stored_test {

namespace json = lib_utils::json;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::model::Model;
using lib_model::text_render::UniversalFallbackFont;
using lib_utils::Uuid;

namespace {

// Ids of the fixture, each written where the stored form has it.
constexpr const char* kL0 = "1e2d3c4b-5a69-4788-97a6-b5c4d3e2f100";
// Must stay greater than kL0, as kMsgB must stay greater than kMsgA. The fixture lists them in
// that order and the writer sorts maps by key, so swapped values would break the byte comparison.
constexpr const char* kL1 = "8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f";
constexpr const char* kType = "5349544b-0000-4001-8000-000100000001";
constexpr const char* kP0 = "a0000000-0000-4000-8000-000000000000";
constexpr const char* kP2 = "a0000000-0000-4000-8000-000000000002";
constexpr const char* kSeg = "b0000000-0000-4000-8000-000000000001";
constexpr const char* kSign = "c0000000-0000-4000-8000-000000000001";
constexpr const char* kMsgA = "d0000000-0000-4000-8000-00000000000a";
constexpr const char* kMsgB = "d0000000-0000-4000-8000-00000000000b";
constexpr const char* kDest = "e0000000-0000-4000-8000-000000000001";
constexpr const char* kGroup = "f0000000-0000-4000-8000-000000000001";

// Key is one of the model's id types built from a Uuid. The parse result is dereferenced without a
// check, so the text must be a well-formed UUID literal.
template <class Key>
Key key(const char* text) {
    return Key(*Uuid::parse(text));
}

// The default sort rules and direction presentation as written.
const std::string kSortSpec =
    R"({"rules":[{"field":"Weight","direction":"Desc"},{"field":"Direction","direction":"Asc"},)"
    R"({"field":"Message","direction":"Asc"},{"field":"Distance","direction":"Asc"}]})";

// Builds the expected text from a table. The order of the rows matters, since the entries are
// written as an array and compared as text.
std::string direction_presentation() {
    constexpr std::array<std::pair<const char*, const char*>, 14> kEntries{{
        {"Forward", "ArrowUp"},
        {"Left", "ArrowLeft"},
        {"Right", "ArrowRight"},
        {"UpLeft", "ArrowUpLeft"},
        {"UpRight", "ArrowUpRight"},
        {"DownLeft", "ArrowDownLeft"},
        {"DownRight", "ArrowDownRight"},
        {"Backward", "ArrowDown"},
        {"ForwardThenRight", "ArrowForwardThenRight"},
        {"ForwardThenLeft", "ArrowForwardThenLeft"},
        {"RightThenForward", "ArrowRightThenForward"},
        {"LeftThenForward", "ArrowLeftThenForward"},
        {"TurnAroundClockwise", "ArrowTurnAroundClockwise"},
        {"TurnAroundCounterClockwise", "ArrowTurnAroundCounterClockwise"},
    }};
    std::string text = R"({"entries":[)";
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        // The comma goes before each entry except the first, so the list has no trailing comma.
        // Doubled braces are how fmt spells a literal brace; the single pairs are the slots for
        // arguments.
        text += fmt::format(R"({}{{"direction":"{}","icon":"{}"}})", i ? "," : "", kEntries[i].first,
                            kEntries[i].second);
    }
    return text + "]}";
}

const std::string kPresentation =
    R"({"walking_distance_unit":"metres","sign_dimension_unit":"millimetres",)"
    R"("output_language":"en-GB","output_formatting_locale":"en-GB"})";

// The elevation is passed as text, not as a float, so that "0.0" or "3.5" lands in the JSON
// exactly as the writer spells it and no number formatting here can alter it.
std::string level(const char* code, const char* elevation) {
    return fmt::format(
        R"({{"code":"{}","description":"Floor {}","drawing":null,"ms_mu":"Meter",)"
        R"("ms_rect":{{"min":{{"x":0.0,"y":0.0}},"max":{{"x":30.0,"y":20.0}}}},)"
        R"("ms_origin_offset":{{"x":0.0,"y":0.0}},"ms_elevation":{}}})",
        code, code, elevation);
}

// A plain literal with single braces, since it is passed to fmt as an argument and never as a
// format string. The four property names stand in key order, because the props are expected to
// come back in the same order.
const std::string kSignType =
    R"({"code":"D01","category":"Direction","color":[200,90,90,255],"short_description":null,)"
    R"("long_description":null,"mounting":"Wall","props":{"Data":{"Boolean":false},)"
    R"("Dimensions":{"DimensionWHD":[0.0,0.0,0.0]},"Drawing reference":{"String":""},"Power":{"Boolean":false}},)"
    R"("faceConfiguration":"SingleSided","faces":[{"face_name":"A","acceptable_directions":["Forward","Left","Right"],)"
    R"("rot_relative":0.0,"offset":{"x":0.0,"y":0.0},"message_capacity":{"initial":255,"step":0,"max":255}}],)"
    R"("fingerpost_config":null,"navigation_sub_category":null})";

// The coordinates are raw number text and destination is raw JSON: a caller passes null bare, but
// must put the quotes around an id itself. Every point is placed on level kL0.
std::string point(const char* id, const char* x, const char* y, const char* kind, const char* name,
                  const char* destination, int idx) {
    return fmt::format(
        R"({{"id":"{}","pos2":{{"x":{},"y":{}}},"kind":"{}","only_keep_best_route_per_target":true,)"
        R"("first_hop_consistency_aggregation_guard":false,"name":"{}","comment":"","level_key":"{}",)"
        R"("destination_id":{},"idx":{},"label_rayon":{{"x":0.70710677,"y":-0.70710677}}}})",
        id, x, y, kind, name, kL0, destination, idx);
}

// Point slots 0 and 2 (slot 1 a hole), edge slot 0 vacant, slot 1 joining them.
std::string paths() {
    // The node list holds only occupied slots, and node_holes tells which numbers to skip: with
    // hole 1, the two listed points land in slots 0 and 2, matching their idx. Edges instead mark
    // a vacant slot with null, so the segment sits in slot 1 and has idx 1. Its length 5.0 is the
    // distance from (0, 0) to (3, 4). The temporary string behind c_str() lives until the whole
    // expression ends, so the pointer is valid inside point().
    return fmt::format(
        R"({{"nodes":[{},{}],"node_holes":[1],"edge_property":"undirected",)"
        R"("edges":[null,[0,2,{{"id":"{}","length":5.0,"weight":1.5,"idx":1}}]]}})",
        point(kP0, "0.0", "0.0", "DecisionPoint", "", "null", 0),
        point(kP2, "3.0", "4.0", "TargetPoint", "Pharmacy", fmt::format(R"("{}")", kDest).c_str(), 2), kSeg);
}

// The sign refers to other parts of the fixture by id: its type kType, its level kL0 and the
// decision point kP0. The "01" in its code goes with num 1.
std::string sign() {
    return fmt::format(
        R"({{"id":{{"stk":"{}","category":"Direction","lk":"{}","num":1}},"id_code":"D01-L0.01",)"
        R"("dp_idx":"{}","pos2":{{"x":0.5,"y":0.5}},"rot":-0.5,)"
        R"("faces":[{{"face_idx":0,"manual_message_order":null,)"
        R"("message_order_migration":{{"suspended_seed":null,"terminal_diagnostic":null}}}}],)"
        R"("message_order_migration":{{"regeneration_unresolved":false,"pending_seed":null}},)"
        R"("label_rayon":{{"x":0.70710677,"y":0.70710677}},"drawing_id":""}})",
        kType, kL0, kP0);
}

std::string messages() {
    // Both messages hang on the same face, index 0 of kSign, so the face key is built once and
    // used twice.
    const std::string sfk = fmt::format(R"({{"sign":"{}","face_idx":0}})", kSign);
    // One message of each stored variant. The DirAuto one leads from kP0 to kP2 with distance 5.0,
    // the length of the one segment, and shows the destination. The Manual one has a group as its
    // source, no path and a null direction.
    return fmt::format(
        R"({{"{}":{{"DirAuto":{{"sfk":{},"tp_idx":"{}","distance":5.0,"path":["{}","{}"],"direction":"Left",)"
        R"("destination_display_ref":{{"kind":"Destination","id":"{}"}},"selected":true,"auto_selected":true,)"
        R"("manual_selected_override":null,"linked_override_active":false}}}},)"
        R"("{}":{{"Manual":{{"sfk":{},"source":{{"kind":"Group","id":"{}"}},"distance":7.5,"direction":null,)"
        R"("selected":true}}}}}})",
        kMsgA, sfk, kP2, kP0, kP2, kDest, kMsgB, sfk, kGroup);
}

// Holds one destination and one group, joined by a membership. Their ids are the ones that the
// target point and the messages refer to, so display text can be looked up from here.
std::string dictionary() {
    return fmt::format(
        R"({{"destinations":{{"{}":{{"id":"{}","level_key":"{}","level_code":"L0",)"
        R"("msg":{{"mode":"Text","text":"Pharmacy","integer":null}},"msg_1":null,"msg_2":null,"weight":50,)"
        R"("signing_distance_m":null,"is_active":true,"scope":null}}}},)"
        R"("groups":{{"{}":{{"id":"{}","msg":{{"mode":"Text","text":"Wards","integer":null}},"msg_1":null,)"
        R"("msg_2":null,"weight":50,"signing_distance_m":null,"expand_distance_m":null,)"
        R"("expand_on_ambiguity_override":null,"is_active":true,"scope":null}}}},)"
        R"("memberships":[{{"group_id":"{}","dest_id":"{}"}}],"hierarchy_overrides":[]}})",
        kDest, kDest, kL0, kGroup, kGroup, kGroup, kDest);
}

// A complete model as the writer writes it: every map in key order, a graph with a node
// hole and a vacant edge slot, a sign with two messages, a dictionary.
std::string model_text() {
    // Most settings differ from the defaults, for example "Wing" rather than "Group" and a step of
    // 2.5 rather than 5.0. A key that was dropped on reading would then come back as its default
    // and change the written text.
    return fmt::format(
        R"({{"name":"Station Hall","description":null,"default_destination_msg_mode":"Number",)"
        R"("universal_font_order":["JP","SC"],"message_sort_spec":{},"direction_presentation_spec":{},)"
        R"("project_locale":{{"bcp47_tag":"de-CH"}},"presentation":{},"default_group_name_prefix":"Wing",)"
        R"("default_group_disclosure_distance_m":12.5,"default_signing_distance_m":30.0,)"
        R"("sign_enumeration":{{"primary_axis":"Y","x_direction":"Asc","y_direction":"Desc","nearby_m":1.5}},)"
        R"("auto_enable_signing_distance":true,"default_distance_step_m":2.5,)"
        R"("default_only_keep_best_route_per_target":false,"default_first_hop_consistency_aggregation_guard":true,)"
        R"("levels":{{"{}":{},"{}":{}}},"sign_types":{{"{}":{}}},"length_unit":"Meter","paths":{},)"
        R"("signs":{{"{}":{}}},"sign_messages":{},"destination_dictionary":{},"sign_msgs_state_dirty":true}})",
        kSortSpec, direction_presentation(), kPresentation, kL0, level("L0", "0.0"), kL1, level("L1", "3.5"), kType,
        kSignType, paths(), kSign, sign(), messages(), dictionary());
}

// A failed read is recorded as a test failure with the error text, and an empty Model is returned
// so the calling test can go on without touching a missing value.
Model read_model(const std::string& text) {
    auto model = json::from_text<Model>(text);
    // The error is asked for only when there is no model, since a successful result holds none.
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().text());
    return model ? std::move(*model) : Model{};
}

// The six keys every stored model must have, empty.
const std::string kRequiredOnly =
    R"({"name":"N","levels":{},"sign_types":{},"length_unit":"Foot",)"
    R"("paths":{"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]},"sign_messages":{}})";

}  // namespace

// Equal text proves that nothing stored was lost or reordered, but not that the values went into
// the right fields. The checks after the comparison look at the model itself.
TEST(ModelStored, AModelWithGraphHolesAndADictionaryWritesBackByteForByte) {
    const std::string text = model_text();
    const Model model = read_model(text);
    EXPECT_EQ(json_text::write(model), text);
    // And once more through the text just written.
    EXPECT_EQ(json_text::write(read_model(json_text::write(model))), text);

    // The stored word "Number" stands for the enumerator Integer, so the two names differ on
    // purpose.
    EXPECT_EQ(model.default_destination_msg_mode, lib_model::dest_dict::model::MessageAtomMode::Integer);
    EXPECT_EQ(model.project_locale.bcp47_tag(), "de-CH");
    EXPECT_TRUE(model.sign_msgs_state_dirty);
    // The points keep their slots, and the id maps are filled after reading.
    EXPECT_EQ((*model.pathpoint_by_id(key<PathPointId>(kP2)))->idx, 2u);
    EXPECT_FALSE(model.paths.contains_node(lib_model::graph::NodeIndex(1)));
    // The segment is found at edge slot 1 although slot 0 is vacant, so vacant slots are counted
    // and not closed up.
    EXPECT_EQ(model.pathsegment_index_by_id(key<lib_model::PathSegmentId>(kSeg))->value(), 1u);
    // What is never stored starts at its initial value.
    EXPECT_FALSE(model.file_path);
    EXPECT_FALSE(model.messenger.is_attached());
    EXPECT_FALSE(model.model_dirty);
    // "Wards" occurs only in the dictionary entry of kGroup. The message itself carries just the
    // group's id, so this passes only if the text is resolved through the dictionary.
    EXPECT_EQ(model.sign_message_display_text(*model.sign_messages.find(key<lib_model::SignMsgKey>(kMsgB))), "Wards");
}

TEST(ModelStored, MissingOptionalKeysTakeTheDefaultsAndAllTwentyFourAreWritten) {
    const Model model = read_model(kRequiredOnly);
    EXPECT_EQ(model.default_signing_distance_m, 30.0f);
    EXPECT_EQ(model.default_distance_step_m, 5.0f);
    EXPECT_TRUE(model.default_only_keep_best_route_per_target);
    EXPECT_EQ(model.sign_enumeration, lib_model::sign_enumeration::SignEnumerationSettings{});
    // All 24 keys in writing order. Keys absent from the input are written out with their default
    // values, not left out. That includes "signs", which is optional on reading.
    const std::string written = fmt::format(
        R"({{"name":"N","description":null,"default_destination_msg_mode":"Text","universal_font_order":[],)"
        R"("message_sort_spec":{},"direction_presentation_spec":{},"project_locale":{{"bcp47_tag":"en-GB"}},)"
        R"("presentation":{},"default_group_name_prefix":"Group","default_group_disclosure_distance_m":0.0,)"
        R"("default_signing_distance_m":30.0,)"
        R"("sign_enumeration":{{"primary_axis":"X","x_direction":"Asc","y_direction":"Asc","nearby_m":0.0}},)"
        R"("auto_enable_signing_distance":false,"default_distance_step_m":5.0,)"
        R"("default_only_keep_best_route_per_target":true,"default_first_hop_consistency_aggregation_guard":false,)"
        R"("levels":{{}},"sign_types":{{}},"length_unit":"Foot",)"
        R"("paths":{{"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]}},"signs":{{}},)"
        R"("sign_messages":{{}},)"
        R"("destination_dictionary":{{"destinations":{{}},"groups":{{}},"memberships":[],"hierarchy_overrides":[]}},)"
        R"("sign_msgs_state_dirty":false}})",
        kSortSpec, direction_presentation(), kPresentation);
    EXPECT_EQ(json_text::write(model), written);
}

TEST(ModelStored, ReadingNormalisesTheFontOrderAndRebuildsIdsAfterTheRead) {
    std::string text = kRequiredOnly;
    // Position 1 is just behind the opening brace, so the new members come first and need the
    // trailing comma. The second JP must be dropped while the first keeps its place, and the
    // unknown key with its nested value must be skipped without an error.
    text.insert(1, R"("universal_font_order":["JP","SC","JP"],"unknown":{"x":[1,2]},)");
    // The point has no "id", and its idx of 9 matches no slot it will be given, so the checks
    // below can tell whether the stored idx was used.
    const std::string point_without_id =
        R"({"pos2":{"x":1.0,"y":2.0},"kind":"PathPoint","name":"","comment":"","level_key":")" + std::string(kL0) +
        R"(","idx":9})";
    // With holes 0 to 3, the two listed points fall into slots 4 and 5. The same text can be used
    // twice because neither copy carries an id that could clash.
    const std::string graph = R"({"nodes":[)" + point_without_id + "," + point_without_id +
                              R"(],"node_holes":[0,1,2,3],"edge_property":"undirected","edges":[]})";
    const std::string empty_graph = R"({"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]})";
    // The searched text has to match the graph in kRequiredOnly character for character; if it
    // were not found, replace would throw std::out_of_range.
    text.replace(text.find(empty_graph), empty_graph.size(), graph);
    const Model model = read_model(text);
    EXPECT_EQ(model.universal_font_order, (std::vector{UniversalFallbackFont::JP, UniversalFallbackFont::SC}));
    // A point without an id gets the fixed id of its slot; its `idx` is its slot.
    const auto point = model.pathpoint_by_id(key<PathPointId>("50504944-0000-4001-8000-000000000004"));
    ASSERT_TRUE(point);
    // The slot number wins: 4 here and 5 for the next point, not the 9 that was read.
    EXPECT_EQ((*point)->idx, 4u);
    EXPECT_EQ((*model.pathpoint_by_id(key<PathPointId>("50504944-0000-4001-8000-000000000005")))->idx, 5u);
}

// Pairs a text with the full error message it must give, so a change of wording fails here too.
TEST(ModelStored, RefusedModels) {
    struct Case {
        std::string text;
        const char* error;
    };
    std::string negative_nearby = kRequiredOnly;
    negative_nearby.insert(
        1, R"("sign_enumeration":{"primary_axis":"X","x_direction":"Asc","y_direction":"Asc","nearby_m":-1.0},)");
    std::string twice = kRequiredOnly;
    twice.insert(1, R"("name":"Again",)");
    // The first text lacks three required keys, yet only `name` is reported: reading stops at one
    // error. An empty array is taken as the positional form and fails on its length, whereas a
    // number is neither form and fails on its type.
    const Case cases[] = {
        {R"({"sign_types":{},"length_unit":"Foot","sign_messages":{}})", "missing field `name`"},
        {R"({"name":"N","sign_types":{},"length_unit":"Foot","sign_messages":{},)"
         R"("paths":{"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]}})",
         "missing field `levels`"},
        {twice, "duplicate field `name`"},
        {negative_nearby, "Nearby must be a finite, nonnegative distance"},
        {"[]", "invalid length 0, expected struct Model with 25 elements"},
        {"7", "invalid type: integer `7`, expected struct Model"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text::read_error<Model>(c.text), c.error) << c.text;
}

TEST(ModelStored, MapsAreWrittenInKeyOrderWhateverOrderTheyWereReadIn) {
    // The fixture's levels and messages in the opposite order.
    std::string text = model_text();
    // Both pieces are built with the same helpers as the fixture, so the search finds the levels
    // object exactly and only the order of its two entries is changed.
    const std::string levels_in_order =
        fmt::format(R"("levels":{{"{}":{},"{}":{}}})", kL0, level("L0", "0.0"), kL1, level("L1", "3.5"));
    const std::string levels_reversed =
        fmt::format(R"("levels":{{"{}":{},"{}":{}}})", kL1, level("L1", "3.5"), kL0, level("L0", "0.0"));
    text.replace(text.find(levels_in_order), levels_in_order.size(), levels_reversed);
    // Guards against a swap that changed nothing, in which case the next comparison would prove no
    // sorting at all.
    ASSERT_NE(text, model_text());
    EXPECT_EQ(json_text::write(read_model(text)), model_text());

    // Signs and sign types added in any order are written in key order.
    Model model;
    // The order 3, 1, 2 is neither ascending nor descending, so output in insertion order or in
    // reverse would both be noticed.
    for (const char* k : {"30000000-0000-4000-8000-000000000000", "10000000-0000-4000-8000-000000000000",
                          "20000000-0000-4000-8000-000000000000"}) {
        (void)model.signs.insert(key<SignKey>(k), lib_model::sign::Sign{});
        (void)model.sign_types.insert(key<lib_model::SignTypeKey>(k), lib_model::sign::sign_type::SignType{});
        model.levels.insert_with_key(key<LevelKey>(k), lib_model::level::levels::Level{});
    }
    const std::string written = json_text::write(model);
    for (const char* field : {R"("signs":{")", R"("sign_types":{")", R"("levels":{")"}) {
        // The searched text ends with the quote that opens the first key, so this position is that
        // key's first character. It must be "1", and the key starting with 2 must then come before
        // the one starting with 3.
        const auto at = written.find(field) + std::string_view(field).size();
        EXPECT_EQ(written.substr(at, 1), "1") << field;
        const auto second = written.find("20000000-", at);
        const auto third = written.find("30000000-", at);
        EXPECT_LT(second, third) << field;
    }
}

namespace {

// The older record has no faces, label_rayon or message_order_migration, so these must come from
// defaults. Use a single digit for num: the code puts a fixed 0 in front of it, giving "D01-L0.02"
// for 2.
std::string legacy_face(int num, const char* rot) {
    return fmt::format(
        R"({{"id":{{"stk":"{}","category":"Direction","lk":"{}","num":{}}},"id_code":"D01-L0.0{}","dp_idx":"{}",)"
        R"("pos2":{{"x":0.5,"y":0.5}},"rot":{}}})",
        kType, kL0, num, num, kP0, rot);
}

// The required keys with "signs" and "sign_faces" put in front.
std::string with_signs(const std::string& signs_and_faces) {
    // Pass the members without a trailing comma, as it is added here. The base text has neither
    // "signs" nor "sign_faces", so the inserted keys cannot be duplicates.
    std::string text = kRequiredOnly;
    text.insert(1, signs_and_faces + ",");
    return text;
}

}  // namespace

TEST(ModelStored, LegacySignFacesBecomeSignsWithOneFace) {
    constexpr const char* kFaceA = "5346acef-0000-4000-8000-00000000000a";
    constexpr const char* kFaceB = "5346acef-0000-4000-8000-00000000000b";
    // An empty object, null and a missing key all count as having no signs, so the older faces are
    // accepted beside each of them.
    for (const char* signs : {R"("signs":{})", R"("signs":null)", ""}) {
        std::string members = signs;
        if (!members.empty()) members += ",";
        // B is given before A, so the order check at the end of the loop would fail if the input
        // order were kept. The rotation "90" is an integer in the text and must still read as
        // 90.0.
        members += fmt::format(R"("sign_faces":{{"{}":{},"{}":{}}})", kFaceB, legacy_face(2, "90"), kFaceA,
                               legacy_face(1, "-0.5"));
        const Model model = read_model(with_signs(members));
        ASSERT_EQ(model.signs.size(), 2u) << signs;
        const auto* sign = model.signs.get(key<SignKey>(kFaceB));
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->rot, 90.0f);
        EXPECT_EQ(sign->id_code, "D01-L0.02");
        EXPECT_EQ(sign->label_rayon, lib_model::sign::kDefaultLabelRayon);
        // The converted sign gets exactly one face, equal to a default-constructed one.
        EXPECT_EQ(sign->faces, std::vector<lib_model::sign::SignFace>{lib_model::sign::SignFace{}});
        EXPECT_EQ(sign->message_order_migration, lib_model::sign::SignMessageOrderMigrationState{});
        // Written back under "signs", in key order, never as "sign_faces".
        const std::string written = json_text::write(model);
        EXPECT_EQ(written.find("sign_faces"), std::string::npos);
        EXPECT_LT(written.find(kFaceA), written.find(kFaceB));
    }

    // The slot form: slot 0 is dropped, free slots give nothing, a face in slot i with
    // version v is keyed by the legacy sign-face key of (i, v).
    const Model slots = read_model(with_signs(fmt::format(
        R"("sign_faces":[{{"value":{},"version":1}},{{"value":null,"version":1}},{{"value":{},"version":3}}])",
        legacy_face(1, "0"), legacy_face(2, "0"))));
    ASSERT_EQ(slots.signs.size(), 1u);
    const SignKey slot_key(lib_model::legacy_keys::uuid_from_legacy(lib_model::legacy_keys::kSignFaceTag, 2, 3));
    EXPECT_EQ(slots.signs.get(slot_key)->id.num, 2u);
    EXPECT_TRUE(read_model(with_signs(R"("sign_faces":[])")).signs.empty());
}

TEST(ModelStored, RefusedLegacySignFaces) {
    struct Case {
        std::string text;
        const char* error;
    };
    // With a sign present, even an empty "sign_faces" object is refused, so the mere presence of
    // that key counts. The text "not a key" has 9 characters, which is the length the error
    // reports.
    const Case cases[] = {
        {with_signs(fmt::format(R"("signs":{{"{}":{}}},"sign_faces":{{}})", kSign, sign())),
         "signs and sign_faces both present"},
        // An object is the keyed form and an array the slot form: each tells its own error.
        {with_signs(fmt::format(R"("sign_faces":{{"not a key":{}}})", legacy_face(1, "0"))),
         "UUID parsing failed: invalid UUID length 9: expected the hyphenated form (36 characters), 32 "
         "hexadecimal digits, the braced form or the urn:uuid: form"},
        {with_signs(R"("sign_faces":[{"value":null}])"), "missing field `version`"},
        {with_signs(R"("sign_faces":7)"), "data did not match any variant of untagged enum LegacySignFaceMapRepr"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text::read_error<Model>(c.text), c.error) << c.text;
}

TEST(ModelStored, TheArrayFormNeedsTheValuesUpToTheSignMessages) {
    // Values are matched by position. The two nulls at the end are places 21 and 22, for "signs"
    // and "sign_faces", and null there means absent. "sign_faces" takes a place here although it
    // is never written, which is why the error speaks of 25 elements and not 24.
    const std::string first_22 = fmt::format(
        R"(["N",null,"Text",[],{},{},{{"bcp47_tag":"en-GB"}},{},"Group",0.0,30.0,)"
        R"({{"primary_axis":"X","x_direction":"Asc","y_direction":"Asc","nearby_m":0.0}},false,5.0,true,false,)"
        R"({{}},{{}},"Foot",{{"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]}},null,null)",
        kSortSpec, direction_presentation(), kPresentation);
    // The 23rd value is the sign messages. The two places after it may be left out and take their
    // defaults, so the result equals the model read from kRequiredOnly. Without the 23rd value the
    // read fails with length 22.
    const Model model = read_model(first_22 + ",{}]");
    EXPECT_EQ(json_text::write(model), json_text::write(read_model(kRequiredOnly)));
    EXPECT_EQ(json_text::read_error<Model>(first_22 + "]"), "invalid length 22, expected struct Model with 25 elements");
}

namespace {

// Changes the first occurrence only. If the searched text is missing, the test is marked as failed
// and the text comes back unchanged, so a fixture edit cannot silently turn a case into a
// different one.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string upper(std::string text) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// A key given twice in one of the model's keyed collections would leave one entry
// out of the opened model: the read is refused, naming the collection and the key
// (as written the second time). UUID keys are the same key in any of their text
// forms, capitals or not.
TEST(ModelStored, KeysGivenTwiceAreRefused) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Each second entry differs in content from the first, so the pairs have nothing but the key
    // in common.
    const std::string other_sign = replaced(sign(), "D01-L0.01", "D01-L0.02");
    const std::string other_level = replaced(level("L1", "3.5"), "Floor L1", "Floor L1b");
    const std::string other_type = replaced(kSignType, R"("code":"D01")", R"("code":"D02")");
    const std::string other_face = legacy_face(2, "0");
    // The error repeats the second spelling: lower case then capitals reports capitals, and the
    // braced form followed by the plain one reports the plain one. In the format strings, three
    // braces on each side give one literal brace around the id. The properties of a sign type are
    // checked as well, and older faces are reported under `sign_faces`, the name they were read
    // from.
    const Case cases[] = {
        {with_signs(fmt::format(R"("signs":{{"{}":{},"{}":{}}})", kSign, sign(), kSign, other_sign)),
         fmt::format("duplicate key `{}` in `signs`", kSign)},
        {with_signs(fmt::format(R"("signs":{{"{}":{},"{}":{}}})", kSign, sign(), upper(kSign), other_sign)),
         fmt::format("duplicate key `{}` in `signs`", upper(kSign))},
        {with_signs(fmt::format(R"("signs":{{"{{{}}}":{},"{}":{}}})", upper(kSign), sign(), kSign, other_sign)),
         fmt::format("duplicate key `{}` in `signs`", kSign)},
        {replaced(kRequiredOnly, R"("levels":{})",
                  fmt::format(R"("levels":{{"{}":{},"{}":{}}})", kL0, level("L0", "0.0"), upper(kL0), other_level)),
         fmt::format("duplicate key `{}` in `levels`", upper(kL0))},
        {replaced(kRequiredOnly, R"("sign_types":{})",
                  fmt::format(R"("sign_types":{{"{}":{},"{}":{}}})", upper(kType), kSignType, kType, other_type)),
         fmt::format("duplicate key `{}` in `sign_types`", kType)},
        {replaced(kRequiredOnly, R"("sign_types":{})",
                  fmt::format(R"("sign_types":{{"{}":{}}})", kType,
                              replaced(kSignType, R"("props":{)", R"("props":{"Power":{"Boolean":true},)"))),
         "duplicate key `Power` in `props`"},
        {with_signs(fmt::format(R"("sign_faces":{{"{}":{},"{}":{}}})", "5346acef-0000-4000-8000-00000000000a",
                                legacy_face(1, "0"), "5346ACEF-0000-4000-8000-00000000000A", other_face)),
         "duplicate key `5346ACEF-0000-4000-8000-00000000000A` in `sign_faces`"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text::read_error<Model>(c.text), c.error) << c.text;

    // Property names are compared exactly, and codes are no keys: two sign types whose
    // codes differ only in letter case, one with "power" beside "Power", all read.
    const std::string lower_code_type = replaced(
        replaced(kSignType, R"("code":"D01")", R"("code":"d01")"), R"("props":{)", R"("props":{"power":{"Boolean":true},)");
    // kSign serves here only as a second UUID different from kType. That type has the four
    // properties of kSignType plus "power", hence the 5 expected below.
    const Model both = read_model(replaced(
        kRequiredOnly, R"("sign_types":{})",
        fmt::format(R"("sign_types":{{"{}":{},"{}":{}}})", kType, kSignType, kSign, lower_code_type)));
    ASSERT_EQ(both.sign_types.size(), 2u);
    EXPECT_EQ(both.sign_types.get(key<lib_model::SignTypeKey>(kSign))->props.props.size(), 5u);
}

}  // namespace model_stored_test
