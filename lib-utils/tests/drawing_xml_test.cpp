// Vector drawings read as XML and cleaned before they enter an exported plan: the
// reader's limits (external entities, entity expansion, nesting), the gzip inflating
// cap and the clean-up of what could run code or reach outside the document.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <zlib.h>

#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/svg_drawing_cleanup.hpp"
#include "lib_utils/image/xml_document.hpp"

namespace drawing_xml_test {

namespace {

namespace img = lib_utils::image;

// Copies the text byte for byte, so input that is not valid UTF-8, such as a lone \xff, reaches
// the reader or the cleaner unchanged.
lib_utils::Bytes drawing_xml_bytes(std::string_view text) { return lib_utils::Bytes(text.begin(), text.end()); }

// Packs a text as gzip data in memory with a single deflate call. It works without a loop because
// the output buffer is made large enough before compression begins.
lib_utils::Bytes drawing_xml_gzip(std::string_view text) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format. Without it is_gzip would not recognise the result.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size one finishing call can need, so deflate reaches
    // Z_STREAM_END at once and never has to return for more output space.
    lib_utils::Bytes out(deflateBound(&stream, text.size()) + 64);
    // next_in is a pointer to non-const bytes unless zlib is set up otherwise. The cast is sound
    // because deflate reads its input and does not write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case. Cutting it to total_out keeps unused zero bytes
    // from trailing behind the gzip data.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Cleans a drawing with the id prefix "p-", which is why expected texts show "a" as "p-a". A
// refused drawing is reported but does not stop the test: the caller gets an empty text, and its
// own comparison then fails too.
std::string cleaned_drawing_text(std::string_view svg) {
    auto cleaned = img::clean_svg_drawing(drawing_xml_bytes(svg), "p-");
    EXPECT_TRUE(cleaned.has_value()) << (cleaned ? "" : cleaned.error().what());
    return cleaned ? cleaned->text : std::string();
}

}  // namespace

TEST(DrawingGzip, InflatesAndStopsAtTheCap) {
    const std::string text(100000, 'a');
    // A hundred thousand equal letters pack into far fewer than 4096 bytes. The refusal below
    // therefore depends on how much comes out, not on the size of the packed input.
    const auto packed = drawing_xml_gzip(text);
    ASSERT_TRUE(img::is_gzip(packed));
    auto inflated = img::inflate_gzip(packed);
    ASSERT_TRUE(inflated.has_value());
    EXPECT_EQ(std::string(inflated->begin(), inflated->end()), text);

    // A small file claiming much: inflating stops at the cap instead of filling memory.
    auto bomb = img::inflate_gzip(packed, 4096);
    // The assertion must stop the test here, since error() may be read only from a result that
    // holds no value.
    ASSERT_FALSE(bomb.has_value());
    EXPECT_EQ(bomb.error().message, "the compressed drawing inflates beyond 4096 bytes");

    // Cutting the data in half removes the end of the stream and the trailer with its checksum and
    // length. What could still be inflated must not pass for the complete drawing.
    auto damaged = packed;
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(img::inflate_gzip(damaged).has_value());
    EXPECT_FALSE(img::is_gzip(drawing_xml_bytes("<svg/>")));
}

TEST(DrawingXml, ReadsElementsAttributesAndText) {
    // The declaration and the comment before the root must not hinder the reading, and "svg:svg"
    // must keep its prefix in the name while local_name() drops it.
    auto root = img::read_xml_document(
        "<?xml version=\"1.0\"?><!-- note --><svg:svg xmlns:svg=\"s\" a=\"1\"><svg:text>x &amp; <![CDATA[<y>]]></svg:text></svg:svg>");
    ASSERT_TRUE(root.has_value()) << root.error().what();
    EXPECT_EQ(root->name, "svg:svg");
    EXPECT_EQ(root->local_name(), "svg");
    ASSERT_NE(root->attribute("a"), nullptr);
    EXPECT_EQ(*root->attribute("a"), "1");
    ASSERT_EQ(root->children.size(), 1u);
    // Plain characters, an entity and a CDATA section follow one another in the source, yet they
    // must come back as one text node: "x ", "&", a blank and "<y>" join into "x & <y>".
    ASSERT_EQ(root->children[0].children.size(), 1u);
    EXPECT_EQ(root->children[0].children[0].text, "x & <y>");
}

TEST(DrawingXml, NeverReadsOutsideTheDocument) {
    const std::string secret_path = ::testing::TempDir() + "drawing_xml_secret.txt";
    {
        // The inner block closes the stream, so the word is on disk before the document that
        // points to it is read. An unflushed file would let the test pass for the wrong reason.
        std::ofstream secret(secret_path);
        secret << "SECRET";
    }
    const std::string text = "<!DOCTYPE svg [<!ENTITY leak SYSTEM \"file://" + secret_path +
                             "\">]><svg><text>&leak;</text></svg>";
    auto root = img::read_xml_document(text);
    // An entity that points outside is no error: the document still reads, merely without the
    // content of that file.
    ASSERT_TRUE(root.has_value()) << root.error().what();
    const auto& label = root->children.at(0);
    // Two results are accepted: the reference leaves no node at all, or it leaves a text that
    // lacks the file's word. The size is checked first because children[0] needs a child.
    EXPECT_TRUE(label.children.empty() || label.children[0].text.find("SECRET") == std::string::npos);

    // An external DTD subset is not loaded either.
    auto with_dtd = img::read_xml_document("<!DOCTYPE svg SYSTEM \"file://" + secret_path + "\"><svg/>");
    ASSERT_TRUE(with_dtd.has_value());
    std::remove(secret_path.c_str());
}

TEST(DrawingXml, RefusesRunawayExpansionDeepNestingAndNonDocuments) {
    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Every further entity names the one before it ten times, so &l9; stands for 10^9 copies of
    // l0, although the document itself stays tiny. The reader has to refuse it during expansion,
    // before memory fills.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg><text>&l9;</text></svg>";
    EXPECT_FALSE(img::read_xml_document(laughs).has_value());

    // One level more than the cap: 1025 nested elements where 1024 are allowed. The end tags
    // match, so depth is the sole reason for the refusal.
    std::string deep;
    for (std::size_t i = 0; i < img::kMaxXmlDepth + 1; ++i) deep += "<g>";
    for (std::size_t i = 0; i < img::kMaxXmlDepth + 1; ++i) deep += "</g>";
    auto nested = img::read_xml_document(deep);
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error().message, "the document nests elements deeper than 1024");

