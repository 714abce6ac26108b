/*
 * Drives a real GLFW window with an OpenGL 3.3 context for tests and reads back what was drawn.
 * The constructor builds in stages and keeps the reason for a failure in failure_, so ready() has
 * to be checked before drawing. Each frame runs the GUI and renders into the back buffer, which
 * stays unswapped until the next frame; pixels() and pixel_at() read that buffer, and shot() and
 * settle() build on both steps. Drawing dereferences the GUI context, so frame, shot and settle
 * need the gui option, while reading back needs only the window.
 */
#include "lib_gui/testing/gl_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_utils/testing/wait.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

namespace lib_gui::testing {

PrivateFolders::PrivateFolders() {
    // mkdtemp writes the generated name over the X's of its argument, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/ovx-smoke-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::create_directories(root_ / "run");
    // The XDG rules ask for a runtime folder that only its owner can access.
    std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    // The final 1 replaces a value already in the environment, so later readers of these variables
    // get the private folders.
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
}

PrivateFolders::~PrivateFolders() {
    // With an error code, a file system error does not throw out of the destructor; what cannot be
    // removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::array<unsigned char, 3> Pixels::at(float x, float y) const {
    const int column = static_cast<int>(x);
    const int row = static_cast<int>(y);
    if (column < 0 || row < 0 || column >= width || row >= height) return {};
    // Three bytes per pixel: in a picture 4 wide, (2.7, 1.2) becomes column 2 of row 1, which
    // starts at byte (1 * 4 + 2) * 3 = 18.
    const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// All three channels must match exactly, so the blended edges of an anti-aliased shape are not
// counted.
std::size_t Pixels::count(unsigned char r, unsigned char g, unsigned char b) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b) ++n;
    }
    return n;
}

double Pixels::drawn_share() const {
    // A picture without pixels counts as undrawn, which also avoids a division by zero. With one
    // black pixel out of four the share is 0.75.
    if (rgb.size() < 3) return 0.0;
    return 1.0 - static_cast<double>(count(0, 0, 0)) / static_cast<double>(rgb.size() / 3);
}

void keep_shot(const Pixels& pixels, std::string_view name) {
    const char* folder = std::getenv("OVX_SMOKE_SHOTS");
    if (folder == nullptr) return;
    std::ofstream out(std::filesystem::path(folder) / (std::string(name) + ".ppm"), std::ios::binary);
    // The binary PPM header gives the size and the largest channel value; the raw bytes that
    // follow have the same layout as Pixels::rgb, so they need no conversion.
    out << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.rgb.data()), static_cast<std::streamsize>(pixels.rgb.size()));
}

namespace {

// What GLFW last reported going wrong, for a window that could not be made.
std::string& last_glfw_error() {
    // The GLFW callback is a plain function pointer with no object to write to, so the text lives
    // in a static and stays until the next error replaces it.
    static std::string text;
    return text;
}

void note_glfw_error(int code, const char* description) {
    last_glfw_error() = std::string(description != nullptr ? description : "") + " (GLFW error " +
                        std::to_string(code) + ")";
}

}  // namespace

GlWindow::GlWindow(GlWindowOptions options) : options_(std::move(options)) {
    using lib_utils::test_help::wait_until;
    // GLFW accepts the callback before glfwInit, and setting it first lets errors of the
    // initialisation itself be recorded.
    glfwSetErrorCallback(note_glfw_error);
    // The display's server may still be starting, and on a loaded machine a window and
    // its context may be refused for a while: both are asked for again until the limit.
    if (!wait_until([] { return glfwInit() == GLFW_TRUE; })) {
        failure_ = "no connection to the display: " + last_glfw_error();
        return;
    }
    // Window hints are global to GLFW and are reset after each attempt, so every retry has to set
    // them again and no later window inherits them.
    const auto create = [this] {
        if (!options_.visible) glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window_ = glfwCreateWindow(options_.width, options_.height, options_.title.c_str(), nullptr, nullptr);
        glfwDefaultWindowHints();
        return window_ != nullptr;
    };
    if (!wait_until(create)) {
        failure_ = "no window with an OpenGL 3.3 context: " + last_glfw_error();
        return;
    }
    // A shown window is on the screen once the server has mapped it.
    if (options_.visible && !wait_until([this] {
            glfwPollEvents();
            return glfwGetWindowAttrib(window_, GLFW_VISIBLE) == GLFW_TRUE;
        })) {
        failure_ = "the window was never shown";
        return;
    }
    // The GL calls below and the read-back act on the current context, so this is needed even when
    // no GUI is wanted.
    glfwMakeContextCurrent(window_);
    if (!options_.gui) return;
    ctx_ = Context::create();
    if (options_.window_input) {
        ctx_->set_pixels_per_point(1.0f);
        window_backend_ = ImGui_ImplGlfw_InitForOpenGL(window_, true);
        if (!window_backend_) failure_ = "the GUI's window back end did not start";
    }
    renderer_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (renderer_) {
        // The font atlas is the texture registry's, not the renderer's.
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        // Creating the device objects also uploads a font texture, which is dropped here. Left to
        // the renderer's first new frame, the creation would come after this point and the texture
        // would stay.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
    } else {
        // Overwrites a message from the window back end, so when both fail only this one is
        // reported.
        failure_ = "the GUI's OpenGL renderer did not start";
    }
    ctx_->set_texture_backend(make_opengl_texture_backend());
    if (options_.image_loaders) ctx_->install_image_loaders();
    if (options_.fonts) fonts::install_fonts(*ctx_, {}, {});
}

