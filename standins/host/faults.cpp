// Fault injection for the tests: the loaded plug-in's import address table
// is pointed at wrappers that pass each call on and count it, or fail a
// chosen one the way the system fails it (its return value and last error).
// The plug-in's file handles, registry keys and heap blocks are tracked from
// the moment they are made until they are released; so are the bytes its
// reads give and the most heap it holds at once.
//
// Control commands (see shell.h): faults arm, faults arm-load, faults reset,
// faults icon, faults guard on|off, faults held on|off, fail NAME K,
// fail NAME all, fail none, short ReadFile K, short ReadFile all, counts.
// NAME is one of the wrapped functions, or "memory" for malloc, calloc and
// realloc counted as one. "short" makes the chosen reads succeed with the
// first half of what the file gave, the rest of the buffer overwritten: a
// file another program cut meanwhile (a read within a file comes short
// only then).
//
// With "faults guard on" every block the plug-in allocates ends exactly where
// a no-access page begins, so that a write or read even one byte past it
// faults at once instead of landing in the heap's slack.
#include "shell.h"

#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace {

enum Function {
    kCreateFileA,
    kCreateFileW,
    kGetFileAttributesW,
    kGetFileAttributesExA,
    kGetFileAttributesExW,
    kGetFileTime,
    kMultiByteToWideChar,
    kReadFile,
    kGetFileAttributesA,
    kGetFileSizeEx,
    kSetFilePointerEx,
    kGetFileType,
    kGetModuleFileNameA,
    kGetPrivateProfileStringA,
    kLoadLibraryA,
    kRegOpenKeyExA,
    kRegQueryValueExA,
    kRegisterClassA,
    kCreateWindowExA,
    kRegisterHotKey,
    kLoadIconA,
    kSendMessageTimeoutA,
    kPostMessageA,
    kFindWindowA,
    kMessageBoxA,
    kGetWindowThreadProcessId,
    kOpenProcess,
    kReadProcessMemory,
    kShellNotifyIconA,
    kMalloc,
    kCalloc,
    kRealloc,
    kWideCharToMultiByte,  // also held to the system's rule for UTF-8
    // Counted, never failed.
    kCloseHandle,
    kRegCloseKey,
    kFree,
    kFunctionCount
};

// One row per wrapped function: the DLL and function name to look for in the import table, and the
// address to write there.
struct Import {
    const char* module;
    const char* name;
    void* wrapper;
};

// The real functions, as the plug-in's table held them before arming.
void* original[kFunctionCount];
// Counted since the last reset, not since the last "fail" command. After three calls of ReadFile,
// "fail ReadFile 5" therefore hits the second call from then on.
long calls[kFunctionCount];
long memory_calls = 0;  // malloc, calloc and realloc together
// How many calls were made to fail, so that a test can tell whether its chosen call was reached at
// all.
long injected = 0;
long exceptions = 0;
// The code and offset describe the latest counted exception. Reset leaves them as they are, so
// they mean something only while exceptions is above 0.
DWORD last_exception_code = 0;
ULONG_PTR last_exception_offset = 0;  // from the plug-in's base

constexpr int kMemoryGroup = -2;
int fail_function = -1;  // none
long fail_call = 0;      // the k-th call (from 1); 0 fails every call
bool short_reads = false;  // the chosen ReadFile calls come short instead of failing

std::set<HANDLE> open_handles;
long stray_closes = 0;  // CloseHandle of a handle not open: a second close, or of INVALID_HANDLE_VALUE
std::set<HKEY> open_keys;
std::unordered_map<void*, size_t> live_blocks;  // each with its size
size_t live_bytes = 0;
size_t peak_bytes = 0;   // the most live_bytes was since the reset
long long read_bytes = 0;  // what ReadFile gave the plug-in

void KeepBlock(void* block, size_t size) {
    live_blocks[block] = size;
    live_bytes += size;
    if (live_bytes > peak_bytes) peak_bytes = live_bytes;
}

void ForgetBlock(void* block) {
    auto found = live_blocks.find(block);
    if (found == live_blocks.end()) return;
    live_bytes -= found->second;
    live_blocks.erase(found);
}

HMODULE plugin_module = nullptr;
bool arm_at_load = false;
bool log_held = false;  // faults held on

// ---- Guarded blocks ----------------------------------------------------------

bool guard_blocks = false;
// The size is kept because the block starts somewhere inside its region, and WrapRealloc has to
// know how many bytes it may copy.
struct GuardedBlock {
    void* region;  // from VirtualAlloc: the pages of the block, then the guard page
    size_t size;
};
// Neither Reset nor "faults guard off" empties this map: blocks that are still alive must be
// recognised later, or they would be passed to the C runtime's free, which did not allocate them.
std::map<void*, GuardedBlock> guarded;  // by the block's address

