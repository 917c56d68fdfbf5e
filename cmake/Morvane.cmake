# The functions that each folder's CMakeLists.txt calls. Sources are found by globbing, and
# everything after USES is linked.

# Precompiled headers make Clang about four times faster and gain GCC little, so only Clang has them.
function(_morvane_define_pch name)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
        file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/pch_${name}.cpp" CONTENT "")
        add_library(pch_${name} OBJECT "${PROJECT_BINARY_DIR}/pch_${name}.cpp")
        target_link_libraries(pch_${name} PRIVATE nlohmann_json::nlohmann_json fmt::fmt ${ARGN})
        target_precompile_headers(pch_${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${name}.h")
    endif()
endfunction()

# AUTOMOC does not notice a header that is merely added, so its stamp goes when the list changes.
function(_morvane_rescan_new_headers target)
    get_target_property(sources ${target} SOURCES)
    string(MD5 digest "${sources}")
    if(NOT digest STREQUAL "${MORVANE_SOURCES_OF_${target}}")
        set(MORVANE_SOURCES_OF_${target} "${digest}" CACHE INTERNAL "")
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    endif()
endfunction()

function(_morvane_configure target pch)
    _morvane_rescan_new_headers(${target})
    target_link_libraries(${target} PUBLIC ${ARGN})
    set_target_properties(${target} PROPERTIES AUTOMOC ON LINKER_LANGUAGE CXX)
    if(TARGET pch_${pch})
        target_precompile_headers(${target} REUSE_FROM pch_${pch})
    endif()
endfunction()

_morvane_define_pch(logic Qt6::Core)
_morvane_define_pch(widgets Qt6::Widgets)

# Adds those of the given folders below `root` that have a CMakeLists.txt.
function(morvane_add_folders root)
    file(GLOB present CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}/${root}"
         "${root}/*/CMakeLists.txt" "${root}/*/*/CMakeLists.txt")
    foreach(folder IN LISTS ARGN)
        if("${folder}/CMakeLists.txt" IN_LIST present)
            add_subdirectory("${root}/${folder}")
        endif()
    endforeach()
endfunction()

# morvane_library(<name> USES ...): the folder's logic, which is all but `ui/` and `main.cpp`.
function(morvane_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" *.h *.cpp)
    list(FILTER sources EXCLUDE REGEX "^ui/|^main\\.cpp$")
    add_library(${name} STATIC ${sources})
    _morvane_configure(${name} logic ${arg_USES})
endfunction()

# morvane_ui_library(<name> USES ...): the widgets and scene items in `ui/`, as <name>_ui.
function(morvane_ui_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ui/*.h ui/*.cpp)
    add_library(${name}_ui STATIC ${sources})
    _morvane_configure(${name}_ui widgets $<TARGET_NAME_IF_EXISTS:${name}> core Qt6::Widgets
                       ${arg_USES})
endfunction()

# morvane_program(<name> USES ...): an executable made of the folder's `main.cpp`.
function(morvane_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${arg_USES})
endfunction()

# morvane_tests(<name> [TIMEOUT <seconds>] USES ...): the folder's files as the test program
# <name>_tests. The time-out is for each test, and only keeps a broken one from hanging.
function(morvane_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" TIMEOUT USES)
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 600)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.h *.cpp)
    add_executable(${name}_tests ${sources})
    _morvane_configure(${name}_tests tests test_main ${arg_USES})
    gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()

# morvane_bench(<name> USES ...): adds <name>_bench.cpp to morvane-bench. The target bench_<name>
# builds these benchmarks alone, which is quicker while working on them.
function(morvane_bench name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
    add_library(${name}_benchmarks OBJECT ${name}_bench.cpp)
    _morvane_configure(${name}_benchmarks widgets bench_main ${arg_USES})
    target_link_libraries(morvane-bench PRIVATE ${name}_benchmarks)
    add_executable(bench_${name} EXCLUDE_FROM_ALL)
    target_link_libraries(bench_${name} PRIVATE ${name}_benchmarks)
endfunction()
