# Compiler flags for every target of ours, set in this one place: warnings (errors by default),
# the float rules, the sanitizer builds and the fuzz build. NanoVG's own sources opt out with
# -w (ui/), and the GTest and Google Benchmark headers come from system include folders, so
# the compiler does not warn about them. Clang builds only the fuzz targets here; it does not
# know GCC's spelling of the shadow warning.
add_compile_options(-Wall -Wextra -Werror=return-type -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()
if(VORNIX_WERROR)
  add_compile_options(-Werror)
endif()

# VORNIX_SANITIZE names the sanitizers of a build: "address;undefined", "thread", or empty.
# ThreadSanitizer cannot share a program with the others: each goes in a build folder of its
# own. -O1 keeps the sanitized runs fast enough while the reports still point at the right
# lines. The sanitizers' checks confuse GCC 12's flow analysis: it reports libstdc++'s own
# <regex> as maybe-uninitialized (GCC bug 105562). The normal build keeps that warning for our
# code.
set(VORNIX_SANITIZE "" CACHE STRING
    "Sanitizers to build with: address;undefined, thread, or empty for none")
set_property(CACHE VORNIX_SANITIZE PROPERTY STRINGS "" "address;undefined" "thread")
set(vornix_sanitize ${VORNIX_SANITIZE})
list(SORT vornix_sanitize)
# The fuzz targets (fuzz/) run everything of ours under AddressSanitizer and
# UndefinedBehaviorSanitizer, and every target is instrumented for libFuzzer's coverage;
# only the fuzz programs themselves link libFuzzer's main.
if(VORNIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORNIX_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT vornix_sanitize)
    set(vornix_sanitize "address;undefined")
  elseif(NOT vornix_sanitize STREQUAL "address;undefined")
    message(FATAL_ERROR "VORNIX_FUZZ runs under address;undefined, not VORNIX_SANITIZE='${VORNIX_SANITIZE}'")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
set(vornix_sanitizer_warnings "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(vornix_sanitizer_warnings -Wno-maybe-uninitialized)
endif()
if(vornix_sanitize STREQUAL "thread")
  add_compile_options(-fsanitize=thread -g -O1 ${vornix_sanitizer_warnings})
  add_link_options(-fsanitize=thread)
elseif(vornix_sanitize STREQUAL "address;undefined")
  # Any undefined behaviour aborts the program, so a test that hits it fails.
  set(vornix_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${vornix_sanitizer_flags} -g -O1 ${vornix_sanitizer_warnings})
  add_link_options(${vornix_sanitizer_flags})
elseif(vornix_sanitize)
  message(FATAL_ERROR "VORNIX_SANITIZE='${VORNIX_SANITIZE}' is not a build we make: use "
                      "'address;undefined', 'thread' (never both in one build) or leave it empty")
endif()
# Build folders made before VORNIX_SANITIZE kept the two switches it replaces in their cache;
# one that asks for a build other than the one the folder was made for is refused.
foreach(old_switch VORNIX_ASAN VORNIX_TSAN)
  if(${old_switch})
    if((old_switch STREQUAL "VORNIX_ASAN" AND NOT vornix_sanitize STREQUAL "address;undefined")
       OR (old_switch STREQUAL "VORNIX_TSAN" AND NOT vornix_sanitize STREQUAL "thread"))
      message(FATAL_ERROR "${old_switch} is gone: use -DVORNIX_SANITIZE=address;undefined or "
                          "-DVORNIX_SANITIZE=thread, and -U${old_switch}")
    endif()
  endif()
  unset(${old_switch} CACHE)
endforeach()

# GCC on Win64 keeps the stack 16-byte aligned but may spill 256- and 512-bit registers with
# aligned moves, which fault when a slot is not 32/64-byte aligned: the assembler turns every
# aligned vector move into an unaligned one (the same speed on aligned data).
if(WIN32)
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()