// A block of `size` bytes whose last byte is the last one before a
// no-access page; null when the system has no room.
void* GuardedAllocate(size_t size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    // Half the address range as the limit keeps the rounding and the extra page below from
    // overflowing.
    if (size > (static_cast<size_t>(-1) / 2)) return nullptr;
    // Rounds up to whole pages. With 4096-byte pages, 100 bytes need one data page and 4097 need
    // two. A size of 0 still gets one page, so that the result is a real address.
    size_t data_pages = (size + page - 1) / page;
    if (data_pages == 0) data_pages = 1;
    size_t total = (data_pages + 1) * page;
    auto* region = static_cast<unsigned char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (region == nullptr) return nullptr;
    DWORD old_protection = 0;
    VirtualProtect(region + data_pages * page, page, PAGE_NOACCESS, &old_protection);
    // Counted back from the guard page: 100 bytes in a 4096-byte page start at offset 3996. The
    // address is not rounded for alignment, as padding at the end would hide a small overrun. A
    // block of 0 bytes points at the guard page itself.
    void* block = region + data_pages * page - size;
    guarded[block] = GuardedBlock{region, size};
    return block;
}

// Releases a guarded block; false when `block` is not one.
bool GuardedFree(void* block) {
    // The look-up also tells the two kinds of block apart: on false, the callers hand the pointer
    // to the C runtime instead.
    auto found = guarded.find(block);
    if (found == guarded.end()) return false;
    // MEM_RELEASE takes the address VirtualAlloc returned and a size of 0, which is why the region
    // is stored beside the block's own address.
    VirtualFree(found->second.region, 0, MEM_RELEASE);
    guarded.erase(found);
    return true;
}

bool IsMemory(int function) {
    return function == kMalloc || function == kCalloc || function == kRealloc;
}

// Counts the call and tells whether to fail it.
bool Fails(int function) {
    // Counting comes before the decision, so the current call is included and K = 1 means the
    // first call after a reset.
    ++calls[function];
    bool memory = IsMemory(function);
    if (memory) ++memory_calls;
    bool chosen = fail_function == function || (memory && fail_function == kMemoryGroup);
    if (!chosen) return false;
    // Under "memory" the three allocators share one sequence: for malloc, calloc, malloc, the
    // command "fail memory 2" hits the calloc.
    long number = fail_function == kMemoryGroup ? memory_calls : calls[function];
    bool fail = fail_call == 0 || number == fail_call;
    if (fail) ++injected;
    return fail;
}

// Gives the saved address the type the caller names. A wrapper can rely on it because PatchImports
// stores the original before it writes the wrapper into the table.
template <typename Pointer>
Pointer Real(int function) {
    return reinterpret_cast<Pointer>(original[function]);
}

// Bookkeeping must not change what the plug-in reads from GetLastError.
struct KeepLastError {
    // Read when the object is made and put back when its scope ends, so it has to be declared
    // after the real call and before the first change to a set or map.
    DWORD saved = GetLastError();
    ~KeepLastError() { SetLastError(saved); }
};

// ---- Files ------------------------------------------------------------------

