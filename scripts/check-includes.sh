#!/usr/bin/env bash
# Checks that every source file includes only what its CMake target links, so the layers'
# arrows hold in the code and not only in the build:
#   core/<m>       its own module and the modules its lumivid_core_module line depends on,
#                  read from core/CMakeLists.txt with their own dependencies in turn;
#                  FFmpeg only where media is among them; never Qt Widgets, X11 or xcb
#   platform/      itself alone and the shared error header; FFmpeg's device inputs (camera,
#                  microphone); never Qt Widgets
#   kit/           the kit alone, so that it builds on its own
#   app/polish     itself, app/log, core/common and platform (motion, the toast queue, effects)
#   app/theme      itself, app/polish, app/log, core/common, platform and the kit's demo anchors
#                  (tokens and controls; not the updater, with its signature and archive libraries)
#   app/log        itself alone (the application's logging categories, below every screen)
#   app/hooks      itself, app/log, core and platform (the shell runs them; they know no screen)
#   app/hooks/ui_self_test  as the hooks, and the models it drives: the library, the editor, the
#                  Render sheet's job and the toasts (never the shell, which hands it the rest)
#   app/snapshots  itself, the hooks, the screens below the shell (editor, editor window, Render
#                  sheet, recorder, library, welcome), the settings store, the design system and
#                  core (the shell hands it its windows; it never includes the shell)
#   app/welcome    itself, the design system, the library, the settings store and core (the
#                  shell keeps the tour's place and passes it in)
#   app/<other>    anything of ours; never FFmpeg, X11 or xcb (the UI goes through core)
#   tests/core/<m> what the module may include, plus the test support
# Prints each violation as file:line and fails when there is one.
# Usage: scripts/check-includes.sh [source folder]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

declare -A deps=()
while read -r name rest; do
  deps[$name]="$rest"
done < <(sed -n 's/^lumivid_core_module(\([a-z_]*\)\(.*\))$/\1 \2/p' core/CMakeLists.txt |
  sed -E 's/ LIBS .*//; s/ DEPS / /')

# The module and everything below it, one name a line.
closure() {
  local pending=("$1") seen=" " m
  while ((${#pending[@]})); do
    m="${pending[0]}"
    pending=("${pending[@]:1}")
    if [[ "$seen" == *" $m "* ]]; then continue; fi
    seen+="$m "
    # shellcheck disable=SC2206
    pending+=(${deps[$m]:-})
  done
  echo "$seen"
}

failures=0
report() {
  echo "$1: includes $2 ($3)"
  failures=$((failures + 1))
}

widget_headers='^(QtWidgets/|QWidget|QApplication|QAbstractButton|QLabel|QPushButton|QDialog|QMainWindow|QStyle|QMenu|QSystemTrayIcon|QMessageBox|Q[VH]BoxLayout|QGridLayout|QLayout|QScrollArea|QLineEdit|QCheckBox|QSlider|QToolButton|QGraphics)'
ffmpeg_headers='^(libav|libsw|libpostproc)'
x11_headers='^(X11/|xcb/)'

# The rule of one file: what of ours it may include (prefixes, space separated), then whether
# FFmpeg, Qt Widgets and X11 headers are allowed. Sets `rule`; empty for a file not checked.
declare -A module_allowed=() module_ffmpeg=()
for module in "${!deps[@]}"; do
  below="$(closure "$module")"
  module_allowed[$module]=""
  for m in $below; do module_allowed[$module]+="core/$m/ "; done
  module_ffmpeg[$module]=no
  if [[ "$below" == *" media "* ]]; then module_ffmpeg[$module]=yes; fi
done

rule_of() {
  local file="$1" module
  rule=""
  case "$file" in
    core/*/*)
      module="${file#core/}"; module="${module%%/*}"
      if [[ -n "${module_allowed[$module]:-}" ]]; then rule="${module_allowed[$module]}|${module_ffmpeg[$module]}|no|no"; fi ;;
    tests/core/*/*)
      module="${file#tests/core/}"; module="${module%%/*}"
      if [[ -n "${module_allowed[$module]:-}" ]]; then
        rule="${module_allowed[$module]} support/ tests/|${module_ffmpeg[$module]}|no|no"
      fi ;;
    platform/*) rule="platform/ core/common/error.h core/common/thread_handover.h|yes|no|yes" ;;
    kit/*) rule="pivora/|no|yes|no" ;;
    app/polish/*) rule="app/polish/ app/log/ core/common/ platform/|no|yes|no" ;;
    app/theme/*) rule="app/theme/ app/polish/ app/log/ core/common/ platform/ pivora/demo_anchors.h|no|yes|no" ;;
    app/log/*) rule="app/log/|no|no|no" ;;
    app/hooks/ui_self_test*) rule="app/hooks/ app/log/ app/library/ app/editor/ app/render_sheet/ app/polish/ core/ platform/|no|no|no" ;;
    app/hooks/*) rule="app/hooks/ app/log/ core/ platform/|no|no|no" ;;
    app/snapshots/*) rule="app/snapshots/ app/hooks/ app/log/ app/editor/ app/editor_window/ app/render_sheet/ app/recorder/ app/library/ app/welcome/ app/settings/settings_store.h app/theme/ app/polish/ core/ platform/|no|yes|no" ;;
    app/welcome/*) rule="app/welcome/ app/theme/ app/polish/ app/library/ app/settings/settings_store.h core/|no|yes|no" ;;
    app/*) rule="app/ core/ platform/ pivora/|no|yes|no" ;;
  esac
}

# One pass over every include line of the checked folders.
while IFS= read -r line; do
  file="${line%%:*}"
  rest="${line#*:}"
  number="${rest%%:*}"
  text="${rest#*:}"
  case "$file" in *.cpp | *.h) ;; *) continue ;; esac
  rule_of "$file"
  if [[ -z "$rule" ]]; then continue; fi
  IFS='|' read -r allowed ffmpeg widgets x11 <<< "$rule"
  if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    header="${BASH_REMATCH[1]}"
    # A file beside this one, or in a sibling test folder.
    if [[ "$header" != */* || "$header" == ../* ]]; then continue; fi
    case "$header" in core/* | app/* | platform/* | pivora/* | kit/* | support/* | tests/*) ;; *) continue ;; esac
    ok=no
    for prefix in $allowed; do
      if [[ "$header" == "$prefix"* ]]; then ok=yes; fi
    done
    if [[ $ok == no ]]; then report "$file:$number" "\"$header\"" "not linked by its target"; fi
  elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    header="${BASH_REMATCH[1]}"
    if [[ $ffmpeg == no && "$header" =~ $ffmpeg_headers ]]; then
      report "$file:$number" "<$header>" "FFmpeg belongs to core/media and what stands on it"
    fi
    if [[ $widgets == no && "$header" =~ $widget_headers ]]; then
      report "$file:$number" "<$header>" "Qt Widgets belong to app"
    fi
    if [[ $x11 == no && "$header" =~ $x11_headers ]]; then
      report "$file:$number" "<$header>" "X11 belongs to platform"
    fi
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' '#[[:space:]]*include' core platform kit app tests/core 2>/dev/null || true)

if ((failures)); then
  echo "$failures include(s) reach past what their target links."
  exit 1
fi
echo "Includes follow the layers: ${#deps[@]} core modules, platform, kit and app checked."
