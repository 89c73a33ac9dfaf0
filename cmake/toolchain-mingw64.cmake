# Cross-building the Windows module and programs on Debian with mingw-w64 (posix threads, so
# std::thread works). Used by scripts/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORNIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNIX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VORNIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Hosts load the module with LoadLibraryEx and look for its dependent DLLs beside themselves,
# so nothing but system DLLs may be needed: libgcc, libstdc++ and winpthread go in statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs through Wine.
find_program(VORNIX_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(VORNIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNIX_WINE})
endif()
