#pragma once
// The GUI memory: temporary values of any type kept between frames under an `Id`.
//
// One `Memory` belongs to each GUI context. Values survive frames, are never saved,
// and disappear when the context goes or when the project's UI state is reset
// (`clear`). Each (id, type) pair holds at most one value, so state of different
// types can live under one id without meeting. Values are heap objects: a reference
// obtained from `get`/`get_or_insert` stays valid until that entry is removed or the
// memory is cleared, whatever else is inserted meanwhile.
//
//     auto& draft = ctx.memory().get_or_insert<Draft>(field.with("draft"), [] { return Draft{}; });
//     if (auto* mode = ctx.memory().get<UiMode>(Id::from_text("level_ui_mode"))) ...
//
// Main thread only (the thread that made the context): a use from another thread
// is a programming fault and throws `std::logic_error`. Other threads hand their
// results to the main thread over a channel and ask for a repaint.

#include <cstddef>
#include <memory>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "lib_gui/toolkit/id.hpp"

namespace lib_gui {

class Memory {
public:
    Memory();

    template <class T>
    T* get(Id id) {
        check_thread();
        auto it = values_.find(Key{id, typeid(T)});
        return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The value under `id`, made with `make()` when there is none.
    template <class T, class Make>
    T& get_or_insert(Id id, Make&& make) {
        if (T* found = get<T>(id)) return *found;
        return insert<T>(id, T(std::forward<Make>(make)()));
    }

    template <class T>
    T& get_or_default(Id id) {
        return get_or_insert<T>(id, [] { return T{}; });
    }

    // Stores `value` under `id`, replacing any value of the same type.
    template <class T>
    T& insert(Id id, T value) {
        check_thread();
        auto stored = std::make_shared<T>(std::move(value));
        T& ref = *stored;
        values_.insert_or_assign(Key{id, typeid(T)}, std::shared_ptr<void>(std::move(stored)));
        return ref;
    }

    // Removes the value of type T under `id`; false when there was none.
    template <class T>
    bool remove(Id id) {
        check_thread();
        return values_.erase(Key{id, typeid(T)}) > 0;
    }

    // Removes every value (the project's UI reset).
    void clear();
    std::size_t size() const { return values_.size(); }

private:
    struct Key {
        Id id;
        std::type_index type;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return std::hash<std::type_index>{}(key.type) * 31u + key.id.value;
        }
    };

    void check_thread() const;

    std::thread::id owner_;
    std::unordered_map<Key, std::shared_ptr<void>, KeyHash> values_;
};

}  // namespace lib_gui
