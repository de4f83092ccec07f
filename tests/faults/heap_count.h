// Counts every allocation of the fault-test program: operator new and
// delete are replaced here, so that a scenario can prove that it leaves no
// block behind and that nothing after OstrelOpen allocates at all.
#ifndef OSTREL_HEAP_COUNT_H
#define OSTREL_HEAP_COUNT_H

namespace ostrel_test {

// Allocations made since the program started (every form of operator new,
// the nothrow one included).
long heap_allocations();
// Blocks allocated and not yet released.
long heap_live_blocks();

}  // namespace ostrel_test

#endif
