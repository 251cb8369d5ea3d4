#pragma once

namespace vx_test
{
/** Counts the heap allocations and releases made on the constructing thread while the counter
    exists: malloc and operator new alike (through the address sanitizer's allocator hooks, which
    the test build always has).
*/
class Thread_Allocation_Counter
{
public:
    Thread_Allocation_Counter();
    ~Thread_Allocation_Counter();

    int allocations() const noexcept { return counts.allocations; }
    int releases() const noexcept { return counts.releases; }

    struct Counts
    {
        int allocations = 0, releases = 0;
    };

private:
    Counts counts;
    Counts* previous = nullptr;

    Thread_Allocation_Counter (const Thread_Allocation_Counter&) = delete;
    Thread_Allocation_Counter& operator= (const Thread_Allocation_Counter&) = delete;
};
} // namespace vx_test
