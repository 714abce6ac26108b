/*
 * Feeds XML text through one expat parser and gives back an element tree, the texts shown, or only
 * a verdict. The three public readers at the end differ in what an XmlReadState is told to keep,
 * in encoding and in error wording, and share read_xml. That function registers the handlers,
 * which receive the state as user data and build the result as tags and characters arrive. The
 * limits are counted in the handlers in each mode; the first one broken stores its message in the
 * state and stops the parser, and read_xml returns that message.
 */
#include "lib_utils/image/xml_document.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include <expat.h>

#include "lib_utils/image/limits.hpp"

namespace lib_utils::image {

// Cuts at the first colon. The view points into `name`, so it must not outlive the node or a
// change of its name.
std::string_view XmlNode::local_name() const {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
}

// The pointer leads into `attributes`: adding an attribute through `set_attribute` can move the
// storage and leave it dangling.
const std::string* XmlNode::attribute(std::string_view wanted) const {
    for (const auto& [key, value] : attributes) {
        if (key == wanted) return &value;
    }
    return nullptr;
}

// A replaced value keeps its place in document order, and later duplicates of the name stay as
// they are.
void XmlNode::set_attribute(std::string_view wanted, std::string value) {
    for (auto& [key, existing] : attributes) {
        if (key == wanted) {
            existing = std::move(value);
            return;
        }
    }
    attributes.emplace_back(std::string(wanted), std::move(value));
}

namespace {

// What a reading keeps: the element tree, nothing (the limits alone), or the texts the
// document shows.
enum class XmlKeep : unsigned char { Tree, Nothing, Texts };

std::string_view xml_local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The characters (code points) in UTF-8 text: every byte that does not continue one.
std::uint64_t xml_code_points(const XML_Char* text, int length) {
    std::uint64_t count = 0;
    // Continuation bytes have the form 10xxxxxx, so "é" (C3 A9) counts one: C3 & 0xC0 is 0xC0, A9
    // & 0xC0 is 0x80.
    for (int i = 0; i < length; ++i) count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return count;
}

struct XmlReadState {
    XML_Parser parser = nullptr;
    XmlKeep keep_what = XmlKeep::Tree;
    XmlNode root;
    bool has_root = false;
    std::size_t depth = 0;       // open elements
    // The pointers stay valid because only the innermost open element gains children: when its
    // vector reallocates, it moves closed siblings, which are no longer on the path. The first
    // points to `root`, so the state must not move during a parse.
    std::vector<XmlNode*> open;  // the path from the root to the current element (kept trees)
    // Bytes of names, attributes and character data, counted even when they are not stored and
    // never given back when an element closes.
    std::uint64_t kept_bytes = 0;
    std::optional<std::string> failure;
    // The texts shown: open "text" elements, the characters read in all and in the
    // run being read; the runs kept (XmlKeep::Texts) and the one being read.
    std::size_t text_depth = 0;
    std::uint64_t text_chars = 0;
    std::uint64_t run_chars = 0;
    std::vector<std::string> texts;
    std::string pending;

