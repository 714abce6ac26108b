// The browser opener: the address is the one argument of xdg-open, never shell text.

#include <gtest/gtest.h>

#include "platform/xdg_web_pages.hpp"

namespace xdg_web_pages_test {

namespace {

TEST(XdgWebPages, TheAddressIsTheOneArgumentWhateverItHolds) {
    // Spaces, semicolons, quotes and command substitutions would each mean something to a shell;
    // here they must come through unchanged, neither split nor escaped.
    const char* const addresses[] = {
        "https://example.org/help",
        "https://example.org/a b;rm -rf ~",
        "https://example.org/$(touch /tmp/x)`id`&q='\"",
    };
    for (const char* url : addresses) {
        const auto arguments = platform::xdg_open_arguments(url);
        // Asserted, not just expected, because the lines below index both elements.
        ASSERT_EQ(arguments.size(), 2u) << url;
        EXPECT_EQ(arguments[0], "xdg-open");
        EXPECT_EQ(arguments[1], url);
    }
}

TEST(XdgWebPages, RefusesWhatIsNoWebAddress) {
    auto pages = platform::make_xdg_web_pages();
    // A leading dash would read as an option to xdg-open, and the file and javascript schemes are
    // not web addresses.
    for (const char* url : {"file:///etc/passwd", "-e", "javascript:alert(1)", ""}) {
        EXPECT_FALSE(pages->open(url)) << url;
    }
}

}  // namespace

}  // namespace xdg_web_pages_test
