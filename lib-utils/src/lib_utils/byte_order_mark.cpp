/*
 * Both overloads take their buffer by value and hand it back as it came when no mark has to be
 * added, so applying them twice still leaves a single mark.
 */
#include "lib_utils/byte_order_mark.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace lib_utils {
namespace {
constexpr std::array<std::uint8_t, 3> kUtf8Bom{0xEF, 0xBB, 0xBF};
constexpr std::string_view kUtf8BomText = "\xEF\xBB\xBF";
}  // namespace

std::vector<std::uint8_t> with_optional_utf8_bom(std::vector<std::uint8_t> bytes, bool include_bom) {
    if (!include_bom) return bytes;
    // The size is checked first because std::equal reads three bytes from the buffer.
    if (bytes.size() >= kUtf8Bom.size() &&
        std::equal(kUtf8Bom.begin(), kUtf8Bom.end(), bytes.begin())) {
        return bytes;
    }
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + kUtf8Bom.size());
    out.insert(out.end(), kUtf8Bom.begin(), kUtf8Bom.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::string with_optional_utf8_bom(std::string bytes, bool include_bom) {
    // starts_with is false for text shorter than the mark, so no size check is needed.
    if (!include_bom || std::string_view(bytes).starts_with(kUtf8BomText)) return bytes;
    std::string out;
    out.reserve(bytes.size() + kUtf8BomText.size());
    out.append(kUtf8BomText);
    out.append(bytes);
    return out;
}

}  // namespace lib_utils
