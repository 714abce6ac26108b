#pragma once
// How model values print through fmt.
//
// `{}` gives a value's display form (the text users and reports see) and `{:?}` its
// debug form (the diagnostic text of logs and error messages). A value that has only a
// debug form gives it for both; write `{:?}` where the debug form is meant. Any other
// format string option fails to compile.
//
//     fmt::format("{}", level_key)    // (4c564c4b-0000-4001-8000-000300000005)
//     fmt::format("{:?}", level_key)  // LevelKey(4c564c4b-0000-4001-8000-000300000005)

#include <fmt/core.h>

namespace lib_model {

// Base of the model's formatters: parses "{}" or "{:?}". Without a
// display form, `debug` is always set.
template <bool HasDisplay>
struct FormFormatter {
    bool debug = !HasDisplay;

    constexpr auto parse(fmt::format_parse_context& ctx) {
        auto it = ctx.begin();
        if (it != ctx.end() && *it == '?') {
            debug = true;
            ++it;
        }
        if (it != ctx.end() && *it != '}') ctx.on_error("invalid format option: use {} or {:?}");
        return it;
    }
};

}  // namespace lib_model
