# What the Windows cross-build uses in place of the Linux build's system libraries.
#
# The picture decoders are Debian's sources of the Linux build's libraries, cross-built as
# static libraries into <build>/thirdparty/prefix by scripts/build-windows-libs.sh, and found
# through their own pkg-config files (never the build machine's).
#
# The header-only libraries (stb, CLI11) are Debian's, seen through a folder of links so that
# the cross compiler does not get the build machine's whole /usr/include. stb's decoders,
# encoder and resizer are compiled here (Debian ships them as a Linux shared library), with the
# same float rules as the rest of the code, so pictures come out as on Linux.
enable_language(RC)
set(VORNIX_HOST_INCLUDE /usr/include CACHE PATH "Where Debian's stb/ and CLI/ headers are")
set(vornix_shim ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${vornix_shim})
foreach(dir stb CLI)
  if(NOT EXISTS ${VORNIX_HOST_INCLUDE}/${dir})
    message(FATAL_ERROR "${VORNIX_HOST_INCLUDE}/${dir} not found: run scripts/setup.sh")
  endif()
  file(CREATE_LINK ${VORNIX_HOST_INCLUDE}/${dir} ${vornix_shim}/${dir} SYMBOLIC)
endforeach()
set(STB_INCLUDE_DIR ${vornix_shim})
set(CLI11_INCLUDE_DIR ${vornix_shim})

add_library(stb_lib STATIC ${PROJECT_SOURCE_DIR}/external/stb_impl.c)
target_include_directories(stb_lib PUBLIC ${vornix_shim})
set_source_files_properties(${PROJECT_SOURCE_DIR}/external/stb_impl.c PROPERTIES COMPILE_OPTIONS "-w")

# The resources are packed by a tool that runs on the build machine: a Linux build folder
# made first (scripts/build-windows.sh) hands over its generated table.
set(VORNIX_NATIVE_BUILD "" CACHE PATH "A Linux build folder whose resources/ the Windows build reuses")

if(VORNIX_IMAGE_LIBS)
  set(VORNIX_WINDOWS_LIBS ${CMAKE_BINARY_DIR}/thirdparty/prefix CACHE PATH
      "Where scripts/build-windows-libs.sh installed the cross-built picture decoders")
  if(NOT EXISTS ${VORNIX_WINDOWS_LIBS}/lib/pkgconfig/libtiff-4.pc)
    message(FATAL_ERROR "No cross-built picture decoders in ${VORNIX_WINDOWS_LIBS}: run "
                        "scripts/build-windows-libs.sh ${CMAKE_BINARY_DIR} (or -DVORNIX_IMAGE_LIBS=OFF)")
  endif()
  find_package(PkgConfig REQUIRED)
  set(ENV{PKG_CONFIG_LIBDIR} ${VORNIX_WINDOWS_LIBS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VORNIX_WINDOWS_LIBS})
endif()
