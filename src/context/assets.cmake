# The embedded UI. pack_ui turns a built UI folder into the C++ source of an asset table; each
# program links exactly one table: the release UI, or for test builds the UI with harness pages.
set(WEXA_SRC_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
add_executable(pack_ui ${CMAKE_CURRENT_LIST_DIR}/../hosts/pack_ui_main.cc ${CMAKE_CURRENT_LIST_DIR}/asset_pack.cc)
target_include_directories(pack_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(pack_ui PRIVATE ZLIB::ZLIB PkgConfig::GIO)

# wexa_ui_asset_table(<target> <built UI folder>): an object library holding embedded_ui_assets().
function(wexa_ui_asset_table target dist)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dist}/*")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:pack_ui> ${dist} ${out}
    DEPENDS pack_ui ${files}
    COMMENT "Packing the UI from ${dist}"
    VERBATIM)
  add_library(${target} OBJECT ${out})
  target_include_directories(${target} PRIVATE ${WEXA_SRC_DIR})
endfunction()

wexa_ui_asset_table(wexa_ui_assets ${WEXA_UI_DIST})
target_link_libraries(wexa_tests PRIVATE wexa_ui_assets)
