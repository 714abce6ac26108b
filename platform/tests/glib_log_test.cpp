/*
 * Checks how GLib's log records become the program's own: the target chosen for a domain, the
 * level chosen for the flags, and which records are lowered to information without a toast. The
 * first case calls the mapping functions directly. The other two install a capturing logger, set
 * the maximum level, install the bridge and then log through GLib, so they cover the whole path.
 * Captured lines read `LEVEL|target|domain: message`, which keeps the original domain visible when
 * several share a target.
 */
#include "platform/glib_log.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_log/testing/log_and_toasts.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace glib_log_test {

using lib_utils::log::Level;
using platform::glib_log::level_for_flags;
using platform::glib_log::target_for_domain;

TEST(GlibLog, DomainsMapToNoisyTargets) {
    EXPECT_EQ(target_for_domain(std::nullopt), "glib");
    EXPECT_EQ(target_for_domain("GLib-GObject"), "glib");
    EXPECT_EQ(target_for_domain("GLib-GIO"), "gdbus");
    EXPECT_EQ(target_for_domain("GLib-Net"), "gnutls");
    EXPECT_EQ(target_for_domain("Gtk"), "gtk");
    EXPECT_EQ(target_for_domain("Gdk"), "gtk");
    EXPECT_EQ(target_for_domain("librsvg"), "librsvg");
    // An unknown domain falls back to the target that a record without a domain gets.
    EXPECT_EQ(target_for_domain("SomethingElse"), "glib");
    // The flags are a bit mask in which the fatal bit may sit beside the level, so the level has
    // to be picked out by its bit and not by comparing the whole value.
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), Level::Error);
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_WARNING), Level::Warn);
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_MESSAGE), Level::Info);
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_DEBUG), Level::Debug);
}

// GLib has two ways in, the older g_log and the structured one; a record from either must arrive
// in the same form.
TEST(GlibLog, GlibRecordsReachTheFacade) {
    auto& capture = lib_utils::test_help::CaptureLogger::install();
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    platform::glib_log::install_glib_log_bridge();
    platform::glib_log::install_glib_log_bridge();  // a second call is harmless

    g_log("Gtk", G_LOG_LEVEL_WARNING, "widget %d misbehaves", 3);
    g_log("GLib-GIO", G_LOG_LEVEL_CRITICAL, "bus gone");
    // Debug lies below the Info maximum set above, so this record must be missing from the
    // expected lines.
    g_log("Gdk", G_LOG_LEVEL_DEBUG, "dropped below the maximum level");
    // In a structured call "MESSAGE" is the last key and is followed by a printf format with its
    // arguments, so the text arrives as "structured text".
    g_log_structured("librsvg", G_LOG_LEVEL_MESSAGE, "MESSAGE", "structured %s", "text");

    // Three lines for four records. As whole lists are compared, a record delivered twice because
    // of the second install would fail here as well.
    const std::vector<std::string> expected{
        "WARN|gtk|Gtk: widget 3 misbehaves",
        "ERROR|gdbus|GLib-GIO: bus gone",
        "INFO|librsvg|librsvg: structured text",
    };
    EXPECT_EQ(capture.lines(), expected);
}

namespace {

using lib_log::test_help::LogAndToasts;

// One row of the table below: what is logged through GLib, the exact line expected for it, and
// whether that line is expected as a toast too.
struct GlibRecord {
    const char* domain;
    GLogLevelFlags level;
    const char* message;
    const char* logged;  // the line in the log
    bool toast;
};

}  // namespace

