# Fails when a source file includes a header of a higher folder, or logic includes one of `ui/`.
# The linker cannot see either when only inline code is used.
# Usage: cmake -DROOT=<repository> -P CheckLayers.cmake

include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

function(layer_of path result)
    string(REGEX MATCH "^[a-z]+/[a-z_]+" folder "${path}")
    list(FIND MORVANE_LAYERS "${folder}" layer)
    set(${result} ${layer} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}/src" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
foreach(source IN LISTS sources)
    layer_of("${source}" own_layer)
    file(STRINGS "${ROOT}/src/${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        layer_of("${header}" used_layer)
        if(used_layer GREATER own_layer)
            message(SEND_ERROR "${source} includes ${header}, which lies above it")
        elseif(header MATCHES "/ui/" AND NOT source MATCHES "/ui/|/main.cpp$")
            message(SEND_ERROR "${source} is outside ui/ but includes ${header}")
        endif()
    endforeach()
endforeach()
