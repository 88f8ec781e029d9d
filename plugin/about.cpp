#include "identity.h"
#include "plugin.h"

// Lines are separated by LF CR, in that order; none follows the last.
#define LINE_BREAK "\n\r"

const char kAboutText[] = "BB Trackpick v" TRACKPICK_VERSION LINE_BREAK
                          TRACKPICK_EDITION LINE_BREAK
                          LINE_BREAK
                          "created by " TRACKPICK_AUTHOR LINE_BREAK
                          LINE_BREAK
                          "mailto:" TRACKPICK_EMAIL LINE_BREAK
                          TRACKPICK_WEB;

void ShowAboutBox(HWND owner) {
    MessageBoxA(owner, kAboutText, "About plug :-)", MB_OK);
}
