// The status bar's adapter rows: which rows show, the quoted texts and the ids in
// upper-case hexadecimal.

#include <gtest/gtest.h>

#include "lib_ovx/adapter_info.hpp"

namespace status_bar_test {

namespace {

using lib_ovx::status_bar::AdapterInfo;
using lib_ovx::status_bar::Backend;
using lib_ovx::status_bar::DeviceType;

// Flattens each row to its label's message id and its value, so the expectations don't depend on a
// translation. The order of the rows is kept and is part of what is compared.
std::vector<std::string> rows_of(const AdapterInfo& info) {
    std::vector<std::string> rows;
    for (const auto& row : lib_ovx::status_bar::adapter_rows(info)) {
        rows.push_back(std::string(row.label.view()) + " " + row.value);
    }
    return rows;
}

// Backend and device type show in every case here. An empty name or driver text drops its row, and
// vendor and device are left out independently of each other, as the two cases with just one
// unknown id show.
TEST(StatusBar, AdapterRowsShowWhatIsKnown) {
    struct Case {
        AdapterInfo info;
        std::vector<std::string> rows;
    };
    // Ids are given as numbers and shown in hexadecimal with at least two digits: 4203 is 0x106B,
    // and 10 becomes 0x0A, not 0xA.
    const Case cases[] = {
        {{Backend::Metal, DeviceType::IntegratedGpu, "Apple M1", "", "", 4203, 10},
         {"renderer-backend Metal", "renderer-device-type IntegratedGpu", "renderer-name \"Apple M1\"",
          "renderer-vendor 0x106B", "renderer-device 0x0A"}},
        {{Backend::Gl, DeviceType::Cpu, "llvmpipe (LLVM 15.0.7, 256 bits)", "Mesa", "4.5 (Compatibility) Mesa 23.2.1", 0,
          0},
         {"renderer-backend Gl", "renderer-device-type Cpu", "renderer-name \"llvmpipe (LLVM 15.0.7, 256 bits)\"",
          "renderer-driver \"Mesa\"", "renderer-driver-info \"4.5 (Compatibility) Mesa 23.2.1\""}},
        {{Backend::Vulkan, DeviceType::DiscreteGpu, "", "", "", 0x10DE, 0x2684},
         {"renderer-backend Vulkan", "renderer-device-type DiscreteGpu", "renderer-vendor 0x10DE",
          "renderer-device 0x2684"}},
        // Mesa answers all ones for ids it does not know: those rows are left out, as for 0.
        {{Backend::Gl, DeviceType::Cpu, "llvmpipe", "", "", 0xFFFF'FFFFU, 0xFFFF'FFFFU},
         {"renderer-backend Gl", "renderer-device-type Cpu", "renderer-name \"llvmpipe\""}},
        {{Backend::Gl, DeviceType::Other, "", "", "", 0xFFFF'FFFFU, 0x1234},
         {"renderer-backend Gl", "renderer-device-type Other", "renderer-device 0x1234"}},
        {{Backend::Gl, DeviceType::Other, "", "", "", 0x8086, 0xFFFF'FFFFU},
         {"renderer-backend Gl", "renderer-device-type Other", "renderer-vendor 0x8086"}},
        // Quotes, backslashes and control characters are escaped.
        {{Backend::Gl, DeviceType::Other, "a\"b\\c\nd", "", "", 0, 0},
         {"renderer-backend Gl", "renderer-device-type Other", "renderer-name \"a\\\"b\\\\c\\nd\""}},
    };
    // Whole lists are compared, so an unexpected extra row fails just like a missing or misplaced
    // one.
    for (const Case& c : cases) EXPECT_EQ(rows_of(c.info), c.rows);
}

}  // namespace

}  // namespace status_bar_test
