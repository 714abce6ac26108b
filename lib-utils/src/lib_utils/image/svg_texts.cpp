#include "lib_utils/image/svg_texts.hpp"

#include <string_view>

#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/xml_document.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::image {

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
    return read_xml_texts(text);
}

}  // namespace lib_utils::image
