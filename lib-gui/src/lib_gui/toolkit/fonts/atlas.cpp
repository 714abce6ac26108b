/*
 * Collects font and character requests made while frames are drawn and turns them into one
 * rasterised toolkit atlas between frames. Setters, lookups and note calls only record what is
 * wanted and set `dirty_`; `build` turns the noted characters into ranges, runs `build_once`,
 * falls back to simpler fonts if that fails, then checks the texture size. `build_once` refills
 * `built_` and `scaled_built_`, which `font` and `scaled_font` search until the next build. The
 * ranges must be made before `build_once`, because the atlas receives raw pointers into `ranges_`
 * and `scaled_ranges_`.
 */
#include "lib_gui/toolkit/fonts/atlas.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::fonts {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::fonts";

// The range vectors hold `std::uint16_t` and reach the toolkit through a `reinterpret_cast` to
// `ImWchar`, so a 32-bit `ImWchar` would misread every pair.
static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "the toolkit is built with 16-bit characters");

// Always rasterised: Basic Latin, Latin-1, the ellipsis and the replacement character.
constexpr std::pair<char32_t, char32_t> kBaseRanges[] = {
    {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x2026, 0x2026}, {0xFFFD, 0xFFFD}};

// Characters below U+10000 that draw nothing of their own.
std::vector<char32_t> invisible_characters() {
    std::vector<char32_t> out;
    for (char32_t c = 1; c < 0x10000; ++c) {
        // The toolkit breaks lines at '\n' itself, and the space must keep the width its font
        // gives it.
        if (c == '\n' || c == ' ') continue;
        if (!text::requires_visible_glyph(c)) out.push_back(c);
    }
    return out;
}

// Gives every character that draws nothing an empty glyph where the font has none:
// white space as wide as the space, everything else with no width.
void add_empty_glyphs(ImFont& font) {
    // The scan of some 65,000 characters runs once, at the first call; every later font reuses the
    // list.
    static const std::vector<char32_t> kInvisible = invisible_characters();
    const ImFontGlyph* space = font.FindGlyphNoFallback(static_cast<ImWchar>(' '));
    // The width is copied before any glyph is added, since `AddGlyph` can move the array `space`
    // points into. A font without a space uses a quarter of its size: 4 pixels at 16.
    const float space_advance = space ? space->AdvanceX : font.FontSize * 0.25f;
    bool added = false;
    for (char32_t c : kInvisible) {
        const auto w = static_cast<ImWchar>(c);
        if (font.FindGlyphNoFallback(w)) continue;
        // Control characters below 0x20 get no width, even those that count as white space.
        const float advance = lib_utils::text::is_white_space(c) && c >= 0x20 ? space_advance : 0.0f;
        font.AddGlyph(nullptr, w, 0, 0, 0, 0, 0, 0, 0, 0, advance);
        added = true;
    }
    // Lookups go through the font's index table, so added glyphs can't be found until it is
    // rebuilt.
    if (added) font.BuildLookupTable();
}

}  // namespace

// The base characters are set in `noted_` but not in `from_texts_`, so dropping text characters
// for the texture's size can't remove them.
FontAtlas::FontAtlas() : definitions_(FontDefinitions::toolkit_default()) {
    for (auto [first, last] : kBaseRanges) {
        for (char32_t c = first; c <= last; ++c) noted_.set(c);
    }
    scaled_ = noted_;
}

void FontAtlas::set_definitions(FontDefinitions definitions) {
    if (definitions.same_as(definitions_)) return;
    definitions_ = std::move(definitions);
    // Other fonts may make a smaller texture, so refused characters get another chance; each
    // returns when a shown text contains it again.
    refused_.reset();
    dirty_ = true;
}

void FontAtlas::set_base_fonts(std::vector<FontId> fonts, FontId default_font) {
    std::vector<FontId> unique;
    for (auto& id : fonts) {
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
    }
    // The comparison uses the list without duplicates, so passing A, A, B over a stored A, B
    // causes no rebuild. A changed order does.
    if (unique == base_fonts_ && default_font == default_id_) return;
    base_fonts_ = std::move(unique);
    default_id_ = std::move(default_font);
    dirty_ = true;
}

void FontAtlas::set_pixels_per_point(float pixels_per_point) {
    // Zero, negative, infinite and NaN scales all become 1, which keeps the pixel sizes in
    // `build_once` usable.
    const float ppp = pixels_per_point > 0.0f && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f;
    if (ppp == pixels_per_point_) return;
    pixels_per_point_ = ppp;
    dirty_ = true;
}

bool FontAtlas::has_font(const FontId& id) const { return built_font(id) != nullptr; }

ImFont* FontAtlas::built_font(const FontId& id) const {
    for (const auto& [built_id, font] : built_) {
        if (built_id == id) return font;
    }
    return nullptr;
}

