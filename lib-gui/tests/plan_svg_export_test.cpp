// The plan documents: the SVG text form, the size context, the symbols, sign badges,
// the plan of a level (layers, labels, drawing, bounds), the selection document, the
// report font rules, plan file names and the PDF.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_layers.hpp"
#include "lib_gui/plan/exporter/sign_label.hpp"
#include "lib_gui/plan/exporter/svg_context.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_gui/plan/exporter/svg_symbols.hpp"
#include "lib_gui/views/export_fonts.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/image/svg_drawing_depth.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/image/xml_document.hpp"

namespace plan_svg_export_test {

namespace {

namespace ex = lib_gui::plan::exporter;
using lib_geometry::Color32;
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::FaceConfiguration;

// The stack expected for English with no preferred fallback fonts, which FamilyStacksAndTextChecks
// compares with family_stack itself. It is pasted into expected font-family attributes and matched
// character by character, so both the order of the families and the separators count.
constexpr std::string_view kPlanTestFamily =
    "Inter, Noto Sans Arabic, Noto Sans SC, Noto Sans TC, Noto Sans HK, Noto Sans JP, Noto Sans KR, sans-serif";

// Finds the fragment anywhere in the document. Order and adjacency are checked only as far as the
// fragment itself carries them, which is why many fragments below begin or end with a line break
// or run over several elements.
bool plan_text_has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A level "L0" spanning (0, 0)–(10, 5) without drawing: the document maps a model point
// (x, y) to (x, 5 − y) at scale 1, and the base size is 5 × 0.2 = 1 (g = 1, R = 0.8).
struct PlanExportFixture {
    model_fixture::SmallModel small;
    lib_settings::settings::Settings settings;

    // Pins the inputs the expected texts depend on. The single-sided type is plain red and the
    // double-sided one plain blue, so "#ff0000" in a plan points to the single-sided type.
    PlanExportFixture() {
        // The rectangle's height is the 5 in the y mapping: a point at (2, 1) appears in the
        // document at (2, 4). Changing it would shift nearly every expected coordinate and,
        // through the base size factor, every expected size.
        small.model.levels.find_mut(small.ground)->ms_rect = Rect{{0.0f, 0.0f}, {10.0f, 5.0f}};
        small.model.sign_types.get_mut(small.single)->color = Color32(255, 0, 0, 255);
        small.model.sign_types.get_mut(small.double_sided)->color = Color32(0, 0, 255, 255);
        settings.project.base_size_factor = 0.2f;
    }

    // Adds a point and then overwrites what would otherwise vary in the output: idx is the number
    // shown in the label (5 gives "P05"), and the zero label_rayon centres the label on the point,
    // which keeps label coordinates easy to work out.
    lib_model::graph::NodeIndex point(Pos2 at, PathPointKind kind, std::uint32_t idx) {
        const auto index = small.point(at, kind);
        auto* point = *small.model.pathpoint_mut(index);
        point->idx = idx;
        point->label_rayon = Vec2{0.0f, 0.0f};
        return index;
    }

