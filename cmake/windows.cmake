# The Windows tree: the plug-in DLL, the stand-ins and the Wine tests.
enable_language(RC)

set(TRACKPICK_WARNINGS -Wall -Wextra -Wno-cast-function-type)
# Static runtime: the DLL and the programs need only system DLLs.
set(TRACKPICK_STATIC_LINK -static -static-libgcc -static-libstdc++)

# The DLL's code, the portable core as linked into it included, carries no
# C++ runtime: no exceptions, no RTTI, and on 32-bit no unwind tables (x64
# keeps its SEH tables, which the platform's stack walk needs). -O2 over the
# release build's -O3: the same speed for this code at a smaller size.
set(TRACKPICK_DLL_FLAGS -O2 -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND TRACKPICK_DLL_FLAGS -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()

add_library(trackpick_core STATIC ${TRACKPICK_CORE_SOURCES})
target_compile_options(trackpick_core PRIVATE ${TRACKPICK_WARNINGS} ${TRACKPICK_DLL_FLAGS})

# Import library for the shell's five functions, made from bb_sdk/Blackbox.def.
set(BLACKBOX_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/libblackbox_imports.a)
add_custom_command(
    OUTPUT ${BLACKBOX_IMPORT_LIB}
    COMMAND ${CMAKE_DLLTOOL} -d ${CMAKE_CURRENT_SOURCE_DIR}/bb_sdk/Blackbox.def -l ${BLACKBOX_IMPORT_LIB}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bb_sdk/Blackbox.def
    COMMENT "Import library for Blackbox.exe")
add_custom_target(blackbox_imports DEPENDS ${BLACKBOX_IMPORT_LIB})

add_library(bbtrackpick SHARED
    plugin/plugin.cpp
    plugin/settings.cpp
    plugin/window_proc.cpp
    plugin/about.cpp
    plugin/plugin.def
    TaskBar/tray_icon.cpp
    bb_sdk/host.cpp
    bb_sdk/load_check.cpp
    WinAmpControl/player.cpp
    WinAmpControl/player_folder.cpp
    WinAmpControl/playlist_file.cpp
    WinAmpControl/track_tag_file.cpp
    WinAmpControl/track_name.cpp
    tags/tag_file.cpp
    menus/playlist_menu.cpp
    menus/plugin_menu.cpp
    resources/trackpick.rc)
# Linked by the C driver: no libstdc++ and no threads library, only the C
# runtime every Windows has (msvcrt.dll), the system DLLs and Blackbox.exe.
set_target_properties(bbtrackpick PROPERTIES PREFIX "" OUTPUT_NAME bbtrackpick LINKER_LANGUAGE C)
target_compile_options(bbtrackpick PRIVATE ${TRACKPICK_WARNINGS} ${TRACKPICK_DLL_FLAGS})
add_dependencies(bbtrackpick blackbox_imports)
# The release DLL ships without symbols and without unreferenced code or data.
target_link_options(bbtrackpick PRIVATE -static-libgcc $<$<CONFIG:Release>:-s -Wl,--gc-sections>)
target_link_libraries(bbtrackpick PRIVATE trackpick_core ${BLACKBOX_IMPORT_LIB} user32 shell32 advapi32)

# Time limits of the Wine tests. Each Wine test runs in a session of its
# own (scripts/wine-session.sh); the session stops the test at its limit,
# which counts the test alone (TRACKPICK_TEST_LIMIT), and ctest's limit adds
# the session's set-up and removal, which wait for a free moment on a busy
# machine (Xvfb starts take turns) but never for the test. A limit is about
# ten times what the test takes on an idle 15-core machine, over three times
# what it took on 2 cores beside a second `make test` (docs/testing.md), so
# it stops a hung test, not a slow machine.
set(TRACKPICK_SESSION_ALLOWANCE 300)
# The optimisation of the test programs (tests/wine, the stand-ins' own
# checks): they wait on Wine, not on their own code.
set(TRACKPICK_TEST_OPTIMIZATION -O1)
function(trackpick_test_limit name limit)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT TRACKPICK_TEST_LIMIT=${limit})
    math(EXPR whole "${limit} + ${TRACKPICK_SESSION_ALLOWANCE}")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${whole})
endfunction()

add_subdirectory(standins/host)
add_subdirectory(standins/player)
add_subdirectory(standins/demo)
add_subdirectory(tests/wine)
add_subdirectory(bench/wine)
