/*
 * Brings the fonts of a GUI context in line with the project and language lists. FontStep::run
 * puts both lists through the context's load queue, tries each newly started font, records the
 * outcome and then decides whether install_fonts has to rebuild the definitions. The step
 * remembers the lists it last installed, so a frame in which nothing changed costs a few lookups
 * and comparisons.
 */
#include "lib_gui/toolkit/fonts/install.hpp"

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"
#include "lib_log/notice.hpp"

namespace lib_gui::fonts {
namespace {

// The catalogue id naming a fallback font for the user.
std::string_view font_message(UniversalFallbackFont font) {
    switch (font) {
        case UniversalFallbackFont::Arabic:
            return "font-arabic";
        case UniversalFallbackFont::SC:
            return "font-sc";
        case UniversalFallbackFont::TC:
            return "font-tc";
        case UniversalFallbackFont::HK:
            return "font-hk";
        case UniversalFallbackFont::JP:
            return "font-jp";
        case UniversalFallbackFont::KR:
            return "font-kr";
    }
    return "font-arabic";
}

bool same(const std::optional<std::vector<UniversalFallbackFont>>& last,
          std::span<const UniversalFallbackFont> now) {
    // Without a previous installation the answer is false, so the first run installs even when
    // both lists are empty. Lengths and order count too: {SC, JP} differs from {JP, SC}, since the
    // order decides which font draws a shared character.
    return last && std::equal(last->begin(), last->end(), now.begin(), now.end());
}

}  // namespace

void install_fonts(Context& ctx, std::span<const UniversalFallbackFont> project_fonts,
                   std::span<const UniversalFallbackFont> localisation_fonts,
                   const FallbackFontLoader& load) {
    ctx.fonts().set_definitions(build_definitions(project_fonts, localisation_fonts, load));
    ctx.request_repaint();
}

void FontStep::run(Context& ctx, std::span<const UniversalFallbackFont> project_fonts,
                   std::span<const UniversalFallbackFont> localisation_fonts) {
    for (UniversalFallbackFont font : project_fonts) request(ctx, font);
    for (UniversalFallbackFont font : localisation_fonts) request(ctx, font);

    const std::vector<UniversalFallbackFont> started = queue(ctx).start_pending();
    bool loaded_one = false;
    for (UniversalFallbackFont font : started) {
        // This load settles the outcome and its bytes are then dropped; install_fonts calls the
        // loader again. With the default loader the second call reuses the cached collection.
        auto bytes = load_(font);
        lib_utils::Status outcome = lib_utils::ok();
        if (!bytes) outcome = std::unexpected(bytes.error());
        queue(ctx).complete(font, outcome);
        if (bytes) {
            loaded_one = true;
        } else {
            // Told once per attempt: a Failed font isn't returned by start_pending again until
            // retry_failed resets it.
            lib_log::notice::Notice("notice-font-unavailable")
                .with_message_argument("font", std::string(font_message(font)))
                .with_diagnostic(bytes.error().message)
                .emit(lib_utils::log::Level::Warn);
        }
    }

    // After a successful retry the lists are unchanged, so loaded_one is what brings the font into
    // the definitions.
    if (!same(project_, project_fonts) || !same(localisation_, localisation_fonts) || loaded_one) {
        install_fonts(ctx, project_fonts, localisation_fonts, load_);
        // The spans borrow the caller's storage, so the lists are copied for the comparison in
        // later frames.
        project_.emplace(project_fonts.begin(), project_fonts.end());
        localisation_.emplace(localisation_fonts.begin(), localisation_fonts.end());
    }
}

}  // namespace lib_gui::fonts
