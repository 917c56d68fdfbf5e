# The libraries we build on. Their Debian packages are listed in scripts/packages.txt.

find_package(Qt6 6.4 REQUIRED COMPONENTS
             Core DBus Gui Widgets Svg Network WebSockets Multimedia Test)
# Qt Test defines macros that differ by folder, which would rule out a shared precompiled header.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
find_package(Qt6Keychain REQUIRED)       # Qt6Keychain::Qt6Keychain
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)           # SQLite::SQLite3
find_package(SQLiteCpp REQUIRED)         # SQLiteCpp
find_package(ZLIB REQUIRED)              # ZLIB::ZLIB
find_package(PkgConfig REQUIRED)
pkg_check_modules(sodium REQUIRED IMPORTED_TARGET libsodium) # PkgConfig::sodium
pkg_check_modules(libzip REQUIRED IMPORTED_TARGET libzip) # PkgConfig::libzip
