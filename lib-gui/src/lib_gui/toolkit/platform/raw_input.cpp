/*
 * Hands window-system input to Dear ImGui one frame at a time. Events wait in the recorder until
 * `InputFeed::feed`, called before a frame begins, takes as many from the front as one frame can
 * show. It then adds clipboard events for shortcuts, rewrites Ctrl-clicks on macOS and writes
 * buttons, keys, modifiers and characters to the ImGui IO. Held keys and buttons carry over
 * between frames in the feed's state objects. Clipboard events go to the GUI memory, where
 * `frame_clipboard_events` finds them during that one frame.
 */
#include "lib_gui/toolkit/platform/raw_input.hpp"

#include <imgui.h>

#include <algorithm>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::platform {
namespace {

// The clipboard events stored for one frame.
struct StoredClipboardEvents {
    std::uint64_t frame = 0;
    ClipboardEvents events;
};

Id clipboard_events_id() { return Id::from_text("ovx-frame-clipboard-events"); }

// `feed_toolkit` writes the whole KeysDown array by index, so both tables must have the same
// length.
static_assert(kKeyTableSize == sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]));
static_assert(GLFW_KEY_LAST < static_cast<int>(kKeyTableSize));

// Guards every index into the key tables; GLFW reports keys it does not know as -1.
bool in_key_table(int key) { return key >= 0 && key < static_cast<int>(kKeyTableSize); }

bool is_modifier_key(int key) {
    switch (key) {
        case GLFW_KEY_LEFT_SHIFT:
        case GLFW_KEY_RIGHT_SHIFT:
        case GLFW_KEY_LEFT_CONTROL:
        case GLFW_KEY_RIGHT_CONTROL:
        case GLFW_KEY_LEFT_ALT:
        case GLFW_KEY_RIGHT_ALT:
        case GLFW_KEY_LEFT_SUPER:
        case GLFW_KEY_RIGHT_SUPER:
        case GLFW_KEY_CAPS_LOCK:
        case GLFW_KEY_NUM_LOCK: return true;
        default: return false;
    }
}

// The modifiers the window system reported with a key press (of a key other than a
// modifier) or a pointer button event: those held when it happened.
std::optional<RawModifiers> reported_modifiers(const RawEvent& event) {
    if (const auto* key = std::get_if<KeyEvent>(&event)) {
        // Releases and modifier keys report nothing, so they neither split a frame nor decide its
        // modifiers.
        if (key->pressed && in_key_table(key->key) && !is_modifier_key(key->key)) return key->modifiers;
    } else if (const auto* pointer = std::get_if<PointerButtonEvent>(&event)) {
        return pointer->modifiers;
    }
    return std::nullopt;
}

}  // namespace

void KeyState::apply(const RawInput& input) {
    for (const RawEvent& event : input.events) {
        const auto* key = std::get_if<KeyEvent>(&event);
        if (key && in_key_table(key->key)) down.set(static_cast<std::size_t>(key->key), key->pressed);
    }
}

RawModifiers KeyState::modifiers() const {
    const auto held = [this](int left, int right) {
        // Either side counts: letting go of the left key while the right one is down keeps the
        // modifier held.
        return down.test(static_cast<std::size_t>(left)) || down.test(static_cast<std::size_t>(right));
    };
    return RawModifiers{held(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL), held(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT),
                        held(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT), held(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER)};
}

std::optional<RawModifiers> frame_event_modifiers(std::span<const RawEvent> events) {
    std::optional<RawModifiers> last;
    for (const RawEvent& event : events) {
        if (auto reported = reported_modifiers(event)) last = reported;
    }
    return last;
}

