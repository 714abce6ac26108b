#include "lib_ovx/main_window.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_gui/toolkit/platform/window_cursor.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_ovx/glfw_errors.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/clipboard_reading.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cfloat>
// Last: Xlib defines macros (Status, None, Bool) that clash with our names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>

namespace lib_ovx::main_window {
namespace {

// The code the error callback tells apart, as GLFW has it.
static_assert(glfw_errors::kGlfwFormatUnavailable == GLFW_FORMAT_UNAVAILABLE);

// Frames drawn without waiting after any input, so that the UI settles.
constexpr int kFramesAfterInput = 3;
// How often the system clipboard is served while it holds an image of ours (seconds).
constexpr double kClipboardServeSeconds = 0.1;

std::string last_glfw_error() {
    const char* description = nullptr;
    const int code = glfwGetError(&description);
    if (code == GLFW_NO_ERROR) return "unknown error";
    return description ? description : "unknown error";
}

}  // namespace

struct MainWindow::Impl {
    GLFWwindow* window = nullptr;
    WindowOptions options;
    std::unique_ptr<lib_gui::Context> gui;
    bool imgui_glfw = false;
    bool imgui_opengl = false;
    int busy_frames = kFramesAfterInput;
    std::atomic<bool> activity{false};
    // The pointer-button, focus, key and character events, in order, before the GUI
    // sees them, and what the GUI was told of them.
    lib_gui::platform::RawInputRecorder raw_input;
    lib_gui::platform::InputFeed input_feed;
    // The pointer's cursor, set from what each frame asked for.
    lib_gui::platform::WindowCursors cursors;
    // The files dropped since the frame began.
    std::vector<std::filesystem::path> dropped;

    ~Impl() {
        if (gui) {
            gui->repaint()->set_waker({});  // no wake-ups once the window system is gone
            gui->make_current();
            if (imgui_opengl) ImGui_ImplOpenGL3_Shutdown();
            if (imgui_glfw) ImGui_ImplGlfw_Shutdown();
            gui.reset();  // frees its textures while the GL context is current
        }
        if (window) glfwDestroyWindow(window);
        glfwTerminate();
    }

    // Waits in the window system until a frame is due: at once while the GUI settles
    // after input or when a requested moment has come; otherwise until the earliest
    // requested moment or the next event, with no timeout when nothing is requested.
    //
    // The system clipboard serves other programs between frames; while it holds an
    // image of ours it is served at least every `kClipboardServeSeconds`.
    void wait_for_frame() {
        const bool serving_clipboard = lib_utils::clipboard::installed_clipboard()->pump();
        const auto deadline = gui->repaint()->deadline();
        const auto now = lib_gui::Repaint::Clock::now();
        // Events waiting for their frame (a key's release after its press) need it at once.
        if (busy_frames > 0 || raw_input.has_waiting() || (deadline && *deadline <= now)) {
            glfwPollEvents();
        } else if (deadline) {
            double seconds = std::max(std::chrono::duration<double>(*deadline - now).count(), 0.0);
            if (serving_clipboard) seconds = std::min(seconds, kClipboardServeSeconds);
            glfwWaitEventsTimeout(seconds);
        } else if (serving_clipboard) {
            glfwWaitEventsTimeout(kClipboardServeSeconds);
        } else {
            glfwWaitEvents();
        }
        if (serving_clipboard) (void)lib_utils::clipboard::installed_clipboard()->pump();
        if (activity.exchange(false)) {
            busy_frames = kFramesAfterInput;
        } else if (busy_frames > 0) {
            --busy_frames;
        }
    }

    float pixels_per_point() const {
        float scale_x = 1.0f;
        float scale_y = 1.0f;
        glfwGetWindowContentScale(window, &scale_x, &scale_y);
        return scale_x > 0.0f ? scale_x : 1.0f;
    }

    // The back end measures in window coordinates (pixels on X11); the GUI works in
    // points.
    void input_to_points(float pixels_per_point) {
        if (pixels_per_point == 1.0f) return;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(io.DisplaySize.x / pixels_per_point, io.DisplaySize.y / pixels_per_point);
        io.DisplayFramebufferScale = ImVec2(io.DisplayFramebufferScale.x * pixels_per_point,
                                            io.DisplayFramebufferScale.y * pixels_per_point);
        if (io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX) {
            io.MousePos = ImVec2(io.MousePos.x / pixels_per_point, io.MousePos.y / pixels_per_point);
        }
    }

