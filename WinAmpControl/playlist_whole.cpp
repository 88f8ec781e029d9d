/*
 * Hands the whole buffer to the block scanner in one feed and copies the entry out before the scan
 * frees it.
 */
#include "playlist_whole.h"

#include "WinAmpControl_core.h"

bool FindPlaylistEntry(const char* data, size_t size, int32_t n, std::string* entry, bool utf8_file) {
    PlaylistScan scan;
    scan.skip_byte_order_mark = utf8_file;
    PlaylistScanBegin(&scan, n);
    PlaylistScanFeed(&scan, data, size);
    if (!PlaylistScanFinish(&scan)) return false;
    entry->assign(scan.entry, scan.entry_length);
    return true;
}
