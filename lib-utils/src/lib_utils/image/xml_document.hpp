#pragma once
// Reading untrusted XML (vector drawings) into a plain element tree, with expat.
//
// The reader never loads anything from outside the text: no external DTD subset, no
// parameter entities, and references to external entities expand to nothing. Internal
// entities are expanded with bounded growth (expat's amplification limit) and the
// text and attribute values kept in all stay below kMaxSvgBytes (limits.hpp). Processing instructions, comments and the
// document type declaration are not kept; adjacent character data (CDATA sections
// included) becomes one text node. Names are kept as written, prefixes included
// ("xlink:href"); attributes in document order.

#include <cstddef>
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

struct XmlParserFree {
    void operator()(XML_ParserStruct* parser) const;
};
using XmlParser = std::unique_ptr<XML_ParserStruct, XmlParserFree>;

// A UTF-8 parser for a document from outside, with the protections every reading of a
// drawing has: parameter entities are never parsed, external entities expand to
// nothing and are never fetched, and entity expansion is held to the limits above.
// Null when there is no memory for it.
[[nodiscard]] XmlParser untrusted_xml_parser();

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
// entities expand beyond {} bytes", "the document has no root element".
Result<XmlNode> read_xml_document(std::string_view text);

// Whether `read_xml_document` would read the document: the same errors, nothing kept.
Status check_xml_document(std::string_view text);

}  // namespace lib_utils::image
