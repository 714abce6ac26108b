// Linked into every benchmark: benchmarks time the program as a planner runs it, so the
// model's self-checks of its kept indexes (on wherever assertions are on) are switched
// off before any benchmark starts.
#include "lib_model/kept_index_checks.hpp"

namespace {

const bool kBenchKeptIndexChecksOff = [] {
    lib_model::set_kept_index_checks(false);
    return true;
}();

}  // namespace
