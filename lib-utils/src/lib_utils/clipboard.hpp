#pragma once
// The system clipboard for text, behind a small interface.
//
// The application installs the platform's clipboard once at start-up
// (`install_clipboard`, e.g. the GLFW one of platform/); until something is
// installed, a `MemoryClipboard` of the process serves, which is also what tests
// install to see what was copied. Texts are UTF-8. Main thread only for the
// platform's clipboard; the memory clipboard may be used from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_utils::clipboard {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents with `text`.
    [[nodiscard]] virtual Status set_text(std::string_view text) = 0;
    // The clipboard's text, or nothing when it holds none.
    virtual std::optional<std::string> text() = 0;
};

// Installs the clipboard used from now on (replacing any installed before).
void install_clipboard(std::shared_ptr<Clipboard> clipboard);
// The installed clipboard (a process-wide `MemoryClipboard` when none is).
std::shared_ptr<Clipboard> installed_clipboard();

// A clipboard in memory that also remembers every text put on it, in order.
class MemoryClipboard final : public Clipboard {
public:
    Status set_text(std::string_view text) override;
    std::optional<std::string> text() override;
    // Every text set so far, the current one last.
    std::vector<std::string> history() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> history_;
};

}  // namespace lib_utils::clipboard
