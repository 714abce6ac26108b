/*
 * Checks the two halves of the system clipboard: text passes through to the clipboard it was built
 * with, while an image goes through GTK and is read back.
 */
#include "platform/system_clipboard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "lib_utils/fatal.hpp"
#include "lib_utils/testing/clipboard_lock.hpp"

namespace system_clipboard_test {

namespace {

using lib_utils::clipboard::ClipboardImage;
using lib_utils::clipboard::MemoryClipboard;

TEST(SystemClipboard, TextsGoToTheTextClipboard) {
    auto text = std::make_shared<MemoryClipboard>();
    auto board = platform::make_system_clipboard(text);
    ASSERT_TRUE(board->set_text("a payload"));
    EXPECT_EQ(text->text(), "a payload");
    EXPECT_EQ(board->text(), "a payload");
    EXPECT_FALSE(board->pump());  // no image of ours: nothing to serve
    // A 2 by 2 RGBA image needs 2 * 2 * 4 = 16 bytes; three are refused.
    EXPECT_FALSE(board->set_image(ClipboardImage{2, 2, {1, 2, 3}}));
}

TEST(SystemClipboard, AnImageRoundTripsThroughGtk) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display for GTK";
    const lib_utils::test_help::ClipboardLock clipboard;
    ASSERT_TRUE(clipboard.held());
    lib_utils::mark_main_thread();
    auto board = platform::make_system_clipboard(std::make_shared<MemoryClipboard>());
    // Opaque red, half-transparent green (premultiplied), transparent.
    const ClipboardImage image{3, 1, {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0}};
    ASSERT_TRUE(board->set_image(image));
    EXPECT_TRUE(board->pump());
    const auto back = board->image();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 1u);
    // One step of difference per channel is tolerated, as dividing alpha out and multiplying it
    // back can round.
    for (std::size_t i = 0; i < image.rgba.size(); ++i) EXPECT_NEAR(back->rgba[i], image.rgba[i], 1) << i;
}

}  // namespace

}  // namespace system_clipboard_test
