// Counts every allocation a program makes through the global operator new,
// in all its forms: the replacements in allocation_counter.cpp count, then
// allocate with malloc. Linked by the allocation test and the benchmarks,
// which must see that nothing after OstrelOpen allocates.
#ifndef OSTREL_ALLOCATION_COUNTER_H
#define OSTREL_ALLOCATION_COUNTER_H

namespace ostrel_test {

// Allocations made through any global operator new since the program began.
long global_allocations();

}  // namespace ostrel_test

#endif