// Counts the events from the front that fit into one frame. ImGui sees only one state per key and
// frame, so a press and release of the same key must be split or the press would vanish. With Tab
// press, A press and the text "a" waiting, the first frame takes the two presses; the second,
// called with `characters_wait`, takes nothing; the third takes the text.
FramePrefix frame_prefix(std::span<const RawEvent> waiting, bool characters_wait) {
    std::bitset<kKeyTableSize> changed_keys;
    std::array<bool, 3> changed_buttons{};
    std::optional<RawModifiers> modifiers;
    FramePrefix prefix;
    for (; prefix.length < waiting.size(); ++prefix.length) {
        const std::size_t i = prefix.length;
        const RawEvent& event = waiting[i];
        if (const auto reported = reported_modifiers(event)) {
            // A frame has a single set of modifiers, so a click with Shift and one without cannot
            // share it.
            if (modifiers && *modifiers != *reported) break;
            modifiers = reported;
        }
        if (const auto* key = std::get_if<KeyEvent>(&event)) {
            if (!in_key_table(key->key)) continue;
            const auto index = static_cast<std::size_t>(key->key);
            if (changed_keys.test(index)) break;
            changed_keys.set(index);
            // A press directly followed by text produced that character. A press that is last in
            // the queue counts as silent, even if its text arrives later.
            const bool typed = i + 1 < waiting.size() && std::holds_alternative<TextEvent>(waiting[i + 1]);
            if (key->pressed && !typed && !is_modifier_key(key->key)) prefix.silent_press = true;
        } else if (const auto* pointer = std::get_if<PointerButtonEvent>(&event)) {
            const auto button = static_cast<std::size_t>(pointer->button);
            if (changed_buttons[button]) break;
            changed_buttons[button] = true;
        } else if (std::holds_alternative<TextEvent>(event)) {
            // Can stop at length 0. That frame then reports no silent press, so the text is held
            // back for one frame only.
            if (characters_wait || prefix.silent_press) break;
        }
    }
    return prefix;
}

// Turns a primary press with Ctrl into a secondary one. `pending` lives across calls, since the
// release usually comes in a later frame.
void ControlClickCompatibility::apply(RawInput& input, bool enabled) {
    if (!enabled) {
        pending = false;
        return;
    }
    for (RawEvent& event : input.events) {
        auto* pointer = std::get_if<PointerButtonEvent>(&event);
        if (!pointer || pointer->button != PointerButton::Primary) continue;
        if (!pointer->pressed) {
            // The release follows the button its press was given, even if Ctrl is up by now;
            // otherwise the secondary button would stay held.
            if (pending) pointer->button = PointerButton::Secondary;
            pending = false;
        } else if (pointer->modifiers.ctrl) {
            pointer->button = PointerButton::Secondary;
            pending = true;
            press_pos = pointer->pos;
        }
    }
    if (!input.focused && pending) {
        pending = false;
        // The real release may never arrive once the window has lost focus, so one is made up,
        // placed before the focus event, or at the end when this batch holds none.
        const auto focus_lost = std::find_if(input.events.begin(), input.events.end(), [](const RawEvent& e) {
            const auto* focus = std::get_if<WindowFocusEvent>(&e);
            return focus && !focus->focused;
        });
        input.events.insert(focus_lost,
                            PointerButtonEvent{press_pos, PointerButton::Secondary, false, input.modifiers});
    }
}

std::optional<RawEvent> clipboard_event(Key key, RawModifiers modifiers,
                                        const std::function<std::string()>& clipboard_text) {
    // Alt rules a shortcut out, so AltGr combinations, which Windows reports as Ctrl+Alt, do not
    // copy, cut or paste.
    if (!modifiers.command() || modifiers.alt) return std::nullopt;
    switch (key) {
        case Key::C: return CopyEvent{};
        case Key::X: return CutEvent{};
        case Key::V: return PasteEvent{clipboard_text ? clipboard_text() : std::string()};
        default: return std::nullopt;
    }
}

ClipboardEvents clipboard_events(const RawInput& input) {
    ClipboardEvents out;
    for (const RawEvent& event : input.events) {
        std::visit(lib_utils::overloaded{
                       [&](const CopyEvent&) { out.copy = true; },
                       [&](const CutEvent&) { out.cut = true; },
                       [&](const PasteEvent& paste) {
                           out.paste = true;
                           // With several pastes in one frame, the text of the last one wins.
                           out.paste_text = paste.text;
                       },
                       [](const auto&) {},
                   },
                   event);
    }
    return out;
}

