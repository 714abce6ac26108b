#pragma once
// `LayerSlot<T>`: a value the model owns whose type only a library above lib_model
// defines (the model's debouncer, lib_model/debouncer/debouncer.hpp in lib_model_edit),
// or that the model's header keeps out of its includes, so that the header names it
// without including it.
//
// The value is made (default-constructed) on first use, `slot->member` or `*slot`, which
// only code that includes T's header can write; it lives as long as the model and goes
// with it (a model that never used it has none to destroy). First uses may race on
// several threads (callers under the model's read lock): the value is made once. A
// moved model takes the value along; the moved-from slot is empty and must not be used.

#include <memory>
#include <mutex>

namespace lib_model::model {

template <class T>
class LayerSlot {
public:
    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }

private:
    struct Held {
        std::once_flag made;
        std::shared_ptr<void> value;  // a T
    };

    T* get() const {
        Held& held = *held_;
        std::call_once(held.made, [&held] { held.value = std::make_shared<T>(); });
        return static_cast<T*>(held.value.get());
    }

    std::unique_ptr<Held> held_ = std::make_unique<Held>();
};

}  // namespace lib_model::model
