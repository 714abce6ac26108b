#include "platform/glib_log.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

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
    EXPECT_EQ(target_for_domain("SomethingElse"), "glib");
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), Level::Error);
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_WARNING), Level::Warn);
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_MESSAGE), Level::Info);
    EXPECT_EQ(level_for_flags(G_LOG_LEVEL_DEBUG), Level::Debug);
}

TEST(GlibLog, GlibRecordsReachTheFacade) {
    auto& capture = lib_utils::test_help::CaptureLogger::install();
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    platform::glib_log::install_glib_log_bridge();
    platform::glib_log::install_glib_log_bridge();  // a second call is harmless

    g_log("Gtk", G_LOG_LEVEL_WARNING, "widget %d misbehaves", 3);
    g_log("GLib-GIO", G_LOG_LEVEL_CRITICAL, "bus gone");
    g_log("Gdk", G_LOG_LEVEL_DEBUG, "dropped below the maximum level");
    g_log_structured("librsvg", G_LOG_LEVEL_MESSAGE, "MESSAGE", "structured %s", "text");

    const std::vector<std::string> expected{
        "WARN|gtk|Gtk: widget 3 misbehaves",
        "ERROR|gdbus|GLib-GIO: bus gone",
        "INFO|librsvg|librsvg: structured text",
    };
    EXPECT_EQ(capture.lines(), expected);
}

}  // namespace glib_log_test
