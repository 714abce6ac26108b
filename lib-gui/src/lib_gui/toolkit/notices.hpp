#pragma once
// Notice presentation: the toast text of one forwarded log record, in the user's
// language.
//
// A record carrying a notice shows the notice's message, looked up with its
// arguments (texts, then numbers, then referenced messages, each referenced message
// looked up with the arguments gathered before it; a later argument replaces an
// earlier one of the same name), followed by a blank line, "technical-details" and
// the diagnostic when there is one. A record without a notice shows its log text:
// after "notice-operation-failed" (errors) or "notice-operation-warning" (warnings)
// and the "technical-details" line; unchanged at any other level. Never fails: a
// missing message or argument gives the English text or the id itself.

#include <string>

#include "lib_i18n/context.hpp"
#include "lib_log/channel_logger.hpp"

namespace lib_gui {

std::string present(const lib_log::LogMsg& record, const lib_i18n::UiContext& ui_context);

}  // namespace lib_gui
