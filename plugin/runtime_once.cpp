// pthread_once for the statically linked runtime, without the threads
// library's record of the calling thread.
//
// At load, the unwinder registers the DLL's frame tables and sets up its lock
// once. The threads library's pthread_once makes the calling thread one of
// its own on the way (an event, a duplicate of the thread handle, a TLS
// slot), released only when that thread ends; the shell's thread outlives
// the DLL, so each load left them in the shell. The link sends every call to
// pthread_once inside the DLL here (--wrap=pthread_once, cmake/windows.cmake).
#include <windows.h>

#include <pthread.h>

#include <cerrno>

static_assert(sizeof(pthread_once_t) == sizeof(LONG), "a once flag is one interlocked word");

namespace {

// Not run is PTHREAD_ONCE_INIT (0); the threads library also reads 1 as done.
enum : LONG { kNotRun = 0, kDone = 1, kRunning = 2 };

}  // namespace

extern "C" int __wrap_pthread_once(pthread_once_t* once, void (*init)(void)) {
    if (once == nullptr || init == nullptr) return EINVAL;
    auto* state = reinterpret_cast<volatile LONG*>(once);
    for (;;) {
        LONG seen = InterlockedCompareExchange(state, kRunning, kNotRun);
        if (seen == kDone) return 0;
        if (seen == kNotRun) break;
        Sleep(1);  // another thread is running init
    }
    try {
        init();
    } catch (...) {
        // std::call_once's routine may throw: the next call runs it again.
        InterlockedExchange(state, kNotRun);
        throw;
    }
    InterlockedExchange(state, kDone);
    return 0;
}
