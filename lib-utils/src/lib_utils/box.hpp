#pragma once
// Box<T>: one value owned on the heap that behaves like a plain member: a copy copies
// the value (deeply), `==` compares the values, destroying the box destroys the value.
//
// What it is for: values that nest through each other, and large rare payloads kept
// out of line so that the variant holding them stays small (command values). A command list may hold an
// item that holds a command that holds a list of items again; a member of type
// `std::vector<Item>` or `Item` inside such a type would need `Item` complete where
// the type is defined. A `Box<std::vector<Item>>` member does not:
//
//     struct CompositeItem;                               // defined further up the headers
//     struct Batch {
//         Box<std::vector<CompositeItem>> commands;       // fine with CompositeItem incomplete
//         bool operator==(const Batch&) const = default;  // so is this
//     };
//
// Copying, comparing, moving and destroying a box never need T complete: the box
// carries the functions that copy, compare and destroy its value, fixed when the value
// was boxed. Only making a box (from a value, in place, or default) needs T complete,
// and so does using the value's members, as usual.
//
// A box always holds a value, except after it was moved from; a moved-from box may only
// be destroyed or assigned to (two moved-from boxes compare equal, a moved-from box and
// a full one do not).

#include <cassert>
#include <concepts>
#include <type_traits>
#include <utility>

namespace lib_utils {

template <class T>
class Box {
    struct Ops {
        T* (*clone)(const T&);
        void (*destroy)(T*) noexcept;
        bool (*equal)(const T&, const T&);  // nullptr when T has no ==
    };

    // Instantiated only by the constructors that make a value, where T is complete.
    static const Ops* ops_for() {
        static constexpr Ops kOps{
            [](const T& value) -> T* { return new T(value); },
            [](T* value) noexcept { delete value; },
            [] {
                if constexpr (std::equality_comparable<T>) {
                    return +[](const T& a, const T& b) -> bool { return a == b; };
                } else {
                    return static_cast<bool (*)(const T&, const T&)>(nullptr);
                }
            }(),
        };
        return &kOps;
    }

public:
    // A default-made value (needs T complete here).
    Box() : Box(std::in_place) {}

    // Boxes a copy or the moved value (needs T complete here). Not explicit, so a boxed
    // member of an aggregate is initialised from a plain T as the member was before
    // (`Cmd{id, record}`); only a T itself converts, never a value convertible to one.
    template <class U>
        requires std::same_as<std::remove_cvref_t<U>, T>
    Box(U&& value) : ptr_(new T(std::forward<U>(value))), ops_(ops_for()) {}

    // Makes the value in place from `args` (needs T complete here).
    template <class... Args>
    explicit Box(std::in_place_t, Args&&... args)
        : ptr_(new T(std::forward<Args>(args)...)), ops_(ops_for()) {}

    Box(const Box& other) : ptr_(other.ptr_ ? other.ops_->clone(*other.ptr_) : nullptr), ops_(other.ops_) {}
    Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), ops_(other.ops_) {}

    Box& operator=(const Box& other) {
        if (this != &other) {
            Box copy(other);
            swap(copy);
        }
        return *this;
    }
    Box& operator=(Box&& other) noexcept {
        if (this != &other) {
            Box taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    ~Box() {
        if (ptr_) ops_->destroy(ptr_);
    }

    void swap(Box& other) noexcept {
        std::swap(ptr_, other.ptr_);
        std::swap(ops_, other.ops_);
    }

    T& operator*() {
        assert(ptr_);
        return *ptr_;
    }
    const T& operator*() const {
        assert(ptr_);
        return *ptr_;
    }
    T* operator->() {
        assert(ptr_);
        return ptr_;
    }
    const T* operator->() const {
        assert(ptr_);
        return ptr_;
    }
    T& get() { return **this; }
    const T& get() const { return **this; }
    // The value where a T is expected (a function taking `const T&`, an assignment to a
    // T), so that code reading a member that moved into a box reads on unchanged.
    operator const T&() const { return **this; }
    operator T&() { return **this; }

    friend bool operator==(const Box& a, const Box& b) {
        if (a.ptr_ == nullptr || b.ptr_ == nullptr) return a.ptr_ == b.ptr_;
        assert(a.ops_->equal != nullptr);
        return a.ops_->equal(*a.ptr_, *b.ptr_);
    }
    // A box and a plain value compare by value (an empty box equals no value).
    friend bool operator==(const Box& a, const T& b) { return a.ptr_ != nullptr && *a.ptr_ == b; }

private:
    T* ptr_ = nullptr;
    const Ops* ops_ = nullptr;
};

template <class T>
Box(T) -> Box<T>;

}  // namespace lib_utils