    static Impl& of(GLFWwindow* window) {
        return *static_cast<Impl*>(glfwGetWindowUserPointer(window));
    }
    static void note_activity(GLFWwindow* window) { of(window).activity = true; }

    static lib_gui::platform::RawModifiers modifiers_of(int mods) {
        return {(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_ALT) != 0,
                (mods & GLFW_MOD_SUPER) != 0};
    }

    void record_button(int button, int action, int mods) {
        using lib_gui::platform::PointerButton;
        PointerButton which = PointerButton::Primary;
        if (button == GLFW_MOUSE_BUTTON_RIGHT) {
            which = PointerButton::Secondary;
        } else if (button == GLFW_MOUSE_BUTTON_MIDDLE) {
            which = PointerButton::Middle;
        } else if (button != GLFW_MOUSE_BUTTON_LEFT) {
            return;
        }
        double x = 0.0;
        double y = 0.0;
        glfwGetCursorPos(window, &x, &y);
        const float ppp = pixels_per_point();
        raw_input.push(lib_gui::platform::PointerButtonEvent{
            {static_cast<float>(x) / ppp, static_cast<float>(y) / ppp}, which, action == GLFW_PRESS, modifiers_of(mods)});
    }

    // Presses and releases are recorded; the window system's own repeats are not (the
    // toolkit repeats held keys itself, after the desktop's delay).
    void record_key(int key, int action, int mods) {
        if (action == GLFW_REPEAT) return;
        raw_input.push(lib_gui::platform::KeyEvent{key, action == GLFW_PRESS, modifiers_of(mods)});
    }

    // The toolkit repeats a held key after the desktop's repeat delay, at its rate.
    void follow_desktop_key_repeat() {
        Display* display = glfwGetX11Display();
        unsigned int delay_ms = 0;
        unsigned int interval_ms = 0;
        if (display == nullptr || !XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay_ms, &interval_ms)) return;
        if (delay_ms == 0 || interval_ms == 0) return;
        gui->make_current();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyRepeatDelay = static_cast<float>(delay_ms) / 1000.0f;
        io.KeyRepeatRate = static_cast<float>(interval_ms) / 1000.0f;
    }

    // The next frame's share of the raw input, rewritten where the platform wants it,
    // handed to the GUI (after the back end's own input).
    void feed_raw_input() {
        input_feed.feed(*gui, raw_input, glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE, [this] {
            // An empty clipboard is no text here, not an error (glfw_errors.hpp).
            const lib_utils::clipboard::ClipboardReading reading;
            const char* text = glfwGetClipboardString(window);
            return std::string(text ? text : "");
        });
    }

    // Installed before the GUI back end, which chains to these.
    void install_activity_callbacks() {
        glfwSetWindowUserPointer(window, this);
        glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { note_activity(w); });
        glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
            note_activity(w);
            of(w).record_button(button, action, mods);
        });
        glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { note_activity(w); });
        glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { note_activity(w); });
        glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
            note_activity(w);
            of(w).raw_input.push(lib_gui::platform::WindowFocusEvent{focused == GLFW_TRUE});
            // The desktop's settings may have changed while another window had the keyboard.
            if (focused == GLFW_TRUE) of(w).follow_desktop_key_repeat();
        });
        glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { note_activity(w); });
        glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { note_activity(w); });
        glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
            note_activity(w);
            for (int i = 0; i < count; ++i) of(w).dropped.emplace_back(paths[i]);
        });
    }

    // Installed after the GUI back end, in place of its own: keys and characters reach
    // the GUI only through the raw input, in order, a frame's share at a time.
    void install_key_callbacks() {
        glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
            note_activity(w);
            of(w).record_key(key, action, mods);
        });
        glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int code_point) {
            note_activity(w);
            of(w).raw_input.push(lib_gui::platform::TextEvent{static_cast<char32_t>(code_point)});
        });
    }
};

WindowSize initial_window_size(const WindowOptions& options, std::optional<WindowSize> work_area) {
    WindowSize size{options.inner_width, options.inner_height};
    if (work_area && work_area->width > 0 && work_area->height > 0) {
        size.width = std::min(size.width, work_area->width);
        size.height = std::min(size.height, work_area->height);
    }
    return WindowSize{std::max(size.width, options.min_width), std::max(size.height, options.min_height)};
}