ScaledFont FontAtlas::scaled_font(const FontFamily& family) {
    for (const auto& [built_family, fonts] : scaled_built_) {
        if (built_family == family) return fonts;
    }
    if (std::find(scaled_families_.begin(), scaled_families_.end(), family) == scaled_families_.end()) {
        scaled_families_.push_back(family);
        dirty_ = true;
    }
    // Going through `font` also queues the layout size as an ordinary font, which is why
    // `build_once` adds only the bakes from index 1 up.
    return ScaledFont{font(FontId{kScaledFontSizes.front(), family}), {}};
}

ImFont* FontAtlas::font(const FontId& id) {
    ImFont* nearest = nullptr;
    float nearest_distance = 0.0f;
    for (const auto& [built_id, font] : built_) {
        if (built_id == id) return font;
        if (built_id.family != id.family) continue;
        const float distance = std::fabs(built_id.size - id.size);
        // With 12 and 20 built, a request for 15 gets 12 (distance 3 against 5). A tie, such as
        // 16, keeps the one built first.
        if (!nearest || distance < nearest_distance) {
            nearest = font;
            nearest_distance = distance;
        }
    }
    // An id already requested is not queued again even if the last build couldn't make it;
    // otherwise a family without font data would force a rebuild at every call.
    const bool known = std::find(base_fonts_.begin(), base_fonts_.end(), id) != base_fonts_.end() ||
                       std::find(extra_fonts_.begin(), extra_fonts_.end(), id) != extra_fonts_.end();
    if (!known && id.size > 0.0f && std::isfinite(id.size)) {
        extra_fonts_.push_back(id);
        dirty_ = true;
    }
    return nearest ? nearest : default_;
}

void FontAtlas::note(char32_t c, bool from_text) {
    // Refusal binds only characters from texts: one noted for a catalogue is taken even if it was
    // dropped before.
    if (c >= kCharacterCount || noted_.test(c) || (from_text && refused_.test(c))) return;
    noted_.set(c);
    if (from_text) from_texts_.set(c);
    dirty_ = true;
}

void FontAtlas::note_text(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x80) {  // the common case: ASCII is always rasterised
            ++offset;
            continue;
        }
        note(lib_utils::next_code_point(text, offset), true);
    }
}

void FontAtlas::note_scaled_text(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x80) {
            ++offset;
            continue;
        }
        const char32_t c = lib_utils::next_code_point(text, offset);
        note(c, true);
        // A character refused for the texture's size is not noted, and not taken here.
        if (c >= kCharacterCount || scaled_.test(c) || !noted_.test(c)) continue;
        scaled_.set(c);
        // Without a scaled family no bake uses the character yet. It stays in `scaled_`, and the
        // first `scaled_font` call for a family marks the atlas itself.
        if (!scaled_families_.empty()) dirty_ = true;
    }
}

void FontAtlas::note_characters(std::span<const char32_t> characters) {
    for (char32_t c : characters) note(c, false);
}

// Joins neighbouring visible characters into inclusive pairs. For 0x41, 0x42, 0x43 and 0x45 the
// result is 0x20, 0x20, 0x41, 0x43, 0x45, 0x45, 0. Invisible characters end a run even when noted;
// `add_empty_glyphs` covers them after the build. The scan starts at 1 because 0 ends the list.
std::vector<std::uint16_t> FontAtlas::ranges_of(const std::bitset<kCharacterCount>& characters) {
    std::vector<std::uint16_t> ranges;
    std::size_t c = 1;
    while (c < kCharacterCount) {
        if (!characters.test(c) || !text::requires_visible_glyph(static_cast<char32_t>(c))) {
            ++c;
            continue;
        }
        const std::size_t first = c;
        while (c + 1 < kCharacterCount && characters.test(c + 1) &&
               text::requires_visible_glyph(static_cast<char32_t>(c + 1))) {
            ++c;
        }
        ranges.push_back(static_cast<std::uint16_t>(first));
        ranges.push_back(static_cast<std::uint16_t>(c));
        ++c;
    }
    // The space is not a visible glyph, but the toolkit measures with it.
    ranges.insert(ranges.begin(), {0x20, 0x20});
    ranges.push_back(0);
    return ranges;
}

void FontAtlas::build_ranges() {
    ranges_ = ranges_of(noted_);
    scaled_ranges_ = ranges_of(scaled_);
}