    // An empty input has no root element, and the second input ends while its root is still open.
    // Neither is a document.
    EXPECT_FALSE(img::read_xml_document("").has_value());
    EXPECT_FALSE(img::read_xml_document("<svg>").has_value());

    // The check that keeps nothing gives the reader's answer on each.
    std::string at_cap;
    // Exactly as many levels as allowed, the last depth that must still be read.
    for (std::size_t i = 0; i < img::kMaxXmlDepth; ++i) at_cap += "<g>";
    for (std::size_t i = 0; i < img::kMaxXmlDepth; ++i) at_cap += "</g>";
    for (const std::string& text : {laughs, deep, at_cap, std::string(), std::string("<svg>"),
                                    std::string("<svg a=\"1\"><text>x</text></svg>")}) {
        const auto read = img::read_xml_document(text);
        const auto checked = img::check_xml_document(text);
        EXPECT_EQ(read.has_value(), checked.has_value()) << text.substr(0, 40);
        // Errors are compared only where both calls failed. If one of them succeeded, the
        // expectation above has already reported the disagreement, and one side has no error to
        // read.
        if (!read && !checked) {
            EXPECT_EQ(read.error(), checked.error()) << text.substr(0, 40);
        }
    }
    // Agreement alone would also hold if both calls refused this document, so the depth at the cap
    // is checked once more to be accepted.
    EXPECT_TRUE(img::check_xml_document(at_cap).has_value());
}

