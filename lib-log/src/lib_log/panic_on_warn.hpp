#pragma once
// The warning trap: with `OVX_PANIC_ON_WARN` on, every warning or error record
// raises the process's fatal error "{error|warning} logged with OVX_PANIC_ON_WARN:
// {message}" in the thread that logged it (ending the program on the main thread,
// only that thread elsewhere).

#include "lib_utils/log.hpp"

namespace lib_log::panic_on_warn {

class PanicOnWarn final : public lib_utils::log::Logger {
public:
    bool enabled(const lib_utils::log::Metadata& metadata) const override;
    void log(const lib_utils::log::Record& record) override;
    void flush() override {}
};

}  // namespace lib_log::panic_on_warn
