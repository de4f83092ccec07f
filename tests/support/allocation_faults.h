// Counts and fails the library's allocations: the nothrow operator new,
// which is all the library allocates with, is replaced in the test programs.
#ifndef OSTREL_ALLOCATION_FAULTS_H
#define OSTREL_ALLOCATION_FAULTS_H

namespace ostrel_test {

// Nothrow allocations made since the last reset.
long nothrow_allocations();
// Makes nothrow allocation number n (counting from 1 after this call) fail;
// 0 makes none fail. Resets the count.
void fail_nothrow_allocation_at(long n);

}  // namespace ostrel_test

#endif
