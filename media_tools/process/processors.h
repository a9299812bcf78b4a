#pragma once
// How many processors this program may run on: the CPU set it was started
// with (a container's or a `taskset`'s limit), not the machine's count.
// Encoders that count the machine's processors themselves (libx265's
// thread pools) are told this number.

namespace vidprune {

// At least 1.
int allowed_processors();

}  // namespace vidprune
