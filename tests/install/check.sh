#!/usr/bin/env bash
# Out of the build tree, as a game developer and a player meet the engine: installs a build into a temporary
# prefix, moves the prefix (nothing may point back into the build), and then, using only the prefix: builds a
# program of its own on Vell with find_package and with pkg-config and runs it; makes a new game with --new and
# runs it with --game from another working directory; runs a folder that has only data/stage.lua; checks the
# one-line refusals of --game; lets the installed engine crash into its reporter; packages Glowbreak, checks the
# package's libraries with ldd and replays the golden session through its launcher, and the same with the
# files of its .deb; and checks that package.sh refuses bad input and leaves nothing behind.
#
#   tests/install/check.sh [BUILD_DIR]      # default build/release; needs DISPLAY (scripts/test.sh gives one)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/release}")
[[ -n "${DISPLAY:-}" ]] || { echo "check.sh: needs an X display (DISPLAY), as scripts/test.sh gives it" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
export XDG_CONFIG_HOME=$work/config
step() { echo "-- $* (at ${SECONDS}s)"; }
fail() { echo "check.sh: FAILED: $*" >&2; exit 1; }
# Runs a command, its output kept in $work/out; fails with that output when it exits otherwise than expected.
expect() {
  local want=$1
  shift
  local status=0
  "$@" >"$work/out" 2>&1 || status=$?
  ((status == want)) || { cat "$work/out" >&2; fail "$* exited with $status, not $want"; }
}
# Waits (up to a minute) until a file matching the glob exists.
wait_for_file() {
  for _ in $(seq 600); do
    compgen -G "$1" >/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# ---- Install ------------------------------------------------------------------------------------------------------

step "install $build, then move the prefix"
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$prefix"
for file in bin/ovrel bin/ovrel-package libexec/zerbo/reporter include/Vell/VellWindow.h lib/libVell.a \
            lib/cmake/Vell/VellConfig.cmake lib/cmake/Vell/VellConfigVersion.cmake lib/pkgconfig/vell.pc \
            share/zerbo/zerbo/wrap.lua share/zerbo/zerbo/settings share/zerbo/pallit.ttf share/zerbo/icon.png \
            share/zerbo/template/data/stage.lua share/doc/zerbo/script-api.md share/doc/zerbo/zerbo.lua \
            share/man/man1/ovrel.1; do
  [[ -e "$prefix/$file" ]] || fail "the install has no $file"
done
! grep -rlF -e "$build" -e "$root" -e "$work/first" "$prefix/lib/cmake" "$prefix/lib/pkgconfig" "$prefix/share" ||
  fail "installed files name the build, the source or the first prefix (above)"
for program in bin/ovrel libexec/zerbo/reporter; do
  ! readelf -d "$prefix/$program" | grep -qE 'R(UN)?PATH' || fail "$program carries an RPATH"
done
grep -q -- '--game' "$prefix/share/man/man1/ovrel.1" || fail "the manual page does not show --game"

# ---- A program of its own on Vell ---------------------------------------------------------------------------------

step "a project on Vell: find_package(Vell)"
expect 0 cmake -S "$root/tests/consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix"
expect 0 ninja -C "$work/consumer"
expect 0 "$work/consumer/vell_consumer" "$prefix/share/zerbo/pallit.ttf"
grep -q 'clicked: yes' "$work/out" || fail "the button was not clicked: $(cat "$work/out")"

step "the same program: pkg-config vell"
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs vell)
# shellcheck disable=SC2086
expect 0 c++ -std=c++20 "$root/tests/consumer/main.cpp" $flags -o "$work/pc_consumer"
expect 0 "$work/pc_consumer" "$prefix/share/zerbo/pallit.ttf"

# ---- New games and game folders -----------------------------------------------------------------------------------

cd "$elsewhere"
step "--new, then --game from another working directory"
expect 0 "$prefix/bin/ovrel" --new="$work/games/hello"
grep -qF -- "--game=$work/games/hello" "$work/out" || fail "--new did not print the command: $(cat "$work/out")"
grep -qxF "title=hello" "$work/games/hello/zerbo/settings" || fail "the new game has no title=hello"
grep -qF "$prefix/share/doc/zerbo/zerbo.lua" "$work/games/hello/.luarc.json" || fail ".luarc.json misses the stubs"
expect 0 "$prefix/bin/ovrel" --game="$work/games/hello" --headless --frames=30 --shots="$work/shots" \
  --shot-frames=20
grep -qF "from the engine ($prefix/share/zerbo): zerbo/wrap.lua, pallit.ttf" "$work/out" ||
  fail "the new game did not run on the engine's wrap.lua and font: $(cat "$work/out")"
# The greeting's text, as the golden picture has it.
expect 0 "$build/golden_compare" "$root/tests/golden/newgame/frame-000020.png" "$work/shots/frame-000020.png" \
  "$work/diff.png" 16 0.1

step "a folder with only data/stage.lua"
mkdir -p "$work/bare/data"
cat >"$work/bare/data/stage.lua" <<'EOF'
local text = TextFrame_Make("bare")
text:UpdateSize(100, 100)
print("bare: wrap " .. type(saved) .. ", text " .. text:GetWidth() .. " wide")
EOF
expect 0 "$prefix/bin/ovrel" --game="$work/bare" --headless --frames=3
grep -qF "from the engine ($prefix/share/zerbo): zerbo/settings, zerbo/wrap.lua, pallit.ttf" "$work/out" ||
  fail "the bare folder did not get the engine's files: $(cat "$work/out")"
grep -qE "bare: wrap table, text [1-9][0-9]* wide" "$work/out" || fail "the bare stage did not run: $(cat "$work/out")"

step "--game on a missing folder and on one without data/stage.lua: one line, no window"
mkdir -p "$work/nostage/data"
for case in "$work/missing:the folder does not exist" "$work/nostage:the folder has no data/stage.lua"; do
  dir=${case%%:*}
  expect 1 env -u DISPLAY "$prefix/bin/ovrel" --game="$dir"
  [[ "$(cat "$work/out")" == "ovrel: --game=$dir: ${case#*:}" ]] || fail "--game=$dir said: $(cat "$work/out")"
done

step "the installed engine's crash reaches the installed reporter"
mkdir -p "$work/crashing/data" "$work/crashing/zerbo"
echo 'function UI_Loop() error("the bridge collapsed") end' >"$work/crashing/data/stage.lua"
echo 'title=Crashing Game' >"$work/crashing/zerbo/settings"
expect 1 env -u DISPLAY "$prefix/bin/ovrel" --game="$work/crashing" --headless
grep -qF "] $prefix/libexec/zerbo/reporter" "$work/out" || fail "the reporter was not started: $(cat "$work/out")"
wait_for_file "$XDG_CONFIG_HOME/Crashing Game/crashes/*/report.txt" || fail "no crash report folder was written"
grep -q "^Crashing Game stopped: .*the bridge collapsed" "$XDG_CONFIG_HOME/Crashing Game/crashes/"*/report.txt ||
  fail "the report does not name the game and the error"

# ---- A packaged game ----------------------------------------------------------------------------------------------

step "Glowbreak packaged with the installed ovrel-package"
expect 0 "$prefix/bin/ovrel-package" --deb --version=1.2 "$root/game" glowbreak "$work/packages"
mapfile -t base_set < <("$prefix/bin/ovrel-package" --base-set)
in_base_set() {
  local pattern
  for pattern in "${base_set[@]}"; do
    # shellcheck disable=SC2053
    [[ "$1" == $pattern ]] && return 0
  done
  return 1
}
# Every library the package's programs and libraries need: in the base set, or found inside the package.
check_libraries() {
  local package=$1 object soname path
  for object in "$package/bin/ovrel" "$package/libexec/zerbo/reporter" "$package"/lib/*; do
    ! env -u LD_LIBRARY_PATH ldd "$object" | grep -F 'not found' || fail "$object: a library is not found"
    for soname in $(objdump -p "$object" | awk '$1 == "NEEDED" { print $2 }'); do
      in_base_set "$soname" && continue
      path=$(env -u LD_LIBRARY_PATH ldd "$object" | awk -v s="$soname" '$1 == s { print $3 }')
      [[ -n "$path" && "$(realpath -m "$path")" == "$package/lib/$soname" ]] || fail "$object needs $soname, found at $path, not in the package"
    done
  done
}
replay_golden() {
  (cd "$elsewhere" && ZERBO_ENGINE=$1 ZERBO_COMPARE=$build/golden_compare \
     "$root/scripts/golden.sh" "$elsewhere" "$root/tests/golden/glowbreak.rec" "$root/tests/golden/glowbreak" \
     --out="$work/golden-out") || fail "the replay through $1 does not match the golden pictures"
}
mkdir -p "$work/player"
tar -C "$work/player" -xzf "$work/packages/glowbreak-linux-x86_64.tar.gz"
package=$work/player/glowbreak
for file in glowbreak glowbreak.desktop glowbreak.png NOTICE.txt game/data/stage.lua game/zerbo/wrap.lua; do
  [[ -e "$package/$file" ]] || fail "the package has no $file"
done
grep -qx 'title=glowbreak' "$package/game/zerbo/settings" || fail "the packaged game has no title"
for soname in $(ls "$package/lib"); do
  grep -qE "^[^ ]+ [^ ]+: (.*, )?${soname//./\\.}(,|$)" "$package/NOTICE.txt" || fail "NOTICE.txt does not list $soname"
done
step "ldd on the unpacked package"
check_libraries "$package"
step "the launcher replays the golden session from another folder"
replay_golden "$package/glowbreak"

step "the .deb"
deb=$work/packages/glowbreak_1.2_amd64.deb
dpkg-deb --contents "$deb" >"$work/contents"
for entry in "./opt/glowbreak/glowbreak" "./opt/glowbreak/bin/ovrel" "./opt/glowbreak/libexec/zerbo/reporter" \
             "./opt/glowbreak/lib/libSDL2-2.0.so.0" "./usr/share/applications/glowbreak.desktop" \
             "./usr/bin/glowbreak -> /opt/glowbreak/glowbreak"; do
  grep -qF -- " $entry" "$work/contents" || fail "the .deb has no $entry"
done
[[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" == "Package: glowbreak Version: 1.2 Architecture: amd64 " ]] ||
  fail "the .deb's control fields: $(dpkg-deb -f "$deb" Package Version Architecture)"
# Each dependency must be a base-set library's package: it owns a library the base set names.
for dependency in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g'); do
  owned=0
  for file in $(dpkg-query -L "$dependency" | grep '\.so\.'); do
    in_base_set "$(basename "$file")" && { owned=1; break; }
  done
  ((owned)) || fail "the .deb depends on $dependency, which is not a base-set library's package"
done
dpkg-deb -x "$deb" "$work/deb-root"
check_libraries "$work/deb-root/opt/glowbreak"
replay_golden "$work/deb-root/opt/glowbreak/glowbreak"

step "ovrel-package refuses bad input and leaves nothing behind"
mkdir -p "$work/nostage/data"
for case in "$root/game|a/b" "$root/game|my game" "$work/nothing|fine" "$work/nostage|fine" "$root/game|Upper|--deb"; do
  IFS='|' read -r dir name option <<<"$case"
  out=$work/refused
  expect 1 "$prefix/bin/ovrel-package" ${option:+"$option"} "$dir" "$name" "$out"
  grep -q '^package.sh: ' "$work/out" || fail "ovrel-package $case said: $(cat "$work/out")"
  [[ ! -e "$out" ]] || fail "ovrel-package $case left $out behind"
done
step "all install checks passed"
