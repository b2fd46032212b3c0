#pragma once

namespace velmora::platform {

// Priorities 0..4 ("Lowest" .. "Highest") as the calling thread's nice value
// (+10, +5, 0, -5, -10). A raise the system refuses is ignored; returns whether the
// value was applied.
bool SetCurrentThreadPriority(int priority);

}  // namespace velmora::platform
