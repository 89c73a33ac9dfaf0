# Compiler flags for every target of ours, set in this one place: warnings (errors by default),
# the float rules, and the sanitizer builds. NanoVG's own sources opt out with -w (ui/), and
# the GTest and Google Benchmark headers come from system include folders, so the compiler
# does not warn about them.
add_compile_options(-Wall -Wextra -Werror=return-type -Wshadow=local
                    -ffp-contract=off -fno-fast-math)
if(VORNIX_WERROR)
  add_compile_options(-Werror)
endif()

if(VORNIX_TSAN AND VORNIX_ASAN)
  message(FATAL_ERROR "VORNIX_TSAN and VORNIX_ASAN cannot be combined: use two build folders")
endif()
# -O1 keeps the sanitized runs fast enough while the reports still point at the right lines.
# The sanitizers' checks confuse GCC 12's flow analysis: it reports libstdc++'s own <regex>
# as maybe-uninitialized (GCC bug 105562). The normal build keeps that warning for our code.
if(VORNIX_TSAN)
  add_compile_options(-fsanitize=thread -g -O1 -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=thread)
endif()
if(VORNIX_ASAN)
  # Any undefined behaviour aborts the program, so a test that hits it fails.
  set(vornix_asan_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${vornix_asan_flags} -g -O1 -Wno-maybe-uninitialized)
  add_link_options(${vornix_asan_flags})
endif()

# GCC on Win64 keeps the stack 16-byte aligned but may spill 256- and 512-bit registers with
# aligned moves, which fault when a slot is not 32/64-byte aligned: the assembler turns every
# aligned vector move into an unaligned one (the same speed on aligned data).
if(WIN32)
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()