    void stop(std::string message) {
        // The first failure wins. XML_FALSE makes the stop final, but expat may still deliver a
        // few callbacks afterwards, which is why the handlers return early once `failure` is set.
        if (!failure) failure = std::move(message);
        XML_StopParser(parser, XML_FALSE);
    }
    bool keep(std::size_t bytes) {
        kept_bytes += bytes;
        if (kept_bytes > kMaxSvgBytes) {
            stop(fmt::format("the document's entities expand beyond {} bytes", kMaxSvgBytes));
            return false;
        }
        return true;
    }
    // A tag ends the run of characters being read.
    void end_run() {
        run_chars = 0;
        // Runs without characters leave no entry. A comment is not a tag, so "ab<!-- x -->cd"
        // remains one run, "abcd".
        if (!pending.empty()) texts.push_back(std::move(pending));
        pending.clear();
    }
    // Counts characters of a text the document shows against the caps.
    bool count_shown(const XML_Char* text, int length) {
        const std::uint64_t chars = xml_code_points(text, length);
        // Expat may deliver one run in several calls, so both counts add up across them. A run of
        // exactly 500 characters passes; the 501st stops the reading.
        text_chars += chars;
        run_chars += chars;
        if (text_chars > kMaxDrawingTextChars) {
            stop(fmt::format("the document's texts hold more than {} characters", kMaxDrawingTextChars));
            return false;
        }
        if (run_chars > kMaxDrawingTextRunChars) {
            stop(fmt::format("a text of the document holds more than {} characters", kMaxDrawingTextRunChars));
            return false;
        }
        return true;
    }
};

void XMLCALL on_xml_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<XmlReadState*>(data);
    if (state.failure) return;
    state.end_run();
    // Tested before counting the new element: with 1024 open, the next one fails and `depth` stays
    // at 1024.
    if (state.depth >= kMaxXmlDepth) {
        state.stop(fmt::format("the document nests elements deeper than {}", kMaxXmlDepth));
        return;
    }
    ++state.depth;
    state.has_root = true;
    // A count rather than a flag, so that closing an inner "text" does not end the outer one. In
    // <text><tspan>A</tspan></text> it is still 1 when A arrives.
    if (xml_local_name(name) == "text") ++state.text_depth;
    if (state.keep_what != XmlKeep::Tree) {
        // The same sum as for a kept tree, so the byte limit falls at the same point in each mode.
        // `attributes` holds name and value in turn, ended by a null.
        std::size_t bytes = std::char_traits<XML_Char>::length(name);
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            bytes += std::char_traits<XML_Char>::length(a[0]) + std::char_traits<XML_Char>::length(a[1]);
        }
        (void)state.keep(bytes);  // a failure stops the parser
        return;
    }
    XmlNode element;
    element.name = name;
    std::size_t bytes = element.name.size();
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
        element.attributes.emplace_back(a[0], a[1]);
        bytes += element.attributes.back().first.size() + element.attributes.back().second.size();
    }
    if (!state.keep(bytes)) return;
    if (state.open.empty()) {
        state.root = std::move(element);
        state.open.push_back(&state.root);
    } else {
        auto& children = state.open.back()->children;
        children.push_back(std::move(element));
        state.open.push_back(&children.back());
    }
}

void XMLCALL on_xml_end(void* data, const XML_Char* name) {
    auto& state = *static_cast<XmlReadState*>(data);
    // An element refused at its start tag was never counted or put on the path, so its end must
    // not undo anything.
    if (state.failure || state.depth == 0) return;
    state.end_run();
    --state.depth;
    if (state.text_depth > 0 && xml_local_name(name) == "text") --state.text_depth;
    if (!state.open.empty()) state.open.pop_back();
}

void XMLCALL on_xml_characters(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<XmlReadState*>(data);
    if (state.failure || state.depth == 0 || length <= 0) return;
    // The character caps hold in each mode and come before the byte limit, so their message is the
    // one reported when a piece breaks both.
    if (state.text_depth > 0 && !state.count_shown(text, length)) return;
    if (!state.keep(static_cast<std::size_t>(length))) return;
    if (state.keep_what == XmlKeep::Texts) {
        if (state.text_depth > 0) state.pending.append(text, static_cast<std::size_t>(length));
        return;
    }
    if (state.keep_what != XmlKeep::Tree) return;
    auto& children = state.open.back()->children;
    // Pieces of one text are joined here: "a&amp;b" can arrive as three calls and still gives one
    // node. Only an element in between starts a new one.
    if (children.empty() || children.back().is_element()) {
        XmlNode node;
        node.kind = XmlNode::Kind::Text;
        children.push_back(std::move(node));
    }
    children.back().text.append(text, static_cast<std::size_t>(length));
}

