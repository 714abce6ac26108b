/*
 * Keeps one process-wide clipboard behind a mutex and implements the in-memory one. Callers get a
 * shared pointer, so a clipboard replaced by a later install lives on while someone still holds
 * it. The memory clipboard guards its own state with a second mutex, held for the length of each
 * access.
 */
#include "lib_utils/clipboard.hpp"

#include <utility>

namespace lib_utils::clipboard {
namespace {

std::mutex g_installed_mutex;
std::shared_ptr<Clipboard> g_installed;  // the process's clipboard, set at start-up

}  // namespace

void install_clipboard(std::shared_ptr<Clipboard> clipboard) {
    std::lock_guard lock(g_installed_mutex);
    g_installed = std::move(clipboard);
}

std::shared_ptr<Clipboard> installed_clipboard() {
    std::lock_guard lock(g_installed_mutex);
    if (!g_installed) g_installed = std::make_shared<MemoryClipboard>();
    return g_installed;
}

Status MemoryClipboard::set_text(std::string_view text) {
    std::lock_guard lock(mutex_);
    history_.emplace_back(text);
    // Set together with dropping the image, under one lock, so no reader sees both.
    holds_text_ = true;
    image_.reset();
    return ok();
}

std::optional<std::string> MemoryClipboard::text() {
    std::lock_guard lock(mutex_);
    // The history outlives a switch to an image, so the flag decides whether its last entry is
    // current.
    if (!holds_text_ || history_.empty()) return std::nullopt;
    return history_.back();
}

Status MemoryClipboard::set_image(const ClipboardImage& image) {
    // Checked before anything changes: a refused image leaves the contents and the count as they
    // were.
    if (!image.is_well_formed()) {
        return fail("The clipboard image of {}x{} pixels has {} bytes", image.width, image.height, image.rgba.size());
    }
    std::lock_guard lock(mutex_);
    image_ = image;
    holds_text_ = false;
    ++image_count_;
    return ok();
}

std::optional<ClipboardImage> MemoryClipboard::image() {
    std::lock_guard lock(mutex_);
    return image_;
}

std::size_t MemoryClipboard::image_count() const {
    std::lock_guard lock(mutex_);
    return image_count_;
}

std::vector<std::string> MemoryClipboard::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

}  // namespace lib_utils::clipboard
