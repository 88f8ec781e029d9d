/*
 * Loads a module and releases it at once; a failure goes to the callback.
 */
#include "bb_sdk.h"

bool CheckHostModule(const char* module_name, LoadCheckReport report) {
    HMODULE host = LoadLibraryA(module_name);
    if (host == nullptr) {
        report(module_name, "BUG: can't load");
        return false;
    }
    FreeLibrary(host);
    return true;
}
