#include "lib_gui/toolkit/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <limits>
#include <stdexcept>

#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_res/init.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::context";

std::vector<fonts::FontId> text_style_fonts(const Style& style) {
    std::vector<fonts::FontId> out;
    for (const auto& [text_style, id] : style.text_styles) out.push_back(id);
    return out;
}

// A modal dialog that was not drawn in the frame just ended is no longer wanted;
// left open it would keep blocking the input of everything behind it. Runs between
// frames, so the next frame's input already reaches the windows behind it.
void close_abandoned_modals() {
    ImGuiContext& g = *GImGui;
    for (int n = 0; n < g.OpenPopupStack.Size; ++n) {
        ImGuiWindow* window = g.OpenPopupStack[n].Window;
        if (window && (window->Flags & ImGuiWindowFlags_Modal) && window->LastFrameActive < g.FrameCount) {
            ImGui::ClosePopupToLevel(n, false);
            return;
        }
    }
}

// A popup opened in the frame just ended gets its window only when it is first drawn,
// in the coming frame; until then the open-popup list holds it without one. The
// toolkit's keyboard navigation, as the coming frame starts, closes the topmost popup
// on Escape through that window, so a popup that never got one is closed here first,
// as Escape would close it. Runs once the frame's input is set, before the frame starts.
void close_undrawn_popup_on_escape() {
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().Window != nullptr) return;
    const ImGuiIO& io = g.IO;
    const int escape = io.KeyMap[ImGuiKey_Escape];
    const bool key_down = escape >= 0 && escape < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[escape];
    if (key_down || io.NavInputs[ImGuiNavInput_Cancel] > 0.0f) ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, false);
}

}  // namespace

std::unique_ptr<Context> Context::create() { return std::unique_ptr<Context>(new Context()); }

Context::Context() : repaint_(std::make_shared<Repaint>()), style_(Style::standard()) {
    font_atlas_ = IM_NEW(ImFontAtlas)();
    imgui_ = ImGui::CreateContext(font_atlas_);
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI is saved by the toolkit
    io.LogFilename = nullptr;
    io.UserData = this;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The key table is indexed by the window system's key codes (keys.hpp), so
    // headless frames and the window agree on which key is which.
    const std::pair<ImGuiKey, Key> key_map[] = {
        {ImGuiKey_Tab, Key::Tab},
        {ImGuiKey_LeftArrow, Key::ArrowLeft},
        {ImGuiKey_RightArrow, Key::ArrowRight},
        {ImGuiKey_UpArrow, Key::ArrowUp},
        {ImGuiKey_DownArrow, Key::ArrowDown},
        {ImGuiKey_PageUp, Key::PageUp},
        {ImGuiKey_PageDown, Key::PageDown},
        {ImGuiKey_Home, Key::Home},
        {ImGuiKey_End, Key::End},
        {ImGuiKey_Insert, Key::Insert},
        {ImGuiKey_Delete, Key::Delete},
        {ImGuiKey_Backspace, Key::Backspace},
        {ImGuiKey_Space, Key::Space},
        {ImGuiKey_Enter, Key::Enter},
        {ImGuiKey_Escape, Key::Escape},
        {ImGuiKey_KeyPadEnter, Key::KeypadEnter},
        {ImGuiKey_A, Key::A},
        {ImGuiKey_C, Key::C},
        {ImGuiKey_V, Key::V},
        {ImGuiKey_X, Key::X},
        {ImGuiKey_Y, Key::Y},
        {ImGuiKey_Z, Key::Z},
    };
    for (const auto& [imgui_key, key] : key_map) io.KeyMap[imgui_key] = static_cast<int>(key);
    fonts_.set_base_fonts(text_style_fonts(style_), style_.font(fonts::TextStyle::Body));
}

Context::~Context() {
    make_current();
    memory_.clear();  // values may hold textures
    images_.set_texture_uploader(nullptr);
    if (textures_ && font_texture_) textures_->release(*font_texture_);
    textures_.reset();
    ImGui::DestroyContext(imgui_);
    IM_DELETE(font_atlas_);
}