// The texts a drawing shows are counted as they are read, entities expanded, and held
// to their caps by every reading: the tree, the check and the texts alone.
TEST(DrawingXml, HoldsTheTextsADrawingShowsWithinTheirCaps) {
    const std::size_t run_cap = img::kMaxDrawingTextRunChars;
    const std::size_t total_cap = img::kMaxDrawingTextChars;
    const std::string run_error = fmt::format("a text of the document holds more than {} characters", run_cap);
    const std::string total_error = fmt::format("the document's texts hold more than {} characters", total_cap);
    // The entity is declared between single quotes and must not contain one itself. Its references
    // in the body are expanded while reading, so a short source can show a long text.
    const auto with_entity = [](std::string_view entity, const std::string& body) {
        return fmt::format("<!DOCTYPE svg [<!ENTITY e '{}'>]><svg xmlns='http://www.w3.org/2000/svg'>{}</svg>",
                           entity, body);
    };
    // Each label sits in a text element of its own and so forms its own run. Full labels stay
    // within the run cap and can exceed only the total.
    const auto labels = [](std::size_t count, const std::string& label) {
        std::string body;
        for (std::size_t i = 0; i < count; ++i) body += "<text>" + label + "</text>";
        return body;
    };
    // Repeats a piece of several bytes, which the fill constructor of std::string cannot do since
    // it takes a single char.
    const auto repeated = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string long_run(run_cap, 'x');
    const std::string thousand(1000, 'x');
    struct Case {
        const char* name;
        std::string document;
        std::optional<std::string> error;
    };
    // The cases on the total need the total cap to be a whole multiple of the run cap. Then
    // total_cap / run_cap full labels fill it exactly and one "y" more is too much; with a
    // remainder that "y" would still fit. A tag ends a run, so three full runs around a tspan
    // pass, while three expansions of the thousand characters within one run add up to 3000 and
    // fail.
    const Case cases[] = {
        {"a run at its cap", "<svg><text>" + long_run + "</text></svg>", std::nullopt},
        {"a run one character longer", "<svg><text>" + long_run + "y</text></svg>", run_error},
        {"characters, not bytes", "<svg><text>" + repeated("\xC3\xA9", run_cap) + "</text></svg>", std::nullopt},
        {"a run made long by its entity", with_entity(thousand, "<text>&e;&e;&e;</text>"), run_error},
        {"a run made long in a tspan", "<svg><s:text xmlns:s='s'><tspan>" + long_run + "y</tspan></s:text></svg>",
         run_error},
        {"runs split by tags", "<svg><text>" + long_run + "<tspan>" + long_run + "</tspan>" + long_run +
                                   "</text></svg>",
         std::nullopt},
        {"texts not shown are not counted",
         with_entity(thousand, "<title>&e;&e;&e;</title><desc>&e;&e;&e;</desc><style>&e;&e;&e;</style><text/>"),
         std::nullopt},
        {"labels at the cap in all", "<svg>" + labels(total_cap / run_cap, long_run) + "</svg>", std::nullopt},
        {"one character more in all", "<svg>" + labels(total_cap / run_cap, long_run) + "<text>y</text></svg>",
         total_error},
        {"labels expanded many times over", with_entity(long_run, labels(total_cap / run_cap + 1, "&e;")),
         total_error},
    };
    for (const Case& c : cases) {
        const auto tree = img::read_xml_document(c.document);
        const auto checked = img::check_xml_document(c.document);
        const auto texts = img::read_xml_texts(c.document);
        if (!c.error) {
            // What follows << is evaluated only when the expectation fails, so error() is not
            // called on a successful reading.
            EXPECT_TRUE(tree.has_value()) << c.name << ": " << tree.error().message;
            EXPECT_TRUE(checked.has_value()) << c.name << ": " << checked.error().message;
            EXPECT_TRUE(texts.has_value()) << c.name << ": " << texts.error().message;
            continue;
        }
        // These assertions come before the messages are compared, because a result that holds a
        // value has no error to read.
        ASSERT_FALSE(tree.has_value()) << c.name;
        ASSERT_FALSE(checked.has_value()) << c.name;
        ASSERT_FALSE(texts.has_value()) << c.name;
        EXPECT_EQ(tree.error().message, *c.error) << c.name;
        EXPECT_EQ(checked.error().message, *c.error) << c.name;
        EXPECT_EQ(texts.error().message, *c.error) << c.name;
    }
}

// The texts alone: every text node inside a text element, in document order, entities
// expanded; the parser's errors worded for a drawing.
TEST(DrawingXml, ReadsTheTextsADrawingShows) {
    auto texts = img::read_xml_texts(
        "<!DOCTYPE svg [<!ENTITY room 'Caf\xC3\xA9'>]><svg><title>T</title><s:text xmlns:s='s'>Ward "
        "<tspan>&room;</tspan> 2</s:text><g><text><![CDATA[<A>]]></text></g></svg>");
    ASSERT_TRUE(texts.has_value()) << texts.error().message;
    // The title is left out, the prefixed s:text counts as a text element, and the tspan splits
    // its label into three entries with their blanks kept.
    EXPECT_EQ(*texts, (std::vector<std::string>{"Ward ", "Caf\xC3\xA9", " 2", "<A>"}));
    auto open = img::read_xml_texts("<svg><text>open");
    ASSERT_FALSE(open.has_value());
    EXPECT_EQ(open.error().message, "The drawing is not readable XML: no element found at line 1");
}

// The check librsvg's reading waits for reads a document in the encoding it declares,
// as librsvg does; the tree and the texts are read from UTF-8 alone.
TEST(DrawingXml, TheCheckReadsTheDeclaredEncoding) {
    // The byte E9 is an accented letter in ISO-8859-1 but is malformed UTF-8 when "<" follows it.
    // The same document therefore passes the check and fails in the tree reader.
    const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><svg><text>Caf\xE9</text></svg>";
    EXPECT_TRUE(img::check_xml_document(latin1).has_value());
    EXPECT_FALSE(img::read_xml_document(latin1).has_value());
    // One byte is one character here, so the run is a single character over its cap. Getting the
    // cap's message, not an encoding error, shows that counting follows decoding.
    const std::string long_latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><svg><text>" +
                                    std::string(img::kMaxDrawingTextRunChars + 1, '\xE9') + "</text></svg>";
    const auto checked = img::check_xml_document(long_latin1);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message,
              fmt::format("a text of the document holds more than {} characters", img::kMaxDrawingTextRunChars));
}

