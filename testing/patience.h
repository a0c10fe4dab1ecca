// How long a test waits, in real time, for something that must happen: a thread reaching its
// wait, a peer answering, a child process starting. Far beyond what a loaded machine needs, so
// that running out of it means the awaited thing is not coming.
#pragma once

namespace vexo::testing {

inline constexpr unsigned kPatienceMs = 60000;

}  // namespace vexo::testing
