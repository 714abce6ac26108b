#pragma once
// Text lookup in the GUI: the installed interface text context.
//
// The installed `UiContext` lives in the GUI memory under "ovx-ui-localisation";
// until one is installed, lookups use the process-wide English context
// (`fallback_context`). `text` is the one-line lookup every view uses; it also
// notes the text's characters for the font atlas. A new interface language is
// installed with `try_install_readable`, only once the installed fonts can draw
// every character its texts need.
//
//     ImGui::TextUnformatted(lib_gui::i18n::text(ctx, "preferences-title").c_str());

#include <string>

#include "lib_i18n/args.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/message_id.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::i18n {

// English (UK) texts with en-GB formatting, made once (safely under concurrent
// first use) and immutable afterwards.
const lib_i18n::UiContext& fallback_context();

// Stores `ui` as the installed context (replacing any) and asks for a repaint.
void install(Context& ctx, lib_i18n::UiContext ui);
// The installed context, or the English fallback.
const lib_i18n::UiContext& context(Context& ctx);
// The text of `id` in the installed context (its language, then English, then the
// id itself). Never fails.
std::string text(Context& ctx, lib_i18n::MessageId id);
std::string text(Context& ctx, lib_i18n::MessageId id, const lib_i18n::FluentArgs& arguments);

// Installs `ui` when every character its texts need (active then English
// characters, those that need a visible glyph) can be drawn by the fonts of every
// text style's family; returns whether it did. The installed context stays
// otherwise.
bool try_install_readable(Context& ctx, lib_i18n::UiContext ui);

}  // namespace lib_gui::i18n
