#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# `cmake --install` into a folder of its own: the programs run and show the version, man finds
# both pages, the desktop entry and the AppStream metadata validate, every icon has the size its
# folder names and shows the face, the scalable one too, and the copyright notice is there.   usage: install-tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$build" --prefix "$root" >/dev/null

# The player is a game (its page in section 6), the render a command (section 1).
for program_section in gnarfelwump:6 gnarfelwump-render:1; do
  program=${program_section%:*} section=${program_section#*:}
  shown=$("$root/bin/$program" --version) || fail "$program --version: status $?"
  [ "$shown" = "$program $version" ] || fail "$program --version shows '$shown', not '$program $version'"
  page=$(man -M "$root/share/man" -w "$program" 2>&1) || true
  [ "$page" = "$root/share/man/man$section/$program.$section.gz" ] || fail "man -w $program: $page"
  zcat "$page" | grep -q "^\.TH [^ ]* $section .* \"gnarfelwump $version\"" \
    || fail "the $program page does not carry section $section and version $version"
done

# The video writers are a library of their own, loaded only to make a video: the render itself
# links no libav, finds the library in the tree it was installed with, and without it still
# writes every other output and names what is missing for a video.
render=$root/bin/gnarfelwump-render
libav=$(ldd "$render" | { grep -o 'libav[a-z]*' || true; } | sort -u | paste -sd ' ')
[ -z "$libav" ] || fail "the render links $libav"
video_library=("$root"/lib*/gnarfelwump/gnarfelwump-video.so)
[ -f "${video_library[0]}" ] || fail "no video library under $root/lib*/gnarfelwump"
"$render" --clock 12:00:00 --size 64x48 --to 1 --quiet "$root/run.mkv" || fail "rendering an .mkv: status $?"
codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "file:$root/run.mkv" 2>&1) || true
[ "$codec" = ffv1 ] || fail "the installed render's .mkv is '$codec', not FFV1"
if [ -f "${video_library[0]}" ]; then
  mv "${video_library[0]}" "$root/aside.so"
  status=0
  err=$("$render" --clock 12:00:00 --size 64x48 --to 1 --quiet "$root/none.mkv" 2>&1) || status=$?
  [ $status -ne 0 ] && [[ $err == *"gnarfelwump-video.so is not installed"* ]] \
    || fail "without the video library an .mkv gave status $status: $err"
  [ ! -e "$root/none.mkv" ] || fail "without the video library an .mkv was left"
  "$render" --clock 12:00:00 --size 64x48 --to 1 --quiet "$root/run.gif" || fail "without the video library a GIF: status $?"
  mv "$root/aside.so" "${video_library[0]}"
fi

desktop=$root/share/applications/gnarfelwump.desktop
[ -f "$desktop" ] || fail "no desktop entry"
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
metainfo=("$root"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo"
out=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "the metainfo names no release $version"

icon_name=$(sed -n 's/^Icon=//p' "$desktop")
icons=0
for icon in "$root"/share/icons/hicolor/*/apps/"$icon_name".png; do
  [ -f "$icon" ] || continue
  icons=$((icons + 1))
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  size=$(file -b "$icon" | grep -oE '[0-9]+ x [0-9]+' | tr -d ' ')
  [ "$size" = "$folder" ] || fail "$icon is $size"
  # The face in yellow on a black square with round corners: (nearly) transparent corners, an opaque
  # middle, the face's yellow outline at the top, black inside it left of the snout. A blank icon,
  # an opaque square or a face that moved fails.
  read -r corner middle outline inside < <(identify -format \
    '%[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a] %[fx:p{w/2,int(h*24/256)}.b<0.5&&p{w/2,int(h*24/256)}.r>0.6] %[fx:p{int(w*0.258),int(h*0.56)}.r]\n' "$icon")
  awk -v c="$corner" -v m="$middle" -v o="$outline" -v i="$inside" 'BEGIN { exit !(c < 0.1 && m == 1 && o == 1 && i < 0.2) }' \
    || fail "$icon: corner alpha $corner, middle alpha $middle, yellow outline $outline, inside $inside"
done
[ -f "$root/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "no 48x48 icon, which the theme falls back to"
[ $icons -ge 4 ] || fail "only $icons icon sizes"
# The scalable icon: an SVG document with the same face (its outline and colour).
svg=$root/share/icons/hicolor/scalable/apps/$icon_name.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" && grep -q 'stroke="#ffff55"' "$svg" \
  && grep -q '<ellipse cx="128" cy="128" rx="104" ry="104"' "$svg" || fail "$svg is not the face's SVG"

[ -s "$root/share/doc/gnarfelwump/copyright" ] || fail "no copyright notice"
zcat "$root/share/doc/gnarfelwump/changelog.gz" | sed -n 1p | grep -q "^gnarfelwump ($version) " \
  || fail "the changelog does not start with an entry for $version"
# Debian's changelog lines stay within 80 characters (CHANGELOG.md asks for under 78), but
# for the maintainer line that closes each entry.
long=$(zcat "$root/share/doc/gnarfelwump/changelog.gz" | awk '!/^ -- / && length > 80 { print NR ": " $0 }')
[ -z "$long" ] || fail "changelog lines over 80 characters: $long"

[ $failed -eq 0 ] && echo "install tree: both programs, the video library, pages, desktop entry, metainfo and $icons icons as expected"
exit $failed
