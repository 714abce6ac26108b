/*
 * Opens http and https addresses by starting `xdg-open` as a child process. The caller learns
 * whether the program started, not whether a page opened, since a detached task collects the exit
 * status and drops it.
 */
#include "platform/xdg_web_pages.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "lib_utils/fatal.hpp"
#include "lib_utils/text.hpp"

extern char** environ;

namespace platform {
namespace {

bool is_web_address(std::string_view url) {
    const std::string lower = lib_utils::text::ascii_lower(url.substr(0, 8));
    return lower.starts_with("https://") || lower.starts_with("http://");
}

class XdgWebPages final : public lib_utils::web_pages::WebPages {
public:
    lib_utils::Status open(std::string_view url) override {
        if (!is_web_address(url)) return lib_utils::fail("not a web address: {}", url);
        std::vector<std::string> arguments = xdg_open_arguments(url);
        // These pointers lead into the strings of `arguments`, which must stay alive and unchanged
        // until the spawn returns. The null pointer ends the list.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        const int result = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
        // posix_spawnp returns the error number itself, so errno is not consulted.
        if (result != 0) return lib_utils::fail("could not start xdg-open: {}", std::strerror(result));
        // Reap the child when it ends, without holding up the frame.
        return lib_utils::spawn_detached([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        });
    }
};

}  // namespace

std::vector<std::string> xdg_open_arguments(std::string_view url) { return {"xdg-open", std::string(url)}; }

std::shared_ptr<lib_utils::web_pages::WebPages> make_xdg_web_pages() { return std::make_shared<XdgWebPages>(); }

void install_xdg_web_pages() { lib_utils::web_pages::install_web_pages(make_xdg_web_pages()); }

}  // namespace platform
