#pragma once
// Whether the indexes and facts the model keeps beside its data check themselves
// against the data at each use: the sign numbers the sign map keeps against a walk
// over every sign, the dictionary facts generation keeps against the dictionary they
// were made from. A disagreement stops the program (an assertion): it means a path
// changed the data without keeping its index.
//
// On by default where assertions are on (every test binary), off where they are not.
// A benchmark that times the kept index itself turns the checks off. Any thread may
// ask; set it before other threads run.

namespace lib_model {

[[nodiscard]] bool kept_index_checks();
void set_kept_index_checks(bool on);

}  // namespace lib_model
