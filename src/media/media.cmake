# Images and spelling: libvips shrinks photos; the spelling resources are assembled into the core.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
target_link_libraries(wexa_core PUBLIC PkgConfig::VIPS)

file(GLOB spelling_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/dictionary/*)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/spelling_data.cc PROPERTIES
  COMPILE_DEFINITIONS "WEXA_RESOURCES_DIR=\"${CMAKE_SOURCE_DIR}/resources\""
  OBJECT_DEPENDS "${spelling_resources}")

# The loopback test server speaks TLS with a certificate it makes at start.
find_package(OpenSSL REQUIRED)
target_link_libraries(wexa_test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto)