lib_utils::Result<MainWindow> MainWindow::open(const WindowOptions& options) {
    glfwSetErrorCallback(glfw_errors::log_glfw_error);
    if (!glfwInit()) {
        return lib_utils::fail("Can't start the window system: {}", last_glfw_error());
    }
    auto impl = std::make_unique<Impl>();  // terminates GLFW again on failure
    impl->options = options;

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    std::optional<WindowSize> work_area;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        int x = 0, y = 0, width = 0, height = 0;
        glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
        work_area = WindowSize{width, height};
    }
    const WindowSize size = initial_window_size(options, work_area);
    impl->window = glfwCreateWindow(size.width, size.height, options.title.c_str(), nullptr, nullptr);
    if (impl->window == nullptr) {
        return lib_utils::fail("Can't create the main window: {}", last_glfw_error());
    }
    glfwSetWindowSizeLimits(impl->window, options.min_width, options.min_height, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    glfwMakeContextCurrent(impl->window);
    glfwSwapInterval(1);
    impl->install_activity_callbacks();

    IMGUI_CHECKVERSION();
    impl->gui = lib_gui::Context::create();
    impl->gui->set_pixels_per_point(impl->pixels_per_point());
    // Any thread's repaint request wakes the loop from its wait.
    impl->gui->repaint()->set_waker([] { glfwPostEmptyEvent(); });

    impl->imgui_glfw = ImGui_ImplGlfw_InitForOpenGL(impl->window, true);
    if (!impl->imgui_glfw) return lib_utils::fail("Can't start the GUI's window back end");
    impl->install_key_callbacks();
    impl->follow_desktop_key_repeat();
    impl->imgui_opengl = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!impl->imgui_opengl) return lib_utils::fail("Can't start the GUI's OpenGL renderer");
    // The renderer's own objects; the font atlas texture is the texture registry's.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    impl->gui->set_texture_backend(lib_gui::make_opengl_texture_backend());
    return MainWindow(std::move(impl));
}

MainWindow::MainWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MainWindow::MainWindow(MainWindow&&) noexcept = default;
MainWindow& MainWindow::operator=(MainWindow&&) noexcept = default;
MainWindow::~MainWindow() = default;

lib_gui::Context& MainWindow::gui() { return *impl_->gui; }

void MainWindow::run_frame(const DrawUi& draw_ui) {
    Impl& impl = *impl_;
    lib_gui::Context& gui = *impl.gui;
    gui.make_current();
    impl.dropped.clear();
    impl.wait_for_frame();

    const float pixels_per_point = impl.pixels_per_point();
    gui.set_pixels_per_point(pixels_per_point);
    gui.prepare_frame();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    impl.input_to_points(pixels_per_point);
    impl.feed_raw_input();
    gui.begin_frame();
    if (draw_ui) draw_ui(gui);
    gui.end_frame();
    impl.cursors.apply(impl.window, gui);

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(impl.window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(impl.window);
}

std::size_t MainWindow::run(const DrawUi& draw_ui,
                            std::optional<std::size_t> max_frames) {
    std::size_t frames = 0;
    while (!close_requested() && (!max_frames || frames < *max_frames)) {
        run_frame(draw_ui);
        ++frames;
    }
    return frames;
}

void MainWindow::request_close() { glfwSetWindowShouldClose(impl_->window, GLFW_TRUE); }

bool MainWindow::close_requested() const { return glfwWindowShouldClose(impl_->window); }

void MainWindow::cancel_close() { glfwSetWindowShouldClose(impl_->window, GLFW_FALSE); }

void MainWindow::set_title(std::string_view title) { glfwSetWindowTitle(impl_->window, std::string(title).c_str()); }

void MainWindow::raise() {
    glfwShowWindow(impl_->window);
    glfwFocusWindow(impl_->window);
}

const std::vector<std::filesystem::path>& MainWindow::dropped_paths() const { return impl_->dropped; }

void MainWindow::request_repaint() { impl_->gui->repaint()->request(); }

unsigned long MainWindow::native_handle() const {
    return static_cast<unsigned long>(glfwGetX11Window(impl_->window));
}

}  // namespace lib_ovx::main_window
