#!/usr/bin/env bash
# Makes a game folder into a package for players who have none of the build's libraries: the engine and its
# crash reporter, every shared library they load outside the base set below (found through a relative RPATH),
# the game with the engine's files it leaves out filled in, a launcher, a desktop entry with an icon, and a
# notice of the bundled libraries with their licences.
#
#   package.sh [--deb] [--version=VERSION] GAME_DIR NAME [OUT_DIR]
#
# GAME_DIR     the game folder (data/stage.lua, ...)
# NAME         the game's name: letters, digits, ".", "_", "+" and "-", starting with a letter or a digit
# OUT_DIR      where NAME-linux-x86_64.tar.gz goes (default: the working directory); it unpacks into NAME/, and
#              NAME/NAME runs the game from any working directory, passing its arguments on
# --deb        also NAME_VERSION_amd64.deb: the same under /opt/NAME, /usr/bin/NAME and the desktop entry
#              (NAME must then be a Debian package name: lower case letters, digits, ".", "+" and "-")
# --version=   the .deb's version (default 1.0)
# --base-set   print the base set (sonames as shell patterns) and exit
#
# The engine: ZERBO_ENGINE, else the ovrel beside this script (installed as ovrel-package), else the build
# folder's (build/release/ovrel of this checkout). Its reporter and files are found as the engine finds them.
set -euo pipefail

# The base set: libraries every desktop Linux provides, which the package uses from the player's system. The
# reason for each group is its comment. Everything else the engine loads travels in the package.
BASE_SET=(
  # glibc: the system's C library and its loader; a program cannot bring its own
  "linux-vdso.so.*" "ld-linux-x86-64.so.*" "libc.so.*" "libm.so.*" "libdl.so.*" "libpthread.so.*" "librt.so.*"
  # the C++ runtime: the GL driver loads the system's, and two copies in one process clash
  "libstdc++.so.*" "libgcc_s.so.*"
  # GL and EGL dispatch (libglvnd) and the buffer manager: they belong with the system's graphics driver
  "libGL.so.*" "libGLX.so.*" "libEGL.so.*" "libOpenGL.so.*" "libGLdispatch.so.*" "libgbm.so.*" "libdrm.so.*"
  # X11 and xcb: clients of the display server, there on every X desktop
  "libX11.so.*" "libX11-xcb.so.*" "libxcb*.so.*" "libXau.so.*" "libXdmcp.so.*" "libXext.so.*" "libXcursor.so.*"
  "libXi.so.*" "libXfixes.so.*" "libXrandr.so.*" "libXrender.so.*" "libXss.so.*" "libXinerama.so.*"
  "libXxf86vm.so.*"
  # Wayland: clients of the compositor, with its keyboard maps and its window decorations
  "libwayland-client.so.*" "libwayland-egl.so.*" "libwayland-cursor.so.*" "libxkbcommon.so.*" "libdecor-0.so.*"
  # sound: the clients of the system's sound server (ALSA, PulseAudio or PipeWire's stand-in) and its settings
  "libasound.so.*" "libpulse.so.*" "libpulse-simple.so.*"
  # compression that every system has and that its graphics and sound libraries use themselves: a bundled older
  # copy would be the one they got
  "libz.so.*" "liblzma.so.*"
)
# Loaded at run time (SDL and libepoxy open them by name), so no DT_NEEDED shows them; the .deb names them.
RUNTIME_PACKAGES=(libgl1 libegl1)

usage() { sed -n '7,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
fail() { echo "package.sh: $*" >&2; exit 1; }

in_base_set() {
  local pattern
  for pattern in "${BASE_SET[@]}"; do
    # shellcheck disable=SC2053
    [[ "$1" == $pattern ]] && return 0
  done
  return 1
}

deb=0
version=1.0
positional=()
for arg in "$@"; do
  case "$arg" in
    --deb) deb=1 ;;
    --version=*) version=${arg#--version=} ;;
    --base-set) printf '%s\n' "${BASE_SET[@]}"; exit 0 ;;
    --help|-h) usage ;;
    -*) echo "package.sh: unknown option $arg" >&2; usage ;;
    *) positional+=("$arg") ;;
  esac
