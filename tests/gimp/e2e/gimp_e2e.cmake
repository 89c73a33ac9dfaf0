# The plug-in inside the real GIMP (gimp-console-2.10 with Script-Fu batches, and the window
# under the test display). One process runs each group of cases, so that GIMP starts once for
# the batch the cases share. Left out of the sanitizer builds: GIMP itself is not built for
# them, and a sanitized plug-in inside it reports GIMP's and GLib's allocations as its own.
if(VORNIX_SANITIZE)
  return()
endif()
pkg_get_variable(VORNIX_GIMP_LIB_DIR gimp-2.0 gimplibdir)
add_executable(vornix_gimp_e2e_tests ${CMAKE_CURRENT_SOURCE_DIR}/gimp/e2e/batch_e2e_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gimp/e2e/window_e2e_test.cpp)
target_include_directories(vornix_gimp_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}
  ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(vornix_gimp_e2e_tests PRIVATE
  VORNIX_SAMPLES_DIR="${VORNIX_SAMPLES_DIR}"
  VORNIX_BINARY_DIR="${PROJECT_BINARY_DIR}"
  VORNIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  VORNIX_GIMP_PLUGIN_DIR="${VORNIX_GIMP_LIB_DIR}/plug-ins")
target_link_libraries(vornix_gimp_e2e_tests PRIVATE vornix_platform vornix_formats vornix_image GTest::gtest
  GTest::gtest_main Threads::Threads)
add_dependencies(vornix_gimp_e2e_tests vornix_gimp vornix)
add_test(NAME gimp_plugin_batch COMMAND vornix_gimp_e2e_tests --gtest_filter=GimpBatch.*)
add_test(NAME gimp_plugin_window COMMAND vornix_gimp_e2e_tests --gtest_filter=GimpWindow.*)
set_tests_properties(gimp_plugin_batch gimp_plugin_window PROPERTIES TIMEOUT 600)
# The window cases move the display's one pointer, as the other window tests do.
set_tests_properties(gimp_plugin_window PROPERTIES RESOURCE_LOCK x_display)
