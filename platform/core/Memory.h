#pragma once

namespace vm {

// Hands the memory the program has freed back to the system. The C library keeps freed memory
// for reuse, in the pools of the threads that used it, so a large structure let go on a worker
// thread (a rule-book pack replaced by another) would go on counting against the program. Walks
// every pool: blocking work, not for the main thread. Does nothing where the C library offers no
// such call.
void releaseFreedMemory();

}  // namespace vm
