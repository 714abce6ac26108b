// Each case starts with logging as in a fresh process (fresh_logging.hpp), so that
// `setup_logging` runs again and reads the environment set at the top of the case.
#include "lib_log/setup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "capture.hpp"
#include "fresh_logging.hpp"
#include "lib_log/multi_logger.hpp"

namespace setup_test {

using namespace lib_log::setup;
using lib_log::multi_logger::add_logger;
using lib_log::multi_logger::MULTI_LOGGER;
using lib_utils::log::Level;
using lib_utils::log::LevelFilter;

namespace {

// The leading comma joins the caps to whatever the user gave: "info" becomes
// "info,gnutls=error,...", and an empty value leaves the comma in front.
constexpr const char* kAllCaps =
    ",gnutls=error,glsl=warn,glib=warn,opengl=warn,mesa=warn,gdbus=warn,glfw=warn,gtk=warn,"
    "librsvg=info,cairo=info,fontconfig=info";

// A null value removes the variable, which is not the same as setting it to "": an unset OVX_LOG
// starts the filter with "info", an empty one starts it with nothing.
void set_env(const char* name, const char* value) {
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

class SetupLogging : public lib_log::testing::FreshLoggingTest {};

}  // namespace

TEST(LogFilter, AppendsACapForEachTargetTheUserDidNotMention) {
    EXPECT_EQ(log_filter_from(std::nullopt), std::string("info") + kAllCaps);
    // An empty value is the start as it is.
    EXPECT_EQ(log_filter_from(""), kAllCaps);
    // A directive for the target, or one merely ending in it, suppresses its cap.
    EXPECT_EQ(log_filter_from("cairo=debug"),
              "cairo=debug,gnutls=error,glsl=warn,glib=warn,opengl=warn,mesa=warn,gdbus=warn,"
              "glfw=warn,gtk=warn,librsvg=info,fontconfig=info");
    // The user's directive wins even where it is stricter than the cap it replaces.
    EXPECT_THAT(log_filter_from("librsvg=warn"), testing::Not(testing::HasSubstr("librsvg=info")));
    EXPECT_THAT(log_filter_from("xgtk=info"), testing::Not(testing::HasSubstr("gtk=warn")));
}

// Level names count wherever they occur in the text, even inside a target such as `tracer`. Trace
// beats debug, so "debug,x=trace" gives Trace, and Info is the lowest result: "warn" and "error"
// do not bring it down.
TEST(LogFilter, MaximumLevelIsASubstringTest) {
    EXPECT_EQ(max_level_for_filter(std::string("info") + kAllCaps), LevelFilter::Info);
    EXPECT_EQ(max_level_for_filter("cairo=debug"), LevelFilter::Debug);
    EXPECT_EQ(max_level_for_filter("lib_x::tracer=info"), LevelFilter::Trace);
    EXPECT_EQ(max_level_for_filter("warn"), LevelFilter::Info);
    EXPECT_EQ(max_level_for_filter("error"), LevelFilter::Info);
    EXPECT_EQ(max_level_for_filter("debug,x=trace"), LevelFilter::Trace);
}

TEST_F(SetupLogging, AddLoggerBeforeSetupFails) {
    static lib_log::testing::CaptureLogger capture;
    auto added = add_logger(capture);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(fmt::format("{}", added.error()), "MultiLoggerNotSetupError");
    EXPECT_EQ(MULTI_LOGGER.size(), 0u);
    auto boxed = lib_log::multi_logger::add_boxed_logger(
        std::make_unique<lib_log::testing::CaptureLogger>());
    EXPECT_FALSE(boxed.has_value());
}

TEST_F(SetupLogging, DefaultsWithoutEnvironment) {
    set_env("OVX_LOG", nullptr);
    set_env("OVX_PANIC_ON_WARN", nullptr);
    setup_logging();
    EXPECT_TRUE(lib_log::multi_logger::HAS_MULTI_LOGGER.load());
    // Comparing addresses shows that the facade holds the fan-out logger itself, so loggers added
    // later are reached without setting the facade again.
    EXPECT_EQ(&lib_utils::log::logger(), &MULTI_LOGGER);
    EXPECT_EQ(lib_utils::log::max_level(), LevelFilter::Info);
    EXPECT_EQ(MULTI_LOGGER.size(), 1u);  // the console logger only
    EXPECT_EQ(default_log_filter(), std::string("info") + kAllCaps);

    // Once only: a second call reads nothing again and adds nothing.
    set_env("OVX_LOG", "trace");
    setup_logging();
    // A second reading of OVX_LOG would have made this Trace.
    EXPECT_EQ(lib_utils::log::max_level(), LevelFilter::Info);
    EXPECT_EQ(MULTI_LOGGER.size(), 1u);

    // Static because the list takes the logger by reference and locals of the test body are gone
    // before the fixture is torn down.
    static lib_log::testing::CaptureLogger capture;
    ASSERT_TRUE(add_logger(capture).has_value());
    EXPECT_EQ(MULTI_LOGGER.size(), 2u);
}

TEST_F(SetupLogging, DebugFilterShowsSourceLocations) {
    // The maximum level is one value for all targets, so cairo's debug directive lifts it to
    // Debug; the filter must then still hold back debug records of other targets.
    set_env("OVX_LOG", "cairo=debug,info");
    set_env("OVX_PANIC_ON_WARN", nullptr);
    setup_logging();
    EXPECT_EQ(lib_utils::log::max_level(), LevelFilter::Debug);
    // The short macros pick up their target from this name, as the first expected line shows;
    // `OVX_LOG` is given its own.
    constexpr std::string_view kLogTarget = "lib_log::tests";
    testing::internal::CaptureStderr();
    OVX_INFO("hello {}", 1);
    OVX_DEBUG("hidden by the default");
    OVX_LOG(Level::Debug, "cairo", "shown for cairo");
    const std::string written = testing::internal::GetCapturedStderr();
    // The pattern has to match the whole output, so a line for the hidden debug record would fail
    // it. The line breaks inside the raw string are part of the pattern.
    EXPECT_THAT(written, testing::MatchesRegex(
                             R"(\[[-0-9T:]+Z INFO  lib_log::tests lib-log/tests/setup_test\.cpp:[0-9]+\] hello 1
\[[-0-9T:]+Z DEBUG cairo lib-log/tests/setup_test\.cpp:[0-9]+\] shown for cairo
)"));
}

TEST_F(SetupLogging, EmptyFilterKeepsOnlyTheCaps) {
    set_env("OVX_LOG", "");
    set_env("OVX_PANIC_ON_WARN", nullptr);
    setup_logging();
    EXPECT_EQ(default_log_filter(), kAllCaps);
    // The caps contain neither "debug" nor "trace", so the maximum stays at Info.
    EXPECT_EQ(lib_utils::log::max_level(), LevelFilter::Info);
}

TEST_F(SetupLogging, TargetNamedLikeALevelRaisesTheMaximum) {
    set_env("OVX_LOG", "lib_x::tracer=info");
    set_env("OVX_PANIC_ON_WARN", nullptr);
    setup_logging();
    EXPECT_EQ(lib_utils::log::max_level(), LevelFilter::Trace);
}

TEST_F(SetupLogging, PanicSwitchValues) {
    // Values read after set-up, with a capture logger in the list.
    set_env("OVX_LOG", nullptr);
    // With the panic switch unset the panicking logger stays out of the list, so the warnings
    // provoked below are recorded and do not end the program.
    set_env("OVX_PANIC_ON_WARN", nullptr);
    setup_logging();
    static lib_log::testing::CaptureLogger capture;
    ASSERT_TRUE(add_logger(capture).has_value());

    // `on` is the expected return value, `warned` whether a warning is expected with it. Letter
    // case does not matter, but " on" is not trimmed, and an empty value is invalid rather than
    // treated as unset.
    struct Case {
        const char* value;
        bool on;
        bool warned;
    };
    const Case cases[] = {
        {"YES", true, false}, {"True", true, false}, {"1", true, false},  {"on", true, false},
        {"Off", false, false}, {"0", false, false},  {"no", false, false}, {"2", false, true},
        {"", false, true},     {" on", false, true},
    };
    for (const Case& c : cases) {
        set_env("OVX_TEST_SWITCH", c.value);
        // The capture keeps records from earlier rounds, so each round counts only the growth.
        const std::size_t before = capture.records().size();
        EXPECT_EQ(env_var_bool("OVX_TEST_SWITCH"), c.on) << c.value;
        const auto records = capture.records();
        ASSERT_EQ(records.size() - before, c.warned ? 1u : 0u) << c.value;
        if (c.warned) {
            EXPECT_EQ(records.back().level, Level::Warn);
            EXPECT_EQ(records.back().target, "lib_log::setup");
            EXPECT_EQ(records.back().message,
                      fmt::format("Invalid value for environment variable OVX_TEST_SWITCH=\"{}\". "
                                  "Expected 'on' or 'off'. It will be ignored",
                                  c.value));
        }
    }
    set_env("OVX_TEST_SWITCH", nullptr);
    EXPECT_FALSE(env_var_bool("OVX_TEST_SWITCH"));
    set_env("OVX_TEST_SWITCH", "\xff");  // not UTF-8: off, silently
    const std::size_t before = capture.records().size();
    EXPECT_FALSE(env_var_bool("OVX_TEST_SWITCH"));
    EXPECT_EQ(capture.records().size(), before);
}

TEST_F(SetupLogging, PanicOnWarnIsAddedWhenSwitchedOn) {
    set_env("OVX_LOG", nullptr);
    set_env("OVX_PANIC_ON_WARN", "yes");
    // Capturing starts before set-up because the announcement is logged while set-up runs.
    testing::internal::CaptureStderr();
    setup_logging();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(MULTI_LOGGER.size(), 2u);
    EXPECT_THAT(written, testing::HasSubstr(
                             "INFO  lib_log::setup] OVX_PANIC_ON_WARN: any warning or error will "
                             "cause OVX to panic.\n"));
}

TEST_F(SetupLogging, InvalidPanicSwitchIsReportedOnTheConsole) {
    set_env("OVX_LOG", nullptr);
    set_env("OVX_PANIC_ON_WARN", "2");
    testing::internal::CaptureStderr();
    setup_logging();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(MULTI_LOGGER.size(), 1u);
    // The warning can only reach the console if the console logger is in place before set-up reads
    // the switch.
    EXPECT_THAT(written, testing::HasSubstr(
                             "WARN  lib_log::setup] Invalid value for environment variable "
                             "OVX_PANIC_ON_WARN=\"2\". Expected 'on' or 'off'. It will be ignored"));
}

// The loggers that set-up makes and cannot add are freed: under the sanitizer build
// the leak check at the end of this case fails otherwise.
TEST_F(SetupLogging, ReportsWhenAnotherLoggerIsAlreadySet) {
    set_env("OVX_LOG", nullptr);
    set_env("OVX_PANIC_ON_WARN", "on");
    static lib_log::testing::CaptureLogger other;
    // Takes the facade's place before set-up, so that installing the fan-out logger fails.
    ASSERT_TRUE(lib_utils::log::set_logger(other).has_value());
    testing::internal::CaptureStderr();
    setup_logging();
    const std::string written = testing::internal::GetCapturedStderr();
    // One failure leads to the next: the fan-out logger is not installed, so adding the console
    // logger and the panicking one is refused, and set-up goes on to report each of the three.
    EXPECT_THAT(written, testing::HasSubstr(fmt::format("Failed to set logger: {}\n",
                                                        lib_utils::log::kSetLoggerErrorText)));
    EXPECT_THAT(written, testing::HasSubstr("Failed to install logger: MultiLoggerNotSetupError\n"));
    EXPECT_THAT(written, testing::HasSubstr("Failed to enable OVX_PANIC_ON_WARN: MultiLoggerNotSetupError\n"));
    EXPECT_FALSE(lib_log::multi_logger::HAS_MULTI_LOGGER.load());
    EXPECT_EQ(MULTI_LOGGER.size(), 0u);
}

}  // namespace setup_test
