/*
 * Describes the graphics adapter behind the current OpenGL context and turns that description into
 * labelled rows of text. The query fills a plain record, in which an empty string or an id of 0
 * means unknown; the row builder reads only that record, needs no context and leaves unknown
 * entries out. Both sides judge ids by the same test, so an id that the query rejects never
 * becomes a row.
 */
#include "lib_ovx/adapter_info.hpp"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <fmt/format.h>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/text.hpp"

namespace lib_ovx::status_bar {
namespace {

// From the GLX_MESA_query_renderer extension.
constexpr int kGlxRendererVendorIdMesa = 0x8183;
constexpr int kGlxRendererDeviceIdMesa = 0x8184;
using QueryRendererInteger = int (*)(int attribute, unsigned int* value);

// glGetString returns null on an error, and a std::string must not be built from null; the empty
// string then drops the row.
std::string gl_string(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string(text) : std::string();
}

}  // namespace

std::string_view backend_name(Backend backend) {
    switch (backend) {
    case Backend::Noop: return "Noop";
    case Backend::Vulkan: return "Vulkan";
    case Backend::Metal: return "Metal";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    case Backend::BrowserWebGpu: return "BrowserWebGpu";
    }
    // Reached only by a value outside the enumeration. Without a default case a compiler can warn
    // about an enumerator that has no name.
    return "Noop";
}

std::string_view device_type_name(DeviceType type) {
    switch (type) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
    }
    return "Other";
}

bool adapter_id_known(std::uint32_t id) { return id != 0 && id != kUnknownAdapterId; }

std::vector<AdapterRow> adapter_rows(const AdapterInfo& info) {
    std::vector<AdapterRow> rows;
    rows.push_back(AdapterRow{"renderer-backend", std::string(backend_name(info.backend))});
    rows.push_back(AdapterRow{"renderer-device-type", std::string(device_type_name(info.device_type))});
    if (!info.name.empty()) rows.push_back(AdapterRow{"renderer-name", lib_utils::debug_quoted(info.name)});
    if (!info.driver.empty()) rows.push_back(AdapterRow{"renderer-driver", lib_utils::debug_quoted(info.driver)});
    if (!info.driver_info.empty()) {
        rows.push_back(AdapterRow{"renderer-driver-info", lib_utils::debug_quoted(info.driver_info)});
    }
    // The two ids differ in padding: 26 is shown as 0x001A for a vendor but as 0x1A for a device.
    if (adapter_id_known(info.vendor)) {
        rows.push_back(AdapterRow{"renderer-vendor", fmt::format("0x{:04X}", info.vendor)});
    }
    if (adapter_id_known(info.device)) {
        rows.push_back(AdapterRow{"renderer-device", fmt::format("0x{:02X}", info.device)});
    }
    return rows;
}

AdapterInfo query_current_gl_adapter() {
    AdapterInfo info;
    info.backend = Backend::Gl;
    info.name = gl_string(GL_RENDERER);
    info.driver = gl_string(GL_VENDOR);
    info.driver_info = gl_string(GL_VERSION);
    const std::string lower = lib_utils::text::ascii_lower(info.name);
    // Only software renderers are recognised, by their name in any case; other adapters keep the
    // type Other.
    if (lower.find("llvmpipe") != std::string::npos || lower.find("softpipe") != std::string::npos ||
        lower.find("software") != std::string::npos) {
        info.device_type = DeviceType::Cpu;
    }
    // Without the entry point both ids stay 0.
    if (auto query = reinterpret_cast<QueryRendererInteger>(glfwGetProcAddress("glXQueryCurrentRendererIntegerMESA"))) {
        unsigned int value = 0;
        // A driver that does not know an id answers with all ones: kept as unknown (0).
        if (query(kGlxRendererVendorIdMesa, &value) && adapter_id_known(value)) info.vendor = value;
        // Cleared so that the vendor's id cannot pass for the device's if the second query writes
        // nothing.
        value = 0;
        if (query(kGlxRendererDeviceIdMesa, &value) && adapter_id_known(value)) info.device = value;
    }
    return info;
}

}  // namespace lib_ovx::status_bar