    // The plan with the given layers, in the project's language (English).
    lib_utils::Result<std::string> plan(const lib_settings::report_export::ReportExportSettings& flags) {
        // The model is moved into the handle for the export, so small.model must not be read until
        // it has been moved back below.
        ex::PlanSource source{small.ground, lib_model::commands::ModelHandle(std::move(small.model)),
                              lib_utils::Shared<lib_settings::settings::Settings>(settings)};
        auto out = ex::export_to_svg_string_with_options(source, ex::PlanExportOptions{nullptr, flags});
        // Takes the model back before returning, also when the export reports an error, since
        // errors come back as values in the Result. Tests rely on this to call plan() several
        // times and to compare the text with the model afterwards.
        small.model = std::move(*source.model.write());
        return out;
    }
};

// The starting point for the layer tests: each switches on just the layers it examines, so
// elements of other layers do not come between the fragments it expects.
lib_settings::report_export::ReportExportSettings plan_layers_off() {
    lib_settings::report_export::ReportExportSettings flags;
    flags.include_signs = false;
    return flags;
}

}  // namespace

TEST(SvgTextForm, NumbersColoursAndEscapes) {
    // The expected text is the shortest run of digits that reads back as the same float, written
    // out without an exponent. Hence 1e30f gives a one and thirty zeros, although the float's
    // exact value has other digits there, and negative zero keeps its sign.
    const std::pair<float, std::string_view> numbers[] = {
        {12.5f, "12.5"}, {3.0f, "3"}, {0.1f, "0.1"}, {-0.0f, "-0"}, {1e-7f, "0.0000001"}, {-3.0f, "-3"},
        {1e30f, "1000000000000000000000000000000"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(ex::svg_number(value), text) << text;

    // All four channels are written as two hex digits each, with the alpha last even when opaque:
    // 40 is 0x28, and 10, 20, 30 stay 0a, 14, 1e although the alpha is only 128.
    EXPECT_EQ(ex::svg_color(Color32(40, 40, 40, 255)), "#282828ff");
    EXPECT_EQ(ex::svg_color(Color32(10, 20, 30, 128)), "#0a141e80");  // straight channels

    ex::SvgElement text = ex::SvgElement::element("text");
    // The attribute holds all five characters with a predefined XML entity, and each is escaped.
    // In element content only &, < and > are, so the quotes in the content below stay as they are.
    text.set("font-family", "O'Brien \"Sans\" & <Co>");
    // The content ends with U+0001 and U+FFFE. XML 1.0 allows neither, not even as a character
    // reference, so the writer has to leave them out for the document to stay readable.
    text.content = "a \"b\" & <c> 'd'\x01\xEF\xBF\xBE";
    EXPECT_EQ(ex::write_svg_document(text),
              "<text font-family=\"O&apos;Brien &quot;Sans&quot; &amp; &lt;Co&gt;\">a \"b\" &amp; &lt;c&gt; 'd'</text>");
}

TEST(SvgTextForm, ElementsChildrenAndVerbatimText) {
    ex::SvgElement empty = ex::SvgElement::element("g");
    EXPECT_EQ(ex::write_svg_document(empty), "<g/>");

    ex::SvgElement group = ex::SvgElement::element("g");
    // Attributes are written in byte order of their names, not in the order they were set: "B"
    // comes before "a" because upper case sorts first. This makes equal trees give equal text,
    // which the exact comparisons in these tests need.
    group.set("z", "1").set("a", 2.0f).set("B", "3");
    group.children.push_back(ex::SvgElement::element("rect"));
    // Verbatim text goes out unescaped with its own line breaks and indentation, while the parent
    // still puts each child on a line of its own. Whoever supplies it must supply well-formed
    // markup.
    group.children.push_back(ex::SvgElement::verbatim("<svg>\n    <x/>\n</svg>"));
    EXPECT_EQ(ex::write_svg_document(group), "<g B=\"3\" a=\"2\" z=\"1\">\n<rect/>\n<svg>\n    <x/>\n</svg>\n</g>");

    ex::SvgPathData data;
    // arc_to takes the two radii and the end point. The writer fills in the rest: no axis
    // rotation, the small arc, and sweep 1, which is clockwise on screen because y runs downwards.
    // So (1, 1, 3, 4) becomes "A1,1,0,0,1,3,4".
    data.move_to(0.0f, 2.0f).line_to(-2.0f, 0.0f).arc_to(1.0f, 1.0f, 3.0f, 4.0f).close();
    EXPECT_EQ(data.text(), "M0,2 L-2,0 A1,1,0,0,1,3,4 z");
    // Counts characters, not bytes: the text is one, two and three bytes long, six in all, and
    // counts as 3. Badge widths are computed from a character count, so counting bytes would make
    // boxes too wide for text outside ASCII.
    EXPECT_EQ(ex::svg_char_count("P\xC3\xA9\xE5\x9C\xB0"), 3u);
}

// Readers of SVG 1.1 (Inkscape 1.2 among them) follow only "xlink:href" and read only
// six-digit colours: each reference is written both ways, each colour as "#rrggbb"
// with its alpha as an opacity; the tree the writers made keeps its own values.
TEST(SvgTextForm, ReferencesAndColoursReadableBySvg11AndSvg2Readers) {
    // Builds an element from pairs, but only for the names listed here. A pair with another key is
    // dropped without an error, so a case that uses a new attribute needs its own line in this
    // chain.
    const auto element = [](std::string name, std::vector<std::pair<std::string_view, std::string>> attributes) {
        ex::SvgElement e = ex::SvgElement::element(std::move(name));
        for (auto& [key, value] : attributes) {
            if (key == "href") e.set("href", value);
            if (key == "fill") e.set("fill", value);
            if (key == "stroke") e.set("stroke", value);
            if (key == "fill-opacity") e.set("fill-opacity", value);
            if (key == "id") e.set("id", value);
            if (key == "x") e.set("x", value);
        }
        return e;
    };
    struct Case {
        const char* what;
        ex::SvgElement element;
        std::string written;
    };
    // An alpha becomes an opacity as value / 255: 0x80 is 128, giving 0.5019608, and with the
    // element's own 0.5 the product is 0.2509804. A full alpha adds no attribute. A reference to
    // an id is written under both names, but image data only under "xlink:href", as a second copy
    // would double the size of the picture.
    const Case cases[] = {
        {"a reference", element("use", {{"href", "#plain"}, {"x", "1"}}),
         "<use href=\"#plain\" x=\"1\" xlink:href=\"#plain\"/>"},
        {"an embedded image, its address once", element("image", {{"href", "data:image/png;base64,AA=="}, {"x", "1"}}),
         "<image x=\"1\" xlink:href=\"data:image/png;base64,AA==\"/>"},
        {"an opaque fill", element("rect", {{"fill", "#ff0000ff"}}), "<rect fill=\"#ff0000\"/>"},
        {"a translucent fill", element("rect", {{"fill", "#ff000080"}}),
         "<rect fill=\"#ff0000\" fill-opacity=\"0.5019608\"/>"},
        {"a clear stroke and an opaque fill", element("path", {{"fill", "#0a141eff"}, {"stroke", "#00ff0000"}}),
         "<path fill=\"#0a141e\" stroke=\"#00ff00\" stroke-opacity=\"0\"/>"},
        {"an opacity of the element's own, times the alpha",
         element("rect", {{"fill", "#ff000080"}, {"fill-opacity", "0.5"}}),
         "<rect fill=\"#ff0000\" fill-opacity=\"0.2509804\"/>"},
        {"an opacity of the element's own with an opaque colour",
         element("rect", {{"fill", "#ff0000ff"}, {"fill-opacity", "0.5"}}),
         "<rect fill=\"#ff0000\" fill-opacity=\"0.5\"/>"},
        {"other colour forms as they are", element("rect", {{"fill", "none"}, {"stroke", "#fafafa"}}),
         "<rect fill=\"none\" stroke=\"#fafafa\"/>"},
        {"ids and other values untouched", element("symbol", {{"id", "#ff0000ff"}, {"x", "#ff000080"}}),
         "<symbol id=\"#ff0000ff\" x=\"#ff000080\"/>"},
    };
    for (const Case& c : cases) {
        // The extra attributes belong to the written text only. If the writer put "xlink:href" or
        // "fill-opacity" into the tree, the attribute count would differ from this copy, and
        // writing the same element twice could apply an alpha twice.
        const ex::SvgElement before = c.element;
        EXPECT_EQ(ex::write_svg_document(c.element), c.written) << c.what;
        EXPECT_EQ(c.element.attributes.size(), before.attributes.size()) << c.what;
    }

    // The root declares the namespace of "xlink:href"; a nested document does not again.
    ex::SvgElement root = ex::SvgElement::element("svg");
    // The elements above were written on their own and so carry the prefix undeclared. In a whole
    // document a namespace-aware reader rejects an undeclared prefix, and one declaration on the
    // root is enough because it is in scope for everything inside.
    root.set("xmlns", "http://www.w3.org/2000/svg");
    ex::SvgElement nested = ex::SvgElement::element("svg");
    nested.set("xmlns", "http://www.w3.org/2000/svg");
    root.children.push_back(std::move(nested));
    root.children.push_back(element("use", {{"href", "#plain"}}));
    EXPECT_EQ(ex::write_svg_document(root),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"
              "<use href=\"#plain\" xlink:href=\"#plain\"/>\n</svg>");
}

// The writer copies runs of plain bytes eight at a time: every escaped, dropped or
// multi-byte character must come out the same wherever it falls within such a run.
TEST(SvgTextForm, EscapesAtEveryPlaceInALongText) {
    struct Case {
        std::string_view character;
        std::string_view in_attribute;
        std::string_view in_content;
    };
    // Two kinds of bad input are treated differently: a character that decodes properly but is
    // forbidden in XML vanishes, while a byte that is not valid UTF-8 turns into U+FFFD. The two
    // quote characters are the only rows whose attribute and content texts differ.
    const Case cases[] = {
        {"&", "&amp;", "&amp;"},
        {"<", "&lt;", "&lt;"},
        {">", "&gt;", "&gt;"},
        {"\"", "&quot;", "\""},
        {"'", "&apos;", "'"},
        {"\x01", "", ""},                        // a control XML forbids
        {"\x7F", "\x7F", "\x7F"},                // allowed
        {"\t", "\t", "\t"},
        {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},      // a two-byte character
        {"\xEF\xBF\xBE", "", ""},                // U+FFFE
        {"\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a broken byte: its replacement
    };
    for (const Case& c : cases) {
        // Lengths 0 to 17 put the character at every offset of two eight-byte runs and at the
        // start of a third. The tail shrinks as the head grows, so 19 plain bytes surround it each
        // time, and at least two of them always follow, so plain copying has to resume afterwards.
        for (std::size_t before = 0; before <= 17; ++before) {
            const std::string head(before, 'a');
            const std::string tail(19 - before, 'b');
            ex::SvgElement text = ex::SvgElement::element("text");
            text.set("v", head + std::string(c.character) + tail);
            text.content = head + std::string(c.character) + tail;
            EXPECT_EQ(ex::write_svg_document(text), "<text v=\"" + head + std::string(c.in_attribute) + tail + "\">" +
                                                        head + std::string(c.in_content) + tail + "</text>")
                << c.in_attribute << " after " << before;
        }
    }
}

// Numbers are written by a shorter path than the general plain form, and recent texts
// are reused: both must give the plain form's text for every value.
TEST(SvgTextForm, NumbersMatchThePlainFormAcrossTheFloats) {
    // Values where a shortened path is likely to go wrong: both zeros, the smallest normal and
    // smallest subnormal floats, the largest finite ones, 8388607.5 as the largest float with a
    // fractional part, and the neighbourhood of 16777216, above which not every integer is a
    // float.
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.1f, 1e-5f, 1e-6f, 1.2345e-7f, 1.17549435e-38f,
                           1.4e-45f, 123456.79f, 8388607.5f, 16777215.0f, 16777216.0f, 16777218.0f, 123456792.0f,
                           1e10f, 3.4028235e38f, -3.4028235e38f, 57.29578f, 450.894f, 0.086718746f};
    std::string written;
    std::string expected;
    // Both strings keep growing over the two passes, so the comparison at the end covers the first
    // writing of each value as well as the repeated one.
    for (int pass = 0; pass < 2; ++pass) {  // the second pass meets the kept texts
        for (float value : edges) {
            EXPECT_EQ(ex::svg_number(value), lib_utils::plain_text(value)) << lib_utils::plain_text(value);
        }
        // A sweep over the bit patterns of every exponent and sign; values sharing a kept
        // slot alternate.
        for (std::uint64_t bits = 0; bits < 0xFF80'0000ull; bits += 10'007ull) {
            // The loop stops at the bit pattern of negative infinity, which leaves out the
            // negative non-finite values; the positive infinity and NaNs lie in the middle of the
            // range and are skipped below. With a step of 10007 each exponent, which has 8388608
            // patterns, is sampled about 838 times.
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            if (!std::isfinite(value)) continue;
            // The append form writes behind what the string already holds, so this also checks
            // that it leaves earlier text alone. The space keeps neighbouring numbers apart;
            // without it, digits moved from one number to the next could go unnoticed.
            ex::append_svg_number(written, value);
            written += ' ';
            expected += lib_utils::plain_text(value);
            expected += ' ';
        }
    }
    EXPECT_EQ(written, expected);
}

TEST(SvgTextForm, AnAttributeSetTwiceKeepsItsLastValueInItsPlace) {
    ex::SvgElement rect = ex::SvgElement::element("rect");
    // The second value may be of another kind than the first: y goes from the number 1 to the text
    // "5". Six calls leave four attributes, since setting a name again replaces its entry. A
    // duplicate would make the element malformed XML.
    rect.set("y", 1.0f).set("x", 2.0f).set("width", "3").set("x", 4.0f).set("fill", "none").set("y", "5");
    EXPECT_EQ(ex::write_svg_document(rect), "<rect fill=\"none\" width=\"3\" x=\"4\" y=\"5\"/>");
    EXPECT_EQ(rect.attributes.size(), 4u);
    EXPECT_EQ(rect.attributes.at("x"), "4");
    // find answers with a null pointer for a name that was never set, so callers can probe for
    // optional attributes; at is used here only for names known to be there.
    EXPECT_EQ(rect.attributes.find("height"), nullptr);
}

TEST(SvgContextSizes, FollowTheBaseSizeAndTheFactors) {
    lib_settings::settings::Settings settings;
    settings.project.point_size_factor = 0.5f;
    settings.project.label_size_factor = 2.0f;
    // With base size 4 the points come to 4 × 0.5 = 2 and the label font to 4 × 2 = 8. Both
    // strokes are then 0.5, a sixteenth of that font. The expected values below repeat the factors
    // as float products, so that exact comparison holds despite rounding.
    const ex::SvgContext ctx = ex::build_svg_context_with_base_size(settings, 4.0f);
    EXPECT_EQ(ctx.font_family, kPlanTestFamily);
    // The context keeps colours in the eight-digit form. Plans show them with six digits, as in
    // the "#78dc8c" dot of a decision point, because the alpha is split off only when the document
    // is written.
    EXPECT_EQ(ctx.color_pp, "#78dc8cff");
    EXPECT_EQ(ctx.color_dp, "#c85a5aff");
    EXPECT_EQ(ctx.color_tp, "#1a3dcfff");
    EXPECT_EQ(ctx.base_size, 4.0f);
    EXPECT_EQ(ctx.point_size, 2.0f);
    EXPECT_EQ(ctx.sign_label_font_size, 8.0f);
    EXPECT_EQ(ctx.symbol_stroke_width, 0.5f);
    EXPECT_EQ(ctx.label_stroke_width, 0.5f);
    EXPECT_EQ(ctx.sign_label_height, 1.35f * 8.0f);
    EXPECT_EQ(ctx.face_label_font_size, 4.0f);
    EXPECT_EQ(ctx.point_label_font_size, 8.0f);
    EXPECT_EQ(ctx.point_label_min_width, 8.0f);
    EXPECT_EQ(ctx.point_label_inset, 0.9f * 8.0f);
    EXPECT_EQ(ctx.point_label_extra_height, 0.4f * 8.0f);
    EXPECT_EQ(ctx.point_label_corner_radius, 0.4f * 8.0f);
}

TEST(PlanSymbols, PathPointsAndSegments) {
    struct Case {
        PathPointKind kind;
        std::string_view expected;
    };
    // At size 2 the three shapes share one outer radius: the diamond's corners lie 2 from the
    // centre, the square's half side is 2 / √2 = 1.4142135, so its corners do too, and the circle
    // has radius 2. They are drawn around the origin, where a symbol would be clipped to its
    // viewport without overflow="visible".
    const Case cases[] = {
        {PathPointKind::DecisionPoint,
         "<symbol id=\"pathpoint_decision\" overflow=\"visible\">\n<path d=\"M0,2 L-2,0 L0,-2 L2,0 z\" fill=\"#c\" "
         "stroke=\"#c\" stroke-width=\"0.125\"/>\n</symbol>"},
        {PathPointKind::TargetPoint,
         "<symbol id=\"pathpoint_target\" overflow=\"visible\">\n<path d=\"M-1.4142135,1.4142135 L-1.4142135,-1.4142135 "
         "L1.4142135,-1.4142135 L1.4142135,1.4142135 z\" fill=\"#c\" stroke=\"#c\" stroke-width=\"0.125\"/>\n</symbol>"},
        {PathPointKind::PathPoint,
         "<symbol id=\"pathpoint_supportive\" overflow=\"visible\">\n<circle cx=\"0\" cy=\"0\" fill=\"#c\" r=\"2\" "
         "stroke=\"#c\" stroke-width=\"0.125\"/>\n</symbol>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ex::write_svg_document(ex::svg_symbol_for_pathpoint(c.kind, "#c", 2.0f, 0.125f)), c.expected);
    }
    // The segment is a line of length 1 along x that each use turns and stretches to its real
    // length. Without the non-scaling stroke the line's thickness would be subject to that
    // stretching too.
    EXPECT_EQ(ex::write_svg_document(ex::svg_symbol_for_pathsegment("#c", 0.5f)),
              "<symbol id=\"path_segment\" overflow=\"visible\">\n<path d=\"M0,0 L1,0\" fill=\"none\" stroke=\"#c\" "
              "stroke-width=\"0.5\" vector-effect=\"non-scaling-stroke\"/>\n</symbol>");
}

TEST(PlanSymbols, SignTypesByFaceConfiguration) {
    const auto key = *lib_model::SignTypeKey::from_str("01234567-89ab-4def-8123-456789abcdef");
    auto type = lib_model::sign::sign_type::SignType::create(lib_model::sign::sign_type::SignCategory::Direction, "D", 1);
    type.color = Color32(255, 0, 0, 255);
    type.face_configuration = FaceConfiguration::SingleSided;
    // The symbol's id is the key as formatted, parentheses included, and uses in the plan must
    // refer to exactly that text. At size 1 the sign is a plate 0.8 wide and 2.4 high with a
    // triangle on its left whose tip, at x = −0.56, points towards the plate.
    const auto single = ex::svg_symbol_for_sign_type(key, type, 1.0f);
    EXPECT_EQ(ex::write_svg_document(single.symbol),
              "<symbol id=\"(01234567-89ab-4def-8123-456789abcdef)\" overflow=\"visible\">\n"
              "<path d=\"M-0.4,-1.2 L0.4,-1.2 L0.4,1.2 L-0.4,1.2 z\" fill=\"#ff0000\" stroke=\"#ff0000\" "
              "stroke-width=\"0.0625\"/>\n"
              "<path d=\"M-1.32,-0.54 L-0.56,0 L-1.32,0.54 z\" fill=\"#ff0000\" stroke=\"#ff0000\" "
              "stroke-width=\"0.0625\"/>\n</symbol>");
    EXPECT_TRUE(single.labels.empty());

    type.face_configuration = FaceConfiguration::DoubleSidedFlat;
    type.faces.resize(2);
    type.faces[0].face_name = "A";
    type.faces[1].face_name = "B";
    // The second side adds one more triangle, making three children with the plate. The two face
    // names sit at positions mirrored through the centre, (−1.12, −1.36) and (1.12, 1.36), and are
    // returned beside the symbol, not as part of it.
    const auto flat = ex::svg_symbol_for_sign_type(key, type, 1.0f);
    EXPECT_EQ(flat.symbol.children.size(), 3u);
    EXPECT_EQ(flat.labels, (std::vector<ex::LabelSpec>{{"A", -1.12f, -1.36f}, {"B", 1.12f, 1.36f}}));
    type.faces.resize(1);  // too few faces: only the names there are
    EXPECT_EQ(ex::svg_symbol_for_sign_type(key, type, 1.0f).labels.size(), 1u);

    type.face_configuration = FaceConfiguration::MultiSided;
    type.faces[0].offset = Vec2{1.0f, 1.0f};
    type.faces[0].rot_relative = 0.0f;
    // At size 2 the face offset (1, 1) becomes translate(2,-2): it is scaled, and y changes sign
    // because SVG's y runs downwards. The rotation is negated for the same reason, which turns 0
    // into "-0". Each face contributes two children, and the circle comes last.
    const auto multi = ex::svg_symbol_for_sign_type(key, type, 2.0f);
    ASSERT_EQ(multi.symbol.children.size(), 3u);
    EXPECT_EQ(multi.symbol.children[0].attributes.at("transform"), "translate(2,-2), rotate(-0)");
    EXPECT_EQ(multi.symbol.children[2].name, "circle");
    ASSERT_EQ(multi.labels.size(), 1u);
    // The numbers are the first flat label's position at twice the size: −2.24 = 2 × −1.12 and
    // −2.72 = 2 × −1.36, added to the face's offset of 2. The last term vanishes because the face
    // is not turned.
    EXPECT_EQ(multi.labels[0].x, 2.0f + -2.24f + -2.72f * 0.0f);
    type.faces.clear();
    // Without faces only the circle remains, so a type that has none set up yet still gives a
    // symbol.
    EXPECT_EQ(ex::svg_symbol_for_sign_type(key, type, 2.0f).symbol.children.size(), 1u);

    type.face_configuration = FaceConfiguration::FingerPost;
    // The finger post has a fixed shape that does not draw on the faces, which were cleared above.
    // Shafts and heads alternate after the circle, so children 9 and 10 are the last such pair.
    const auto post = ex::svg_symbol_for_sign_type(key, type, 0.1f);
    ASSERT_EQ(post.symbol.children.size(), 11u);  // circle, five shafts and heads
    EXPECT_TRUE(post.labels.empty());
    // At size 0.1 the head's minimum applies: it runs from −0.85 to 0.35, a length of 1.2, and
    // reaches 0.8 to either side. Its tip coincides with the end of its shaft at 0.35.
    EXPECT_EQ(post.symbol.children[10].attributes.at("d"), "M0.35,0 L-0.85,0.8 L-0.85,-0.8 z");  // heads ≥ 1.2 × 0.8
    EXPECT_EQ(post.symbol.children[9].attributes.at("d"), "M0,0 L0.35,0");
}

TEST(SignBadge, ElementsOfAddSignLabel) {
    std::vector<ex::SvgElement> children;
    // The order of the elements is the painting order. The leader runs to the box's centre (4, 2)
    // and goes first, so the background hides its inner part; the outline comes after the coloured
    // strip so that the strip does not cover it, and the code is on top.
    ex::add_sign_label(children, ex::BadgeRect{0.0f, 0.0f, 8.0f, 4.0f}, "D1", "#ff0000ff", "F", Pos2{1.0f, 1.0f}, 2.0f);
    std::string text;
    for (const auto& child : children) text += ex::write_svg_document(child) + "\n";
    // The strip is 0.67 × 4 = 2.68 wide, and the code is centred in what remains: (2.68 + 8) / 2 =
    // 5.34. The corner radius is 0.4 × the font size 2 = 0.8, and the stroke a sixteenth of the
    // font, 0.125.
    EXPECT_EQ(text,
              "<path d=\"M1,1 L4,2\" stroke=\"#282828\" stroke-width=\"0.125\"/>\n"
              "<rect fill=\"#fafafa\" height=\"4\" rx=\"0.8\" stroke=\"none\" stroke-width=\"0.125\" width=\"8\" "
              "x=\"0\" y=\"0\"/>\n"
              "<path d=\"M0.8,0 L2.68,0 L2.68,4 L0.8,4 A0.8,0.8,0,0,1,0,3.2 L0,0.8 A0.8,0.8,0,0,1,0.8,0 z\" "
              "fill=\"#ff0000\"/>\n"
              "<path d=\"M2.68,0 L2.68,4\" stroke=\"#282828\" stroke-width=\"0.125\"/>\n"
              "<rect fill=\"none\" height=\"4\" rx=\"0.8\" stroke=\"#282828\" stroke-width=\"0.125\" width=\"8\" "
              "x=\"0\" y=\"0\"/>\n"
              "<text fill=\"#282828\" font-family=\"F\" font-size=\"2\" text-anchor=\"middle\" x=\"5.34\" "
              "y=\"3\">D1</text>\n");

    // A flat box: the corner radius is half the strip width.
    children.clear();
    ex::add_sign_label(children, ex::BadgeRect{0.0f, 0.0f, 8.0f, 0.5f}, "D1", "#c", "F", Pos2{}, 2.0f);
    // Here the strip is only 0.67 × 0.5 = 0.335 wide, so the radius is limited to 0.1675 instead
    // of 0.8. A larger one would make the strip's rounded corners overrun its own width.
    EXPECT_EQ(children[1].attributes.at("rx"), ex::svg_number(0.5f * (0.67f * 0.5f)));
}

TEST(SignBadge, RectangleAlongTheLabelDirection) {
    lib_settings::settings::Settings settings;
    const ex::SvgContext ctx = ex::build_svg_context_with_base_size(settings, 1.0f);
    const float g = ctx.sign_label_font_size;
    const float h = ctx.sign_label_height;
    // Half a font size per character, the inset of 0.9 font sizes and the coloured strip of 0.67 ×
    // the height. At font size 1 and height 1.35 that is 2 + 0.9 + 0.9045 = 3.8045.
    const float w4 = 0.5f * 4.0f * g + 0.9f * g + 0.67f * h;  // a code of four characters
    struct Case {
        Vec2 rayon;
        FaceConfiguration configuration;
        float centre_x;
        float centre_y;
    };
    // A zero direction centres the badge on the sign. Otherwise the gap from the sign to the
    // badge's nearest edge depends on the face configuration: 2.3 for the flat sign, 4 for the
    // multi-sided one and 3 for the finger post at base size 1. Half the badge's width or height
    // is added to reach its centre.
    const Case cases[] = {
        {{0.0f, 0.0f}, FaceConfiguration::SingleSided, 10.0f, 20.0f},
        {{1.0f, 0.0f}, FaceConfiguration::DoubleSidedFlat, 10.0f + 2.3f + w4 / 2.0f, 20.0f},
        {{0.0f, 1.0f}, FaceConfiguration::MultiSided, 10.0f, 20.0f + h / 2.0f + 4.0f},
        {{-1.0f, 0.0f}, FaceConfiguration::FingerPost, 10.0f - 3.0f - w4 / 2.0f, 20.0f},
    };
    for (const Case& c : cases) {
        const ex::BadgeRect rect = ex::sign_badge_rect(Pos2{10.0f, 20.0f}, c.rayon, 4, c.configuration, ctx);
        // The width is recovered by subtracting two rounded corners, so it can differ from w4 in
        // the last bits; the comparisons therefore allow a few units in the last place.
        EXPECT_FLOAT_EQ(rect.x1 - rect.x0, w4);
        EXPECT_FLOAT_EQ(rect.y1 - rect.y0, h);
        EXPECT_FLOAT_EQ((rect.x0 + rect.x1) / 2.0f, c.centre_x);
        EXPECT_FLOAT_EQ((rect.y0 + rect.y1) / 2.0f, c.centre_y);
    }
}

TEST(PlanExport, EveryLayerOffLeavesTheRoot) {
    PlanExportFixture f;
    // Gives the level something to draw, so that the bare root below shows the layer flags at work
    // and not merely an empty level.
    f.point(Pos2{2.0f, 1.0f}, PathPointKind::DecisionPoint, 5);
    auto svg = f.plan(plan_layers_off());
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_EQ(*svg, "<svg viewBox=\"0 0 10 5\" xml:lang=\"en-GB\" xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>");
    // The same level twice: the same document.
    EXPECT_EQ(*f.plan(plan_layers_off()), *svg);
}

TEST(PlanExport, SegmentsOneUseEachCoincidentEndsNone) {
    PlanExportFixture f;
    const auto a = f.point(Pos2{2.0f, 1.0f}, PathPointKind::PathPoint, 0);
    const auto b = f.point(Pos2{5.0f, 1.0f}, PathPointKind::PathPoint, 1);
    // Lies exactly on the point before it, so the segment joining the two has length zero and no
    // direction to turn the unit line to. It is left out, while the points themselves are still
    // drawn.
    const auto c = f.point(Pos2{5.0f, 1.0f}, PathPointKind::PathPoint, 2);
    f.small.join(a, b);
    f.small.join(b, c);
    auto flags = plan_layers_off();
    flags.include_paths = true;
    auto svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_TRUE(plan_text_has(*svg, "\n<use href=\"#path_segment\" transform=\"translate(2,4) rotate(0) scale(3,1)\" "
                                    "xlink:href=\"#path_segment\"/>\n"));
    // The first and the last occurrence are the same only if the text occurs once; the expectation
    // above has already ruled out that it does not occur at all.
    EXPECT_EQ(svg->find("<use href=\"#path_segment\""), svg->rfind("<use href=\"#path_segment\""));  // one segment drawn
    EXPECT_TRUE(plan_text_has(*svg, "<use href=\"#pathpoint_supportive\" x=\"5\" xlink:href=\"#pathpoint_supportive\" y=\"4\"/>"));
}

// A level's segments and signs are found from its own points: the document holds the
// segments with both ends on the level in ascending segment index and the level's signs
// in the sign map's order, as walks over all of the project's segments and signs find
// them, with the points of two levels interleaved, segments joined out of point order,
// a vacated segment slot taken again, a segment between the levels and signs on both.
TEST(PlanExport, SegmentsAndSignsOfTheLevelAsWalksOverTheProjectFindThem) {
    PlanExportFixture f;
    auto& small = f.small;
    std::vector<lib_model::graph::NodeIndex> ground;
    std::vector<lib_model::graph::NodeIndex> upper;
    for (int i = 0; i < 5; ++i) {
        // The alternating height keeps neighbouring points apart and makes the segments differ in
        // angle and length, so each use has its own text and a wrong order shows up in the
        // comparison.
        ground.push_back(f.point(Pos2{1.0f + static_cast<float>(i), 1.0f + 0.5f * static_cast<float>(i % 2)},
                                 PathPointKind::DecisionPoint, static_cast<std::uint32_t>(2 * i)));
        upper.push_back(small.point(Pos2{1.0f, 2.0f + static_cast<float>(i)}, PathPointKind::DecisionPoint, &small.upper));
    }
    small.join(ground[4], ground[0]);
    // Its slot is reused by the segment from point 3 to point 2, which then comes second in index
    // order although it is joined after the one from 0 to 1. The expected order is therefore 4–0,
    // 3–2, 0–1, 1–2; drawing in order of creation would fail.
    const auto vacated = small.join(ground[1], ground[3]);
    small.join(upper[0], upper[1]);
    small.join(ground[2], upper[2]);  // between the levels
    small.join(ground[0], ground[1]);
    (void)small.model.remove_pathsegment(vacated);
    small.join(ground[3], ground[2]);  // takes the vacated slot
    small.join(upper[3], upper[4]);
    small.join(ground[1], ground[2]);
    // Point 0 receives two signs and point 1 none, on both levels, so the export has to cope with
    // several signs at one point as well as with a point that has no signs.
    for (const std::size_t i : {3u, 0u, 4u, 0u, 2u}) {
        small.sign(ground[i], small.single);
        small.sign(upper[i], small.single);
    }
    auto flags = plan_layers_off();
    flags.include_paths = true;
    flags.include_signs = true;
    auto svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();

    std::vector<ex::SvgElement> expected_segments;
    const auto on_ground = [&](lib_model::graph::NodeIndex n) { return (*small.model.pathpoint(n))->level_key == small.ground; };
    const auto mapped = [&](lib_model::graph::NodeIndex n) {
        const Pos2 p = (*small.model.pathpoint(n))->pos2;
        return Pos2{p.x, 5.0f - p.y};
    };
    // The reference result is a plain walk over all edges in index order. The uses are built with
    // the exporter's own add_segment_use, so this checks which segments are chosen and in what
    // order; their geometry is checked in the test before.
    for (const auto& edge : small.model.paths.edges()) {
        const auto ends = *small.model.pathsegment_endpoints(edge.index);
        if (on_ground(ends.first) && on_ground(ends.second)) {
            ex::add_segment_use(expected_segments, mapped(ends.first), mapped(ends.second));
        }
    }
    ASSERT_EQ(expected_segments.size(), 4u);
    std::string segments;
    for (const ex::SvgElement& use : expected_segments) segments += "\n" + ex::write_svg_document(use);
    // The four uses must stand together without anything in between, and the next expectation
    // makes sure that no further segment follows them.
    EXPECT_TRUE(plan_text_has(*svg, segments + "\n")) << *svg;
    EXPECT_FALSE(plan_text_has(*svg, segments + "\n<use href=\"#path_segment\""));

    std::size_t at = 0;
    for (const auto& [key, sign] : small.model.signs_iter_for_level(small.ground)) {
        // Each search starts behind the previous hit, so a code that appears earlier than the
        // map's order allows is not found. The angle brackets make the whole text element match,
        // so one code cannot be mistaken for part of a longer one.
        const std::size_t found = svg->find(">" + *small.model.sign_display_code(key) + "</text>", at);
        ASSERT_NE(found, std::string::npos) << *small.model.sign_display_code(key);
        at = found + 1;
    }
    for (const auto& [key, sign] : small.model.signs_iter_for_level(small.upper)) {
        EXPECT_FALSE(plan_text_has(*svg, ">" + *small.model.sign_display_code(key) + "</text>"));
    }
}

TEST(PlanExport, DecisionPointsWithDotsAndLabels) {
    PlanExportFixture f;
    const auto five = f.point(Pos2{2.0f, 1.0f}, PathPointKind::DecisionPoint, 5);
    (*f.small.model.pathpoint_mut(five))->only_keep_best_route_per_target = false;
    // A three-digit number is shown in full, while 5 is padded to two digits as "P05".
    f.point(Pos2{4.0f, 1.0f}, PathPointKind::DecisionPoint, 123);
    auto flags = plan_layers_off();
    flags.include_decision_points = true;
    flags.include_decision_labels = true;
    auto svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    // For the point at (2, 4) the dot's radius is 0.8 / 3. The label box is 3 × 0.5 + 0.9 = 2.4
    // wide and 1 + 0.4 = 1.4 high, so it starts at x = 2 − 1.2, which as a float prints as
    // 0.79999995, and at y = 4 − 0.7 = 3.3. The leader has no length as label_rayon is zero, yet
    // it is written.
    const std::string expected = fmt::format(
        "\n<use href=\"#pathpoint_decision\" x=\"2\" xlink:href=\"#pathpoint_decision\" y=\"4\"/>"
        "\n<circle cx=\"2\" cy=\"4\" fill=\"#78dc8c\" r=\"0.26666668\" stroke=\"none\"/>"
        "\n<path d=\"M0,0 L0,0\" fill=\"none\" stroke=\"#c85a5a\" stroke-width=\"0.0625\" transform=\"translate(2,4)\"/>"
        "\n<rect fill=\"#fafafa\" height=\"1.4\" rx=\"0.4\" stroke=\"#c85a5a\" stroke-width=\"0.0625\" width=\"2.4\" "
        "x=\"0.79999995\" y=\"3.3\"/>"
        "\n<text fill=\"#c85a5a\" font-family=\"{}\" font-size=\"1\" text-anchor=\"middle\" x=\"2\" "
        "y=\"4.3\">P05</text>\n",
        kPlanTestFamily);
    EXPECT_TRUE(plan_text_has(*svg, expected)) << *svg;
    EXPECT_TRUE(plan_text_has(*svg, ">P123</text>"));
    EXPECT_FALSE(plan_text_has(*svg, "pathpoint_target"));
}

TEST(PlanExport, SignsPlacedWithBadgesAndAssociations) {
    PlanExportFixture f;
    const auto dp = f.point(Pos2{2.0f, 1.0f}, PathPointKind::DecisionPoint, 0);
    const auto sign = f.small.sign(dp, f.small.single);
    // Puts the badge to the right of the sign at (2, 4): its left edge is at 2 + 2.3 = 4.3 and its
    // top at 4 − 1.35 / 2 = 3.325. The strip's path starts one corner radius, 0.4, further in.
    f.small.model.signs.get_mut(sign)->label_rayon = Vec2{1.0f, 0.0f};
    f.small.model.signs.get_mut(sign)->rot = 0.0f;
    // This sign is about to lose its type, and with it the shape and colour to draw it with. The
    // plan is expected to succeed and to skip the sign, not to fail; its type key is read first
    // because the checks need it after the removal.
    const auto orphan = f.small.sign(dp, f.small.double_sided);
    const auto orphan_type = f.small.model.signs.get(orphan)->id.stk;
    (void)f.small.model.sign_types.remove(orphan_type);
    const std::string code = *f.small.model.sign_display_code(sign);
    const std::string id = fmt::format("{}", f.small.single);

    auto flags = plan_layers_off();
    flags.include_signs = true;
    flags.include_decision_points = true;
    flags.include_decision_associations = true;
    auto svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_TRUE(plan_text_has(*svg, "<symbol id=\"" + id + "\" overflow=\"visible\">"));
    EXPECT_FALSE(plan_text_has(*svg, fmt::format("{}", orphan_type)));
    EXPECT_FALSE(plan_text_has(*svg, fmt::format("{}", f.small.faceless)));  // no sign of that type here
    // The association line runs from the decision point to the sign in the colour of the sign's
    // type. Both are at (2, 4) here, and unlike a path segment the line is written even when it
    // has no length.
    EXPECT_TRUE(plan_text_has(*svg, "\n<path d=\"M2,4 L2,4\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"0.0625\"/>\n"));
    EXPECT_TRUE(plan_text_has(*svg, "\n<use href=\"#" + id + "\" transform=\"rotate(-0,2,4)\" x=\"2\" xlink:href=\"#" + id +
                                        "\" y=\"4\"/>\n"));
    // The badge's left edge lies 2.3 B right of the sign.
    EXPECT_TRUE(plan_text_has(*svg, "\" x=\"4.3\" y=\"3.325\"/>\n<path d=\"M4.7000003,3.325 ")) << *svg;
    EXPECT_TRUE(plan_text_has(*svg, ">" + code + "</text>"));
    // Searches on from the one expected sign use: any later use whose id starts with a parenthesis
    // would be a second sign, which could only be the one without a type.
    EXPECT_EQ(svg->find("<use href=\"#(", svg->find(id + "\" transform") + 1), std::string::npos);
}

// Association lines are gathered per point in one walk over the signs: each point's
// lines still follow the sign map's order, and a point's lines never go to another's.
TEST(PlanExport, AssociationLinesOfEachPointInSignOrder) {
    PlanExportFixture f;
    const auto first = f.point(Pos2{2.0f, 1.0f}, PathPointKind::DecisionPoint, 0);
    const auto second = f.point(Pos2{6.0f, 1.0f}, PathPointKind::DecisionPoint, 1);
    std::map<lib_model::SignKey, float> sign_x;  // the sign map's order
    for (int i = 0; i < 4; ++i) {
        const auto key = f.small.sign(i < 3 ? first : second, f.small.single);
        // The x coordinate identifies the sign in the text: with y = 3 mapped to 2, sign number i
        // is the end point "L{i},2". Signs 0 to 2 belong to the first point and sign 3 to the
        // second.
        f.small.model.signs.get_mut(key)->pos2 = Pos2{static_cast<float>(i), 3.0f};
        sign_x.emplace(key, static_cast<float>(i));
    }
    auto flags = plan_layers_off();
    flags.include_decision_points = true;
    flags.include_decision_associations = true;
    auto svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    std::string first_lines;
    for (const auto& [key, x] : sign_x) {
        if (x < 3.0f) first_lines += fmt::format("\n<path d=\"M2,4 L{},2\" fill=\"none\" stroke=\"#ff0000\" "
                                                 "stroke-width=\"0.0625\"/>", x);
    }
    // The second point's line must follow directly after the first point's three, so the lines are
    // grouped by point and none of them is repeated or lost in between.
    EXPECT_TRUE(plan_text_has(*svg, first_lines + "\n<path d=\"M6,4 L3,2\" fill=\"none\"")) << *svg;
    EXPECT_FALSE(plan_text_has(*svg, "M6,4 L0,2"));
}

TEST(PlanExport, TargetLabelsAreEscapedAndCheckedAgainstTheReportFonts) {
    PlanExportFixture f;
    const auto target = f.point(Pos2{1.0f, 1.0f}, PathPointKind::TargetPoint, 7);
    auto flags = plan_layers_off();
    flags.include_target_points = true;
    flags.include_target_labels = true;
    auto svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    // A target without a destination still gets a label, with a placeholder next to its number, so
    // that it can be recognised on the plan.
    EXPECT_TRUE(plan_text_has(*svg, "UNBOUND")) << *svg;
    EXPECT_TRUE(plan_text_has(*svg, "P07")) << *svg;

    lib_model::dest_dict::model::Destination destination;
    destination.msg.text = "A & <B>";
    const auto id = f.small.model.destination_dictionary_mut().insert_destination(std::move(destination));
    (*f.small.model.pathpoint_mut(target))->destination_id = id;
    svg = f.plan(flags);
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_TRUE(plan_text_has(*svg, "A &amp; &lt;B&gt;")) << *svg;

    // Changes the text of the destination the point is already bound to. One label that the fonts
    // cannot render fails the whole plan, and the error lists the code points concerned.
    f.small.model.destination_dictionary_mut().destinations.at(id).msg.text = "\xE0\xB8\x81\xE0\xB8\x82";  // Thai
    svg = f.plan(flags);
    ASSERT_FALSE(svg.has_value());
    EXPECT_EQ(svg.error().message, "Available report fonts cannot render U+0E01, U+0E02");
}

TEST(PlanExport, FailsWithoutLevelOrExtent) {
    PlanExportFixture f;
    ex::PlanSource missing{lib_model::LevelKey::new_v4(), lib_model::commands::ModelHandle(std::move(f.small.model)),
                           lib_utils::Shared<lib_settings::settings::Settings>(f.settings)};
    auto no_level = ex::export_to_svg_string_with_options(missing, ex::PlanExportOptions{});
    ASSERT_FALSE(no_level.has_value());
    EXPECT_EQ(no_level.error().message, "level not found");
    // This test builds its source by hand instead of going through plan(), so it has to put the
    // model back itself before the fixture can be used again.
    f.small.model = std::move(*missing.model.write());

    // No points and a zero rectangle: no extent, an error instead of "NaN" in the text.
    f.small.model.levels.find_mut(f.small.ground)->ms_rect = Rect{};
    auto empty = f.plan(plan_layers_off());
    ASSERT_FALSE(empty.has_value());
    EXPECT_TRUE(empty.error().message.starts_with("the plan of level L0 has no extent")) << empty.error().message;
}

TEST(PlanExport, DrawingsUnderThePlan) {
    PlanExportFixture f;
    auto& level = *f.small.model.levels.find_mut(f.small.ground);
    // The drawing brings along a script, an event handler and an id equal to that of the plan's
    // own segment symbol. The first two must not reach the plan, and the id has to be renamed,
    // because ids are shared by the whole document and "#path_segment" would become ambiguous.
    const std::string drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" onload=\"evil()\">"
        "<script>evil()</script><rect id=\"path_segment\" width=\"5\" height=\"5\"/><text>Room &amp; hall</text></svg>";
    level.drawing = lib_model::level::drawing::Drawing{
        lib_model::level::drawing::DrawingImage::svg(lib_utils::share_bytes(lib_utils::Bytes(drawing.begin(), drawing.end()))),
        std::nullopt};
    auto svg = f.plan(plan_layers_off());
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    // Scale 2 (20 / 10 px per unit): the view box doubles, the drawing covers the level.
    EXPECT_TRUE(svg->starts_with("<svg viewBox=\"0 0 20 10\" xml:lang=\"en-GB\" xmlns=\"http://www.w3.org/2000/svg\" "
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                                 "<svg height=\"10\" viewBox=\"0 0 20 10\" width=\"20\" x=\"0\" "
                                 "xmlns=\"http://www.w3.org/2000/svg\" y=\"0\">\n<svg xmlns="))
        << *svg;
    EXPECT_FALSE(plan_text_has(*svg, "script"));
    EXPECT_FALSE(plan_text_has(*svg, "onload"));
    EXPECT_TRUE(plan_text_has(*svg, "id=\"ovx-drawing-path_segment\""));
    EXPECT_TRUE(plan_text_has(*svg, "<text>Room &amp; hall</text>"));

    // The same size as the SVG above, so the scale is again 2. A pixel image is embedded as PNG
    // data in the plan itself and needs no file beside it.
    auto image = lib_utils::image::DynamicImage::blank(20, 10, lib_utils::image::PixelLayout::Rgba8);
    level.drawing = lib_model::level::drawing::Drawing{lib_model::level::drawing::DrawingImage::dyn_image(image),
                                                       std::nullopt};
    svg = f.plan(plan_layers_off());
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_TRUE(plan_text_has(*svg, "\n<image height=\"10\" width=\"20\" x=\"0\" "
                                    "xlink:href=\"data:image/png;base64,iVBORw0KGgo")) << *svg;
    EXPECT_TRUE(plan_text_has(*svg, "\" y=\"0\"/>\n</svg>"));

    // Text inside a drawing is held to the same font check as the plan's own labels, even with
    // every layer switched off.
    const std::string thai = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><text>\xE0\xB8\x81</text></svg>";
    level.drawing = lib_model::level::drawing::Drawing{
        lib_model::level::drawing::DrawingImage::svg(lib_utils::share_bytes(lib_utils::Bytes(thai.begin(), thai.end()))),
        std::nullopt};
    svg = f.plan(plan_layers_off());
    ASSERT_FALSE(svg.has_value());
    EXPECT_EQ(svg.error().message, "Available report fonts cannot render U+0E01");
}

// Drawings written by illustration programs declare entities for the names they
// repeat (namespaces, styles): the plan holds the drawing with them expanded.
TEST(PlanExport, ADrawingThatDeclaresEntitiesGoesIntoThePlanExpanded) {
    PlanExportFixture f;
    // The entities are used in the namespace, in a style and in text. The namespace matters most:
    // without its expansion the root would not be an SVG element at all.
    const std::string drawing =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
        "<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n<!ENTITY st0 \"fill:#336699\">\n"
        "<!ENTITY ward \"Ward 4\">\n]>\n"
        "<svg xmlns=\"&ns_svg;\" width=\"20\" height=\"10\"><rect style=\"&st0;\" width=\"5\" height=\"5\"/>"
        "<text>&ward;</text></svg>";
    f.small.model.levels.find_mut(f.small.ground)->drawing = lib_model::level::drawing::Drawing{
        lib_model::level::drawing::DrawingImage::svg(lib_utils::share_bytes(lib_utils::Bytes(drawing.begin(), drawing.end()))),
        std::nullopt};
    const auto svg = f.plan(plan_layers_off());
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_TRUE(plan_text_has(*svg, "<text>Ward 4</text>")) << *svg;
    EXPECT_TRUE(plan_text_has(*svg, "fill:#336699")) << *svg;
    // The declarations must be gone, too: XML allows a document type only before the root element,
    // and the drawing ends up inside the plan's.
    EXPECT_FALSE(plan_text_has(*svg, "ENTITY"));
}

// A drawing the export cannot read fails the plan with its level named.
TEST(PlanExport, ADrawingThatCannotBeReadNamesItsLevel) {
    // A small drawing, gzip-compressed, whose trailer states 1000 bytes.
    const lib_utils::Bytes lying_gzip{
        0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x29, 0x2e, 0x4b, 0x57, 0xa8, 0xc8, 0xcd,
        0xc9, 0x2b, 0xb6, 0x55, 0xca, 0x28, 0x29, 0x29, 0xb0, 0xd2, 0xd7, 0x2f, 0x2f, 0x2f, 0xd7, 0x2b, 0x37, 0xd6,
        0xcb, 0x2f, 0x4a, 0xd7, 0x37, 0x32, 0x30, 0x30, 0xd0, 0x07, 0xaa, 0x50, 0x52, 0x28, 0xcf, 0x4c, 0x29, 0xc9,
        0xb0, 0x55, 0x32, 0x51, 0x52, 0xc8, 0x48, 0xcd, 0x4c, 0xcf, 0x28, 0xb1, 0x55, 0x32, 0x56, 0xb2, 0xb3, 0x29,
        0x4a, 0x4d, 0x2e, 0xc1, 0x2a, 0xa5, 0x6f, 0x67, 0x03, 0xd2, 0x67, 0x07, 0x00, 0xb5, 0x98, 0xdf, 0xbc, 0xe8,
        0x03, 0x00, 0x00};
    const auto bytes = [](std::string_view text) { return lib_utils::Bytes(text.begin(), text.end()); };
    struct Case {
        const char* name;
        lib_utils::Bytes drawing;
        std::string reason;
    };
    // The error page fails on its meta element, which HTML does not close but XML must, so the
    // closing head tag does not match. The reasons are those of the reader; the level's name and
    // the advice to import again are put in front of them.
    const Case cases[] = {
        {"cut short", bytes(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect wid)"),
         "The drawing is not readable XML: unclosed token at line 1"},
        {"an error page", bytes("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>Gone</body></html>"),
         "The drawing is not readable XML: mismatched tag at line 1"},
        {"a lying length field", lying_gzip, "The compressed drawing cannot be read"},
    };
    for (const Case& c : cases) {
        PlanExportFixture f;
        f.small.model.levels.find_mut(f.small.ground)->drawing = lib_model::level::drawing::Drawing{
            lib_model::level::drawing::DrawingImage::svg(lib_utils::share_bytes(c.drawing)), std::nullopt};
        const auto svg = f.plan(plan_layers_off());
        ASSERT_FALSE(svg.has_value()) << c.name;
        EXPECT_EQ(svg.error().message, "the drawing of level L0 cannot be read, import it again: " + c.reason)
            << c.name;
    }
}

// A drawing 200 × 100 nested `levels` + 2 deep, as a CAD plan imported through a PDF
// is: groups that turn or style what they hold, every other one clipping it, a square
// at every level; with a style sheet when asked.
std::string deep_plan_drawing(std::size_t levels, bool style_sheet) {
    std::string text = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)~";
    if (style_sheet) text += "<style>rect{stroke:#404040;stroke-width:0.2}</style>";
    text += R"~(<defs><clipPath id="clip"><rect x="4" y="4" width="192" height="92"/></clipPath></defs>)~";
    for (std::size_t i = 0; i < levels; ++i) {
        // Every four levels repeat a pattern: turn and shrink, clip, fill, clip. None of the
        // groups can simply be dropped, since each changes how its contents are drawn.
        if (i % 2 == 1) {
            text += fmt::format(R"~(<g id="g{}" clip-path="url(#clip)">)~", i);
        } else if (i % 4 == 0) {
            // The small steps add up: with 653 levels there are 164 such groups, which together
            // turn the innermost square by about 90 degrees and shrink it to about 85 percent. The
            // longer raw string delimiter is needed because the text itself contains a closing
            // parenthesis followed by a quote.
            text += fmt::format(R"~(<g id="g{}" transform="rotate(0.55 100 50) scale(0.999)">)~", i);
        } else {
            // The red channel changes from one such group to the next, for instance 2 × 29 = 58
            // gives "#3a60a0", so a square that inherits its fill from the wrong group shows in
            // the pixels.
            text += fmt::format(R"~(<g id="g{}" style="fill:#{:02x}60a0">)~", i, (i * 29) % 256);
        }
        text += R"~(<rect x="160" y="46" width="4" height="4"/>)~";
    }
    for (std::size_t i = 0; i < levels; ++i) text += "</g>";
    return text + "</svg>";
}

// The plan of a level whose drawing nests 655 deep stays within the 256 elements that
// common XML readers take, and draws as the drawing does.
TEST(PlanExport, ADeepDrawingKeepsThePlanWithinTheReadersDepth) {
    // Renders at the drawing's own size. With premultiplied channels a fully clear pixel has no
    // colour, so the comparison below does not trip over differences that cannot be seen.
    const auto draw = [](std::string_view svg) {
        return lib_utils::image::rasterize_svg(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()),
                                               lib_utils::image::SvgFit{}, lib_utils::image::SvgAlpha::Premultiplied);
    };
    // The two runs take different routes to a shallow plan: without a style sheet the drawing
    // stays vector elements, with one it is replaced by an embedded picture. The check for PNG
    // data below tells the two apart.
    for (const bool style_sheet : {false, true}) {
        SCOPED_TRACE(style_sheet ? "with a style sheet: the drawing's picture" : "the drawing itself");
        // The 653 groups, the root around them and the square in the innermost one make the
        // nesting depth of 655.
        const std::string drawing = deep_plan_drawing(653, style_sheet);
        PlanExportFixture f;
        f.small.model.levels.find_mut(f.small.ground)->drawing = lib_model::level::drawing::Drawing{
            lib_model::level::drawing::DrawingImage::svg(
                lib_utils::share_bytes(lib_utils::Bytes(drawing.begin(), drawing.end()))),
            std::nullopt};
        const auto svg = f.plan(plan_layers_off());
        ASSERT_TRUE(svg.has_value()) << svg.error().what();
        const auto tree = lib_utils::image::read_xml_document(*svg);
        ASSERT_TRUE(tree.has_value()) << tree.error().what();
        EXPECT_LE(lib_utils::image::xml_tree_depth(*tree), 256u);
        EXPECT_EQ(plan_text_has(*svg, "data:image/png"), style_sheet);

        // The plan is the drawing's size (scale 20 over the 10 × 5 level).
        const auto original = draw(drawing);
        const auto plan = draw(*svg);
        ASSERT_TRUE(original.has_value() && plan.has_value());
        // The loop below walks both pixel arrays with one index, so the sizes have to agree before
        // it starts.
        ASSERT_EQ(plan->width, original->width);
        ASSERT_EQ(plan->height, original->height);
        int largest = 0;
        for (std::size_t i = 0; i < plan->pixels.size(); ++i) {
            largest = std::max(largest, std::abs(int{plan->pixels[i]} - int{original->pixels[i]}));
        }
        // Compares the worst single channel, not an average, so one misplaced square is enough to
        // fail. Up to 8 steps of 255 are accepted, as combined transforms and a redrawn picture
        // may round edge pixels differently.
        EXPECT_LE(largest, 8);
    }
}

TEST(ReportFonts, FamilyStacksAndTextChecks) {
    using lib_gui::fonts::UniversalFallbackFont;
    EXPECT_EQ(lib_gui::views::family_stack("en-GB", {}), kPlanTestFamily);
    // Preferred fonts move up directly behind Inter in the order given; the others follow in their
    // usual order without being repeated, and the generic family stays last.
    EXPECT_EQ(lib_gui::views::family_stack("ja", std::vector{UniversalFallbackFont::JP, UniversalFallbackFont::KR}),
              "Inter, Noto Sans JP, Noto Sans KR, Noto Sans Arabic, Noto Sans SC, Noto Sans TC, Noto Sans HK, sans-serif");
    EXPECT_TRUE(lib_gui::views::validate_text("").has_value());
    // Line breaks and the zero-width space U+200B need no glyph and so must not count as
    // characters that cannot be rendered.
    EXPECT_TRUE(lib_gui::views::validate_text(" \n\xE2\x80\x8B").has_value());
    EXPECT_TRUE(lib_gui::views::validate_text("Hall \xD8\xA8 \xE5\x9C\xB0").has_value());
    // The input has U+0E02 twice and before U+0E01, while the message lists each code point once
    // in ascending order.
    auto thai = lib_gui::views::validate_text("\xE0\xB8\x82\xE0\xB8\x81\xE0\xB8\x82");
    ASSERT_FALSE(thai.has_value());
    EXPECT_EQ(thai.error().message, "Available report fonts cannot render U+0E01, U+0E02");
}

TEST(ReportFonts, DrawingsAreCheckedInTheirTextElementsOnly) {
    const auto check = [](std::string_view svg) {
        return lib_gui::views::validate_drawing(
            std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    };
    // The Thai letter stands in a title and in an attribute value, neither of which is drawn as
    // text, so the drawing passes.
    EXPECT_TRUE(check("<svg><title>\xE0\xB8\x81</title><text font-family=\"\xE0\xB8\x81\">Hall</text></svg>").has_value());
    // Text in a tspan counts as part of its text element. The message names only U+0E02, so the
    // check ends at the first text element that fails and does not collect from later ones.
    auto nested = check("<svg><text>Hall<tspan>\xE0\xB8\x82</tspan></text><text>\xE0\xB8\x81</text></svg>");
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error().message, "Available report fonts cannot render U+0E02");
    // Markup that is not closed is reported as a failure as well, so a drawing that cannot be read
    // does not pass as one without text.
    EXPECT_FALSE(check("<svg><text>").has_value());
}

}  // namespace plan_svg_export_test
