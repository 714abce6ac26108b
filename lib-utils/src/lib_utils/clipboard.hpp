#pragma once
// The system clipboard for texts and images, behind a small interface.
//
// The application installs the platform's clipboard once at start-up
// (`install_clipboard`, e.g. the one of platform/system_clipboard.hpp); until
// something is installed, a `MemoryClipboard` of the process serves, which is also
// what tests install to see what was copied. Texts are UTF-8; images are 8-bit RGBA
// with premultiplied alpha, rows from the top. Main thread only for the platform's
// clipboard (the frame loop calls `pump` once per frame so that it can serve other
// programs asking for what it holds); the memory clipboard may be used from any
// thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_utils::clipboard {

// An image for the clipboard: `width` × `height` pixels of four bytes (red, green,
// blue, alpha; colours premultiplied by alpha), row after row from the top.
struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    // Whether the pixel buffer holds exactly width × height pixels (and there is one).
    bool is_well_formed() const {
        return width > 0 && height > 0 && rgba.size() == std::size_t{width} * height * 4;
    }
    bool operator==(const ClipboardImage&) const = default;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents with `text`.
    [[nodiscard]] virtual Status set_text(std::string_view text) = 0;
    // The clipboard's text, or nothing when it holds none.
    virtual std::optional<std::string> text() = 0;
    // Replaces the clipboard's contents with `image`; an image that is not well formed
    // is refused.
    [[nodiscard]] virtual Status set_image(const ClipboardImage& image) = 0;
    // The clipboard's image, or nothing when it holds none.
    virtual std::optional<ClipboardImage> image() = 0;
    // Serves what other programs asked of the clipboard since the last call; true
    // while the clipboard holds something of ours that may still be asked for (the
    // frame loop then wakes now and then even without input). Nothing to do here by
    // default.
    virtual bool pump() { return false; }
};

// Installs the clipboard used from now on (replacing any installed before).
void install_clipboard(std::shared_ptr<Clipboard> clipboard);
// The installed clipboard (a process-wide `MemoryClipboard` when none is).
std::shared_ptr<Clipboard> installed_clipboard();

// A clipboard in memory that also remembers every text put on it, in order. It holds
// a text or an image, as a system clipboard does: setting one drops the other.
class MemoryClipboard final : public Clipboard {
public:
    Status set_text(std::string_view text) override;
    std::optional<std::string> text() override;
    Status set_image(const ClipboardImage& image) override;
    std::optional<ClipboardImage> image() override;
    // Every text set so far, the current one last.
    std::vector<std::string> history() const;
    // How many images were set so far.
    std::size_t image_count() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> history_;
    bool holds_text_ = false;
    std::optional<ClipboardImage> image_;
    std::size_t image_count_ = 0;
};

}  // namespace lib_utils::clipboard
