#pragma once
// The window's raw input, before the toolkit sees it.
//
// The window records its pointer-button, focus, key and typed-character events, in
// order, into a `RawInputRecorder`. Before each frame begins the shell hands the next
// frame's share of them to the toolkit (`InputFeed::feed`): the longest run of the
// waiting events in which no key and no pointer button changes twice, the key presses
// and pointer button events were all made with the same modifiers held, and no typed
// character follows a key press that typed none (`frame_prefix`). A key pressed
// and released between two frames is so seen pressed in one frame and released in the
// next, a character typed after Tab reaches the field Tab moved to, and nothing is
// lost; what is left waits for the next frame, which the shell runs at once
// (`RawInputRecorder::has_waiting`). The toolkit's modifiers in a frame are those the
// window system reported with its key presses and pointer button events, that is those
// held when they happened (`frame_event_modifiers`); only a frame without any takes
// those of the keys held at its end. A chord so counts once however its events are
// batched, also when its Control goes up in the same instant as its key and before the
// key's own release (as automation tools and remote desktops send it). The window
// system's own key repeats are not recorded: the toolkit repeats held keys itself, after
// the desktop's repeat delay, where a text field or list navigation asks for repeats
// (lib_gui/toolkit/keys.hpp).
//
// A frame's events are rewritten where the platform wants it (`ControlClickCompatibility`)
// and handed to the toolkit: the pointer buttons as the frame's button state, the keys
// held and the modifiers, the typed characters in order, and the copy, cut and paste
// commands of the frame's key presses for the views to read during the frame
// (`frame_clipboard_events`).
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
// Paste carries the system clipboard's text, read as the frame is fed.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

// A key going down or up; `key` is the index of the toolkit's key table (the window
// system's key code, as `Key` holds it), `modifiers` those held with it.
struct KeyEvent {
    int key = 0;
    bool pressed = false;
    RawModifiers modifiers;
    bool operator==(const KeyEvent&) const = default;
};
// A character typed (by a key press or a key repeat of the desktop).
struct TextEvent {
    char32_t code_point = 0;
    bool operator==(const TextEvent&) const = default;
};

using RawEvent =
    std::variant<PointerButtonEvent, WindowFocusEvent, CopyEvent, CutEvent, PasteEvent, KeyEvent, TextEvent>;

// The size of the toolkit's key table.
inline constexpr std::size_t kKeyTableSize = 512;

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

// The keys held as the toolkit was told, kept across frames.
struct KeyState {
    std::bitset<kKeyTableSize> down;

    // Applies the frame's key events in order.
    void apply(const RawInput& input);
    // The Control, Shift, Alt and Super keys held (either side).
    RawModifiers modifiers() const;
};

// The share of `waiting` (oldest first) that makes the next frame's input: the longest
// run in which no key and no pointer button changes twice, every press of a key other
// than a modifier and every pointer button event has the same modifiers, and no typed
// character follows a press of a key other than a modifier that typed no character (its own
// character comes right after its press). A press that typed no character (Tab, Enter)
// shows its effect (the field Tab moved to) only in the frame after it: with
// `characters_wait` (the frame before took such a press) the run also stops at its
// first character.
struct FramePrefix {
    std::size_t length = 0;
    // The run holds a press that typed no character.
    bool silent_press = false;
    bool operator==(const FramePrefix&) const = default;
};
FramePrefix frame_prefix(std::span<const RawEvent> waiting, bool characters_wait = false);
// The modifiers held at the frame's presses of keys other than modifiers and at its
// pointer button events (alike within a frame); none when it has none of them.
std::optional<RawModifiers> frame_event_modifiers(std::span<const RawEvent> events);

// Collects the window's events between frames. Main thread (the window system's
// callbacks run there).
class RawInputRecorder {
public:
    template <class Event>
    void push(Event&& event) {
        events_.emplace_back(std::forward<Event>(event));
    }
    // The next frame's input (`frame_prefix` of the waiting events); the rest waits.
    RawInput take(bool focused, RawModifiers modifiers);
    // Events wait for a later frame.
    bool has_waiting() const { return !events_.empty(); }

private:
    std::vector<RawEvent> events_;
    // The frame taken last held a press that typed no character.
    bool silent_press_taken_ = false;
};

// The clipboard command of each key press of the frame, put in right after the press
// (`clipboard_event`).
void add_clipboard_events(RawInput& input, const std::function<std::string()>& clipboard_text);

// Before the frame begins (after the window back end's own input): the toolkit's
// pointer buttons from `buttons`, the keys held from `keys` after the frame's key
// events, the modifiers of the frame's events (`frame_event_modifiers`, else those
// of the keys held), the frame's typed characters in order, and its clipboard events.
void feed_toolkit(Context& ctx, const RawInput& input, PointerButtonState& buttons, KeyState& keys);

// What the shell keeps across frames to feed the toolkit.
class InputFeed {
public:
    // Takes the next frame's input from `recorder` and feeds it (see the banner); the
    // modifiers at the frame's end are those of the keys held then.
    void feed(Context& ctx, RawInputRecorder& recorder, bool focused,
              const std::function<std::string()>& clipboard_text);
    const KeyState& keys() const { return keys_; }

private:
    ControlClickCompatibility control_click_;
    PointerButtonState buttons_;
    KeyState keys_;
};
// The clipboard events of the frame being drawn (none outside the fed frame).
ClipboardEvents frame_clipboard_events(Context& ctx);

}  // namespace lib_gui::platform
