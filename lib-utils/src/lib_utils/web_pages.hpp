#pragma once
// Opening a web page in the user's browser, behind a small interface.
//
// The application installs the platform's opener once at start-up (`install_web_pages`,
// the xdg-open one of platform/); until something is installed, a `RecordingWebPages`
// of the process serves: it opens nothing and remembers the addresses asked for, which
// is also what tests install. Main thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_utils::web_pages {

class WebPages {
public:
    virtual ~WebPages() = default;
    // Asks the system's browser to show `url` (in a new tab where it can); the error
    // says why the request could not be made.
    [[nodiscard]] virtual Status open(std::string_view url) = 0;
};

// Installs the opener used from now on (replacing any installed before).
void install_web_pages(std::shared_ptr<WebPages> pages);
// The installed opener (a process-wide `RecordingWebPages` when none is).
std::shared_ptr<WebPages> installed_web_pages();

// Opens nothing; remembers every address asked for, in order.
class RecordingWebPages final : public WebPages {
public:
    Status open(std::string_view url) override;
    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

}  // namespace lib_utils::web_pages
