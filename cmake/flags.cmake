# Warnings for every target of ours; sanitizer switches for the concurrency build.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(VORNIX_TSAN)
  add_compile_options(-fsanitize=thread -g -O1)
  add_link_options(-fsanitize=thread)
endif()

# vornix_warnings_as_errors(target): keep our own code warning-free.
function(vornix_strict target)
  target_compile_options(${target} PRIVATE -Werror=return-type -Wshadow=local)
endfunction()
