/*
 * Passes GLib's structured log records on to the program's own logger. Once installed, the writer
 * is called by GLib with a record's flags and fields; it derives a level from the flags, domain
 * and message, and a target from the domain, then logs the result. Complaints about the desktop
 * session or its buses are lowered to info on the way. The writer keeps no state of its own
 * between records.
 */
#include "platform/glib_log.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include <fmt/core.h>
#include <glib.h>

#include "lib_utils/fatal.hpp"
#include "lib_utils/text.hpp"

namespace platform::glib_log {
namespace {

using lib_utils::log::Level;

// GLib marks a NUL-terminated value with a negative length; otherwise the length counts bytes and
// no terminator may be assumed. A null value gives an empty string.
std::string field_text(const GLogField& field) {
    const char* value = static_cast<const char*>(field.value);
    if (value == nullptr) return {};
    if (field.length < 0) return std::string(value);
    return std::string(value, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_to_facade(GLogLevelFlags flags, const GLogField* fields, gsize count,
                                 gpointer /*user_data*/) {
    // The record's text can only make its level less urgent: what GLib's flags leave
    // out of the log stays out without reading the fields.
    if (!lib_utils::log::level_enabled(level_for_flags(static_cast<unsigned>(flags)))) {
        return G_LOG_WRITER_HANDLED;
    }
    // Stays empty when the record has no domain field, which the functions below treat as an
    // unknown domain.
    std::optional<std::string> domain;
    std::string message;
    std::string file;
    std::optional<std::uint32_t> line;
    for (gsize i = 0; i < count; ++i) {
        const std::string_view key = fields[i].key;
        if (key == "GLIB_DOMAIN") {
            domain = field_text(fields[i]);
        } else if (key == "MESSAGE") {
            message = field_text(fields[i]);
        } else if (key == "CODE_FILE") {
            file = field_text(fields[i]);
        } else if (key == "CODE_LINE") {
            const std::string text = field_text(fields[i]);
            line = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        }
    }
    const Level level = level_for_record(static_cast<unsigned>(flags), domain, message);
    // Checked again because the text may have lowered the level: with the log set to warnings, a
    // dconf warning passes the first check, becomes info and is dropped here.
    if (!lib_utils::log::level_enabled(level)) return G_LOG_WRITER_HANDLED;
    const std::string_view target = target_for_domain(domain);
    const std::string text = domain && !domain->empty() ? fmt::format("{}: {}", *domain, message)
                                                        : message;
    lib_utils::log::Record record;
    record.metadata = lib_utils::log::Metadata{level, target};
    record.message = text;
    record.module_path = target;
    if (!file.empty()) record.file = file;
    record.line = line;
    try {
        lib_utils::log::logger().log(record);
    } catch (const lib_utils::FatalError&) {
        // The warning trap fired on a background thread. Unwinding can't pass
        // through GLib's C frames; the fatal text has been written already.
    }
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

// Names are compared whole and in their exact case, so "Gtk" gives "gtk" but "gtk" falls through
// to "glib", as does a missing or unlisted domain. Other domains beginning with "rsvg" share the
// librsvg target.
std::string_view target_for_domain(std::optional<std::string_view> domain) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kDomains{{
        {"GLib", "glib"},
        {"GLib-GObject", "glib"},
        {"GModule", "glib"},
        {"GThread", "glib"},
        {"GLib-GIO", "gdbus"},
        {"GLib-Net", "gnutls"},
        {"dconf", "gdbus"},
        {"dbind", "gdbus"},
        {"atk-bridge", "gdbus"},
        {"Gtk", "gtk"},
        {"Gdk", "gtk"},
        {"GdkPixbuf", "gtk"},
        {"Pango", "gtk"},
        {"librsvg", "librsvg"},
    }};
    if (domain) {
        for (const auto& [name, target] : kDomains) {
            if (*domain == name) return target;
        }
        if (domain->starts_with("rsvg")) return "librsvg";
    }
    return "glib";
}

// The flags are a bit set that can also carry markers such as the fatal bit, so bits are tested,
// the most severe first: a warning with the fatal bit is still Warn. Debug takes whatever is left.
Level level_for_flags(unsigned flags) {
    if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return Level::Error;
    if (flags & G_LOG_LEVEL_WARNING) return Level::Warn;
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return Level::Info;
    return Level::Debug;
}

// Any dconf message counts, whatever its text. The listed bus domains also log unrelated problems,
// so theirs must contain one of the bus words as well.
bool is_desktop_session_record(std::optional<std::string_view> domain, std::string_view message) {
    if (!domain) return false;
    if (*domain == "dconf") return true;
    static constexpr std::array<std::string_view, 4> kBusDomains{"GLib", "GLib-GIO", "dbind", "atk-bridge"};
    if (std::find(kBusDomains.begin(), kBusDomains.end(), *domain) == kBusDomains.end()) return false;
    // In lower case: GLib and its neighbours spell these variously.
    static constexpr std::array<std::string_view, 7> kSessionBusWords{
        "d-bus",       "dbus-launch",       "dbus-daemon", "session bus",
        "message bus", "accessibility bus", "dbus_session_bus_address",
    };
    // Only the message is lowered, so new entries in the word list must be in lower case to match.
    const std::string lower = lib_utils::text::ascii_lower(message);
    return std::any_of(kSessionBusWords.begin(), kSessionBusWords.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

Level level_for_record(unsigned flags, std::optional<std::string_view> domain, std::string_view message) {
    const Level level = level_for_flags(flags);
    // GLib treats these records as fatal and ends the program after them, so they keep their level
    // even when they mention a bus. Criticals share Level::Error but can still be lowered.
    if (flags & G_LOG_LEVEL_ERROR) return level;
    if ((level == Level::Error || level == Level::Warn) && is_desktop_session_record(domain, message)) {
        return Level::Info;
    }
    return level;
}

void install_glib_log_bridge() {
    // GLib accepts a writer only once per process.
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_writer_func(write_to_facade, nullptr, nullptr); });
}

}  // namespace platform::glib_log
