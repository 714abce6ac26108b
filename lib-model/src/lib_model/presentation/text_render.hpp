#pragma once
// The fallback fonts for scripts the interface font does not cover, and their order.
//
// A font order is a list of `UniversalFallbackFont`, most preferred first; for Han
// characters (covered by SC, TC, HK and JP) the order decides which font draws them.
// `ordered_unique` turns any sequence of fonts (or a chain of sequences) into such a
// list: the first occurrence of each font, in sequence order, at most six entries.
//
// Stored form: the variant name as a JSON string ("Arabic", "SC", "TC", "HK", "JP",
// "KR"; read case-sensitively, or as {"Name": null}); a font order is a JSON array of
// names. Reading keeps repeats: callers that store an order pass it through
// `ordered_unique`. Printing (`{:?}`, no display form): the variant name.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "lib_model/printing.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::text_render {

enum class UniversalFallbackFont : std::uint8_t { Arabic, SC, TC, HK, JP, KR };

// The complete order, used where every font must appear: declaration order.
inline constexpr std::array<UniversalFallbackFont, 6> kCompleteFontOrder{
    UniversalFallbackFont::Arabic, UniversalFallbackFont::SC, UniversalFallbackFont::TC,
    UniversalFallbackFont::HK,     UniversalFallbackFont::JP, UniversalFallbackFont::KR};

// The first occurrence of every font of `fonts`, in their order; never adds or reorders.
std::vector<UniversalFallbackFont> ordered_unique(std::span<const UniversalFallbackFont> fonts);
std::vector<UniversalFallbackFont> ordered_unique(std::initializer_list<UniversalFallbackFont> fonts);
// The same over several sources read one after the other, e.g. the language font,
// then the project's order, then `kCompleteFontOrder`.
std::vector<UniversalFallbackFont> ordered_unique_chain(
    std::initializer_list<std::span<const UniversalFallbackFont>> sources);

// "Arabic", "SC", ... (stored form and debug form).
std::string_view variant_name(UniversalFallbackFont font);
// The debug form, for records that print a font order ("[SC, TC]").
std::string debug_text(UniversalFallbackFont font);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, UniversalFallbackFont& out);
void to_json(lib_utils::json::Writer& w, UniversalFallbackFont font);

}  // namespace lib_model::text_render

template <>
struct fmt::formatter<lib_model::text_render::UniversalFallbackFont> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(lib_model::text_render::UniversalFallbackFont font, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::text_render::variant_name(font));
    }
};