done
((${#positional[@]} == 2 || ${#positional[@]} == 3)) || usage
game_dir=${positional[0]}
name=${positional[1]}
out_dir=${positional[2]:-$PWD}

# ---- What is asked ------------------------------------------------------------------------------------------------

# The name becomes a folder, a file name and a command: nothing a shell or a path would read differently.
[[ "$name" =~ ^[A-Za-z0-9][A-Za-z0-9._+-]*$ ]] ||
  fail "the name \"$name\" cannot name a game: use letters, digits, \".\", \"_\", \"+\" and \"-\" (no \"/\", no spaces), starting with a letter or a digit"
if ((deb)); then
  [[ "$name" =~ ^[a-z0-9][a-z0-9.+-]+$ ]] ||
    fail "--deb: \"$name\" is not a Debian package name (lower case letters, digits, \".\", \"+\" and \"-\", two characters at least)"
  [[ "$version" =~ ^[0-9][A-Za-z0-9.+~]*(-[A-Za-z0-9.+~]+)?$ ]] ||
    fail "--version=$version: not a Debian version (it starts with a digit; letters, digits, \".\", \"+\", \"~\")"
fi
[[ -d "$game_dir" ]] || fail "no game folder $game_dir"
[[ -f "$game_dir/data/stage.lua" ]] || fail "$game_dir has no data/stage.lua: not a game folder"

tools=(patchelf objdump ldd tar gzip dpkg-query)
((deb)) && tools+=(dpkg-deb dpkg-shlibdeps)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/install-deps.sh installs it)"
done

# ---- The engine ---------------------------------------------------------------------------------------------------

here=$(cd "$(dirname "$0")" && pwd)
if [[ -n "${ZERBO_ENGINE:-}" ]]; then
  engine=$ZERBO_ENGINE
elif [[ -x "$here/ovrel" ]]; then
  engine=$here/ovrel
else
  engine=$here/../build/release/ovrel
fi
[[ -x "$engine" ]] || fail "no engine at $engine (build it, or set ZERBO_ENGINE)"
engine=$(realpath "$engine")
engine_dir=$(dirname "$engine")
reporter=""
for candidate in "$engine_dir/reporter" "$engine_dir/../libexec/zerbo/reporter"; do
  [[ -x "$candidate" ]] && { reporter=$(realpath "$candidate"); break; }
done
[[ -n "$reporter" ]] || fail "no crash reporter beside $engine or in ../libexec/zerbo/"
files=""
for candidate in "$engine_dir/../share/zerbo" "$engine_dir/share/zerbo"; do
  [[ -f "$candidate/zerbo/wrap.lua" ]] && { files=$(realpath "$candidate"); break; }
done
[[ -n "$files" ]] || fail "the engine's files (share/zerbo) are not beside $engine"

# ---- Work folder, made whole before anything reaches OUT_DIR -----------------------------------------------------

work=$(mktemp -d)
made_out_dir=""
written=()
finished=0
cleanup() {
  rm -rf "$work"
  if ((!finished)); then
    ((${#written[@]})) && rm -f "${written[@]}"
    [[ -n "$made_out_dir" ]] && rmdir "$made_out_dir" 2>/dev/null
  fi
  true
}
trap cleanup EXIT
if [[ ! -d "$out_dir" ]]; then
  mkdir -p "$out_dir" || fail "cannot make $out_dir"
  made_out_dir=$out_dir
fi
[[ -w "$out_dir" ]] || fail "cannot write into $out_dir"
out_dir=$(realpath "$out_dir")
bundle=$work/$name
mkdir -p "$bundle/bin" "$bundle/libexec/zerbo" "$bundle/lib"

# ---- The engine, the reporter and their libraries -----------------------------------------------------------------

# Debug sections stay with the build: a trace names functions from the symbol table, which stays.
objcopy --strip-debug "$engine" "$bundle/bin/ovrel"
objcopy --strip-debug "$reporter" "$bundle/libexec/zerbo/reporter"

# Where the build machine resolves each soname, for the engine and the reporter.
declare -A resolved=()
while read -r soname arrow path _; do
  [[ "$arrow" == "=>" ]] || continue
  [[ "$path" == "not" ]] && fail "$soname, which the engine needs, is not found on this machine"
  resolved[$soname]=$path
done < <(env -u LD_LIBRARY_PATH ldd "$engine" "$reporter" | grep '=>')

needed() { objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }'; }

# From the engine and the reporter through what each bundled library needs; the base set's own needs are the
# system's business.
declare -A bundled=() base_used=()
queue=("$bundle/bin/ovrel" "$bundle/libexec/zerbo/reporter")
while ((${#queue[@]})); do
  object=${queue[0]}
  queue=("${queue[@]:1}")
  for soname in $(needed "$object"); do
    if in_base_set "$soname"; then
      base_used[$soname]=1
      continue
    fi
    [[ -n "${bundled[$soname]:-}" ]] && continue
    # ldd listed the whole tree, so every library a bundled one needs is resolved too.
    path=${resolved[$soname]:-}
    [[ -n "$path" && -f "$path" ]] || fail "$soname, which $(basename "$object") needs, is not found on this machine"
    cp -L "$path" "$bundle/lib/$soname"
    chmod 0644 "$bundle/lib/$soname"
    bundled[$soname]=$path
    queue+=("$bundle/lib/$soname")
  done
done

# Found through the executable's own RPATH, relative to where it lies, never through LD_LIBRARY_PATH. DT_RPATH
# (not RUNPATH) so that it also serves the libraries' own needs and wins over a stray LD_LIBRARY_PATH.
patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$bundle/bin/ovrel"
patchelf --force-rpath --set-rpath '$ORIGIN/../../lib' "$bundle/libexec/zerbo/reporter"
for soname in "${!bundled[@]}"; do
  patchelf --force-rpath --set-rpath '$ORIGIN' "$bundle/lib/$soname"
done

# ---- The game -----------------------------------------------------------------------------------------------------

mkdir -p "$bundle/game"
tar -C "$game_dir" --exclude-vcs -cf - . | tar -C "$bundle/game" -xf -
game=$bundle/game
mkdir -p "$game/zerbo"
if [[ ! -e "$game/data/wrap.lua" && ! -e "$game/zerbo/wrap.lua" ]]; then
  cp "$files/zerbo/wrap.lua" "$game/zerbo/wrap.lua"
fi
[[ -e "$game/zerbo/settings" ]] || cp "$files/zerbo/settings" "$game/zerbo/settings"
if [[ ! -e "$game/pallit.ttf" && ! -e "$game/data/pallit.ttf" ]]; then
  cp "$files/pallit.ttf" "$files/FONT-LICENSE" "$game/"
fi
# The title names the game's window and its folder of saved files; a game without one takes the name, so two
# packaged games never share that folder. Flag names count only their letters, in any case.
title=$(sed 's/#.*//' "$game/zerbo/settings" |
        awk -F= 'NF > 1 { n = tolower($1); gsub(/[^a-z]/, "", n); if (n == "title") { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); t = v } } END { print t }')
if [[ -z "$title" ]]; then
  title=$name
  printf '\n# The game'"'"'s title (written by package.sh): its window title and the name of its configuration folder.\ntitle=%s\n' \
    "$name" >>"$game/zerbo/settings"
fi

# ---- Launcher, desktop entry, icon --------------------------------------------------------------------------------

cat >"$bundle/$name" <<EOF
#!/bin/sh
# Runs $name: the engine in bin/ on the game in game/, from any working directory; arguments go to the engine
# (flags such as --noreport first, then the game's own).
here=\$(dirname "\$(readlink -f "\$0")")
exec "\$here/bin/ovrel" --game="\$here/game" "\$@"
EOF
chmod 0755 "$bundle/$name"

icon=$files/icon.png
[[ -f "$game/data/icon.png" ]] && icon=$game/data/icon.png
cp "$icon" "$bundle/$name.png"
# Desktop entries want absolute paths: these are where the .deb puts the game (unpack the archive into /opt for
# them to hold, or change the two lines).
desktop_name=$(printf '%s' "$title" | tr -d '\n')
cat >"$bundle/$name.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=$desktop_name
Exec=/opt/$name/$name
Icon=/opt/$name/$name.png
Terminal=false
Categories=Game;
EOF

# ---- Notice: each bundled library with its licence ----------------------------------------------------------------

# The Debian package each bundled file came from. dpkg knows a file under one of its names (/lib or /usr/lib,
# the link or its target), so all are asked at once; one query is much faster than one per file.
variants() {
  local path real
  real=$(realpath "$1")
  for path in "$1" "$real"; do
    echo "$path"
    case "$path" in
      /usr/*) echo "${path#/usr}" ;;
      *) echo "/usr$path" ;;
    esac
  done
}
declare -A owner=()
while IFS= read -r line; do
  owner[${line#*: }]=${line%%:*}
done < <(for soname in "${!bundled[@]}"; do variants "${bundled[$soname]}"; done | sort -u |
         xargs dpkg-query -S 2>/dev/null | grep -v '^diversion')
declare -A package_libraries=()
for soname in $(printf '%s\n' "${!bundled[@]}" | sort); do
  package=""
  for path in $(variants "${bundled[$soname]}"); do
    [[ -n "${owner[$path]:-}" ]] && { package=${owner[$path]}; break; }
  done
  [[ -n "$package" ]] ||
    fail "$soname (${bundled[$soname]}) comes from no Debian package, so its licence is unknown: it cannot be shipped"
  package_libraries[$package]="${package_libraries[$package]:-}${package_libraries[$package]:+, }$soname"
done
{
  echo "$title, packaged with the Zerbo engine."
  echo
  echo "The engine (bin/ovrel, libexec/zerbo/reporter) uses the libraries in lib/, listed below by the Debian package"
  echo "they were taken from, each with that package's copyright and licence file."
  if [[ -f "$game/FONT-LICENSE" ]]; then echo "The main font's licence is game/FONT-LICENSE."; fi
  for package in $(printf '%s\n' "${!package_libraries[@]}" | sort); do
    copyright=/usr/share/doc/$package/copyright
    [[ -f "$copyright" ]] || fail "no licence file for $package ($copyright is missing)"
    echo
    echo "==============================================================================================================="
    echo "$package $(dpkg-query -W -f='${Version}' "$package"): ${package_libraries[$package]}"
    echo "==============================================================================================================="
    cat "$copyright"
  done
  # Debian's copyright files name the common licences by path on a Debian system; the player may have none.
  for licence in $(for package in "${!package_libraries[@]}"; do cat "/usr/share/doc/$package/copyright"; done |
                   grep -o '/usr/share/common-licenses/[A-Za-z0-9.+_-]*' | sed 's/[.]$//' | sort -u); do
    [[ -f "$licence" ]] || continue
    echo
    echo "==============================================================================================================="
    echo "$licence"
    echo "==============================================================================================================="
    cat "$licence"
  done
} >"$bundle/NOTICE.txt"

# ---- Archive ------------------------------------------------------------------------------------------------------

archive=$name-linux-x86_64.tar.gz
tar -C "$work" --owner=0 --group=0 --sort=name -czf "$work/$archive" "$name"

# ---- .deb ---------------------------------------------------------------------------------------------------------

if ((deb)); then
  root=$work/deb
  mkdir -p "$root/DEBIAN" "$root/opt" "$root/usr/bin" "$root/usr/share/applications"
  cp -a "$bundle" "$root/opt/$name"
  ln -s "/opt/$name/$name" "$root/usr/bin/$name"
  cp "$bundle/$name.desktop" "$root/usr/share/applications/$name.desktop"
  # Versions from the base set's own symbol files; the bundled libraries are found in the package itself.
  mkdir -p "$work/shlibs/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: amd64\n' "$name" "$name" >"$work/shlibs/debian/control"
  objects=("$root/opt/$name/bin/ovrel" "$root/opt/$name/libexec/zerbo/reporter")
  for soname in "${!bundled[@]}"; do objects+=("$root/opt/$name/lib/$soname"); done
  depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O --ignore-missing-info -l"$root/opt/$name/lib" "${objects[@]}" 2>/dev/null |
            sed -n 's/^shlibs:Depends=//p')
  [[ -n "$depends" ]] || fail "dpkg-shlibdeps found no dependencies"
  # Only the base set's packages: a bundled library must never become a dependency too.
  declare -A base_packages=()
  for pkg in "${RUNTIME_PACKAGES[@]}"; do base_packages[$pkg]=1; done
  while IFS= read -r line; do base_packages[${line%%:*}]=1; done < <(
    for soname in "${!base_used[@]}"; do
      path=${resolved[$soname]:-}
      [[ -n "$path" ]] && variants "$path"
    done | sort -u | xargs -r dpkg-query -S 2>/dev/null | grep -v '^diversion')
  kept=()
  IFS=',' read -ra groups <<<"$depends"
  for group in "${groups[@]}"; do
    group=$(echo "$group" | sed 's/^ *//; s/ *$//')
    first=${group%% *}
    [[ -n "${base_packages[${first%%|*}]:-}" ]] && kept+=("$group")
  done
  for pkg in "${RUNTIME_PACKAGES[@]}"; do kept+=("$pkg"); done
  depends=$(IFS=,; echo "${kept[*]}" | sed 's/,/, /g')
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  cat >"$root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: amd64
Maintainer: $name developers <nobody@localhost>
Installed-Size: $size
Depends: $depends
Section: games
Priority: optional
Description: $desktop_name
 A game made with the Zerbo engine, with the engine and its libraries in /opt/$name.
EOF
  deb_file=${name}_${version}_amd64.deb
  dpkg-deb --root-owner-group -Zgzip --build "$root" "$work/$deb_file" >/dev/null
fi

# ---- Into OUT_DIR -------------------------------------------------------------------------------------------------

written+=("$out_dir/$archive")
mv "$work/$archive" "$out_dir/$archive"
if ((deb)); then
  written+=("$out_dir/$deb_file")
  mv "$work/$deb_file" "$out_dir/$deb_file"
fi
finished=1
printf 'wrote %s\n' "${written[@]}"
