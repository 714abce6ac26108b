/*
 * Turns one log record into the text of a toast: a notice attached to the record decides the text
 * alone, and the level picks the wording only when there is none.
 */
#include "lib_gui/toolkit/notices.hpp"

#include <fmt/core.h>

namespace lib_gui {
namespace {

using lib_utils::log::Level;

std::string with_details(const lib_i18n::UiContext& ui, std::string text, const std::string& details) {
    // Text and details are passed as arguments, not as the format string, so braces inside them
    // come out unchanged.
    return fmt::format("{}\n\n{}\n{}", text, ui.text("technical-details"), details);
}

}  // namespace

std::string present(const lib_log::LogMsg& record, const lib_i18n::UiContext& ui) {
    if (const auto& notice = record.notice) {
        lib_i18n::FluentArgs arguments;
        for (const auto& [name, text] : notice->arguments) arguments.set(name, text);
        for (const auto& [name, number] : notice->number_arguments) arguments.set(name, number);
        for (const auto& [name, id] : notice->message_arguments) {
            arguments.set(name, ui.text(lib_i18n::MessageId::dynamic(id), arguments));
        }
        // Looked up after the three loops because the message may use any argument they set.
        std::string text = ui.text(lib_i18n::MessageId::dynamic(notice->message_id), arguments);
        if (!notice->diagnostic) return text;
        return with_details(ui, std::move(text), *notice->diagnostic);
    }
    switch (record.level) {
        case Level::Error: return with_details(ui, ui.text("notice-operation-failed"), record.text);
        case Level::Warn: return with_details(ui, ui.text("notice-operation-warning"), record.text);
        default: return record.text;
    }
}

}  // namespace lib_gui
