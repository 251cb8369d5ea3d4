#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>

// The address sanitizer's runtime (linked into every test build) calls these on each allocation
// and release; declared here as its interface header is not always installed.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*malloc_hook) (const volatile void*, std::size_t),
                                                          void (*free_hook) (const volatile void*));

namespace vx_test
{
namespace
{
thread_local Thread_Allocation_Counter::Counts* counting = nullptr;

extern "C" void __sanitizer_print_stack_trace();

void on_allocation (const volatile void*, std::size_t)
{
    if (counting != nullptr)
    {
        ++counting->allocations;
        static const bool trace = std::getenv ("VX_TRACE_ALLOCATIONS") != nullptr;
        if (trace && counting->allocations <= 40)
        {
            auto* c = counting;
            counting = nullptr;
            __sanitizer_print_stack_trace();
            counting = c;
        }
    }
}

void on_release (const volatile void*)
{
    if (counting != nullptr)
        ++counting->releases;
}

void install_hooks()
{
    static std::once_flag once;
    std::call_once (once, [] { __sanitizer_install_malloc_and_free_hooks (on_allocation, on_release); });
}
} // namespace

Thread_Allocation_Counter::Thread_Allocation_Counter()
{
    install_hooks();
    previous = counting;
    counting = &counts;
}

Thread_Allocation_Counter::~Thread_Allocation_Counter()
{
    counting = previous;
}
} // namespace vx_test
