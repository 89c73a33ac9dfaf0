# What the installed files are made of: the manual page and the bash completion, both written
# from the program's help, and the version the program shows (project()'s). Run with bash on
# the build machine, so not in the Windows build.
if(WIN32)
  return()
endif()
add_test(NAME man_page COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package/man_page_test.sh
         ${PROJECT_SOURCE_DIR} $<TARGET_FILE:vornix> ${PROJECT_VERSION})
add_test(NAME bash_completion COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package/completion_test.sh
         ${PROJECT_SOURCE_DIR} $<TARGET_FILE:vornix>)
string(REPLACE "." "\\." vornix_version_pattern ${PROJECT_VERSION})
add_test(NAME version_flag COMMAND vornix --version)
set_tests_properties(version_flag PROPERTIES
  PASS_REGULAR_EXPRESSION "^vornix ${vornix_version_pattern}\nLicences of the libraries it carries: [^\n]*THIRD-PARTY-NOTICES\\.txt\n$")
