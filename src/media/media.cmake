# Images and spelling: libvips shrinks photos; the spelling resources are assembled into the core.
# The core opens libvips itself at the first shrink (media/vips_library.cc), so the programs are not
# linked with it; the tests and benchmarks draw their pictures with it and are.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
target_include_directories(wexa_core PRIVATE ${VIPS_INCLUDE_DIRS})
target_link_libraries(wexa_core PUBLIC ${CMAKE_DL_LIBS})
target_link_libraries(wexa_test_support PUBLIC PkgConfig::VIPS)

# The en_US dictionary is Debian's hunspell-en-us, assembled from where the package installs it
# (scripts/setup.sh installs it); our own word list sits in resources/dictionary.
set(WEXA_HUNSPELL_DIR "/usr/share/hunspell" CACHE PATH "Folder holding en_US.aff and en_US.dic")
foreach(f en_US.aff en_US.dic)
  if(NOT EXISTS "${WEXA_HUNSPELL_DIR}/${f}")
    message(FATAL_ERROR "${WEXA_HUNSPELL_DIR}/${f} is missing: install hunspell-en-us")
  endif()
endforeach()
file(GLOB spelling_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/dictionary/*)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/spelling_data.cc PROPERTIES
  COMPILE_DEFINITIONS "WEXA_RESOURCES_DIR=\"${CMAKE_SOURCE_DIR}/resources\";WEXA_HUNSPELL_DIR=\"${WEXA_HUNSPELL_DIR}\""
  OBJECT_DEPENDS "${spelling_resources};${WEXA_HUNSPELL_DIR}/en_US.aff;${WEXA_HUNSPELL_DIR}/en_US.dic")

# The loopback test server speaks TLS with a certificate it makes at start.
find_package(OpenSSL REQUIRED)
target_link_libraries(wexa_test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto)
