#pragma once
// The window's raw input of one frame, before the toolkit sees it.
//
// The window records the pointer-button, focus and clipboard events of each frame,
// in order, into a `RawInputRecorder`. Before the frame begins the shell takes them
// (`RawInputRecorder::take`), lets `ControlClickCompatibility` rewrite them, and
// hands them to the toolkit (`feed_toolkit`): the pointer buttons as the frame's
// button state, and the copy, cut and paste events for the views to read during the
// frame (`frame_clipboard_events`).
//
// Control-click: on macOS a primary press with the Control key held (Control itself,
// not Command) arrives as a secondary press, and the release that follows as a
// secondary release, whenever it comes and whatever is held then; a primary press
// without Control is left alone. When the window loses the keyboard while such a
// press is pending, one secondary release is put in, at the press's position, just
// before the focus-lost event (at the end when there is none), so that no button
// stays down. Elsewhere nothing is rewritten and nothing stays pending.
//
// Clipboard commands: Command+C, Command+X and Command+V (with or without Shift;
// Command is the Control key except on macOS) become Copy, Cut and Paste events; a
// Paste carries the system clipboard's text.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/keys.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::platform {

#ifdef __APPLE__
inline constexpr bool kIsMacOs = true;
#else
inline constexpr bool kIsMacOs = false;
#endif

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

struct RawModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super_key = false;  // Cmd on macOS

    // The platform's command modifier.
    bool command() const { return kIsMacOs ? super_key : ctrl; }
    bool operator==(const RawModifiers&) const = default;
};

struct PointerButtonEvent {
    lib_geometry::Pos2 pos;
    PointerButton button = PointerButton::Primary;
    bool pressed = false;
    RawModifiers modifiers;
    bool operator==(const PointerButtonEvent&) const = default;
};
struct WindowFocusEvent {
    bool focused = false;
    bool operator==(const WindowFocusEvent&) const = default;
};
struct CopyEvent {
    bool operator==(const CopyEvent&) const = default;
};
struct CutEvent {
    bool operator==(const CutEvent&) const = default;
};
struct PasteEvent {
    std::string text;
    bool operator==(const PasteEvent&) const = default;
};

using RawEvent = std::variant<PointerButtonEvent, WindowFocusEvent, CopyEvent, CutEvent, PasteEvent>;

struct RawInput {
    std::vector<RawEvent> events;  // in the order they happened
    bool focused = true;           // the window has the keyboard at the end of the frame
    RawModifiers modifiers;        // held at the end of the frame
};

// Kept across frames by the shell.
struct ControlClickCompatibility {
    bool pending = false;  // a rewritten press whose release has not come yet
    lib_geometry::Pos2 press_pos;

    // Rewrites the frame's pointer events in place; `enabled` on macOS only.
    void apply(RawInput& input, bool enabled);
};

// The clipboard event of a key press, if it is one; `clipboard_text` is asked only
// for a Paste.
std::optional<RawEvent> clipboard_event(Key key, RawModifiers modifiers,
                                        const std::function<std::string()>& clipboard_text);

// What the views of a frame read: whether any Copy, Cut or Paste arrived, and the
// text of the last Paste.
struct ClipboardEvents {
    bool copy = false;
    bool cut = false;
    bool paste = false;
    std::optional<std::string> paste_text;
    bool operator==(const ClipboardEvents&) const = default;
};
ClipboardEvents clipboard_events(const RawInput& input);

// The pointer buttons (primary, secondary, middle) as the toolkit sees them, kept
// across frames: a button is down in a frame when it was pressed in it (so that a
// press and release within one frame still make a click) or is held at its end.
struct PointerButtonState {
    std::array<bool, 3> held{};

    std::array<bool, 3> frame_buttons(const RawInput& input);
};

// Collects the window's events between frames. Main thread (the window system's
// callbacks run there).
class RawInputRecorder {
public:
    template <class Event>
    void push(Event&& event) {
        events_.emplace_back(std::forward<Event>(event));
    }
    // This frame's input; the recorder starts empty again.
    RawInput take(bool focused, RawModifiers modifiers);

private:
    std::vector<RawEvent> events_;
};

// Before the frame begins (after the window back end's own input): the toolkit's
// pointer buttons from `buttons`, and the clipboard events for the frame.
void feed_toolkit(Context& ctx, const RawInput& input, PointerButtonState& buttons);
// The clipboard events of the frame being drawn (none outside the fed frame).
ClipboardEvents frame_clipboard_events(Context& ctx);

}  // namespace lib_gui::platform
