#include "lib_gui/toolkit/platform/raw_input.hpp"

#include <imgui.h>

#include <algorithm>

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

}  // namespace

void ControlClickCompatibility::apply(RawInput& input, bool enabled) {
    if (!enabled) {
        pending = false;
        return;
    }
    for (RawEvent& event : input.events) {
        auto* pointer = std::get_if<PointerButtonEvent>(&event);
        if (!pointer || pointer->button != PointerButton::Primary) continue;
        if (!pointer->pressed) {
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
    for (std::size_t b = 0; b < down.size(); ++b) down[b] = pressed[b] || held[b];
    return down;
}

RawInput RawInputRecorder::take(bool focused, RawModifiers modifiers) {
    RawInput input{std::move(events_), focused, modifiers};
    events_.clear();
    return input;
}

void feed_toolkit(Context& ctx, const RawInput& input, PointerButtonState& buttons) {
    const std::array<bool, 3> down = buttons.frame_buttons(input);
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t b = 0; b < down.size(); ++b) io.MouseDown[b] = down[b];
    // The frame about to begin is the toolkit's next one.
    ctx.memory().insert(clipboard_events_id(), StoredClipboardEvents{ctx.frame_number() + 1, clipboard_events(input)});
}

ClipboardEvents frame_clipboard_events(Context& ctx) {
    const auto* stored = ctx.memory().get<StoredClipboardEvents>(clipboard_events_id());
    if (!stored || stored->frame != ctx.frame_number()) return {};
    return stored->events;
}

}  // namespace lib_gui::platform
