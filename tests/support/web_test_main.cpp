// The suites' entry under node. The result cannot leave through main's
// return: the first switch to a drill's fiber unwinds main back to the
// runtime, which takes that unwinding as main's end, and the main that runs
// on afterwards returns to no one. So the result goes to the exit itself,
// at a moment when no switch is under way.

#include <emscripten.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    emscripten_force_exit(RUN_ALL_TESTS());
}
