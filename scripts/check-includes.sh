#!/usr/bin/env bash
# Fails when a folder of src/ includes a project header from a folder it may
# not depend on: the layers point one way (commands -> shell -> class files
# and console; the teacher's commands -> class files and console), and the
# command families are peers that never include each other.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src"

# The folders each folder may include from, besides itself.
allowed() {
  case "$1" in
    console) echo "console/store" ;;
    console/store) echo "console" ;;
    classfiles) echo "console" ;;
    shell) echo "console" ;;
    commands/common) echo "console classfiles shell" ;;
    commands/*) echo "console classfiles shell commands/common" ;;
    commands) echo "console classfiles shell commands/common commands/wordlists commands/reports commands/spelltest" ;;
    # The teacher's commands never use the shell or the screen: the class
    # files and the parts of the console that console_part names.
    teacher/cli) echo "console" ;;
    teacher/rows) echo "console classfiles" ;;
    teacher/renderers) echo "console classfiles teacher/cli teacher/rows" ;;
    # A command declares itself in the dispatch header.
    teacher/commands) echo "console classfiles teacher/cli teacher/rows teacher/renderers teacher" ;;
    teacher) echo "console teacher/cli teacher/commands" ;;
    # The reader of documents implements the interface teacher/cli/ declares
    # and knows nothing else of the program; its module opens it.
    teacher/documents) echo "teacher/cli" ;;
    teacher/documents/module) echo "teacher/cli teacher/documents" ;;
    # A teacher's command on a class folder: the dispatch, the folder's
    # client and the modules that carry its requests.
    classfolder_command) echo "console teacher teacher/cli present/classfolder present/modules" ;;
    # The web program's teacher view runs the teacher's commands on the
    # page's class, and asks for the teacher's word on the page's devices;
    # the web backends never include it.
    web) echo "console classfiles commands/common teacher teacher/cli teacher/rows teacher/renderers present/common present/web" ;;
    # Start-up reads the settings for the backends and opens them; nothing
    # but the programs' entry points includes it.
    startup) echo "console present/common present/printer present/sound present/speech" ;;
    startup/desktop) echo "console startup present/common present/modules present/printer present/sound present/speech present/terminal" ;;
    # The shared rooms of the backends: the clock and settings, the picture,
    # the sound's samples.
    present/common | present/picture | present/audio) echo "console" ;;
    present/web) echo "console present/common present/picture present/audio" ;;
    present/window) echo "console present/common present/picture" ;;
    present/sound) echo "console present/common present/audio" ;;
    present/sdl_sound) echo "console present/common present/audio" ;;
    present/curl) echo "console present/common present/classfolder" ;;
    # A module's entry file opens its backend.
    present/*/module) echo "console ${1%/module}" ;;
    present/*) echo "console present/common" ;;
    *) echo "*" ;;  # the program's own wiring (main.cpp) and tools
  esac
}

# Of the console, the teacher's commands take only what works without the
# screen, the keyboard and the speaker: the character set, failures, number
# forms and text operations, the printer, the teacher's word's hasher and the
# file store.
console_part() {
  case "$1" in
    teacher | teacher/*)
      echo "console/cp437.hpp console/failure.hpp console/number_form.hpp console/text_ops.hpp" \
        "console/printer.hpp console/printer_port.hpp console/word_hasher.hpp console/store/*" ;;
    *) echo "*" ;;
  esac
}

status=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=$(dirname "$rel")
  [ "$folder" = . ] && continue
  permitted=$(allowed "$folder")
  [ "$permitted" = "*" ] && continue
  while IFS= read -r header; do
    target=$(dirname "$header")
    [ "$target" = "$folder" ] && continue
    ok=no
    # A permitted folder's sub-rooms (console/store/) come with it.
    for p in $permitted; do
      case "$target" in "$p" | "$p"/*) ok=yes ;; esac
    done
    if [ $ok = no ]; then
      echo "check-includes: $rel includes \"$header\", but $folder/ may not depend on $target/" >&2
      status=1
      continue
    fi
    case "$target" in console | console/*) ;; *) continue ;; esac
    part=$(console_part "$folder")
    [ "$part" = "*" ] && continue
    ok=no
    for p in $part; do
      # shellcheck disable=SC2053  # the entries are patterns
      [[ $header == $p ]] && ok=yes
    done
    if [ $ok = no ]; then
      echo "check-includes: $rel includes \"$header\", but $folder/ takes of the console only: $part" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.hpp' | sort)
[ $status -eq 0 ] && echo "check-includes: every folder includes only what it may"
exit $status
