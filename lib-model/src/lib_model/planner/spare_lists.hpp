#pragma once
// `SpareLists<T, Use>`: lists of one kind (`Use`) that a thread's planning hands from
// face to face. A list its user is done with is given back, emptied, and the next user
// takes it with its room, so that the faces of a whole project reuse the same few
// blocks instead of asking the heap for new ones; a few lists are kept per kind and
// thread, and a user who finds none gets a new list. Emptying a list ends what its
// elements hold (route paths among them) when it is given back, not later.
//
// `SpareList<T, Use>` is one such list held for a scope or an object's life: taken when
// made, given back when it goes (a list moved from gives back nothing).

#include <cstddef>
#include <utility>
#include <vector>

namespace lib_model::messaging {

template <class T, class Use>
class SpareLists {
public:
    // A kept list (empty, with its room), or a new one.
    static std::vector<T> take() {
        std::vector<std::vector<T>>& lists = kept();
        if (lists.empty()) return {};
        std::vector<T> list = std::move(lists.back());
        lists.pop_back();
        return list;
    }
    // Keeps `list` (emptied) for the next user, unless enough are kept already.
    static void give_back(std::vector<T>&& list) {
        if (list.capacity() == 0) return;
        std::vector<std::vector<T>>& lists = kept();
        if (lists.size() >= kKept) return;
        list.clear();
        lists.push_back(std::move(list));
    }

private:
    static constexpr std::size_t kKept = 4;
    static std::vector<std::vector<T>>& kept() {
        thread_local std::vector<std::vector<T>> lists;
        return lists;
    }
};

template <class T, class Use>
class SpareList {
public:
    SpareList() : list_(SpareLists<T, Use>::take()) {}
    ~SpareList() { SpareLists<T, Use>::give_back(std::move(list_)); }
    SpareList(SpareList&& other) noexcept : list_(std::exchange(other.list_, {})) {}
    SpareList& operator=(SpareList&& other) noexcept {
        std::swap(list_, other.list_);
        return *this;
    }
    SpareList(const SpareList&) = delete;
    SpareList& operator=(const SpareList&) = delete;

    std::vector<T>& operator*() { return list_; }
    const std::vector<T>& operator*() const { return list_; }
    std::vector<T>* operator->() { return &list_; }
    const std::vector<T>* operator->() const { return &list_; }

private:
    std::vector<T> list_;
};

}  // namespace lib_model::messaging
