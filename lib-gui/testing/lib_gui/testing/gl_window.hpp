#pragma once
// A real window with an OpenGL 3.3 context for the smoke tests that draw on a screen
// (the test run provides a virtual display): optionally a GUI context around it with
// the OpenGL texture back end and the toolkit's OpenGL renderer, the toolkit's window
// back end feeding the window's own input, the fonts and the image loaders. Frames are
// drawn one by one with synthetic input and read back as RGB rows from the top; with
// OVX_SMOKE_SHOTS set to a folder, a shot kept is written there as a PPM picture.
// Test-only (target lib_gui_testing); GLFW and OpenGL stay out of this header.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"

struct GLFWwindow;

namespace lib_gui::testing {

// A private data and runtime folder (XDG_DATA_HOME, XDG_RUNTIME_DIR) for the test's
// process while it lives; removed at the end.
class PrivateFolders {
public:
    PrivateFolders();
    ~PrivateFolders();
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// A frame read back: RGB, rows from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    // The pixel at (x, y) from the top left; black outside.
    std::array<unsigned char, 3> at(float x, float y) const;
    // How many pixels have exactly this colour.
    std::size_t count(unsigned char r, unsigned char g, unsigned char b) const;
    // The share of pixels that are not black (the cleared colour of `GlWindowOptions`).
    double drawn_share() const;
    bool operator==(const Pixels&) const = default;
};

// Writes `pixels` as `<name>.ppm` into the folder OVX_SMOKE_SHOTS names; nothing without it.
void keep_shot(const Pixels& pixels, std::string_view name);

struct GlWindowOptions {
    int width = 1280;
    int height = 800;
    std::string title = "smoke";
    bool visible = true;
    // A GUI context with the OpenGL texture back end and the toolkit's OpenGL renderer.
    bool gui = true;
    // The toolkit's window back end: the window's size and its own input reach the
    // frames (synthetic input is set over it). Without it, the display is the window's
    // size and only synthetic input reaches them.
    bool window_input = false;
    bool fonts = false;
    bool image_loaders = false;
    // The colour each frame is cleared with (RGB, 0 to 1).
    std::array<float, 3> clear{0.0f, 0.0f, 0.0f};
};

class GlWindow {
public:
    explicit GlWindow(GlWindowOptions options = {});
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // The window and its context were made, and the back ends asked for started. The
    // window waits for its display's server and, when shown, until it is on the screen.
    bool ready() const;
    // Why the window is not ready (empty when it is).
    const std::string& failure() const { return failure_; }
    GLFWwindow* window() const { return window_; }
    Context& ctx() { return *ctx_; }
    int width() const { return options_.width; }
    int height() const { return options_.height; }

    // One frame: `input`, when given, is set after the window's own input is read;
    // `draw` runs between the frame's start and end; the frame is rendered into the
    // window's back buffer, readable by `pixels` until the next frame.
    void frame(const std::function<void()>& draw, const std::optional<Input>& input = std::nullopt);
    // The last frame drawn.
    Pixels pixels() const;
    // `frame`, then its pixels.
    Pixels shot(const std::function<void()>& draw, const std::optional<Input>& input = std::nullopt);
    // Frames of `draw` (with `input`) until the picture has settled: the last frame asked
    // for no further frame at once (the planner's own loop would wait now) and drew what
    // the frame before it drew. Its pixels; none when it still changes once the tests'
    // time limit has passed. Work that a view runs off the frame is not waited for.
    std::optional<Pixels> settle(const std::function<void()>& draw, const std::optional<Input>& input = std::nullopt);
    // The pixel at (x, y) from the top left of the last frame drawn.
    std::array<unsigned char, 3> pixel_at(float x, float y) const;

private:
    GlWindowOptions options_;
    GLFWwindow* window_ = nullptr;
    std::unique_ptr<Context> ctx_;
    bool renderer_ = false;
    bool window_backend_ = false;
    bool swap_due_ = false;
    std::string failure_;
};

}  // namespace lib_gui::testing
