#pragma once
// Headless GUI frames for tests: a GUI context without a window or renderer, driven
// frame by frame with synthetic input set on the toolkit before each frame starts.

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_gui/context.hpp"
#include "lib_gui/keys.hpp"

namespace lib_gui::testing {

struct Input {
    Input() = default;
    Input(std::optional<ImVec2> at, bool primary = false, bool secondary = false)
        : mouse(at), primary_down(primary), secondary_down(secondary) {}

    std::optional<ImVec2> mouse;  // keeps the previous position when empty
    bool primary_down = false;
    bool secondary_down = false;
    std::vector<Key> keys_down;
    Modifiers modifiers;
    std::string typed;  // UTF-8 characters typed in this frame
};

class Headless {
public:
    explicit Headless(ImVec2 display = ImVec2(1280.0f, 800.0f)) : ctx_(Context::create()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = ImVec2(-1.0f, -1.0f);
    }

    Context& ctx() { return *ctx_; }

    void frame(const std::function<void()>& draw, const Input& input = {}) {
        ctx_->prepare_frame();
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        if (input.mouse) io.MousePos = *input.mouse;
        io.MouseDown[0] = input.primary_down;
        io.MouseDown[1] = input.secondary_down;
        for (bool& down : io.KeysDown) down = false;
        for (Key key : input.keys_down) io.KeysDown[static_cast<int>(key)] = true;
        io.KeyCtrl = input.modifiers.ctrl;
        io.KeyShift = input.modifiers.shift;
        io.KeyAlt = input.modifiers.alt;
        if (!input.typed.empty()) io.AddInputCharactersUTF8(input.typed.c_str());
        ctx_->begin_frame();
        if (draw) draw();
        ctx_->end_frame();
    }

    // A full-screen window around `draw`.
    void window_frame(const std::function<void()>& draw, const Input& input = {}) {
        frame(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("test", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                if (draw) draw();
                ImGui::End();
            },
            input);
    }

    // A click: one frame pressed, one released, at `at`.
    void click(ImVec2 at, const std::function<void()>& draw, bool in_window = true) {
        run(draw, Input{at, true}, in_window);
        run(draw, Input{at, false}, in_window);
    }
    void press_key(Key key, const std::function<void()>& draw, bool in_window = true,
                   Modifiers modifiers = {}) {
        Input down;
        down.keys_down = {key};
        down.modifiers = modifiers;
        run(draw, down, in_window);
        run(draw, Input{}, in_window);
    }
    void run(const std::function<void()>& draw, const Input& input, bool in_window) {
        if (in_window) {
            window_frame(draw, input);
        } else {
            frame(draw, input);
        }
    }

private:
    std::unique_ptr<Context> ctx_;
};

}  // namespace lib_gui::testing
