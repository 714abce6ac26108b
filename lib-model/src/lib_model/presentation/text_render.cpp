/*
 * Builds font preference lists without repeats and converts fonts to and from their names. The
 * list builders feed an empty vector through one shared append step, so earlier input outranks
 * later input. Printing and JSON use the same name table.
 */
#include "lib_model/presentation/text_render.hpp"

#include <algorithm>

#include "lib_utils/json.hpp"

namespace lib_model::text_render {
namespace json = lib_utils::json;

namespace {

// Indexed by enum value, so the order must match the declaration of `UniversalFallbackFont`.
constexpr std::array<std::string_view, 6> kFontNames{"Arabic", "SC", "TC", "HK", "JP", "KR"};

void append_unique(std::vector<UniversalFallbackFont>& order, std::span<const UniversalFallbackFont> fonts) {
    for (const UniversalFallbackFont font : fonts) {
        // The scan also covers fonts added from earlier sources; a linear search suffices for so
        // few entries.
        if (std::find(order.begin(), order.end(), font) == order.end()) order.push_back(font);
    }
}

std::vector<UniversalFallbackFont> empty_order() {
    std::vector<UniversalFallbackFont> order;
    order.reserve(kCompleteFontOrder.size());
    return order;
}

}  // namespace

std::vector<UniversalFallbackFont> ordered_unique(std::span<const UniversalFallbackFont> fonts) {
    auto order = empty_order();
    append_unique(order, fonts);
    return order;
}

std::vector<UniversalFallbackFont> ordered_unique(std::initializer_list<UniversalFallbackFont> fonts) {
    return ordered_unique(std::span<const UniversalFallbackFont>(fonts.begin(), fonts.size()));
}

std::vector<UniversalFallbackFont> ordered_unique_chain(
    std::initializer_list<std::span<const UniversalFallbackFont>> sources) {
    auto order = empty_order();
    // Sources {HK}, {SC, HK} and the complete order give HK, SC, Arabic, TC, JP, KR.
    for (const auto source : sources) append_unique(order, source);
    return order;
}

std::string_view variant_name(UniversalFallbackFont font) {
    const auto i = static_cast<std::size_t>(font);
    // A value outside the enumerators, possible through a cast, gives an empty name instead of
    // reading past the table.
    return i < kFontNames.size() ? kFontNames[i] : std::string_view{};
}

std::string debug_text(UniversalFallbackFont font) { return std::string(variant_name(font)); }

json::ReadStatus from_json(const json::Value& v, UniversalFallbackFont& out) {
    return json::read_unit_variant(v, kFontNames, out);
}

void to_json(json::Writer& w, UniversalFallbackFont font) { json::write_unit_variant(w, kFontNames, font); }

}  // namespace lib_model::text_render
