# What `cmake --install` lays out and the Debian package carries: the program in bin/, the
# module in lib/vornix/ (where `vornix apply` looks, from bin/../lib/vornix), the GIMP
# plug-in in GIMP 2.10's own plug-in folder, the manual page and bash completion (both
# written from the program's help at build time), the README and the licences. The Windows
# archive is packed by scripts/package.sh from the cross-build's files instead.
if(WIN32)
  return()
endif()

# The manual page and the completion need the program to run, so they come after it.
find_program(VORNIX_HELP2MAN help2man)
if(NOT VORNIX_HELP2MAN)
  message(FATAL_ERROR "help2man not found: run scripts/setup.sh")
endif()
set(vornix_man_page ${PROJECT_BINARY_DIR}/man/vornix.1)
add_custom_command(
  OUTPUT ${vornix_man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -DVORNIX=$<TARGET_FILE:vornix> -DHELP2MAN=${VORNIX_HELP2MAN}
          -DOUT=${vornix_man_page} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  DEPENDS vornix ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  COMMENT "Writing the manual page vornix(1) from the program's help")
set(vornix_completion ${PROJECT_BINARY_DIR}/completion/vornix)
add_custom_command(
  OUTPUT ${vornix_completion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/completion
  COMMAND ${VORNIX_FONT_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/bash_completion.py
          $<TARGET_FILE:vornix> ${vornix_completion}
  DEPENDS vornix ${PROJECT_SOURCE_DIR}/cmake/bash_completion.py
  COMMENT "Writing the bash completion from the program's help")
add_custom_target(vornix_docs ALL DEPENDS ${vornix_man_page} ${vornix_completion})

install(TARGETS vornix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vornix_module)
  install(TARGETS vornix_module LIBRARY DESTINATION lib/vornix)
endif()
if(TARGET vornix_gimp)
  # GIMP's system plug-in folder, taken relative to GIMP's own prefix so that a --prefix or
  # DESTDIR install stays inside its tree; GIMP runs plug-ins/<name>/<name>.
  pkg_get_variable(vornix_gimp_libdir gimp-2.0 gimplibdir)
  pkg_get_variable(vornix_gimp_prefix gimp-2.0 prefix)
  cmake_path(RELATIVE_PATH vornix_gimp_libdir BASE_DIRECTORY ${vornix_gimp_prefix})
  set(VORNIX_GIMP_PLUGIN_DIR ${vornix_gimp_libdir}/plug-ins/vornix CACHE STRING
      "Where the GIMP plug-in is installed, relative to the prefix (GIMP reads ${vornix_gimp_prefix}/${vornix_gimp_libdir}/plug-ins)")
  install(TARGETS vornix_gimp RUNTIME DESTINATION ${VORNIX_GIMP_PLUGIN_DIR})
endif()
install(FILES ${vornix_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${vornix_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES README.md THIRD-PARTY-NOTICES.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY licenses DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: scripts/package.sh builds it into dist/. Its dependencies are what
# dpkg-shlibdeps finds the installed programs need; zenity is what the save dialog calls. It
# installs under /usr, the prefix the package's build is configured with (its `vornix
# --version` names the notices there).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vornix developers <vornix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grows a reaction-diffusion pattern over a picture")
set(CPACK_PACKAGE_DESCRIPTION
    "Stripes and spots that follow a picture's edges, grown live in a window or headless: the program vornix, the filter module it drives, and a filter for GIMP 2.10.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS zenity)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
include(CPack)
