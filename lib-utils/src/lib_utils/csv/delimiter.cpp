/*
 * Checks whether a byte may separate CSV fields and guesses the delimiter of a line by counting
 * the candidates in it. The guess scans once, tracking whether it is inside a quoted field.
 */
#include "lib_utils/csv/delimiter.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace lib_utils::csv {
namespace {

constexpr std::string_view kCandidates = kCandidateDelimiters;

// The index of `c` among the candidates, or the candidates' count.
std::size_t candidate_index(char c) { return std::min(kCandidates.find(c), kCandidates.size()); }

}  // namespace

Status check_delimiter(char delimiter) {
    // Where char is signed, a byte such as 0xE9 would be negative and slip under the 0x80 limit.
    const auto byte = static_cast<unsigned char>(delimiter);
    if (byte >= 0x80 || delimiter == kQuote || delimiter == '\r' || delimiter == '\n') {
        return fail("the byte {:#04x} cannot separate CSV fields", static_cast<unsigned>(byte));
    }
    return ok();
}

char most_frequent_delimiter(std::string_view line) {
    std::array<std::size_t, kCandidates.size()> outside{};
    std::array<std::size_t, kCandidates.size()> everywhere{};
    bool field_start = true;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const std::size_t index = candidate_index(c);
        if (index < kCandidates.size()) ++everywhere[index];
        if (quoted) {
            if (c != kQuote) continue;
            // A doubled quote is an escaped one: skip its second half and stay inside the field.
            if (i + 1 < line.size() && line[i + 1] == kQuote) {
                ++i;
            } else {
                quoted = false;
            }
        } else if (index < kCandidates.size()) {
            ++outside[index];
            field_start = true;
        } else if (c == kQuote && field_start) {
            quoted = true;
        } else if (c != ' ') {
            // Blanks leave the flag alone, so a quote after leading blanks still opens a field.
            field_start = false;
        }
    }
    // A quote still open at the end hid everything after it, so the counts that ignore quoting
    // decide.
    const auto& counts = quoted ? everywhere : outside;
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        // Ties go to the earlier candidate, and a line without any gives the first.
        if (counts[i] > counts[best]) best = i;
    }
    return kCandidates[best];
}

}  // namespace lib_utils::csv
