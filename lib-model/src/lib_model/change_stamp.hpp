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

#include <cstdint>

namespace lib_model {

class ChangeStamp {
public:
    ChangeStamp() : value_(next()) {}
    ChangeStamp(const ChangeStamp&) = default;
    ChangeStamp& operator=(const ChangeStamp&) = default;
    ChangeStamp(ChangeStamp&& other) noexcept : value_(other.value_) { other.renew(); }
    ChangeStamp& operator=(ChangeStamp&& other) noexcept {
        if (this != &other) {
            value_ = other.value_;
            other.renew();
        }
        return *this;
    }

    [[nodiscard]] std::uint64_t value() const { return value_; }
    // The part changed: a number never given before.
    void renew() { value_ = next(); }

private:
    static std::uint64_t next();

    std::uint64_t value_;
};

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
