# Saved simulations are zstd-compressed with a CRC-32 (zlib) per section; machine definitions are XML.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNAL_ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(VORNAL_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
find_package(ZLIB REQUIRED)
target_link_libraries(twVornalCore ${core_scope} PkgConfig::VORNAL_ZSTD PkgConfig::VORNAL_PUGIXML ZLIB::ZLIB)
