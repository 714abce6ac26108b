// Deep vector drawings brought within a nesting depth for the readers that refuse
// deeper documents: the result nests no deeper than asked and draws as the drawing did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "lib_utils/image/svg_drawing_cleanup.hpp"
#include "lib_utils/image/svg_drawing_depth.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/image/xml_document.hpp"
#include "test_support.hpp"

namespace drawing_depth_test {

namespace {

namespace img = lib_utils::image;

constexpr std::size_t kDepth = 254;

// How the groups of a deep drawing are made, level by level.
enum class Groups {
    Chain,     // transforms and styles only, each group holding the next alone, the
               // innermost a row of squares
    Folding,   // transforms and styles only, as a CAD file imported through a PDF gives
    Clipping,  // every other group also clips, so folding alone is not enough
};

// A drawing of `levels` nested groups (the root, a layer and a square at the bottom
// make it `levels` + 3 deep), each level drawing a small square (some filled with a
// gradient or a pattern) and turning the next a little about the centre, so that every
// level shows. Group ids are referred to
// only where `used` names one, by a "use" at the top.
std::string deep_drawing(std::size_t levels, Groups groups, std::optional<std::size_t> used = std::nullopt) {
    std::string text =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" )~"
        R"~(width="200" height="150" viewBox="0 0 200 150">)~"
        R"~(<defs><clipPath id="clip"><rect x="8" y="6" width="184" height="138"/></clipPath>)~"
        R"~(<linearGradient id="shade"><stop offset="0" stop-color="#2040c0"/>)~"
        R"~(<stop offset="1" stop-color="#c04020"/></linearGradient></defs>)~"
        R"~(<g id="layer1" inkscape:groupmode="layer" inkscape:label="Plan" style="display:inline">)~";
    const char* turns[] = {
        "rotate(0.6 100 75)",
        "translate(100,75)scale(.998)translate(-100-75)",
        "matrix(0.99993 0.012 -0.012 0.99993 0.8 -0.9)",
        "rotate(0.5,100,75) skewX(0.2)",
        "translate(0.1) skewY(-0.15) scale(1.001,0.999)",
    };
    for (std::size_t i = 0; i < levels; ++i) {
        const std::string id = fmt::format("g{}", i);
        if (groups == Groups::Clipping && i % 2 == 1) {
            text += fmt::format(R"~(<g id="{}" clip-path="url(#clip)">)~", id);
        } else if (i % 3 == 1) {
            text += fmt::format(R"~(<g id="{}" style="fill:#{:02x}80{:02x};stroke:#000000;stroke-width:0.3">)~", id,
                                (i * 37) % 256, (i * 11) % 256);
        } else {
            text += fmt::format(R"~(<g id="{}" transform="{}" inkscape:label="level {}">)~", id, turns[i % 5], i);
        }
        if (groups == Groups::Chain) continue;
        if (i % 7 == 0) {
            text += R"~(<rect x="150" y="70" width="5" height="5" fill="url(#shade)"/>)~";
        } else if (i % 7 == 3) {
            // A pattern whose stripes take the fill their pattern inherits where it stands.
            text += fmt::format(R"~(<defs><pattern id="hatch{0}" width="3" height="3" patternUnits="userSpaceOnUse">)~"
                                R"~(<rect width="2" height="3"/></pattern></defs>)~"
                                R"~(<rect x="150" y="70" width="6" height="6" fill="url(#hatch{0})"/>)~",
                                i);
        } else {
            text += R"~(<rect x="150" y="70" width="4" height="4"/>)~";
        }
    }
    text += R"~(<circle cx="100" cy="75" r="6" fill="#008000"/>)~";
    if (groups == Groups::Chain) {
        for (int i = 0; i < 20; ++i) text += fmt::format(R"~(<rect x="{}" y="20" width="4" height="4"/>)~", 20 + 8 * i);
    }
    for (std::size_t i = 0; i < levels; ++i) text += "</g>";
    text += "</g>";
    if (used) text += fmt::format(R"~(<use href="#g{}" transform="translate(-30 0)"/>)~", *used);
    return text + "</svg>";
}

struct Fitted {
    std::string text;
    std::size_t depth = 0;
};

Fitted fitted(const std::string& drawing, std::size_t max_depth) {
    auto cleaned = img::clean_svg_drawing(test_support::bytes_of(drawing), "p-", max_depth);
    EXPECT_TRUE(cleaned.has_value()) << cleaned.error().what();
    if (!cleaned) return {};
    return {cleaned->text, cleaned->depth};
}

std::size_t depth_of(const std::string& text) {
    auto read = img::read_xml_document(text);
    EXPECT_TRUE(read.has_value()) << read.error().what();
    return read ? img::xml_tree_depth(*read) : 0;
}

// The largest difference of any channel between two drawings of the same size, drawn
// with premultiplied colours (so that faint edges do not magnify it).
int largest_difference(const std::string& a, const std::string& b) {
    auto first = img::rasterize_svg(test_support::bytes_of(a), img::SvgFit{}, img::SvgAlpha::Premultiplied);
    auto second = img::rasterize_svg(test_support::bytes_of(b), img::SvgFit{}, img::SvgAlpha::Premultiplied);
    EXPECT_TRUE(first.has_value() && second.has_value());
    if (!first || !second || first->width != second->width || first->height != second->height) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < first->pixels.size(); ++i) {
        largest = std::max(largest, std::abs(int{first->pixels[i]} - int{second->pixels[i]}));
    }
    return largest;
}

}  // namespace

TEST(DrawingDepth, DeepDrawingsFitAndDrawTheSame) {
    struct Case {
        const char* name;
        std::string drawing;
        bool merged;  // the groups' settings merged into the innermost, never copied
    };
    const Case cases[] = {
        {"a chain of groups that fold", deep_drawing(652, Groups::Chain), true},
        {"groups that fold", deep_drawing(652, Groups::Folding), false},
        {"clipping groups, moved and used in place", deep_drawing(652, Groups::Clipping), false},
        {"a group used elsewhere stays", deep_drawing(652, Groups::Clipping, 400), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(depth_of(c.drawing), 655u);
        const Fitted result = fitted(c.drawing, kDepth);
        EXPECT_LE(result.depth, kDepth);
        EXPECT_EQ(depth_of(result.text), result.depth);
        if (c.merged) {
            EXPECT_LT(result.text.size(), c.drawing.size());
            EXPECT_EQ(result.text.find("matrix("), result.text.rfind("matrix("));
        }
        // Hundreds of transforms multiplied in another order: edges may differ a little.
        EXPECT_LE(largest_difference(c.drawing, result.text), 8);
    }
}

TEST(DrawingDepth, WhatCannotDrawTheSameStaysAsItIs) {
    const std::string shallow = deep_drawing(40, Groups::Folding);
    const std::string styled = deep_drawing(300, Groups::Folding);
    const std::string sheet =
        std::string(styled).insert(styled.find("<defs>"), "<style>rect{stroke-opacity:.5}</style>");
    struct Case {
        const char* name;
        std::string drawing;
    };
    const Case cases[] = {
        // Within the depth: nothing changes.
        {"shallow", shallow},
        // A style sheet's selectors may depend on where elements stand.
        {"a style sheet", sheet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fitted result = fitted(c.drawing, kDepth);
        EXPECT_EQ(result.depth, depth_of(c.drawing));
        EXPECT_EQ(result.text, fitted(c.drawing, img::kMaxXmlDepth).text);
    }
}

}  // namespace drawing_depth_test
