/*
 * Answers key queries from the toolkit's input state and keeps a per-frame set of keys that a
 * handler has already taken. The plain queries ignore that set; the consuming ones check the press
 * first, then the set, and mark the key only when both allow it. Handlers therefore share a key by
 * call order: the first to consume it wins.
 */
#include "lib_gui/toolkit/keys.hpp"

#include <imgui.h>

#include <bitset>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

// The window back end fills the toolkit's key table by the window system's key codes.
static_assert(static_cast<int>(Key::A) == GLFW_KEY_A && static_cast<int>(Key::Z) == GLFW_KEY_Z);
// The digits count up by one from Num0, so matching both ends fixes those between; the same holds
// for the letters and the function keys.
static_assert(static_cast<int>(Key::Num0) == GLFW_KEY_0 && static_cast<int>(Key::Num9) == GLFW_KEY_9);
static_assert(static_cast<int>(Key::Escape) == GLFW_KEY_ESCAPE && static_cast<int>(Key::End) == GLFW_KEY_END);
static_assert(static_cast<int>(Key::Enter) == GLFW_KEY_ENTER &&
              static_cast<int>(Key::Delete) == GLFW_KEY_DELETE);
static_assert(static_cast<int>(Key::ArrowUp) == GLFW_KEY_UP &&
              static_cast<int>(Key::ArrowLeft) == GLFW_KEY_LEFT);
static_assert(static_cast<int>(Key::F1) == GLFW_KEY_F1 && static_cast<int>(Key::F12) == GLFW_KEY_F12);
static_assert(static_cast<int>(Key::Minus) == GLFW_KEY_MINUS &&
              static_cast<int>(Key::Equals) == GLFW_KEY_EQUAL);
static_assert(static_cast<int>(Key::KeypadEnter) == GLFW_KEY_KP_ENTER &&
              static_cast<int>(Key::KeypadAdd) == GLFW_KEY_KP_ADD &&
              static_cast<int>(Key::KeypadSubtract) == GLFW_KEY_KP_SUBTRACT);
static_assert(static_cast<int>(Key::Space) == GLFW_KEY_SPACE &&
              static_cast<int>(Key::Slash) == GLFW_KEY_SLASH);

// One bit for each entry of the toolkit's key table, as key values index both. The bitset throws
// for a value beyond it.
constexpr std::size_t kKeyCount = sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]);

struct UsedKeys {
    std::uint64_t frame = 0;
    std::bitset<kKeyCount> used;
};

UsedKeys& used_keys(Context& ctx) {
    auto& keys = ctx.memory().get_or_default<UsedKeys>(Id::from_text("ovx-used-keys"));
    // The first access in a new frame empties the set, so no end-of-frame step is needed.
    if (keys.frame != ctx.frame_number()) {
        keys.frame = ctx.frame_number();
        keys.used.reset();
    }
    return keys;
}

}  // namespace

Modifiers current_modifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    return Modifiers{io.KeyCtrl, io.KeyShift, io.KeyAlt};
}

bool key_down(Key key) { return ImGui::IsKeyDown(static_cast<int>(key)); }

bool key_pressed(Key key, Modifiers modifiers) {
    // The modifiers must match exactly: Ctrl+Shift+Z does not answer a query for Ctrl+Z.
    return ImGui::IsKeyPressed(static_cast<int>(key), false) && current_modifiers() == modifiers;
}

bool key_pressed_or_repeated(Key key, Modifiers modifiers) {
    return ImGui::IsKeyPressed(static_cast<int>(key), true) && current_modifiers() == modifiers;
}

bool key_used(Context& ctx, Key key) { return used_keys(ctx).used.test(static_cast<std::size_t>(key)); }

void mark_key_used(Context& ctx, Key key) { used_keys(ctx).used.set(static_cast<std::size_t>(key)); }

bool consume_key(Context& ctx, Modifiers modifiers, Key key) {
    // A failed test leaves the key free for later handlers. The set holds no modifiers, so once
    // Ctrl+Z is taken, Z counts as used in every combination until the next frame.
    if (!key_pressed(key, modifiers) || key_used(ctx, key)) return false;
    mark_key_used(ctx, key);
    return true;
}

bool consume_key_or_repeat(Context& ctx, Modifiers modifiers, Key key) {
    if (!key_pressed_or_repeated(key, modifiers) || key_used(ctx, key)) return false;
    mark_key_used(ctx, key);
    return true;
}

}  // namespace lib_gui
