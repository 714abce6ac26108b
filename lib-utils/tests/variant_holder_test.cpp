/*
 * Checks that OVX_VARIANT_HOLDER gives a class is<T>() and get_if<T>() over the variant member it
 * names, where asking for a type not held gives false or a null pointer.
 */
#include "lib_utils/variant_holder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>

namespace variant_holder_test {

namespace {

struct Command {
    struct Rename {
        std::string name;
        // std::variant compares equal only if its alternatives can, so the defaulted comparison of
        // Command needs this one and the one in Move.
        bool operator==(const Rename&) const = default;
    };
    struct Move {
        int dx = 0;
        bool operator==(const Move&) const = default;
    };
    using Kind = std::variant<Rename, Move>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)

    bool operator==(const Command&) const = default;
};

// The second way of use: the variant is private and set by a constructor, and the macro still
// reaches it from inside the class.
class Hidden {
public:
    explicit Hidden(int value) : kind_(value) {}
    OVX_VARIANT_HOLDER(kind_)

private:
    std::variant<int, std::string> kind_;
};

// Brace initialisation straight from an alternative, as in the test below, relies on this; a
// constructor or private data member brought in by the macro would break it.
static_assert(std::is_aggregate_v<Command>, "holders stay aggregates");

}  // namespace

TEST(VariantHolder, AsksWithoutThrowing) {
    Command command{Command::Rename{"Level 1"}};
    EXPECT_TRUE(command.is<Command::Rename>());
    EXPECT_FALSE(command.is<Command::Move>());
    EXPECT_EQ(command.get_if<Command::Move>(), nullptr);
    ASSERT_NE(command.get_if<Command::Rename>(), nullptr);

    // The pointer refers to the value inside the holder, so the write is visible through the const
    // view.
    command.get_if<Command::Rename>()->name = "Level 2";
    const Command& view = command;
    EXPECT_EQ(view.get_if<Command::Rename>()->name, "Level 2");
    EXPECT_EQ(command, (Command{Command::Rename{"Level 2"}}));

    const Hidden hidden(3);
    EXPECT_TRUE(hidden.is<int>());
    EXPECT_EQ(*hidden.get_if<int>(), 3);
    EXPECT_EQ(hidden.get_if<std::string>(), nullptr);
}

}  // namespace variant_holder_test
