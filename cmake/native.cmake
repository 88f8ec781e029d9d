# The native tree: the portable core with sanitizers, its unit tests, fuzz
# targets and benchmarks.
option(TRACKPICK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(TRACKPICK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra)

add_library(trackpick_core STATIC ${TRACKPICK_CORE_SOURCES} ${TRACKPICK_CORE_TOOL_SOURCES})

add_subdirectory(tests/unit)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory(fuzz)
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
