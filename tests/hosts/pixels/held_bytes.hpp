#pragma once
// The bytes this test program holds from operator new, counted by a replacement of it: the
// most held at once since a moment, to show what an encoder keeps while it works.

#include <cstddef>

namespace pixels_test {

// From now on, the most held at once is counted from what is held now.
void StartCountingHeldBytes();
// The most bytes held at once beyond those held at the last StartCountingHeldBytes.
std::size_t MostHeldBytes();

}  // namespace pixels_test
