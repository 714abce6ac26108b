#include "lib_utils/file_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace file_names_test {

TEST(FileNames, SeparatorsAndControlCharactersAreReplaced) {
    struct Case {
        std::string part;
        std::string name;
    };
    const Case cases[] = {
        {"Sign A-01", "Sign A-01"},             // spaces and dashes stay
        {"level/2", "level_2"},                 // a separator would open a folder
        {"..\\..\\boot", ".._.._boot"},         // so would the other one
        {"../etc", ".._etc"},
        {"tab\there\nnext", "tab_here_next"},   // C0 controls
        {std::string("nul\0byte", 8), "nul_byte"},
        {"del\x7f", "del_"},
        {"c1\xc2\x85", "c1_"},                  // U+0085, a C1 control
        {"Fa\xc3\xa7" "ade \xe2\x86\x92 B.csv", "Fa\xc3\xa7" "ade \xe2\x86\x92 B.csv"},  // other text stays
        {"caf\xe9", "caf\xef\xbf\xbd"},         // not UTF-8: repaired, never dropped
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_utils::sanitize_file_name_part(c.part), c.name) << c.part;
    }
}

}  // namespace file_names_test
