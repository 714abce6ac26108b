#pragma once
// `ChangeStamp`: a number naming one state of a part of the model, so that a view can
// tell whether the part changed since it last looked without comparing the part itself.
//
// Every new state takes a number never given before (one counter for the whole
// process, so no two objects ever hand out the same number for different states). A
// copy names the same state as its original and carries its number; the object a move
// leaves behind takes a new one. The owner calls `renew` at each change of the part the
// stamp covers and at nothing else, so a number seen again names the state it named
// before. Any thread may make or renew stamps.

#include "lib_model/graph/revision.hpp"

namespace lib_model {

// The same numbering as the path graph's revisions.
using ChangeStamp = graph::Revision;

// A stamp that stays with one object: its copies take new numbers (a move still carries
// it, the object left behind taking a new one). For what holds only along one object's
// changes, not between copies that may change apart (the sign map's held codes).
class OwnChangeStamp : public ChangeStamp {
public:
    OwnChangeStamp() = default;
    OwnChangeStamp(const OwnChangeStamp&) : ChangeStamp() {}
    OwnChangeStamp& operator=(const OwnChangeStamp& other) {
        if (this != &other) renew();
        return *this;
    }
    OwnChangeStamp(OwnChangeStamp&&) noexcept = default;
    OwnChangeStamp& operator=(OwnChangeStamp&&) noexcept = default;
};

}  // namespace lib_model
