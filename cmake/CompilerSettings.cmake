# Language level, warnings, linker and sanitizers: the same for every target.

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

# Let every library compile without waiting for the ones it uses.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

add_compile_definitions(QT_NO_KEYWORDS JSON_USE_IMPLICIT_CONVERSIONS=0)

# Plain structs are filled with designated initializers that leave the other members at their
# defaults. Prices must round alike everywhere, so no multiply and add are fused.
add_compile_options(-Wall -Wextra -Wnon-virtual-dtor -Werror -Wno-missing-field-initializers
                    -ffp-contract=off -fPIC -pthread -ffunction-sections -fdata-sections)
add_link_options(-fuse-ld=mold -pthread LINKER:--gc-sections)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without a timestamp a precompiled header can be kept in a compiler cache.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

if(MORVANE_SANITIZERS)
    add_compile_options(-fsanitize=${MORVANE_SANITIZERS} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${MORVANE_SANITIZERS})
endif()
