#pragma once
// The texts a vector drawing shows: every text node inside a "text" element (at any
// depth below it, whatever its namespace prefix), in document order. Titles,
// descriptions, style sheets and attribute values are not texts it shows.
//
// Drawings are untrusted: a gzip-compressed drawing is inflated up to `kMaxSvgBytes`,
// the cap counted as the content comes (gzip.hpp);
// the document must be UTF-8; it is read with no DTD loading; external entities expand
// to nothing and are never fetched; internal entities (drawing programs declare them
// for repeated names and styles) expand within the same bounds as every drawing read
// (xml_document.hpp: at most kMaxXmlAmplification times the document past
// kXmlAmplificationThreshold bytes), and the texts are held to the caps of every
// drawing read (kMaxDrawingTextChars in all, kMaxDrawingTextRunChars in one run).
// Errors: "The compressed drawing is larger than {} bytes", "The compressed drawing
// cannot be read", "The drawing is not valid UTF-8", and `read_xml_texts`'s.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_utils::image {

[[nodiscard]] Result<std::vector<std::string>> svg_texts(std::span<const std::uint8_t> drawing);

}  // namespace lib_utils::image