// External entities are never fetched: the reference expands to nothing.
int XMLCALL on_xml_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Zero would make expat fail the whole document; a nonzero result lets it carry on after the
    // reference.
    return XML_STATUS_OK;
}

}  // namespace

void XmlParserFree::operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }

XmlParser untrusted_xml_parser(XmlEncoding encoding) {
    XmlParser parser(XML_ParserCreate(encoding == XmlEncoding::Utf8 ? "UTF-8" : nullptr));
    if (!parser) return parser;
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser.get(), on_xml_external_entity);
    // The factor counts only past the threshold: a document of 20,000 bytes may grow to about
    // 2,000,000, while one of 5,000 may reach 1 MiB although that is over 100 times its size.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), kMaxXmlAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(), kXmlAmplificationThreshold);
    return parser;
}

namespace {

// How the XML parser's own errors are put.
enum class XmlErrorWording : unsigned char { Document, Drawing };

// Reads the document with the reader's limits, into `state`.
Status read_xml(std::string_view text, XmlReadState& state, XmlEncoding encoding, XmlErrorWording wording) {
    const XmlParser parser = untrusted_xml_parser(encoding);
    if (!parser) return fail("XML error: no memory for the parser");
    // Borrowed for `stop`: the parser is freed when this function returns, so the pointer is good
    // only during the parse.
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_xml_start, on_xml_end);
    XML_SetCharacterDataHandler(parser.get(), on_xml_characters);

    // XML_Parse takes its length as an int, which 1 GiB fits; a text of 2.5 GiB goes in three
    // calls.
    constexpr std::size_t kXmlChunk = std::size_t{1} << 30;
    std::size_t offset = 0;
    // The body runs once even for an empty text, so that expat gets a final call and reports the
    // missing element itself.
    do {
        const std::size_t size = std::min(kXmlChunk, text.size() - offset);
        const bool last = offset + size == text.size();
        if (XML_Parse(parser.get(), text.data() + offset, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) ==
            XML_STATUS_ERROR) {
            // Asked first, because after `stop` expat's own reason says only that parsing was
            // aborted.
            if (state.failure) return fail("{}", *state.failure);
            const char* reason = XML_ErrorString(XML_GetErrorCode(parser.get()));
            if (wording == XmlErrorWording::Drawing) {
                return fail("The drawing is not readable XML: {} at line {}", reason,
                            XML_GetCurrentLineNumber(parser.get()));
            }
            return fail("XML error at line {}, column {}: {}", XML_GetCurrentLineNumber(parser.get()),
                        XML_GetCurrentColumnNumber(parser.get()), reason);
        }
        offset += size;
    } while (offset < text.size());
    if (state.failure) return fail("{}", *state.failure);
    if (!state.has_root) return fail("the document has no root element");
    return {};
}

}  // namespace

Result<XmlNode> read_xml_document(std::string_view text) {
    XmlReadState state;
    if (auto read = read_xml(text, state, XmlEncoding::Utf8, XmlErrorWording::Document); !read) {
        return std::unexpected(std::move(read).error());
    }
    // A member is not moved out implicitly, so without std::move the whole tree would be copied.
    return std::move(state.root);
}

Status check_xml_document(std::string_view text) {
    XmlReadState state;
    state.keep_what = XmlKeep::Nothing;
    return read_xml(text, state, XmlEncoding::Declared, XmlErrorWording::Document);
}

Result<std::vector<std::string>> read_xml_texts(std::string_view text) {
    XmlReadState state;
    state.keep_what = XmlKeep::Texts;
    if (auto read = read_xml(text, state, XmlEncoding::Utf8, XmlErrorWording::Drawing); !read) {
        return std::unexpected(std::move(read).error());
    }
    // No run is left in `pending`: the root's end tag has already closed the last one.
    return std::move(state.texts);
}

}  // namespace lib_utils::image
