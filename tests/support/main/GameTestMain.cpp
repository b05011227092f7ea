// The main of the game test programs: the game's types are registered before any test runs, as
// boot registers them before the game starts.
#include <gtest/gtest.h>

#include "support/GameTypes.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    longhaul::test::RegisterGameTypes();
    return RUN_ALL_TESTS();
}