std::array<bool, 3> PointerButtonState::frame_buttons(const RawInput& input) {
    std::array<bool, 3> pressed{};
    for (const RawEvent& event : input.events) {
        const auto* pointer = std::get_if<PointerButtonEvent>(&event);
        if (!pointer) continue;
        const auto b = static_cast<std::size_t>(pointer->button);
        held[b] = pointer->pressed;
        pressed[b] = pressed[b] || pointer->pressed;
    }
    std::array<bool, 3> down{};
    // A button pressed and released within one batch still shows as down for this frame (pressed
    // true, held false) and as up in the next, so the click is not lost.
    for (std::size_t b = 0; b < down.size(); ++b) down[b] = pressed[b] || held[b];
    return down;
}

RawInput RawInputRecorder::take(bool focused, RawModifiers modifiers) {
    const FramePrefix prefix = frame_prefix(events_, silent_press_taken_);
    // Remembered for the next call, where it makes characters wait one more frame.
    silent_press_taken_ = prefix.silent_press;
    const auto taken = static_cast<std::ptrdiff_t>(prefix.length);
    RawInput input{std::vector<RawEvent>(std::make_move_iterator(events_.begin()),
                                         std::make_move_iterator(events_.begin() + taken)),
                   focused, modifiers};
    events_.erase(events_.begin(), events_.begin() + taken);
    return input;
}

void add_clipboard_events(RawInput& input, const std::function<std::string()>& clipboard_text) {
    for (std::size_t i = 0; i < input.events.size(); ++i) {
        const auto* key = std::get_if<KeyEvent>(&input.events[i]);
        if (!key || !key->pressed) continue;
        // The cast needs the values of `Key` to equal the GLFW key codes.
        if (auto command = clipboard_event(static_cast<Key>(key->key), key->modifiers, clipboard_text)) {
            // The new event stands right after its key press. Inserting may move the vector's
            // storage, so `key` must not be used afterwards, and the extra step of `i` passes over
            // the new event.
            input.events.insert(input.events.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(*command));
            ++i;
        }
    }
}

void feed_toolkit(Context& ctx, const RawInput& input, PointerButtonState& buttons, KeyState& keys) {
    const std::array<bool, 3> down = buttons.frame_buttons(input);
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t b = 0; b < down.size(); ++b) io.MouseDown[b] = down[b];
    keys.apply(input);
    for (std::size_t k = 0; k < kKeyTableSize; ++k) io.KeysDown[k] = keys.down.test(k);
    // Modifiers reported with an event win over the final key state: for C pressed with Ctrl and
    // then Ctrl released in one batch, KeyCtrl stays true and the shortcut is seen.
    const RawModifiers modifiers = frame_event_modifiers(input.events).value_or(keys.modifiers());
    io.KeyCtrl = modifiers.ctrl;
    io.KeyShift = modifiers.shift;
    io.KeyAlt = modifiers.alt;
    io.KeySuper = modifiers.super_key;
    for (const RawEvent& event : input.events) {
        if (const auto* text = std::get_if<TextEvent>(&event)) io.AddInputCharacter(static_cast<unsigned int>(text->code_point));
    }
    // The frame about to begin is the toolkit's next one.
    ctx.memory().insert(clipboard_events_id(), StoredClipboardEvents{ctx.frame_number() + 1, clipboard_events(input)});
}

void InputFeed::feed(Context& ctx, RawInputRecorder& recorder, bool focused,
                     const std::function<std::string()>& clipboard_text) {
    RawInput input = recorder.take(focused, {});
    // Works on a copy, because `feed_toolkit` advances `keys_` itself. The modifiers must be set
    // before `control_click_` runs, which puts them into a made-up release.
    KeyState after = keys_;
    after.apply(input);
    input.modifiers = after.modifiers();
    add_clipboard_events(input, clipboard_text);
    control_click_.apply(input, kIsMacOs);
    feed_toolkit(ctx, input, buttons_, keys_);
}

ClipboardEvents frame_clipboard_events(Context& ctx) {
    const auto* stored = ctx.memory().get<StoredClipboardEvents>(clipboard_events_id());
    // Events stored for an earlier frame stay in the memory until replaced; the frame number keeps
    // them from being handled twice.
    if (!stored || stored->frame != ctx.frame_number()) return {};
    return stored->events;
}

}  // namespace lib_gui::platform
