/*
 * Checks the in-memory clipboard, which holds either a text or an image, and the process-wide slot
 * through which a clipboard is installed and fetched. Setting one kind of content clears the
 * other, while a refused image leaves everything as it was.
 */
#include "lib_utils/clipboard.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace clipboard_test {

namespace clipboard = lib_utils::clipboard;

TEST(Clipboard, MemoryClipboardKeepsTheLastTextAndItsHistory) {
    clipboard::MemoryClipboard board;
    EXPECT_EQ(board.text(), std::nullopt);
    ASSERT_TRUE(board.set_text("first"));
    ASSERT_TRUE(board.set_text("second"));
    EXPECT_EQ(board.text(), "second");
    EXPECT_EQ(board.history(), (std::vector<std::string>{"first", "second"}));
}

TEST(Clipboard, InstalledClipboardIsTheProcessMemoryClipboardUntilReplaced) {
    auto fallback = clipboard::installed_clipboard();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(clipboard::installed_clipboard(), fallback);
    ASSERT_TRUE(fallback->set_text("kept"));
    EXPECT_EQ(clipboard::installed_clipboard()->text(), "kept");

    auto mine = std::make_shared<clipboard::MemoryClipboard>();
    // This replaces the clipboard for the whole process and is not undone here, so later tests in
    // the same process would see `mine`.
    clipboard::install_clipboard(mine);
    EXPECT_EQ(clipboard::installed_clipboard(), mine);
    // Text set on the earlier clipboard is not carried over to the new one.
    EXPECT_EQ(mine->text(), std::nullopt);
}

TEST(Clipboard, MemoryClipboardHoldsATextOrAnImage) {
    clipboard::MemoryClipboard board;
    EXPECT_EQ(board.image(), std::nullopt);
    // Two pixels by one at four bytes each make the eight bytes required.
    const clipboard::ClipboardImage image{2, 1, {255, 0, 0, 255, 0, 0, 0, 0}};
    ASSERT_TRUE(board.set_text("text"));
    ASSERT_TRUE(board.set_image(image));
    EXPECT_EQ(board.image(), image);
    EXPECT_EQ(board.text(), std::nullopt);  // the image replaced the text
    EXPECT_EQ(board.image_count(), 1u);
    ASSERT_TRUE(board.set_text("again"));
    EXPECT_EQ(board.image(), std::nullopt);
    EXPECT_EQ(board.text(), "again");
}

TEST(Clipboard, MalformedImagesAreRefusedAndChangeNothing) {
    clipboard::MemoryClipboard board;
    ASSERT_TRUE(board.set_text("kept"));
    // An image with no pixels is refused even though its empty data matches its size; the others
    // have 4 bytes where 16 are needed, and 3 where 4 are.
    const clipboard::ClipboardImage malformed[] = {
        {0, 0, {}},
        {2, 2, {1, 2, 3, 4}},
        {1, 1, {1, 2, 3}},
    };
    for (const auto& image : malformed) EXPECT_FALSE(board.set_image(image));
    EXPECT_EQ(board.text(), "kept");
    EXPECT_EQ(board.image_count(), 0u);
}

}  // namespace clipboard_test
