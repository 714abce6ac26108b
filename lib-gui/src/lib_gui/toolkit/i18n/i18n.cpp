/*
 * Keeps the interface language's texts in the GUI memory and hands out messages from them, falling
 * back to English until a language is installed. Both install and text report characters to the
 * context, so that the fonts can provide their glyphs. try_install_readable guards a language
 * switch: it installs the new texts only if the current font definitions can draw them in every
 * text style.
 */
#include "lib_gui/toolkit/i18n/i18n.hpp"

#include <map>
#include <set>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::i18n {
namespace {

using lib_i18n::UiContext;

Id installed_id() { return Id::from_text("ovx-ui-localisation"); }

}  // namespace

const UiContext& fallback_context() {
    static const UiContext kEnglish = lib_i18n::Catalogues::bundled().ui(lib_i18n::kEnglish);
    return kEnglish;
}

void install(Context& ctx, UiContext ui) {
    // Collected before ui is moved into the memory below.
    const std::vector<char32_t> characters = ui.required_characters();
    ctx.fonts().note_characters(characters);
    ctx.memory().insert(installed_id(), std::move(ui));
    ctx.request_repaint();
}

const UiContext& context(Context& ctx) {
    if (const UiContext* installed = ctx.memory().get<UiContext>(installed_id())) return *installed;
    return fallback_context();
}

std::string text(Context& ctx, lib_i18n::MessageId id) {
    std::string out = context(ctx).text(id);
    ctx.note_text(out);
    return out;
}

std::string text(Context& ctx, lib_i18n::MessageId id, const lib_i18n::FluentArgs& arguments) {
    std::string out = context(ctx).text(id, arguments);
    // The finished text is noted, not the message pattern, because arguments can bring in
    // characters that the catalogue doesn't contain.
    ctx.note_text(out);
    return out;
}

bool try_install_readable(Context& ctx, UiContext ui) {
    std::set<char32_t> required;
    for (char32_t c : ui.required_characters()) {
        // Characters that need no visible glyph are left out, as a font lacking them would block
        // the switch for nothing.
        if (text::requires_visible_glyph(c)) required.insert(c);
    }
    const fonts::FontDefinitions& defs = ctx.fonts().definitions();
    std::map<fonts::FontFamily, bool> readable;  // each family is checked once
    for (const auto& [style, font] : ctx.style().text_styles) {
        // Several styles may share a family, and the map saves scanning its fonts again.
        auto [it, fresh] = readable.try_emplace(font.family, false);
        if (!fresh) {
            if (!it->second) return false;
            continue;
        }
        const std::vector<std::string>* names = defs.family(font.family);
        if (!names) return false;
        // Each family starts from a fresh copy, which its fonts then narrow down. With {a, b, c}
        // required, a first font that has a and b leaves {c} for the second; anything left after
        // the last font makes the family unreadable.
        std::set<char32_t> missing = required;
        for (const std::string& name : *names) {
            if (missing.empty()) break;
            if (const fonts::FontBytes* data = defs.data(name))
                text::retain_missing_glyphs(missing, *data);
        }
        if (!missing.empty()) return false;
        it->second = true;
    }
    // Reached when every style's family has passed. Each earlier return leaves the installed
    // language untouched, so the caller can try again once more fonts are in.
    install(ctx, std::move(ui));
    return true;
}

}  // namespace lib_gui::i18n
