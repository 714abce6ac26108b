#pragma once
// Installing the application's fonts, and the per-frame font step of the shell.
//
// `install_fonts` builds the font definitions (definitions.hpp) from the project's
// fallback fonts and those the interface language needs and hands them to the
// context's font atlas, which rebuilds before the next frame.
//
// `FontStep::run`, called by the shell every frame before anything is drawn:
//   1. requests each project font, then each language font, in the load queue;
//   2. starts the pending loads and completes each at once: the font's bytes are
//      loaded (compiled in, or read from the installed collection); a font that
//      can't be loaded is recorded as Failed and the user is told with the notice
//      "notice-font-unavailable";
//   3. installs the fonts when either list differs from the last installation, or
//      when a font of the lists has just finished loading (so a retried font that
//      now loads is installed);
// The caller then gives a pending language switch its chance to activate.

#include <optional>
#include <span>
#include <vector>

#include "lib_gui/toolkit/fonts/definitions.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::fonts {

void install_fonts(Context& ctx, std::span<const UniversalFallbackFont> project_fonts,
                   std::span<const UniversalFallbackFont> localisation_fonts,
                   const FallbackFontLoader& load = fallback_font);

class FontStep {
public:
    explicit FontStep(FallbackFontLoader load = fallback_font) : load_(std::move(load)) {}

    void run(Context& ctx, std::span<const UniversalFallbackFont> project_fonts,
             std::span<const UniversalFallbackFont> localisation_fonts);

    // The lists of the last installation (none before the first).
    const std::optional<std::vector<UniversalFallbackFont>>& installed_project_fonts() const {
        return project_;
    }

private:
    FallbackFontLoader load_;
    std::optional<std::vector<UniversalFallbackFont>> project_;
    std::optional<std::vector<UniversalFallbackFont>> localisation_;
};

}  // namespace lib_gui::fonts