TEST(DrawingCleanup, DropsWhatRunsCodeOrReachesOutside) {
    struct Case {
        const char* name;
        const char* body;
        const char* expected;
    };
    // An outside address costs an element its attribute, not its place: the image stays without
    // its links, and a clip path pointing outside becomes "none". Ids get the prefix wherever they
    // are defined or referred to, in style sheets too, so references keep matching. The "set"
    // element goes entirely, as it could give a link its outside address later on.
    const Case cases[] = {
        {"script element", "<script>alert(1)</script><rect/>", "<rect/>"},
        {"event attribute", "<rect onload=\"alert(1)\" ONCLICK=\"x()\" width=\"2\"/>", "<rect width=\"2\"/>"},
        {"foreign object", "<foreignObject><p>html</p></foreignObject><circle r=\"1\"/>", "<circle r=\"1\"/>"},
        {"external link", "<image href=\"http://example.com/a.png\" xlink:href=\"file:///etc/passwd\"/>", "<image/>"},
        {"data address", "<image href=\"data:image/png;base64,AAAA\"/>", "<image href=\"data:image/png;base64,AAAA\"/>"},
        {"internal reference", "<use href=\"#a\"/>", "<use href=\"#p-a\"/>"},
        {"ids", "<g id=\"a\"><rect fill=\"url(#b)\" clip-path=\"url(http://x/y#c)\"/></g>",
         "<g id=\"p-a\">\n        <rect fill=\"url(#p-b)\" clip-path=\"none\"/>\n    </g>"},
        {"href animation", "<set attributeName=\"href\" to=\"http://x\"/><rect/>", "<rect/>"},
        {"style sheet", "<style>@import url(http://x/a.css); #a { fill: url(#b) } rect { fill: #fff }</style>",
         "<style> #p-a { fill: url(#p-b) } rect { fill: #fff }</style>"},
        {"base", "<g xml:base=\"http://x/\"/>", "<g/>"},
    };
    for (const Case& c : cases) {
        const std::string text = cleaned_drawing_text(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                                                  "width=\"4\" height=\"2\">") +
                                                      c.body + "</svg>");
        // The cleaner writes its result indented by four spaces a level, so each expected body
        // stands on a line of its own inside the root.
        const std::string expected = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                                 "width=\"4\" height=\"2\">\n    ") +
                                     c.expected + "\n</svg>";
        EXPECT_EQ(text, expected) << c.name;
    }
}

TEST(DrawingCleanup, KeepsTextSpacingAndSizesTheRoot) {
    const std::string text = cleaned_drawing_text(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"5mm\" viewBox=\"0 0 4 2\">\n  <text x=\"1\">"
        "<tspan>a</tspan><tspan> b &amp; \"c\"</tspan></text>\n</svg>");
    // At 96 pixels to the inch, 10 mm is 10 / 25.4 * 96, about 37.7953, and 5 mm is half of that;
    // the viewBox stays as it was. Blanks between elements are laid out anew, but nothing is
    // inserted between the tspans, where added white space would be drawn.
    EXPECT_EQ(text,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"37.795277\" height=\"18.897638\" "
              "viewBox=\"0 0 4 2\">\n    <text x=\"1\"><tspan>a</tspan><tspan> b &amp; \"c\"</tspan></text>\n</svg>");

    // The cleaner takes packed drawings directly: the caller need not inflate them first. Lengths
    // without a unit are taken as they stand.
    auto packed = img::clean_svg_drawing(drawing_xml_gzip("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"5\"/>"), "p-");
    ASSERT_TRUE(packed.has_value()) << packed.error().what();
    EXPECT_EQ(packed->size.width, 3.0);
    EXPECT_EQ(packed->size.height, 5.0);

    // Well-formed XML is not enough; the root has to be an svg element.
    auto not_svg = img::clean_svg_drawing(drawing_xml_bytes("<html/>"), "p-");
    ASSERT_FALSE(not_svg.has_value());
    EXPECT_EQ(not_svg.error().message, "the drawing is not an SVG document");
    // The byte FF occurs nowhere in UTF-8, and the refusal names the encoding instead of reporting
    // a general XML error.
    auto not_utf8 = img::clean_svg_drawing(drawing_xml_bytes("<svg>\xff</svg>"), "p-");
    ASSERT_FALSE(not_utf8.has_value());
    EXPECT_EQ(not_utf8.error().message, "the drawing is not UTF-8 text");
}

}  // namespace drawing_xml_test
