#pragma once
// Keys and key ownership.
//
// `Key` names the keys the planner reacts to; `key_pressed` tells whether a key went
// down in this frame with exactly the given modifiers. A key goes down in exactly one
// frame per press (the shell feeds each press and its release to different frames,
// lib_gui/toolkit/platform/raw_input.hpp), so a one-shot command (undo, save, delete,
// Escape, Enter, ...) acts once per press however long the key is held. Where holding a
// key should repeat its step (list navigation by the arrow keys), `key_pressed_or_repeated`
// also answers for the toolkit's repeats of a held key, which start after the desktop's
// repeat delay; the toolkit's text fields repeat their own keys the same way.
// Several handlers may look at one key press in a frame (a text field, a view, the
// dock's shortcuts); the first that acts on it takes it with `consume_key`, and later
// ones see it as used. The set of used keys lasts one frame. "Command" is the Control
// key.

#include <cstdint>

namespace lib_gui {

class Context;

// The values are the indices of the toolkit's key table.
enum class Key : std::int16_t {
    Space = 32,
    Apostrophe = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Num0 = 48,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Equals = 61,
    A = 65,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Escape = 256,
    Enter = 257,
    Tab = 258,
    Backspace = 259,
    Insert = 260,
    Delete = 261,
    ArrowRight = 262,
    ArrowLeft = 263,
    ArrowDown = 264,
    ArrowUp = 265,
    PageUp = 266,
    PageDown = 267,
    Home = 268,
    End = 269,
    F1 = 290,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    KeypadSubtract = 333,
    KeypadAdd = 334,
    KeypadEnter = 335,
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;

    static constexpr Modifiers none() { return {}; }
    static constexpr Modifiers command() { return {true, false, false}; }
    static constexpr Modifiers command_shift() { return {true, true, false}; }
    static constexpr Modifiers shift_only() { return {false, true, false}; }
    bool operator==(const Modifiers&) const = default;
};

// The modifiers held in this frame: those held as its keys went down (or its pointer
// buttons changed), whenever they were let go (lib_gui/toolkit/platform/raw_input.hpp).
Modifiers current_modifiers();
// Whether `key` is held down.
bool key_down(Key key);
// Whether `key` went down in this frame with exactly `modifiers` (a repeat is no press).
bool key_pressed(Key key, Modifiers modifiers = {});
// Whether `key` went down, or repeats as it is held, in this frame with exactly
// `modifiers`.
bool key_pressed_or_repeated(Key key, Modifiers modifiers = {});

// Whether a handler already took `key` in this frame.
bool key_used(Context& ctx, Key key);
void mark_key_used(Context& ctx, Key key);
// `key_pressed` and not yet used; takes the key when true.
bool consume_key(Context& ctx, Modifiers modifiers, Key key);
// `key_pressed_or_repeated` and not yet used; takes the key when true.
bool consume_key_or_repeat(Context& ctx, Modifiers modifiers, Key key);

}  // namespace lib_gui
