#pragma once
// The graphics adapter the window is drawn with, as the status bar shows it: the
// backend, the device type, the adapter's name, the driver, the driver information and
// the vendor and device ids (0 when unknown), and the rows of its tooltip.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib_i18n/message_id.hpp"

namespace lib_ovx::status_bar {

enum class Backend : std::uint8_t { Noop, Vulkan, Metal, Dx12, Gl, BrowserWebGpu };
enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

struct AdapterInfo {
    Backend backend = Backend::Gl;
    DeviceType device_type = DeviceType::Other;
    std::string name;
    std::string driver;
    std::string driver_info;
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    bool operator==(const AdapterInfo&) const = default;
};

std::string_view backend_name(Backend backend);
std::string_view device_type_name(DeviceType type);

// The id a driver reports for a vendor or device it does not know (all bits set).
inline constexpr std::uint32_t kUnknownAdapterId = 0xFFFF'FFFFU;

// Whether a vendor or device id names something: neither 0 nor all ones.
bool adapter_id_known(std::uint32_t id);

struct AdapterRow {
    lib_i18n::MessageId label;
    std::string value;
};

// The tooltip's rows: backend and device type always; the name, driver and driver
// information quoted and only when not empty; the vendor ("0x" and at least four
// upper-case hexadecimal digits) and the device (at least two) only when known
// (`adapter_id_known`).
std::vector<AdapterRow> adapter_rows(const AdapterInfo& info);

// The adapter of the current OpenGL context: GL_RENDERER as the name, GL_VENDOR as the
// driver, GL_VERSION as the driver information, and the vendor and device ids of the
// GLX_MESA_query_renderer extension when the driver offers it. Needs a current context.
AdapterInfo query_current_gl_adapter();

}  // namespace lib_ovx::status_bar
