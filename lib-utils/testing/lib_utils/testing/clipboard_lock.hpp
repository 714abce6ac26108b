#pragma once
// The clipboard of the display the tests run on, held by one test at a time. A display
// has one clipboard for all its programs: a test that puts something there and reads
// it back would read another test's copy if that one ran meanwhile. The hold is a lock
// on a file named after the display, so the test processes of one run take turns while
// runs on other displays go on. For test binaries only.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib_utils/testing/wait.hpp"

namespace lib_utils::test_help {

class ClipboardLock {
public:
    // Waits (up to the tests' time limit) until no other test holds the clipboard.
    ClipboardLock() {
        const char* display = std::getenv("DISPLAY");
        std::string name = "ovx-clipboard-" + std::string(display != nullptr ? display : "none") + ".lock";
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        fd_ = ::open((std::filesystem::temp_directory_path() / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && wait_until([this] { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; });
    }
    ~ClipboardLock() {
        if (fd_ < 0) return;
        if (held_) (void)::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace lib_utils::test_help
