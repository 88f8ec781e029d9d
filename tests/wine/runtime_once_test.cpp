// The once-only initialisation the DLL's runtime uses instead of the threads
// library's (plugin/runtime_once.cpp), linked here the same way: one run
// however many threads race for it, and a routine that throws runs again.
#include <gtest/gtest.h>

#include <windows.h>

#include <pthread.h>

#include <mutex>
#include <stdexcept>

namespace {

constexpr int kThreads = 8;

pthread_once_t race_once = PTHREAD_ONCE_INIT;
volatile LONG race_runs = 0;
volatile LONG race_done = 0;
HANDLE race_start = nullptr;

void RaceInit() {
    InterlockedIncrement(&race_runs);
    Sleep(20);  // keeps the others waiting while it runs
    InterlockedExchange(&race_done, 1);
}

// What each thread saw when its pthread_once returned: 1 if init had finished.
DWORD WINAPI RaceThread(void*) {
    WaitForSingleObject(race_start, INFINITE);
    if (pthread_once(&race_once, RaceInit) != 0) return 2;
    return static_cast<DWORD>(InterlockedCompareExchange(&race_done, 0, 0));
}

TEST(RuntimeOnce, ThreadsRacingRunItOnceAndReturnOnlyWhenItIsDone) {
    race_start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(race_start, nullptr);
    HANDLE threads[kThreads];
    for (HANDLE& thread : threads) {
        thread = CreateThread(nullptr, 0, RaceThread, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
    }
    SetEvent(race_start);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) {
        DWORD saw_done = 0;
        GetExitCodeThread(thread, &saw_done);
        EXPECT_EQ(saw_done, 1u);
        CloseHandle(thread);
    }
    CloseHandle(race_start);
    EXPECT_EQ(race_runs, 1);
    EXPECT_EQ(pthread_once(&race_once, RaceInit), 0);
    EXPECT_EQ(race_runs, 1) << "a later call does not run it again";
}

TEST(RuntimeOnce, ARoutineThatThrowsRunsAgainAtTheNextCall) {
    std::once_flag flag;
    int runs = 0;
    auto throw_first_time = [&runs] {
        if (++runs == 1) throw std::runtime_error("first");
    };
    EXPECT_THROW(std::call_once(flag, throw_first_time), std::runtime_error);
    std::call_once(flag, throw_first_time);
    std::call_once(flag, throw_first_time);
    EXPECT_EQ(runs, 2);
}

}  // namespace
