#pragma once
// Reading untrusted XML (vector drawings) into a plain element tree, with expat.
//
// The reader never loads anything from outside the text: no external DTD subset, no
// parameter entities, and references to external entities expand to nothing. Internal
// entities are expanded with bounded growth (expat's amplification limit) and the
// text and attribute values kept in all stay below kMaxSvgBytes (limits.hpp). The texts
// a drawing shows are held to the caps below, counted as they are read, entities
// expanded. Processing instructions, comments and the
// document type declaration are not kept; adjacent character data (CDATA sections
// included) becomes one text node. Names are kept as written, prefixes included
// ("xlink:href"); attributes in document order.
//
// Every reading of a drawing goes through the one reader here, with its limits: the
// check librsvg's reading waits for (svg_reading.hpp), the tree the plan's copy is made
// of (svg_drawing_cleanup.hpp) and the texts the plan's fonts are checked against
// (svg_texts.hpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_utils/error.hpp"

struct XML_ParserStruct;  // the XML parser's handle

namespace lib_utils::image {

// The reader's limits: elements nest at most kMaxXmlDepth deep; entities may expand
// the document at most kMaxXmlAmplification times once the expansion passes
// kXmlAmplificationThreshold bytes, and never beyond kMaxSvgBytes (limits.hpp) of
// kept text in all.
inline constexpr std::size_t kMaxXmlDepth = 1024;
inline constexpr float kMaxXmlAmplification = 100.0f;
inline constexpr unsigned long long kXmlAmplificationThreshold = 1ull << 20;

// The texts a drawing shows: the character data inside its "text" elements (whatever
// their namespace prefix, at any depth below them), entities expanded, at most
// kMaxDrawingTextChars characters (code points) in all and kMaxDrawingTextRunChars in
// one run, the characters between two tags. Floor plans label rooms and doors with a
// few words each, some tens of characters a label and a few tens of thousands on the
// largest plans. Laying text out costs far more than reading it: librsvg takes 15 to
// 60 microseconds of processor time a character, and a long run more than its length
// (a run of 500 characters without a space about 30 ms, of 2,000 a third of a second,
// of 10,000 seconds), so the caps keep a drawing's texts within seconds.
inline constexpr std::uint64_t kMaxDrawingTextChars = 100'000;
inline constexpr std::uint64_t kMaxDrawingTextRunChars = 500;

struct XmlParserFree {
    void operator()(XML_ParserStruct* parser) const;
};
using XmlParser = std::unique_ptr<XML_ParserStruct, XmlParserFree>;

// How a parser takes the document's bytes: as UTF-8 whatever the document declares, or
// in the encoding it declares (UTF-8 without a declaration).
enum class XmlEncoding : unsigned char { Utf8, Declared };

// A parser for a document from outside, with the protections every reading of a
// drawing has: parameter entities are never parsed, external entities expand to
// nothing and are never fetched, and entity expansion is held to the limits above.
// Null when there is no memory for it.
[[nodiscard]] XmlParser untrusted_xml_parser(XmlEncoding encoding = XmlEncoding::Utf8);

struct XmlNode {
    enum class Kind : unsigned char { Element, Text };
    Kind kind = Kind::Element;
    std::string name;                                           // elements
    std::vector<std::pair<std::string, std::string>> attributes;  // elements, document order
    std::vector<XmlNode> children;                              // elements
    std::string text;                                           // texts

    bool is_element() const { return kind == Kind::Element; }
    // The name without its namespace prefix ("svg:text" gives "text").
    std::string_view local_name() const;
    // The value of the first attribute named `name`, or null.
    const std::string* attribute(std::string_view name) const;
    // Gives the first attribute named `name` the value, or adds it after the others.
    void set_attribute(std::string_view name, std::string value);
};

// The root element of a UTF-8 XML document. Errors: "XML error at line {}, column {}:
// {expat's text}", "the document nests elements deeper than {}", "the document's
// entities expand beyond {} bytes", "the document's texts hold more than {}
// characters", "a text of the document holds more than {} characters", "the document
// has no root element".
Result<XmlNode> read_xml_document(std::string_view text);

// Whether `read_xml_document` would read the document: the same errors, nothing kept;
// the document is read in the encoding it declares (UTF-8, UTF-16, ISO-8859-1 or
// US-ASCII), as librsvg reads it.
Status check_xml_document(std::string_view text);

// The texts a UTF-8 document shows: every text node inside a "text" element (at any
// depth below it), in document order; the same limits. Errors: the limits' as above,
// the XML parser's as "The drawing is not readable XML: {expat's text} at line {}".
Result<std::vector<std::string>> read_xml_texts(std::string_view text);

}  // namespace lib_utils::image
