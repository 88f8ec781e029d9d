// The functions the shell lends its plug-ins, and the menus they build.
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "shell.h"

struct Menu;

struct MenuItem {
    std::string caption;
    std::string command;
    int checked = 0;
    Menu* submenu = nullptr;
};

struct Menu {
    int number = 0;  // logged as M<number>
    std::string title;
    int popup = 0;
    std::vector<std::unique_ptr<MenuItem>> items;
};

namespace {

// Every menu ever made, in the order made; freed at exit.
std::vector<std::unique_ptr<Menu>> all_menus;
std::map<std::string, Menu*> menus_by_id;
Menu* last_shown = nullptr;

// A plug-in may pass any pointer; only our own records are touched.
Menu* FindMenu(const void* pointer) {
    if (pointer == nullptr) return nullptr;
    for (const std::unique_ptr<Menu>& menu : all_menus) {
        if (menu.get() == pointer) return menu.get();
    }
    return nullptr;
}

std::string MenuName(const void* pointer) {
    if (pointer == nullptr) return "null";
    if (const Menu* menu = FindMenu(pointer)) return "M" + std::to_string(menu->number);
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(pointer)));
    return text;
}

MenuItem* AddItem(Menu* menu, const char* caption) {
    menu->items.push_back(std::make_unique<MenuItem>());
    MenuItem* item = menu->items.back().get();
    item->caption = TextOf(caption);
    return item;
}

// A cycle of submenus is cut here rather than followed for ever.
constexpr int kMaxMenuDepth = 16;

struct PopupChoice {
    std::string path;
    std::string command;
};

HMENU BuildPopup(const Menu& menu, const std::string& prefix, int depth, std::vector<PopupChoice>& choices) {
    HMENU popup = CreatePopupMenu();
    if (!menu.title.empty()) {
        AppendMenuA(popup, MF_STRING | MF_GRAYED, 0, menu.title.c_str());
        SetMenuDefaultItem(popup, 0, TRUE);
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    }
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = *menu.items[i];
        std::string path = prefix + std::to_string(i + 1);
        if (item.submenu != nullptr && depth < kMaxMenuDepth) {
            HMENU child = BuildPopup(*item.submenu, path + "/", depth + 1, choices);
            AppendMenuA(popup, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(child), item.caption.c_str());
        } else if (item.submenu != nullptr) {
            AppendMenuA(popup, MF_STRING | MF_GRAYED, 0, item.caption.c_str());
        } else {
            choices.push_back({path, item.command});
            AppendMenuA(popup, MF_STRING | (item.checked != 0 ? MF_CHECKED : 0), choices.size(),
                        item.caption.c_str());
        }
    }
    return popup;
}

}  // namespace

extern "C" {

HWND __cdecl GetBBWnd() {
    LogLine({"GetBBWnd"});
    return MainWindow;
}

// Menus are kept by identifier, so a plug-in that rebuilds its menu on
// every click reuses one record. A menu without an identifier is always new.
Menu* __cdecl MakeNamedMenu(const char* title, const char* menu_id, int popup) {
    std::string id = TextOf(menu_id);
    Menu* menu = nullptr;
    auto known = menus_by_id.find(id);
    if (!id.empty() && known != menus_by_id.end()) {
        menu = known->second;
        menu->items.clear();
    } else {
        all_menus.push_back(std::make_unique<Menu>());
        menu = all_menus.back().get();
        menu->number = static_cast<int>(all_menus.size());
        if (!id.empty()) menus_by_id[id] = menu;
    }
    menu->title = TextOf(title);
    menu->popup = popup;
    LogLine({"MakeNamedMenu", menu->title, id, std::to_string(popup), MenuName(menu)});
    return menu;
}

void* __cdecl MakeMenuItem(Menu* menu, const char* caption, const char* command, int checked) {
    LogHeldHandles();
    LogLine({"MakeMenuItem", MenuName(menu), TextOf(caption), TextOf(command), std::to_string(checked)});
    Menu* owner = FindMenu(menu);
    if (owner == nullptr) return nullptr;
    MenuItem* item = AddItem(owner, caption);
    item->command = TextOf(command);
    item->checked = checked;
    return item;
}

void* __cdecl MakeSubmenu(Menu* parent, Menu* child, const char* caption) {
    LogLine({"MakeSubmenu", MenuName(parent), MenuName(child), TextOf(caption)});
    Menu* owner = FindMenu(parent);
    Menu* opened = FindMenu(child);
    if (owner == nullptr || opened == nullptr) return nullptr;
    MenuItem* item = AddItem(owner, caption);
    item->submenu = opened;
    return item;
}

// The plug-in calls this from inside its own message handling and expects
// it back at once, so the popup is shown later, from our own message.
void __cdecl ShowMenu(Menu* menu) {
    LogHeldHandles();
    LogLine({"ShowMenu", MenuName(menu)});
    Menu* shown = FindMenu(menu);
    if (shown == nullptr) return;
    last_shown = shown;
    if (Options.popup) PostMessageA(MainWindow, kShowPopupMessage, reinterpret_cast<WPARAM>(shown), 0);
}

}  // extern "C"

void ShowPopupNow(void* pointer) {
    Menu* menu = FindMenu(pointer);
    if (menu == nullptr) return;
    std::vector<PopupChoice> choices;
    HMENU popup = BuildPopup(*menu, "", 0, choices);
    std::string name = MenuName(menu);
    LogLine({"popup", name});

    POINT at = {};
    GetCursorPos(&at);
    // Without the foreground the menu would not close on a click elsewhere;
    // the WM_NULL after it lets a second click open the menu again.
    SetForegroundWindow(MainWindow);
    int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                                at.y, 0, MainWindow, nullptr);
    PostMessageA(MainWindow, WM_NULL, 0, 0);
    DestroyMenu(popup);

    if (chosen <= 0 || static_cast<size_t>(chosen) > choices.size()) {
        LogLine({"popup-closed", name, "none"});
        return;
    }
    PopupChoice choice = choices[chosen - 1];
    LogLine({"popup-closed", name, choice.path});
    CarryOut(choice.command);
}

bool ChooseMenuItem(const std::string& path) {
    Menu* menu = last_shown;
    const MenuItem* item = nullptr;
    size_t start = 0;
    while (menu != nullptr && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        size_t number = std::stoul(part);
        if (number == 0 || number > menu->items.size()) return false;
        item = menu->items[number - 1].get();
        if (slash == std::string::npos) break;
        menu = item->submenu;
        item = nullptr;
        start = slash + 1;
    }
    if (item == nullptr) return false;
    // An item that opens a submenu has no command of its own.
    if (item->submenu == nullptr) {
        std::string command = item->command;  // a broadcast may rebuild the menu under us
        CarryOut(command);
    }
    return true;
}

void FreeMenus() {
    last_shown = nullptr;
    menus_by_id.clear();
    all_menus.clear();
}
