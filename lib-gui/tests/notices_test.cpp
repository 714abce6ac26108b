// Toast texts of forwarded log records, with and without notices.
#include "lib_gui/toolkit/notices.hpp"

#include <gtest/gtest.h>

#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/isolation.hpp"

namespace notices_test {

using lib_log::LogMsg;
using lib_log::Notice;
using lib_utils::log::Level;

namespace {

// Builds a log message from only the three fields these cases vary. Everything else keeps what a
// default LogMsg holds, and leaving out the notice gives the plain forwarded record.
LogMsg record(Level level, std::string text, std::optional<Notice> notice = std::nullopt) {
    LogMsg msg;
    msg.level = level;
    msg.text = std::move(text);
    msg.notice = std::move(notice);
    return msg;
}

}  // namespace

// Runs each record through present() and compares the whole toast text. The label is printed on
// failure, since the loop reports the same source line for every case.
TEST(NoticePresentation, Texts) {
    struct Case {
        const char* label;
        LogMsg record;
        const char* expected;
    };
    // Without a notice the level decides: errors and warnings get a general sentence, a blank line
    // and the raw text under "Technical details", while info and debug show the raw text alone.
    // With a notice its message replaces the record's text, so "ignored" must not turn up, and the
    // details block appears only if a diagnostic was attached, even at error level.
    const Case cases[] = {
        {"error without a notice", record(Level::Error, "disk full"),
         "The operation could not be completed.\n\nTechnical details\ndisk full"},
        {"warning without a notice", record(Level::Warn, "Rebuilt the dock layout: invalid JSON"),
         "The operation reported a problem.\n\nTechnical details\nRebuilt the dock layout: invalid JSON"},
        {"info without a notice", record(Level::Info, "Installed image loaders"), "Installed image loaders"},
        {"debug without a notice", record(Level::Debug, "frame"), "frame"},
        {"notice at error level, no diagnostic",
         record(Level::Error, "ignored", Notice("notice-project-loaded").with_argument("name", "Hospital")),
         "Project loaded: Hospital"},
        {"notice with a diagnostic",
         record(Level::Warn, "ignored",
                Notice("notice-drawing-load-failed").with_argument("name", "plan.png").with_diagnostic("bad PNG")),
         "Failed to load drawing from 'plan.png'.\n\nTechnical details\nbad PNG"},
        {"numbers and texts",
         record(Level::Warn, "",
                Notice("notice-duplicate-sign-number")
                    .with_argument("level", "L1")
                    .with_number_argument("number", 7)
                    .with_argument("example", "D01-7")),
         "Duplicate sign number detected on level L1: 7 (e.g., D01-7). Consider re-enumerating sign IDs."},
        {"a referenced message uses the notice's own arguments",
         record(Level::Info, "",
                Notice("notice-change-reverted")
                    .with_argument("name", "Lobby")
                    .with_message_argument("description", "notice-project-loaded")),
         "Change reverted: Project loaded: Lobby"},
        {"a later argument replaces an earlier one of the same name",
         record(Level::Info, "",
                Notice("notice-project-loaded").with_argument("name", "first").with_message_argument("name", "notice-model-ready")),
         "Project loaded: Ready."},
        {"an unknown message id shows the id", record(Level::Info, "", Notice("notice-not-in-the-catalogue")),
         "notice-not-in-the-catalogue"},
    };
    // The expected strings repeat the wording of this fallback context, so rewording one of these
    // messages there means changing the table too.
    const auto& ui = lib_gui::i18n::fallback_context();
    for (const Case& c : cases) {
        // Isolation marks are invisible in a failure message and absent from the expected
        // literals, so they are stripped before comparing.
        EXPECT_EQ(lib_i18n::strip_isolation_marks(lib_gui::present(c.record, ui)), c.expected) << c.label;
    }
}

}  // namespace notices_test
