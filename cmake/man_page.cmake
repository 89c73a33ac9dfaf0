# Writes the manual page vornix(1) from the program's own help, with help2man: the page's
# body is `vornix --help`, and a COMMANDS section holds every subcommand's `--help` as the
# program prints it, so the page never says less than the program does.
#   cmake -DVORNIX=path/to/vornix -DHELP2MAN=help2man -DOUT=vornix.1 -P man_page.cmake
foreach(var VORNIX HELP2MAN OUT)
  if(NOT ${var})
    message(FATAL_ERROR "man_page.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${VORNIX} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${VORNIX} --help failed (${rc})")
endif()
# The subcommands are the indented names of the help's "Subcommands:" list.
string(REGEX MATCH "\nSubcommands:\n(  [^\n]*\n)+" list "${help}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "${list}")
if(NOT names)
  message(FATAL_ERROR "no subcommands found in `${VORNIX} --help`")
endif()

set(include "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${VORNIX} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${VORNIX} ${name} --help failed (${rc})")
  endif()
  # Shown as printed (no filling); roff's escape character and its control characters at
  # the start of a line are made plain text, and a dash stays the minus sign one types.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND include ".SS \"vornix ${name}\"\n.nf\n${text}.fi\n")
endforeach()

get_filename_component(dir ${OUT} DIRECTORY)
file(WRITE ${dir}/vornix-commands.h2m "${include}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --include=${dir}/vornix-commands.h2m
          "--name=grow a reaction-diffusion pattern over a picture" --output=${OUT} ${VORNIX}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed (${rc})")
endif()