Context& Context::current() {
    ImGuiContext* imgui = ImGui::GetCurrentContext();
    if (!imgui || !ImGui::GetIO().UserData) {
        throw std::logic_error("no GUI context is current");
    }
    return *static_cast<Context*>(ImGui::GetIO().UserData);
}

void Context::make_current() const { ImGui::SetCurrentContext(imgui_); }

void Context::set_style(Style style) {
    if (style == style_) return;
    style_ = std::move(style);
    style_dirty_ = true;
    fonts_.set_base_fonts(text_style_fonts(style_), style_.font(fonts::TextStyle::Body));
}

void Context::set_theme(Theme theme) {
    if (style_.theme == theme) return;
    style_.theme = theme;
    style_dirty_ = true;
}

void Context::set_pixels_per_point(float pixels_per_point) { fonts_.set_pixels_per_point(pixels_per_point); }

void Context::set_texture_backend(std::unique_ptr<TextureBackend> backend) {
    textures_ = TextureRegistry::create(std::move(backend));
    font_texture_.reset();
    images_.set_texture_uploader(textures_);
}

void Context::install_image_loaders() {
    lib_res::init(images_);
    register_icons(images_, standard_icons());
    if (textures_) images_.set_texture_uploader(textures_);
}

void Context::upload_font_texture() {
    ImGuiIO& io = ImGui::GetIO();
    if (!textures_) return;
    if (font_texture_) {
        textures_->release(*font_texture_);
        font_texture_.reset();
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    auto texture = textures_->upload_rgba("font-atlas", static_cast<std::uint32_t>(width),
                                          static_cast<std::uint32_t>(height),
                                          {pixels, std::size_t(width) * std::size_t(height) * 4});
    if (!texture) {
        OVX_ERROR("The font atlas can't be uploaded: {}", texture.error().message);
        io.Fonts->SetTexID(nullptr);
        return;
    }
    font_texture_ = *texture;
    io.Fonts->SetTexID(imgui_texture_id(*texture));
    // The texture is kept; the atlas needs no copy of its pixels any more.
    io.Fonts->ClearTexData();
}

void Context::prepare_frame() {
    make_current();
    if (toolkit_reset_pending_) reset_toolkit_state();
    repaint_->begin_frame(Repaint::Clock::now());
    if (textures_) textures_->collect_released();
    if (imgui_->FrameCount > 0) close_abandoned_modals();
    if (fonts_.needs_rebuild()) {
        const std::uint32_t max_size =
            textures_ ? textures_->max_texture_size() : std::numeric_limits<std::uint32_t>::max();
        fonts_.build(*ImGui::GetIO().Fonts, max_size);
        ++font_builds_;
        upload_font_texture();
    }
    ImGuiIO& io = ImGui::GetIO();
    io.FontGlobalScale = 1.0f / fonts_.pixels_per_point();
    io.FontDefault = fonts_.default_font();
    if (style_dirty_) {
        ImGuiStyle fresh;
        apply_style(style_, fresh);
        ImGui::GetStyle() = fresh;
        style_dirty_ = false;
    }
}

void Context::begin_frame() {
    make_current();
    cursor_ = CursorIcon::Default;
    popup_open_at_frame_start_ = imgui_->OpenPopupStack.Size > 0;
    close_undrawn_popup_on_escape();
    ImGui::NewFrame();
}

void Context::end_frame() {
    make_current();
    ImGuiContext& g = *imgui_;
    // Characters typed or pasted into a text field reach the atlas this way.
    if (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId) {
        for (ImWchar c : g.InputTextState.TextW) {
            if (c == 0) break;
            const char32_t ch = c;
            fonts_.note_characters({&ch, 1});
        }
    }
    ImGui::Render();
    if (fonts_.needs_rebuild()) request_repaint();
}

std::uint64_t Context::frame_number() const { return static_cast<std::uint64_t>(imgui_->FrameCount); }

}  // namespace lib_gui
