#pragma once
// Keeping a vector drawing's element tree within a nesting depth: the XML readers many
// viewers, converters and browsers are built on refuse documents nested deeper than 256
// elements, and drawings imported from CAD files through other programs often are.
//
// A tree within the depth is left as it is. A deeper one is changed, only in ways that
// draw the same, until it fits or nothing more can be changed:
// 1. Folding, first of the groups that hold a single element (nothing grows), then of
//    all. A group ("g") that carries nothing but a transform, inherited presentation
//    properties (as attributes or in its "style"), properties at values that do
//    nothing ("display:inline", "opacity:1"), an id nothing refers to and other
//    programs' own attributes ("inkscape:label") gives way to its children. Its
//    transform is multiplied into each drawn child's own into one "matrix(…)" (written
//    with single-precision digits); each property it sets goes, as an attribute, onto
//    every child that sets none of its own. Definitions among the children (gradients,
//    clip paths, patterns, markers …) take the properties but not the transform, which
//    never applied to them.
// 2. Moving. Where folding is not enough, a group deep in the tree moves into a "defs"
//    element appended to the root, and a "use" element in its place ("href" and
//    "xlink:href", the root declaring that namespace) draws it there: the use passes
//    on the same transforms and inherited properties. The moved group takes on the
//    properties and "xml:space"/"xml:lang" it inherited, for what inside it inherits
//    through the document (the contents of its gradients, markers …), and gets an id
//    starting with the given prefix when it has none.
// Neither step is taken where the result could differ: in a document with a style
// sheet (its selectors may depend on where elements stand) or with namespace
// declarations below the root, for values that depend on the parent ("inherit",
// "currentColor", lengths in "em", percentages …), for elements others refer to by id.

#include <cstddef>
#include <string_view>

#include "lib_utils/image/xml_document.hpp"

namespace lib_utils::image {

// The elements on the longest path from `root` down, `root` included.
std::size_t xml_tree_depth(const XmlNode& root);

// Brings the tree of an SVG document within `max_depth` elements as above; ids it
// makes start with `id_prefix`. Returns the depth reached, more than `max_depth` when
// the tree could not be brought within it.
std::size_t fit_svg_tree_depth(XmlNode& root, std::size_t max_depth, std::string_view id_prefix);

}  // namespace lib_utils::image
