/*
 * Pins down how filter text turns into directives, how directives decide on a record, and how a
 * record is laid out as console text. The filter tests hand the result of `parse_filter` straight
 * to `directives_enable`, so they need neither a logger nor the environment. The layout test
 * passes a fixed time to `format_line`, which keeps the expected strings independent of the clock.
 */
#include "lib_log/console_logger.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace console_logger_test {

using namespace lib_log::console_logger;
using lib_utils::log::Level;
using lib_utils::log::LevelFilter;

TEST(ConsoleFilter, ParsesBareLevelsTargetsAndInvalidDirectives) {
    const ParsedFilter parsed = parse_filter("info, glfw=warn,,lib_model=,gtk=loud,a=b=c,lib_x");
    // The order is that of target length, not of the text: `lib_x` (5 characters) comes before
    // `lib_model` (9) though it is written last. A target without a level, with or without the
    // `=`, gets trace, and the empty item between two commas gives neither a directive nor an
    // error.
    const std::vector<Directive> expected{
        {std::nullopt, LevelFilter::Info},
        {"glfw", LevelFilter::Warn},
        {"lib_x", LevelFilter::Trace},
        {"lib_model", LevelFilter::Trace},
    };
    EXPECT_EQ(parsed.directives, expected);
    // A bad level is reported by itself, an item with two equals signs as a whole. Either one
    // loses just its own item; the rest of the filter still counts.
    ASSERT_EQ(parsed.errors.size(), 2u);
    EXPECT_EQ(parsed.errors[0], "invalid logging directive 'loud'");
    EXPECT_EQ(parsed.errors[1], "invalid logging directive 'a=b=c'");
}

TEST(ConsoleFilter, MostSpecificTargetWinsAndUnmatchedTargetsAreOff) {
    const auto directives = parse_filter("lib_model=debug,warn,lib_model::level=error").directives;
    struct Case {
        Level level;
        const char* target;
        bool enabled;
    };
    // The longest matching prefix decides alone. For `lib_model::level::levels` at warn, the bare
    // `warn` and `lib_model=debug` would both let the record through, but `lib_model::level=error`
    // is longer and stops it.
    const Case cases[] = {
        {Level::Warn, "lib_gui", true},
        {Level::Info, "lib_gui", false},
        {Level::Debug, "lib_model::sign", true},
        {Level::Trace, "lib_model::sign", false},
        {Level::Warn, "lib_model::level::levels", false},
        {Level::Error, "lib_model::level", true},
        {Level::Debug, "lib_modeller", true},  // a plain prefix test
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directives_enable(directives, c.level, c.target), c.enabled) << c.target;
    }
    // Without a bare level only the named targets log.
    const auto only_glfw = parse_filter(",glfw=warn").directives;
    EXPECT_FALSE(directives_enable(only_glfw, Level::Error, "lib_model"));
    EXPECT_TRUE(directives_enable(only_glfw, Level::Warn, "glfw"));
    // The later of two directives for the same target wins; nothing usable means errors only.
    EXPECT_TRUE(directives_enable(parse_filter("gtk=error,gtk=info").directives, Level::Info, "gtk"));
    // `any` is an ordinary target name, not a wildcard. It does not start with `x`, so the answer
    // comes from the errors-only fallback.
    EXPECT_TRUE(directives_enable(parse_filter("x=nope").directives, Level::Error, "any"));
    EXPECT_FALSE(directives_enable(parse_filter("x=nope").directives, Level::Warn, "any"));
}

TEST(ConsoleLine, LayoutWithAndWithoutSource) {
    // The 750 ms must vanish from the output: the time is cut to whole seconds, as rounding would
    // give 09:05:01.
    const auto at = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + std::chrono::hours{9} +
                    std::chrono::minutes{5} + std::chrono::milliseconds{750};
    lib_utils::log::Record record;
    record.metadata = {Level::Info, "lib_x::area"};
    record.message = "first\nsecond";
    record.file = "lib-x/src/lib_x/area.cpp";
    record.line = 42;

    // The record has a file and a line, yet the default options leave them out. The level is
    // padded to five columns, and a continuation line of the message is indented by four blanks.
    const ConsoleLogger plain("info", ConsoleOptions{});
    EXPECT_EQ(plain.format_line(record, at),
              "[2026-03-02T09:05:00Z INFO  lib_x::area] first\n    second\n");
    const ConsoleLogger with_source("debug", ConsoleOptions{true});
    record.metadata.level = Level::Error;
    record.message = "failed";
    EXPECT_EQ(with_source.format_line(record, at),
              "[2026-03-02T09:05:00Z ERROR lib_x::area lib-x/src/lib_x/area.cpp:42] failed\n");
}

}  // namespace console_logger_test