HANDLE WINAPI WrapCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE template_file) {
    // Refused before the real call: no file is opened or created, and nothing enters the tracking
    // set.
    if (Fails(kCreateFileA)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = Real<decltype(&CreateFileA)>(kCreateFileA)(name, access, share, security, disposition, flags,
                                                             template_file);
    // Only a handle that was really opened is tracked; CreateFile reports failure with
    // INVALID_HANDLE_VALUE, not with null.
    if (file != INVALID_HANDLE_VALUE) {
        KeepLastError keep;
        open_handles.insert(file);
    }
    return file;
}

HANDLE WINAPI WrapCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE template_file) {
    if (Fails(kCreateFileW)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = Real<decltype(&CreateFileW)>(kCreateFileW)(name, access, share, security, disposition, flags,
                                                             template_file);
    if (file != INVALID_HANDLE_VALUE) {
        KeepLastError keep;
        open_handles.insert(file);
    }
    return file;
}

DWORD WINAPI WrapGetFileAttributesW(LPCWSTR name) {
    if (Fails(kGetFileAttributesW)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Real<decltype(&GetFileAttributesW)>(kGetFileAttributesW)(name);
}

BOOL WINAPI WrapGetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    if (Fails(kGetFileAttributesExA)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real<decltype(&GetFileAttributesExA)>(kGetFileAttributesExA)(name, level, data);
}

BOOL WINAPI WrapGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    if (Fails(kGetFileAttributesExW)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real<decltype(&GetFileAttributesExW)>(kGetFileAttributesExW)(name, level, data);
}

BOOL WINAPI WrapGetFileTime(HANDLE file, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
    if (Fails(kGetFileTime)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real<decltype(&GetFileTime)>(kGetFileTime)(file, created, accessed, written);
}

int WINAPI WrapMultiByteToWideChar(UINT code_page, DWORD flags, LPCCH text, int size, LPWSTR out, int room) {
    // A result of 0 is this function's failure value, both when it converts and when it only
    // measures the room needed.
    if (Fails(kMultiByteToWideChar)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Real<decltype(&MultiByteToWideChar)>(kMultiByteToWideChar)(code_page, flags, text, size, out, room);
}

BOOL WINAPI WrapReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
    const bool chosen = Fails(kReadFile);
    if (chosen && !short_reads) {
        if (got != nullptr) *got = 0;
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    BOOL ok = Real<decltype(&ReadFile)>(kReadFile)(file, buffer, size, got, overlapped);
    if (chosen && ok && got != nullptr) {
        // Half of it, and bytes the read never wrote after that; a read at
        // the file's position leaves it where the half ends.
        const DWORD kept = *got / 2;
        std::memset(static_cast<unsigned char*>(buffer) + kept, 0xCD, size - kept);
        if (overlapped == nullptr) {
            LARGE_INTEGER back;
            back.QuadPart = -static_cast<LONGLONG>(*got - kept);
            SetFilePointerEx(file, back, nullptr, FILE_CURRENT);
        }
        *got = kept;
    }
    if (ok && got != nullptr) read_bytes += *got;
    return ok;
}

// Holds the call to the rule Windows has and Wine does not enforce: to
// UTF-8 (65001, or the ANSI code page where that is UTF-8) the flags are 0
// or WC_ERR_INVALID_CHARS and no default character is given; otherwise the
// call fails.
int WINAPI WrapWideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH text, int size, LPSTR out, int room,
                                   LPCCH default_char, LPBOOL used_default) {
    if (Fails(kWideCharToMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const UINT target = code_page == CP_ACP || code_page == CP_THREAD_ACP ? GetACP() : code_page;
    if (target == CP_UTF8) {
        if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (default_char != nullptr || used_default != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    return Real<decltype(&WideCharToMultiByte)>(kWideCharToMultiByte)(code_page, flags, text, size, out, room,
                                                                       default_char, used_default);
}

DWORD WINAPI WrapGetFileAttributesA(LPCSTR name) {
    if (Fails(kGetFileAttributesA)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Real<decltype(&GetFileAttributesA)>(kGetFileAttributesA)(name);
}

BOOL WINAPI WrapGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    if (Fails(kGetFileSizeEx)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real<decltype(&GetFileSizeEx)>(kGetFileSizeEx)(file, size);
}

BOOL WINAPI WrapSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
    if (Fails(kSetFilePointerEx)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    return Real<decltype(&SetFilePointerEx)>(kSetFilePointerEx)(file, distance, position, method);
}

DWORD WINAPI WrapGetFileType(HANDLE file) {
    if (Fails(kGetFileType)) {
        // FILE_TYPE_UNKNOWN can also be a regular answer; the last error is what marks it as a
        // failure.
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    return Real<decltype(&GetFileType)>(kGetFileType)(file);
}

BOOL WINAPI WrapCloseHandle(HANDLE handle) {
    Fails(kCloseHandle);
    {
        KeepLastError keep;
        if (open_handles.erase(handle) == 0) ++stray_closes;
    }
    return Real<decltype(&CloseHandle)>(kCloseHandle)(handle);
}

// ---- Module, settings -------------------------------------------------------

DWORD WINAPI WrapGetModuleFileNameA(HMODULE module, LPSTR name, DWORD size) {
    if (Fails(kGetModuleFileNameA)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return Real<decltype(&GetModuleFileNameA)>(kGetModuleFileNameA)(module, name, size);
}

// A missing file: the default text is copied and its length given.
DWORD WINAPI WrapGetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR text, DWORD size,
                                          LPCSTR file) {
    if (Fails(kGetPrivateProfileStringA)) {
        // Without a buffer there is no room even for the terminating zero.
        if (text == nullptr || size == 0) return 0;
        // lstrcpynA copies at most size - 1 characters and adds the zero. With a size of 4, the
        // default "hello" becomes "hel", and the length returned below is 3.
        lstrcpynA(text, default_text != nullptr ? default_text : "", static_cast<int>(size));
        SetLastError(ERROR_FILE_NOT_FOUND);
        return static_cast<DWORD>(std::strlen(text));
    }
    return Real<decltype(&GetPrivateProfileStringA)>(kGetPrivateProfileStringA)(section, key, default_text, text,
                                                                                size, file);
}

HMODULE WINAPI WrapLoadLibraryA(LPCSTR name) {
    if (Fails(kLoadLibraryA)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return Real<decltype(&LoadLibraryA)>(kLoadLibraryA)(name);
}

// ---- Registry ---------------------------------------------------------------

LONG WINAPI WrapRegOpenKeyExA(HKEY parent, LPCSTR name, DWORD options, REGSAM access, PHKEY key) {
    // Registry functions give their error as the return value, so the last error is left untouched
    // here.
    if (Fails(kRegOpenKeyExA)) return ERROR_ACCESS_DENIED;
    LONG status = Real<decltype(&RegOpenKeyExA)>(kRegOpenKeyExA)(parent, name, options, access, key);
    // The key is read from the caller's variable, which holds a new handle only when the call
    // succeeded.
    if (status == ERROR_SUCCESS && key != nullptr) {
        KeepLastError keep;
        open_keys.insert(*key);
    }
    return status;
}

LONG WINAPI WrapRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (Fails(kRegQueryValueExA)) return ERROR_OUTOFMEMORY;
    return Real<decltype(&RegQueryValueExA)>(kRegQueryValueExA)(key, name, reserved, type, data, size);
}

LONG WINAPI WrapRegCloseKey(HKEY key) {
    // Counted and untracked in the same way as CloseHandle: the key leaves the set before the real
    // call, and the last error is put back before it too.
    Fails(kRegCloseKey);
    {
        KeepLastError keep;
        open_keys.erase(key);
    }
    return Real<decltype(&RegCloseKey)>(kRegCloseKey)(key);
}

// ---- Windows ----------------------------------------------------------------

ATOM WINAPI WrapRegisterClassA(const WNDCLASSA* window_class) {
    if (Fails(kRegisterClassA)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return Real<decltype(&RegisterClassA)>(kRegisterClassA)(window_class);
}

HWND WINAPI WrapCreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // With no window there is no WM_CREATE either, so for StartPlugin this failure also means no
    // tray icon and no hotkey.
    if (Fails(kCreateWindowExA)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Real<decltype(&CreateWindowExA)>(kCreateWindowExA)(ex_style, class_name, title, style, x, y, width,
                                                              height, parent, menu, instance, param);
}

BOOL WINAPI WrapRegisterHotKey(HWND window, int id, UINT modifiers, UINT key) {
    if (Fails(kRegisterHotKey)) {
        // The error the system gives when another program already holds the key combination.
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    return Real<decltype(&RegisterHotKey)>(kRegisterHotKey)(window, id, modifiers, key);
}

HICON WINAPI WrapLoadIconA(HINSTANCE module, LPCSTR name) {
    if (Fails(kLoadIconA)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return Real<decltype(&LoadIconA)>(kLoadIconA)(module, name);
}

// Logs the record as hex bytes, as many as it says it holds (at most the
// largest layout the system reads), so that a test can check every field.
BOOL WINAPI WrapShellNotifyIconA(DWORD message, PNOTIFYICONDATAA record) {
    {
        // Logging allocates strings and may change the last error, so the whole step runs under
        // the guard.
        KeepLastError keep;
        std::string bytes;
        if (record != nullptr) {
            // Capped at the structure's own size, so that a wrong cbSize cannot lead the loop past
            // the largest layout.
            size_t size = record->cbSize < sizeof(NOTIFYICONDATAA) ? record->cbSize : sizeof(NOTIFYICONDATAA);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(record);
            char hex[4];
            for (size_t i = 0; i < size; ++i) {
                // Two digits per byte in memory order: a 32-bit field holding 0x1002F appears as
                // 2F000100.
                std::snprintf(hex, sizeof(hex), "%02X", p[i]);
                bytes += hex;
            }
        }
        // Written before the failure test, so an attempt that is made to fail shows up in the log
        // as well.
        LogLine({"Shell_NotifyIconA", std::to_string(message), record != nullptr ? bytes : "null"});
    }
    if (Fails(kShellNotifyIconA)) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    return Real<decltype(&Shell_NotifyIconA)>(kShellNotifyIconA)(message, record);
}

// ---- Messages to other programs --------------------------------------------

LRESULT WINAPI WrapSendMessageTimeoutA(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                                       UINT timeout, PDWORD_PTR result) {
    // Fails like a receiver that did not answer in time. The caller's result variable is not
    // written, and the message is not sent.
    if (Fails(kSendMessageTimeoutA)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    return Real<decltype(&SendMessageTimeoutA)>(kSendMessageTimeoutA)(window, message, wparam, lparam, flags,
                                                                      timeout, result);
}

BOOL WINAPI WrapPostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Fails as if the receiving queue were full; the message is not posted.
    if (Fails(kPostMessageA)) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return Real<decltype(&PostMessageA)>(kPostMessageA)(window, message, wparam, lparam);
}

HWND WINAPI WrapFindWindowA(LPCSTR class_name, LPCSTR title) {
    // Null is also the answer when no such window exists, so only the last error tells the two
    // cases apart.
    if (Fails(kFindWindowA)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Real<decltype(&FindWindowA)>(kFindWindowA)(class_name, title);
}

// A window of no process, as for a window destroyed meanwhile.
DWORD WINAPI WrapGetWindowThreadProcessId(HWND window, LPDWORD process_id) {
    if (Fails(kGetWindowThreadProcessId)) {
        if (process_id != nullptr) *process_id = 0;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return Real<decltype(&GetWindowThreadProcessId)>(kGetWindowThreadProcessId)(window, process_id);
}

HANDLE WINAPI WrapOpenProcess(DWORD access, BOOL inherit, DWORD process_id) {
    if (Fails(kOpenProcess)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE process = Real<decltype(&OpenProcess)>(kOpenProcess)(access, inherit, process_id);
    // OpenProcess reports failure with null, unlike CreateFile, hence the different test before
    // the handle is tracked.
    if (process != nullptr) {
        KeepLastError keep;
        open_handles.insert(process);
    }
    return process;
}

// A range that cannot be read: nothing copied.
BOOL WINAPI WrapReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer, SIZE_T size, SIZE_T* got) {
    if (Fails(kReadProcessMemory)) {
        if (got != nullptr) *got = 0;
        SetLastError(ERROR_PARTIAL_COPY);
        return FALSE;
    }
    return Real<decltype(&ReadProcessMemory)>(kReadProcessMemory)(process, address, buffer, size, got);
}

int WINAPI WrapMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (Fails(kMessageBoxA)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return Real<decltype(&MessageBoxA)>(kMessageBoxA)(owner, text, caption, type);
}

// ---- Memory: the C runtime's, as the plug-in imports it ---------------------

void* __cdecl WrapMalloc(size_t size) {
    if (Fails(kMalloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = guard_blocks ? GuardedAllocate(size) : Real<void* (*)(size_t)>(kMalloc)(size);
    if (block == nullptr && guard_blocks) errno = ENOMEM;
    if (block != nullptr) {
        KeepLastError keep;
        KeepBlock(block, size);
    }
    return block;
}

void* __cdecl WrapCalloc(size_t count, size_t size) {
    if (Fails(kCalloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = nullptr;
    if (!guard_blocks) {
        block = Real<void* (*)(size_t, size_t)>(kCalloc)(count, size);
    } else if (size == 0 || count <= static_cast<size_t>(-1) / size) {
        block = GuardedAllocate(count * size);  // VirtualAlloc's pages come zeroed
    }
    if (block == nullptr && guard_blocks) errno = ENOMEM;
    if (block != nullptr) {
        KeepLastError keep;
        KeepBlock(block, count * size);
    }
    return block;
}

// On failure the old block stays as it was.
void* __cdecl WrapRealloc(void* old_block, size_t size) {
    if (Fails(kRealloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = nullptr;
    auto old_guarded = guarded.find(old_block);
    if (guard_blocks || old_guarded != guarded.end()) {
        // A guarded block grows into a new guarded one; a size of 0 frees it.
        if (size > 0) {
            block = GuardedAllocate(size);
            if (block == nullptr) errno = ENOMEM;
        }
        if (block != nullptr && old_block != nullptr) {
            size_t old_size = old_guarded != guarded.end() ? old_guarded->second.size : _msize(old_block);
            std::memcpy(block, old_block, old_size < size ? old_size : size);
        }
        if (old_block != nullptr && (block != nullptr || size == 0)) {
            if (!GuardedFree(old_block)) Real<void (*)(void*)>(kFree)(old_block);
        }
    } else {
        block = Real<void* (*)(void*, size_t)>(kRealloc)(old_block, size);
    }
    KeepLastError keep;
    if (block != nullptr || size == 0) {
        if (old_block != nullptr) ForgetBlock(old_block);
        if (block != nullptr) KeepBlock(block, size);
    }
    return block;
}

void __cdecl WrapFree(void* block) {
    Fails(kFree);
    {
        KeepLastError keep;
        if (block != nullptr) ForgetBlock(block);
        if (GuardedFree(block)) return;
    }
    Real<void (*)(void*)>(kFree)(block);
}

const Import kImports[kFunctionCount] = {
    {"kernel32.dll", "CreateFileA", reinterpret_cast<void*>(WrapCreateFileA)},
    {"kernel32.dll", "CreateFileW", reinterpret_cast<void*>(WrapCreateFileW)},
    {"kernel32.dll", "GetFileAttributesW", reinterpret_cast<void*>(WrapGetFileAttributesW)},
    {"kernel32.dll", "GetFileAttributesExA", reinterpret_cast<void*>(WrapGetFileAttributesExA)},
    {"kernel32.dll", "GetFileAttributesExW", reinterpret_cast<void*>(WrapGetFileAttributesExW)},
    {"kernel32.dll", "GetFileTime", reinterpret_cast<void*>(WrapGetFileTime)},
    {"kernel32.dll", "MultiByteToWideChar", reinterpret_cast<void*>(WrapMultiByteToWideChar)},
    {"kernel32.dll", "ReadFile", reinterpret_cast<void*>(WrapReadFile)},
    {"kernel32.dll", "GetFileAttributesA", reinterpret_cast<void*>(WrapGetFileAttributesA)},
    {"kernel32.dll", "GetFileSizeEx", reinterpret_cast<void*>(WrapGetFileSizeEx)},
    {"kernel32.dll", "SetFilePointerEx", reinterpret_cast<void*>(WrapSetFilePointerEx)},
    {"kernel32.dll", "GetFileType", reinterpret_cast<void*>(WrapGetFileType)},
    {"kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(WrapGetModuleFileNameA)},
    {"kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(WrapGetPrivateProfileStringA)},
    {"kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(WrapLoadLibraryA)},
    {"advapi32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(WrapRegOpenKeyExA)},
    {"advapi32.dll", "RegQueryValueExA", reinterpret_cast<void*>(WrapRegQueryValueExA)},
    {"user32.dll", "RegisterClassA", reinterpret_cast<void*>(WrapRegisterClassA)},
    {"user32.dll", "CreateWindowExA", reinterpret_cast<void*>(WrapCreateWindowExA)},
    {"user32.dll", "RegisterHotKey", reinterpret_cast<void*>(WrapRegisterHotKey)},
    {"user32.dll", "LoadIconA", reinterpret_cast<void*>(WrapLoadIconA)},
    {"user32.dll", "SendMessageTimeoutA", reinterpret_cast<void*>(WrapSendMessageTimeoutA)},
    {"user32.dll", "PostMessageA", reinterpret_cast<void*>(WrapPostMessageA)},
    {"user32.dll", "FindWindowA", reinterpret_cast<void*>(WrapFindWindowA)},
    {"user32.dll", "MessageBoxA", reinterpret_cast<void*>(WrapMessageBoxA)},
    {"user32.dll", "GetWindowThreadProcessId", reinterpret_cast<void*>(WrapGetWindowThreadProcessId)},
    {"kernel32.dll", "OpenProcess", reinterpret_cast<void*>(WrapOpenProcess)},
    {"kernel32.dll", "ReadProcessMemory", reinterpret_cast<void*>(WrapReadProcessMemory)},
    {"shell32.dll", "Shell_NotifyIconA", reinterpret_cast<void*>(WrapShellNotifyIconA)},
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(WrapMalloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(WrapCalloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(WrapRealloc)},
    {"kernel32.dll", "WideCharToMultiByte", reinterpret_cast<void*>(WrapWideCharToMultiByte)},
    {"kernel32.dll", "CloseHandle", reinterpret_cast<void*>(WrapCloseHandle)},
    {"advapi32.dll", "RegCloseKey", reinterpret_cast<void*>(WrapRegCloseKey)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(WrapFree)},
};

int FindImport(const char* module, const char* name) {
    for (int i = 0; i < kFunctionCount; ++i) {
        // DLL names are compared without regard to case, as Windows treats them; exported function
        // names are case-sensitive and must match exactly.
        if (_stricmp(kImports[i].module, module) == 0 && std::strcmp(kImports[i].name, name) == 0) return i;
    }
    return -1;
}

// Looks by function name alone, without the DLL, since control commands give no module. A result
// of -1 makes SetFailure refuse the command.
int FindFunction(const std::string& name) {
    for (int i = 0; i < kFunctionCount; ++i) {
        if (name == kImports[i].name) return i;
    }
    return -1;
}

// The module's import directory, or null.
const IMAGE_IMPORT_DESCRIPTOR* ImportDirectory(HMODULE module) {
    // A module handle is the address at which the image is mapped, and the offsets in its headers
    // count from there.
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;
    return reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
}

// A plug-in is a module that imports from the shell.
bool ImportsFromShell(HMODULE module) {
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    // The table ends with an entry whose Name is 0. The null test covers a module without an
    // import directory.
    for (const auto* entry = ImportDirectory(module); entry != nullptr && entry->Name != 0; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), "Blackbox.exe") == 0) return true;
    }
    return false;
}

// Points the module's table entries at the wrappers; gives the names it
// patched, separated by commas.
std::string PatchImports(HMODULE module) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    std::string patched;
    for (const auto* entry = ImportDirectory(module); entry != nullptr && entry->Name != 0; ++entry) {
        if (entry->OriginalFirstThunk == 0) continue;  // no names to go by
        const char* module_name = reinterpret_cast<const char*>(base + entry->Name);
        // Two parallel tables: this one keeps the names, while the loader has replaced the
        // contents of the other with function addresses. They are stepped together, so each name
        // belongs to the slot at the same position.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name that could be looked up.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            int function = FindImport(module_name, reinterpret_cast<const char*>(by_name->Name));
            if (function < 0) continue;
            void* wrapper = kImports[function].wrapper;
            // Skips a slot that is already patched. Arming the same module twice would otherwise
            // save the wrapper as its own original, and the next call would recurse without end.
            if (reinterpret_cast<void*>(slots->u1.Function) != wrapper) {
                DWORD protection = 0;
                // The import table may lie in read-only memory. If it cannot be made writable, the
                // slot keeps the real function and its name is left out of the list.
                if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection)) {
                    continue;
                }
                // Saved before the slot changes, so a call arriving through the wrapper finds its
                // target.
                original[function] = reinterpret_cast<void*>(slots->u1.Function);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(wrapper);
                VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            }
            // Reached for slots patched earlier too, so arming again logs the same list of names.
            patched += (patched.empty() ? "" : ",") + std::string(kImports[function].name);
        }
    }
    return patched;
}

// Remembers the module for the exception, class and icon checks as well. Counts and the chosen
// failure stay as they are, so a failure can be set before arming.
void Arm(HMODULE module) {
    plugin_module = module;
    LogLine({"faults", "armed", PatchImports(module)});
}

void Reset() {
    for (long& count : calls) count = 0;
    memory_calls = 0;
    injected = 0;
    exceptions = 0;
    open_handles.clear();
    stray_closes = 0;
    open_keys.clear();
    live_blocks.clear();
    live_bytes = 0;
    peak_bytes = 0;
    read_bytes = 0;
}

// Exceptions raised inside the plug-in's code, and every C++ throw of a
// runtime that throws through the system (0x20474343, "GCC" and a blank).
LONG CALLBACK CountException(EXCEPTION_POINTERS* pointers) {
    // With no module remembered there is no image to compare with, and its headers must not be
    // read once it has been unloaded.
    if (plugin_module != nullptr && pointers != nullptr && pointers->ExceptionRecord != nullptr) {
        const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
        const BYTE* address = static_cast<const BYTE*>(record->ExceptionAddress);
        const BYTE* base = reinterpret_cast<const BYTE*>(plugin_module);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        // Covers the whole mapped image, from its base up to but not including base + SizeOfImage.
        bool inside = address >= base && address < base + nt->OptionalHeader.SizeOfImage;
        if (inside || record->ExceptionCode == 0x20474343) {
            ++exceptions;
            last_exception_code = record->ExceptionCode;
            // An offset into the plug-in only when the address was inside it; for a throw raised
            // elsewhere it is just the distance from the base.
            last_exception_offset = static_cast<ULONG_PTR>(address - base);
        }
    }
    // Only observes: the search for a handler goes on as if this one were not there.
    return EXCEPTION_CONTINUE_SEARCH;
}

// What the loader tells of a module it has mapped and bound.
struct DllNotificationData {
    // Has to match the layout ntdll passes. Only dll_base is read, but the fields in front of it
    // fix its position.
    ULONG flags;
    const void* full_name;
    const void* base_name;
    void* dll_base;
    ULONG size_of_image;
};
// The callback is told of unloads too, under another reason, and ignores them.
constexpr ULONG kDllLoaded = 1;
using DllNotification = VOID(CALLBACK*)(ULONG, const DllNotificationData*, PVOID);
using RegisterDllNotification = LONG(NTAPI*)(ULONG, DllNotification, PVOID, PVOID*);

// Arms a plug-in before its DllMain runs, so that its load check meets the faults.
VOID CALLBACK OnDllNotification(ULONG reason, const DllNotificationData* data, PVOID) {
    // Once registered, the callback stays for the life of the process, so this flag decides
    // whether a load matters.
    if (!arm_at_load || reason != kDllLoaded || data == nullptr) return;
    HMODULE module = static_cast<HMODULE>(data->dll_base);
    // The DLLs a plug-in depends on come through here as well; they are passed over and the flag
    // stays set for the plug-in itself.
    if (!ImportsFromShell(module)) return;
    // Good for one plug-in: the next load needs "faults arm-load" again.
    arm_at_load = false;
    Arm(module);
}

// Registers the callback once per process; without the static flag, each arm-load would add
// another. Returns false if ntdll lacks the function or refuses the registration.
bool WatchLoads() {
    static bool registered = false;
    if (registered) return true;
    auto register_notification = reinterpret_cast<RegisterDllNotification>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification"));
    void* cookie = nullptr;
    // A status of 0 is success. The cookie would be needed only to unregister, which is not done
    // here.
    registered = register_notification != nullptr &&
                 register_notification(0, OnDllNotification, nullptr, &cookie) == 0;
    return registered;
}

// One line: "counts", then NAME=N pairs separated by blanks.
void LogCounts() {
    std::string pairs;
    auto add = [&pairs](const char* name, long value) {
        pairs += (pairs.empty() ? "" : " ") + std::string(name) + "=" + std::to_string(value);
    };
    for (int i = 0; i < kFunctionCount; ++i) add(kImports[i].name, calls[i]);
    bool class_left = false;
    if (plugin_module != nullptr) {
        WNDCLASSA window_class;
        class_left = GetClassInfoA(plugin_module, "Trackpick", &window_class) != FALSE;
    }
    HWND window = FindWindowA("Trackpick", nullptr);
    DWORD owner = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &owner);
    add("injected", injected);
    // A handle closed that was not open is as wrong as one left open.
    add("handles", static_cast<long>(open_handles.size()) + stray_closes);
    add("keys", static_cast<long>(open_keys.size()));
    add("blocks", static_cast<long>(live_blocks.size()));
    add("peak_bytes", static_cast<long>(peak_bytes));
    add("read_bytes", static_cast<long>(read_bytes));
    add("exceptions", exceptions);
    add("exception_code", static_cast<long>(last_exception_code));
    add("exception_offset", static_cast<long>(last_exception_offset));
    add("class", class_left);
    add("window", owner == GetCurrentProcessId());
    LogLine({"counts", pairs});
}

bool SetFailure(const std::string& rest, bool shorten) {
    if (rest == "none" && !shorten) {
        fail_function = -1;
        short_reads = false;
        return true;
    }
    size_t blank = rest.find(' ');
    if (blank == std::string::npos) return false;
    std::string name = rest.substr(0, blank);
    std::string which = rest.substr(blank + 1);
    int function = name == "memory" ? kMemoryGroup : FindFunction(name);
    if (function == -1 || function >= kCloseHandle) return false;  // release functions never fail
    if (shorten && function != kReadFile) return false;
    long number = 0;
    if (which != "all") {
        if (which.empty() || which.find_first_not_of("0123456789") != std::string::npos) return false;
        number = std::atol(which.c_str());
        if (number <= 0) return false;
    }
    fail_function = function;
    fail_call = number;
    short_reads = shorten;
    return true;
}

}  // namespace

void InstallFaultWatch() {
    // The 1 puts the handler ahead of those already installed. Vectored handlers run before any
    // catch or __except block, so exceptions the plug-in handles itself are counted too.
    AddVectoredExceptionHandler(1, CountException);
}

bool RunFaultCommand(const std::string& word, const std::string& rest, HMODULE last_plugin) {
    if (word == "faults" && rest == "arm") {
        if (last_plugin == nullptr) return false;
        Arm(last_plugin);
        return true;
    }
    if (word == "faults" && rest == "arm-load") {
        arm_at_load = true;
        return WatchLoads();
    }
    if (word == "faults" && rest == "reset") {
        Reset();
        return true;
    }
    if (word == "faults" && rest == "icon") {
        // The plug-in's icon as this process loads it (the shell's own imports
        // are not wrapped): the handle its tray record must hold.
        if (plugin_module == nullptr) return false;
        HICON icon = LoadIconA(plugin_module, "MAINICON");
        char text[32];
        std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(icon)));
        LogLine({"icon", text});
        return true;
    }
    if (word == "faults" && (rest == "guard on" || rest == "guard off")) {
        guard_blocks = rest == "guard on";
        return true;
    }
    if (word == "faults" && (rest == "held on" || rest == "held off")) {
        log_held = rest == "held on";
        return true;
    }
    if (word == "fail" || word == "short") return SetFailure(rest, word == "short");
    if (word == "counts" && rest.empty()) {
        LogCounts();
        return true;
    }
    return false;
}

void LogHeldHandles() {
    if (log_held) LogLine({"held", "handles=" + std::to_string(open_handles.size())});
}

// Drops the module so that its headers are no longer read. The counts and tracking sets remain, so
// what was left open can still be read afterwards. Any other module is ignored.
void ForgetFaultModule(HMODULE module) {
    if (module == plugin_module) plugin_module = nullptr;
}
