#include "lib_utils/image/svg_texts.hpp"

#include <expat.h>

#include <string_view>

#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/xml_document.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::image {
namespace {

struct SvgTextState {
    XML_Parser parser = nullptr;
    std::vector<std::string> texts;
    std::string pending;    // the text node being read
    int text_depth = 0;     // open "text" elements
    std::uint64_t kept_bytes = 0;
    bool too_large = false;
};

std::string_view local_name(const XML_Char* name) {
    std::string_view n(name);
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

void flush_text_node(SvgTextState& state) {
    if (!state.pending.empty() && state.text_depth > 0) state.texts.push_back(state.pending);
    state.pending.clear();
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) {
    auto& state = *static_cast<SvgTextState*>(data);
    flush_text_node(state);
    if (local_name(name) == "text") ++state.text_depth;
}

void XMLCALL on_end(void* data, const XML_Char* name) {
    auto& state = *static_cast<SvgTextState*>(data);
    flush_text_node(state);
    if (local_name(name) == "text" && state.text_depth > 0) --state.text_depth;
}

void XMLCALL on_characters(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<SvgTextState*>(data);
    if (state.text_depth <= 0 || state.too_large) return;
    state.kept_bytes += static_cast<std::uint64_t>(length);
    if (state.kept_bytes > kMaxSvgBytes) {
        state.too_large = true;
        XML_StopParser(state.parser, XML_FALSE);
        return;
    }
    state.pending.append(text, static_cast<std::size_t>(length));
}


}  // namespace

Result<std::vector<std::string>> svg_texts(std::span<const std::uint8_t> drawing) {
    // Read whole, not piece by piece: the parser would go over an unfinished token
    // (a long comment) again with every piece.
    Bytes inflated;
    if (is_gzip(drawing)) {
        auto content = inflate_gzip_content(drawing, kMaxSvgBytes);
        if (!content) {
            if (content.error().fault == InflateFault::TooLarge) {
                return fail("The compressed drawing is larger than {} bytes", kMaxSvgBytes);
            }
            return fail("The compressed drawing cannot be read");
        }
        inflated = std::move(*content);
        drawing = inflated;
    }
    const std::string_view text(reinterpret_cast<const char*>(drawing.data()), drawing.size());
    if (!is_valid_utf8(text)) return fail("The drawing is not valid UTF-8");

    SvgTextState state;
    const XmlParser parser = untrusted_xml_parser();
    if (!parser) return fail("The drawing cannot be read");
    state.parser = parser.get();
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, on_start, on_end);
    XML_SetCharacterDataHandler(state.parser, on_characters);
    const auto parsed = XML_Parse(state.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    Result<std::vector<std::string>> result = std::move(state.texts);
    if (state.too_large) {
        result = fail("The drawing's texts are longer than {} bytes", kMaxSvgBytes);
    } else if (parsed != XML_STATUS_OK) {
        result = fail("The drawing is not readable XML: {} at line {}", XML_ErrorString(XML_GetErrorCode(state.parser)),
                      XML_GetCurrentLineNumber(state.parser));
    }
    return result;
}

}  // namespace lib_utils::image
