#include "lib_utils/box.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace box_test {

namespace {

using lib_utils::Box;

// Values that nest through each other, as command lists do: a batch holds items, an
// item may hold a batch. `Batch` is defined while `Item` is still incomplete.
struct Item;

struct Batch {
    std::string name;
    Box<std::vector<Item>> items;
    bool operator==(const Batch&) const = default;
};

// Copied, compared and destroyed while `Item` is still incomplete: the box needs
// nothing of it here.
Batch copy_of(const Batch& batch) { return batch; }
bool same(const Batch& a, const Batch& b) { return a == b; }
void drop(Batch batch) { (void)batch; }

struct Item {
    std::variant<int, Batch> kind;
    bool operator==(const Item&) const = default;
};

Batch nested_batch() {
    Batch inner{"inner", Box(std::vector<Item>{Item{1}, Item{2}})};
    return Batch{"outer", Box(std::vector<Item>{Item{0}, Item{inner}})};
}

TEST(Box, CopiesNestedValuesDeeplyAndComparesThem) {
    const Batch original = nested_batch();
    Batch copy = copy_of(original);
    EXPECT_TRUE(same(copy, original));

    // Change the copy two levels down: the original keeps its values.
    auto& inner = std::get<Batch>((*copy.items)[1].kind);
    (*inner.items)[0] = Item{7};
    EXPECT_FALSE(same(copy, original));
    EXPECT_EQ(std::get<int>((*std::get<Batch>((*original.items)[1].kind).items)[0].kind), 1);

    Batch assigned{"x", Box(std::vector<Item>{})};
    assigned = original;
    EXPECT_EQ(assigned, original);
    drop(std::move(copy));
}

TEST(Box, MovingHandsOverTheValueAndLeavesAnEmptyBox) {
    Box<std::string> a(std::string("text"));
    const std::string* held = &*a;
    Box<std::string> b(std::move(a));
    EXPECT_EQ(&*b, held);  // the value itself moved, not a copy of it
    EXPECT_EQ(*b, "text");

    Box<std::string> c(std::in_place, 3, 'z');
    c = std::move(b);
    EXPECT_EQ(*c, "text");
    // Two moved-from boxes are equal; a moved-from box and a full one are not.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // A moved-from box takes a new value by assignment.
    a = Box<std::string>(std::string("again"));
    EXPECT_EQ(*a, "again");
}

TEST(Box, DefaultHoldsADefaultValue) {
    const Box<std::vector<int>> empty;
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(empty, Box(std::vector<int>{}));
    EXPECT_NE(empty, Box(std::vector<int>{1}));
}

}  // namespace

}  // namespace box_test