bool FontAtlas::build_once(ImFontAtlas& atlas) {
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = 0;
    // `atlas.Clear()` has destroyed the fonts these lists and `default_` point to, so they are
    // emptied before anything can look them up.
    built_.clear();
    scaled_built_.clear();
    default_ = nullptr;

    std::vector<FontId> ids = base_fonts_;
    for (const FontId& id : extra_fonts_) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    // The smaller bakes of scaled text, with their own characters, after every other font.
    const std::size_t full_fonts = ids.size();
    for (const FontFamily& family : scaled_families_) {
        for (std::size_t i = 1; i < kScaledFontSizes.size(); ++i) {
            const FontId id{kScaledFontSizes[i], family};
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const FontId& id = ids[k];
        const auto* glyph_ranges =
            reinterpret_cast<const ImWchar*>(k < full_fonts ? ranges_.data() : scaled_ranges_.data());
        const std::vector<std::string>* names = definitions_.family(id.family);
        if (!names) continue;
        ImFont* font = nullptr;
        for (const std::string& name : *names) {
            const FontBytes* data = definitions_.data(name);
            // Names without data are skipped, so the first usable one starts the font and the
            // later ones merge into it. The toolkit merges into the font added last, so one
            // family's fonts must be added in a row.
            if (!data || data->empty()) continue;
            ImFontConfig config;
            // The atlas copies the bytes of a font it does not own when the font is
            // added; handing them over as owned skips that copy, and taking ownership
            // back right after keeps the atlas from ever freeing them.
            config.FontData = const_cast<std::uint8_t*>(data->bytes.data());
            config.FontDataSize = static_cast<int>(data->bytes.size());
            config.FontDataOwnedByAtlas = true;
            config.FontNo = static_cast<int>(data->face_index);
            // A 14 point font at 1.5 pixels per point is rasterised at 21 pixels.
            config.SizePixels = id.size * pixels_per_point_;
            config.GlyphRanges = glyph_ranges;
            config.MergeMode = font != nullptr;
            config.OversampleH = 1;
            config.OversampleV = 1;
            std::snprintf(config.Name, sizeof config.Name, "%s %s %g", name.c_str(),
                          id.family.display_name().c_str(), static_cast<double>(id.size));
            ImFont* added = atlas.AddFont(&config);
            atlas.ConfigData.back().FontDataOwnedByAtlas = false;
            if (!font) font = added;
        }
        if (font) built_.emplace_back(id, font);
    }
    // The toolkit's embedded font is not entered in `built_`; it is reached through `default_` as
    // the atlas's first font.
    if (built_.empty()) atlas.AddFontDefault();
    if (!atlas.Build()) return false;
    // Glyphs and their lookup exist only after `Build`, so the gaps can't be filled sooner.
    for (ImFont* font : atlas.Fonts) add_empty_glyphs(*font);
    for (const auto& [id, font] : built_) {
        if (id == default_id_) default_ = font;
    }
    if (!default_) default_ = atlas.Fonts.empty() ? nullptr : atlas.Fonts[0];
    for (const FontFamily& family : scaled_families_) {
        // Runs after `default_` is chosen, because `font` returns it when nothing of the family
        // was built.
        ScaledFont fonts{font(FontId{kScaledFontSizes.front(), family}), {}};
        for (std::size_t i = 1; i < kScaledFontSizes.size(); ++i) {
            fonts.bakes[i] = built_font(FontId{kScaledFontSizes[i], family});
        }
        scaled_built_.emplace_back(family, fonts);
    }
    return true;
}

// Builds whether or not `needs_rebuild` is true, and replaces every `ImFont` handed out before.
FontAtlas::BuildOutcome FontAtlas::build(ImFontAtlas& atlas, std::uint32_t max_texture_size) {
    BuildOutcome outcome;
    build_ranges();
    bool ok = build_once(atlas);
    if (!ok) {
        OVX_ERROR("The font atlas can't be built; using the Inter font alone");
        // The replacement stays in `definitions_`, so later builds use it too until
        // `set_definitions` brings others.
        definitions_ = FontDefinitions::toolkit_default();
        ok = build_once(atlas);
    }
    if (!ok) {
        OVX_ERROR("The font atlas can't be built; using the toolkit's own font");
        atlas.Clear();
        // With both lists empty, `font` answers every request with `default_`.
        built_.clear();
        scaled_built_.clear();
        default_ = atlas.AddFontDefault();
        atlas.Build();
    }
    unsigned char* pixels = nullptr;
    // This creates the RGBA pixels inside the atlas; here only the size is read.
    atlas.GetTexDataAsRGBA32(&pixels, &outcome.width, &outcome.height);
    const auto too_large = [&] {
        return static_cast<std::uint32_t>(outcome.width) > max_texture_size ||
               static_cast<std::uint32_t>(outcome.height) > max_texture_size;
    };
    // A side equal to the limit still fits. With no text characters noted there is nothing to
    // drop, and the outcome reports the size as built.
    if (too_large() && from_texts_.any()) {
        OVX_WARN(
            "The font atlas ({} x {}) exceeds the largest texture ({}); dropping {} characters of shown "
            "texts",
            outcome.width, outcome.height, max_texture_size, from_texts_.count());
        // Say U+0416 came from a catalogue and U+4E2D from a shown text: the first stays noted,
        // the second moves to `refused_` and `note_text` then ignores it. `from_texts_` is cleared
        // last because all three steps read it.
        noted_ &= ~from_texts_;
        scaled_ &= ~from_texts_;
        refused_ |= from_texts_;
        from_texts_.reset();
        build_ranges();
        build_once(atlas);
        atlas.GetTexDataAsRGBA32(&pixels, &outcome.width, &outcome.height);
        outcome.dropped_text_characters = true;
    }
    // Zero when only the toolkit's own font is in use.
    outcome.fonts = built_.size();
    dirty_ = false;
    return outcome;
}

}  // namespace lib_gui::fonts