GlWindow::~GlWindow() {
    if (ctx_) {
        // The back ends keep their state in the current GUI context, so it is made current first,
        // they shut down before it is destroyed, and the GL context outlives the renderer's
        // objects.
        ctx_->make_current();
        if (renderer_) ImGui_ImplOpenGL3_Shutdown();
        if (window_backend_) ImGui_ImplGlfw_Shutdown();
        ctx_.reset();
    }
    if (window_ != nullptr) glfwDestroyWindow(window_);
    // Destroys any window GLFW still has in the process, so no other GlWindow may be alive at this
    // point.
    glfwTerminate();
}

bool GlWindow::ready() const {
    // A window that was made but never shown still has a handle, so the failure text is checked as
    // well.
    if (window_ == nullptr || !failure_.empty()) return false;
    if (!options_.gui) return true;
    return ctx_ && renderer_ && (window_backend_ || !options_.window_input);
}

void GlWindow::frame(const std::function<void()>& draw, const std::optional<Input>& input) {
    // The swap is put off to here because a back buffer's content is undefined once swapped, and
    // the pixels are read after frame returns.
    if (swap_due_) {
        glfwSwapBuffers(window_);
        glfwPollEvents();
        swap_due_ = false;
    }
    ctx_->prepare_frame();
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    if (window_backend_) {
        ImGui_ImplGlfw_NewFrame();
    } else {
        // Without the window back end nothing else fills these in, and the toolkit needs a time
        // step above zero.
        io.DisplaySize = ImVec2(static_cast<float>(options_.width), static_cast<float>(options_.height));
        io.DeltaTime = 1.0f / 60.0f;
    }
    // Comes after the back end's new frame, which would otherwise overwrite the synthetic input,
    // and before begin_frame, which consumes it.
    if (input) apply_input(*input);
    ctx_->begin_frame();
    if (draw) draw();
    ctx_->end_frame();
    int width = options_.width;
    int height = options_.height;
    if (window_backend_) glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(options_.clear[0], options_.clear[1], options_.clear[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The window's own events are taken before the next frame, once this one is read.
    swap_due_ = window_backend_;
}

Pixels GlWindow::pixels() const {
    Pixels out;
    glfwGetFramebufferSize(window_, &out.width, &out.height);
    std::vector<unsigned char> bottom_up(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
    // The default alignment of 4 pads rows: 5 pixels take 15 bytes but would be written as 16,
    // past the end of the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    out.rgb.resize(bottom_up.size());
    const std::size_t row = static_cast<std::size_t>(out.width) * 3;
    // OpenGL returns the bottom row first, so rows are copied in reverse: of 3 rows, output row 0
    // comes from row 2.
    for (int y = 0; y < out.height; ++y) {
        std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(out.height - 1 - y) * row),
                    row, out.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
    }
    return out;
}

Pixels GlWindow::shot(const std::function<void()>& draw, const std::optional<Input>& input) {
    frame(draw, input);
    return pixels();
}

// The same input is applied again in every frame, so typed text or wheel steps in it repeat and
// can keep the picture changing.
std::optional<Pixels> GlWindow::settle(const std::function<void()>& draw, const std::optional<Input>& input) {
    Pixels before = shot(draw, input);
    std::optional<Pixels> settled;
    (void)lib_utils::test_help::wait_until([&] { return settled.has_value(); },
                                           [&] {
                                               Pixels now = shot(draw, input);
                                               const auto due = ctx_->repaint()->deadline();
                                               // Two equal frames are not enough: a view that asked
                                               // for an immediate repaint may still be about to
                                               // change, so the deadline must be absent or in the
                                               // future.
                                               const bool calm = !due || *due > Repaint::Clock::now();
                                               if (calm && now == before) settled = std::move(now);
                                               else before = std::move(now);
                                           });
    return settled;
}

std::array<unsigned char, 3> GlWindow::pixel_at(float x, float y) const {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    std::array<unsigned char, 3> rgb{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Flips the row for OpenGL's bottom-up order: in a frame 800 high, y = 0 reads row 799. The
    // range is not checked as in Pixels::at, so the point must lie inside the frame.
    glReadPixels(static_cast<int>(x), height - 1 - static_cast<int>(y), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

}  // namespace lib_gui::testing
