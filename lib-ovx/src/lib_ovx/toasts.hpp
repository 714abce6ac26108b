#pragma once
// Toasts: the notices and the warnings and errors logged anywhere, shown as small framed
// notes in the bottom-right corner of the window. Each stays 7.5 seconds (the time runs
// only while the pointer is not over it), shows the time left as a strip along its
// bottom edge, and goes at once when clicked.
//
// Records reach the main thread over the forwarding logger's channel and become toasts
// once per frame. A burst never floods the window: a toast identical to a live one (same
// kind and text) renews that one, and at most `kMaxToasts` are shown, the oldest going
// first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_log/channel_logger.hpp"
#include "lib_utils/channel.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::toasts {

enum class ToastKind : std::uint8_t { Info, Warning, Error, Success };

inline constexpr float kToastSeconds = 7.5f;
inline constexpr std::size_t kMaxToasts = 8;

struct Toast {
    ToastKind kind = ToastKind::Info;
    std::string text;
    float initial_s = kToastSeconds;
    float remaining_s = kToastSeconds;
    // The part of the strip shown: remaining ÷ initial, 0 when that is not a number.
    float fraction() const;
};

// The kind of a record's toast: error, warning or info; none for debug and trace.
std::optional<ToastKind> kind_of(lib_utils::log::Level level);

// The live toasts, oldest first.
class ToastList {
public:
    // Adds a toast, or renews the identical live one; drops the oldest beyond the cap.
    void add(ToastKind kind, std::string text);
    // Counts the time down by `dt_s` for each toast the pointer is not over, then drops
    // those whose time has run out.
    void advance(float dt_s, const std::vector<bool>& hovered);
    void dismiss(std::size_t index);
    const std::vector<Toast>& toasts() const { return toasts_; }

private:
    std::vector<Toast> toasts_;
};

// The toast area of the window: turns the waiting records into toasts, then draws them
// from the bottom-right corner upwards (10 points from the right, 30 from the bottom,
// 10 between toasts).
class Toasts {
public:
    void show(lib_gui::Context& ctx, lib_utils::Receiver<lib_log::LogMsg>& records);

private:
    ToastList list_;
    // Per toast of the frame before: whether the pointer was over it.
    std::vector<bool> hovered_;
};

}  // namespace lib_ovx::toasts
