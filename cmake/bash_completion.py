#!/usr/bin/env python3
"""Writes vornix's bash completion from the program's own help, so it offers exactly the
subcommands and options the program has:
    bash_completion.py path/to/vornix OUTPUT
Words after an option that takes a FILE or PATH, and the positional arguments, complete as
file names; an option with a set of choices ({rgb,gray,...}) completes to them; any other
value (a number, a rectangle) gets nothing, rather than a file name that would be wrong."""
import re
import subprocess
import sys

# CLI11's option lines: "  -o,--output FILE REQUIRED   text", "  --document MODE:{a,b}",
# "  -m,--max-side M=1024   text" (a value's type or choices after ':', its default after '=').
OPTION = re.compile(r"^  ((?:-[A-Za-z0-9],)?--[a-z0-9-]+)(?: ([A-Z][A-Z,]*)([:=]\S+)?)?(?:\s|$)")
COMMAND = re.compile(r"^  ([a-z][a-z0-9-]*)\s")


def help_of(vornix, *args):
    return subprocess.run([vornix, *args, "--help"], check=True, capture_output=True,
                          text=True).stdout


def section(text, title):
    """The indented lines under "Title:", up to the first empty line."""
    lines, inside = [], False
    for line in text.splitlines():
        if line == title + ":":
            inside = True
        elif inside and not line.strip():
            break
        elif inside:
            lines.append(line)
    return lines


def option_lines(text):
    """The lines of "Options:" and of every group of options after it ("Presets:", ...): a
    section whose first line is an option; the footer's prose sections are not."""
    lines = []
    titles = [line[:-1] for line in text.splitlines() if re.match(r"^[A-Z][A-Za-z ]*:$", line)]
    for title in titles:
        body = section(text, title)
        if title == "Options" or (body and body[0].startswith("  -")):
            lines += body
    return lines


def parse_options(text):
    """(names, kind, choices) per option: kind is 'flag', 'file', 'choice' or 'value'."""
    options = []
    for line in option_lines(text):
        m = OPTION.match(line)
        if not m:
            continue
        names, value, detail = m.group(1).split(","), m.group(2), m.group(3) or ""
        choices = re.match(r":\{([^}]*)\}", detail)
        if not value:
            options.append((names, "flag", []))
        elif choices:
            options.append((names, "choice", choices.group(1).split(",")))
        elif value in ("FILE", "PATH"):
            options.append((names, "file", []))
        else:
            options.append((names, "value", []))
    return options


def spaced(words):
    return " ".join(words)


def main():
    vornix, out = sys.argv[1], sys.argv[2]
    top = help_of(vornix)
    commands = [COMMAND.match(line).group(1) for line in section(top, "Subcommands")
                if COMMAND.match(line)]
    if not commands:
        sys.exit(f"no subcommands in `{vornix} --help`")
    top_words = [n for names, _, _ in parse_options(top) for n in names] + commands

    cases = []
    for command in commands:
        text = help_of(vornix, command)
        options = parse_options(text)
        words = [n for names, _, _ in options for n in names]
        values = []
        for names, kind, choices in options:
            pattern = "|".join(names)
            if kind == "file":
                values.append(f"        {pattern}) _vornix_files; return ;;")
            elif kind == "choice":
                values.append(f"        {pattern}) _vornix_words \"{spaced(choices)}\"; return ;;")
            elif kind == "value":
                values.append(f"        {pattern}) return ;;")
        positional = "_vornix_files" if section(text, "Positionals") else ":"
        cases.append(f"""    {command})
      case $prev in
{chr(10).join(values) if values else "        '') ;;"}
      esac
      if [[ $cur == -* ]]; then _vornix_words "{spaced(words)}"; else {positional}; fi
      ;;""")

    script = f"""# bash completion for vornix, written from its help when it was built.
_vornix_words() {{
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}}
_vornix_files() {{
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}}
_vornix() {{
  local cur=${{COMP_WORDS[COMP_CWORD]}} prev=${{COMP_WORDS[COMP_CWORD - 1]}} command="" i
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${{COMP_WORDS[i]}} in
      {"|".join(commands)}) command=${{COMP_WORDS[i]}}; break ;;
    esac
  done
  case $command in
    '') _vornix_words "{spaced(top_words)}" ;;
{chr(10).join(cases)}
  esac
}}
complete -F _vornix vornix
"""
    with open(out, "w") as f:
        f.write(script)


if __name__ == "__main__":
    main()