// Without a desktop session (no session bus, no runtime folder of its own) the file
// panels bring the session's services' complaints with them: they stay in the log as
// information and raise no toast. Everything else keeps its level and its toast,
// among them GIO's assertions on D-Bus objects and the same words from GTK.
TEST(GlibLog, TheMissingDesktopSessionIsLoggedWithoutAToast) {
    // The first seven rows come out as INFO whether they were raised as warnings or as critical.
    // The last four keep their level, critical as ERROR and warning as WARN. Neither the domain
    // nor the words decide alone: "GLib" and "GLib-GIO" stand in both groups, and "Could not
    // connect" is lowered from dconf but not from Gtk. A new rule for lowering records should get
    // a row in each group.
    const GlibRecord cases[] = {
        {"dconf", G_LOG_LEVEL_WARNING,
         "failed to commit changes to dconf: Failed to execute child process \xe2\x80\x9c"
         "dbus-launch\xe2\x80\x9d (No such file or directory)",
         "INFO|gdbus|dconf: failed to commit changes to dconf: Failed to execute child process \xe2\x80\x9c"
         "dbus-launch\xe2\x80\x9d (No such file or directory)",
         false},
        {"dconf", G_LOG_LEVEL_CRITICAL,
         "unable to create directory '/run/user/0/dconf': Permission denied.  dconf will not work properly.",
         "INFO|gdbus|dconf: unable to create directory '/run/user/0/dconf': Permission denied.  dconf will not "
         "work properly.",
         false},
        {"dconf", G_LOG_LEVEL_WARNING, "failed to commit changes to dconf: Could not connect: Connection refused",
         "INFO|gdbus|dconf: failed to commit changes to dconf: Could not connect: Connection refused", false},
        {"GLib-GIO", G_LOG_LEVEL_WARNING, "Cannot autolaunch D-Bus without X11 $DISPLAY",
         "INFO|gdbus|GLib-GIO: Cannot autolaunch D-Bus without X11 $DISPLAY", false},
        {"GLib-GIO", G_LOG_LEVEL_CRITICAL,
         "Error spawning command line 'dbus-launch --autolaunch=0123 --binary-syntax --close-stderr'",
         "INFO|gdbus|GLib-GIO: Error spawning command line 'dbus-launch --autolaunch=0123 --binary-syntax "
         "--close-stderr'",
         false},
        {"GLib", G_LOG_LEVEL_WARNING, "Failed to connect to the session bus: no address",
         "INFO|glib|GLib: Failed to connect to the session bus: no address", false},
        {"dbind", G_LOG_LEVEL_WARNING, "Couldn't connect to accessibility bus: Failed to connect to socket",
         "INFO|gdbus|dbind: Couldn't connect to accessibility bus: Failed to connect to socket", false},
        // Not about the session: they keep their level and their toast.
        {"GLib-GIO", G_LOG_LEVEL_CRITICAL, "g_dbus_proxy_new_sync: assertion 'G_IS_DBUS_CONNECTION (connection)' failed",
         "ERROR|gdbus|GLib-GIO: g_dbus_proxy_new_sync: assertion 'G_IS_DBUS_CONNECTION (connection)' failed", true},
        {"GLib", G_LOG_LEVEL_CRITICAL, "g_hash_table_lookup: assertion 'hash_table != NULL' failed",
         "ERROR|glib|GLib: g_hash_table_lookup: assertion 'hash_table != NULL' failed", true},
        {"GLib-GIO", G_LOG_LEVEL_WARNING, "Error creating IO channel for /proc/self/mountinfo",
         "WARN|gdbus|GLib-GIO: Error creating IO channel for /proc/self/mountinfo", true},
        {"Gtk", G_LOG_LEVEL_WARNING, "Failed to create D-Bus proxy: Could not connect",
         "WARN|gtk|Gtk: Failed to create D-Bus proxy: Could not connect", true},
    };
    auto& seen = LogAndToasts::install();
    // Info is the strictest maximum that still lets the lowered records through; at Warn they
    // would vanish from the log and the comparison would fail.
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    platform::glib_log::install_glib_log_bridge();
    std::vector<std::string> logged;
    std::vector<std::string> toasts;
    for (const GlibRecord& record : cases) {
        // The message is passed as an argument, not as the format, so a percent sign in a row
        // would be logged as it stands.
        g_log(record.domain, record.level, "%s", record.message);
        logged.emplace_back(record.logged);
        // A toast is expected to carry the same full line as the log, so one string serves both
        // lists.
        if (record.toast) toasts.emplace_back(record.logged);
    }
    // Both lists are compared whole and in order, so an extra toast for a lowered record fails
    // just as a missing one does.
    EXPECT_EQ(seen.lines(), logged);
    EXPECT_EQ(seen.toasts(), toasts);
}

}  // namespace glib_log_test
