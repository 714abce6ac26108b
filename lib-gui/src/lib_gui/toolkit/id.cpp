#include "lib_gui/toolkit/id.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace lib_gui {
namespace {
// The toolkit's string hash reads a zero-terminated text when given no length, so
// an empty text goes through the byte hash (which leaves the seed as it is).
ImGuiID hash_text(std::string_view text, ImGuiID seed) {
    if (text.empty()) return ImHashData(text.data(), 0, seed);
    return ImHashStr(text.data(), text.size(), seed);
}
}  // namespace

Id Id::from_text(std::string_view text) { return Id{hash_text(text, 0)}; }

Id Id::with(std::string_view salt) const { return Id{hash_text(salt, value)}; }

Id Id::with_number(std::uint64_t salt) const { return Id{ImHashData(&salt, sizeof salt, value)}; }

}  // namespace lib_gui
