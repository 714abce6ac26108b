/*
 * Copies text byte by byte, leaving out both isolation marks; other bytes pass unchanged.
 */
#include "lib_i18n/isolation.hpp"

namespace lib_i18n {

std::string strip_isolation_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with(kFirstStrongIsolate) || rest.starts_with(kPopDirectionalIsolate)) {
            // Both marks take three bytes in UTF-8, so one length serves either.
            i += kFirstStrongIsolate.size();
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

}  // namespace lib_i18n
