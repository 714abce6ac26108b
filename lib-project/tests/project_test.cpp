#include <gtest/gtest.h>

#include "lib_project/project/project.hpp"

TEST(Project, Builds) {}
