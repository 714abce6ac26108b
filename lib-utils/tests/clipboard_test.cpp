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
    clipboard::install_clipboard(mine);
    EXPECT_EQ(clipboard::installed_clipboard(), mine);
    EXPECT_EQ(mine->text(), std::nullopt);
}

}  // namespace clipboard_test
