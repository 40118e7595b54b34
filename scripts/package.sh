#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian source package and its binary packages with dpkg-buildpackage (debian/: dh
# with cmake and ninja, Debian's build flags with every hardening feature, the fast tests) from a
# copy of the source, into build/package/: gnarfelwump_VERSION_ARCH.deb (the player),
# gnarfelwump-render_VERSION_ARCH.deb (the render, which needs no display), their -dbgsym
# packages, the .dsc, .tar.xz, .buildinfo and .changes. Needs the package set of
# scripts/install-deps.sh (DEB_BUILD_OPTIONS=nocheck leaves the tests out).
#   package.sh            build the packages
#   package.sh --check    also build them a second time from a copy of the source in another folder
#                         and another time zone, fail unless every package is identical, read the
#                         hardening back from the programs, and fail on any lintian tag (pedantic)
#   package.sh --install  also install them with apt, run both programs, read their manual pages
#                         and remove them, failing unless the machine's packages are then exactly what they were
#                         (CI: as root on a machine of its own)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0 install=0
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    --install) install=1 ;;
    *) echo "usage: package.sh [--check] [--install]" >&2; exit 2 ;;
  esac
done
umask 022
export LC_ALL=C.UTF-8 TZ=UTC

# Every tool, named with the package that brings it, before anything is built.
need=(dpkg-buildpackage:dpkg-dev dh:debhelper dpkg-parsechangelog:dpkg-dev)
[ $check -eq 1 ] && need+=(lintian:lintian readelf:binutils cmp:diffutils)
[ $install -eq 1 ] && need+=(apt-get:apt file:file man:man-db)
missing=()
for tool in "${need[@]}"; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (${tool#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package: missing: $(printf '%s, ' "${missing[@]}" | sed 's/, $//');" \
    "scripts/install-deps.sh package (for --install: test) brings them" >&2
  exit 1
fi

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
# As many jobs as there are cores unless asked otherwise; nocheck also drops googletest from the
# build's needs (the nocheck build profile).
case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)" ;;
esac
case " $DEB_BUILD_OPTIONS " in *" nocheck "*) export DEB_BUILD_PROFILES=${DEB_BUILD_PROFILES:-nocheck} ;; esac
export DEB_BUILD_OPTIONS

# build_in FOLDER: copies the source to FOLDER/gnarfelwump-VERSION (what git tracks, and what it
# would track, or without git everything but the build folders) and runs dpkg-buildpackage there;
# the packages land in FOLDER.
build_in() {
  local folder=$1 source=$1/gnarfelwump-$version
  rm -rf "$folder" && mkdir -p "$source"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard \
      | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
      | tar --null -T - -cf - | tar -C "$source" -xf -
  else
    tar --exclude=./build --exclude='./obj-*' -cf - . | tar -C "$source" -xf -
  fi
  local started
  started=$(date +%s)
  if ! (cd "$source" && dpkg-buildpackage -us -uc) >"$folder/build.log" 2>&1; then
    tail -40 "$folder/build.log" >&2
    echo "package: FAIL: dpkg-buildpackage in $source (whole log: $folder/build.log)" >&2
    exit 1
  fi
  rm -rf "$source"
  echo "package: built in $folder in $(($(date +%s) - started)) s"
}

out=$PWD/build/package
build_in "$out"
debs=("$out/gnarfelwump_${version}_$arch.deb" "$out/gnarfelwump-render_${version}_$arch.deb")
for deb in "${debs[@]}"; do
  echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes), Depends: $(dpkg-deb -f "$deb" Depends);" \
    "Built-Using: $(dpkg-deb -f "$deb" Built-Using)"
done

if [ $check -eq 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The same source in another folder (its path is longer, so nothing can line up by chance), on
  # another time zone's clock.
  again=$work/another/source/folder
  TZ=Pacific/Kiritimati build_in "$again"
  for file in "$out"/*.deb "$out/gnarfelwump_$version.dsc" "$out/gnarfelwump_$version.tar.xz"; do
    if cmp -s "$file" "$again/$(basename "$file")"; then
      echo "package: $(basename "$file"): identical, sha256 $(sha256sum "$file" | cut -c1-16)"
    else
      echo "package: FAIL: $(basename "$file") built in $again differs"
      if [[ $file == *.deb ]]; then
        mkdir "$work/a" "$work/b"
        dpkg-deb -R "$file" "$work/a" && dpkg-deb -R "$again/$(basename "$file")" "$work/b"
        diff -r "$work/a" "$work/b" | head -20 || true
      fi
      exit 1
    fi
  done

  # Hardening, read from the packaged programs: position independent, relocations read-only and
  # bound at start, the stack protector and fortified functions in use.
  for deb in "${debs[@]}"; do
    rm -rf "$work/x" && dpkg-deb -x "$deb" "$work/x"
    for program in "$work"/x/usr/games/* "$work"/x/usr/bin/*; do
      [ -f "$program" ] || continue
      dynamic=$(readelf -d "$program") symbols=$(readelf --dyn-syms -W "$program")
      headers=$(readelf -lhW "$program")
      missing=()
      grep -q 'Position-Independent Executable' <<<"$headers" || missing+=(PIE)
      grep -q 'GNU_RELRO' <<<"$headers" || missing+=(RELRO)
      grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || missing+=(BIND_NOW)
      grep -q ' __stack_chk_fail' <<<"$symbols" || missing+=("stack protector")
      grep -qE ' __[a-z]+_chk@' <<<"$symbols" || missing+=("fortified functions")
      if [ ${#missing[@]} -gt 0 ]; then
        echo "package: FAIL: ${program#"$work"/x} lacks: ${missing[*]}"
        exit 1
      fi
      echo "package: ${program#"$work"/x}: PIE, RELRO, BIND_NOW, stack protector, fortified" \
        "($(grep -oE ' __[a-z]+_chk@' <<<"$symbols" | sort -u | tr -d ' @' | paste -sd ' '))"
    done
  done

  # The whole upload: the source package and every binary package.
  changes=$out/gnarfelwump_${version}_$arch.changes
  status=0
  lintian_out=$(lintian --pedantic --display-info --allow-root "$changes" 2>&1) || status=$?
  if [ -n "$lintian_out" ] || [ $status -ne 0 ]; then
    echo "$lintian_out"
    echo "package: FAIL: lintian --pedantic on $(basename "$changes"): status $status, $(grep -c . <<<"$lintian_out") lines"
    exit 1
  fi
  echo "package: lintian --pedantic --display-info on $(basename "$changes"): no tags"
fi

[ $install -eq 1 ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "package: --install is for CI, as root on a machine of its own"
  exit 2
fi
if dpkg-query -W gnarfelwump gnarfelwump-render >/dev/null 2>&1; then
  echo "package: gnarfelwump or gnarfelwump-render is installed already; not touching it"
  exit 1
fi
work=${work:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT
dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort >"$work/before"
failed=0
fail() { echo "package: FAIL: $*"; failed=1; }

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt install ${debs[*]}"; }
if [ $failed -eq 0 ]; then
  for program in /usr/games/gnarfelwump /usr/bin/gnarfelwump-render; do
    shown=$("$program" --version) || fail "$program --version: status $?"
    [ "$shown" = "$(basename "$program") $version" ] || fail "$program --version shows '$shown'"
  done
  /usr/bin/gnarfelwump-render --clock 12:00:00 --key 1 --size 160x120 --quiet "$work/run.gif" || fail "rendering a GIF: status $?"
  file -b "$work/run.gif" | grep -q '^GIF image data' || fail "the GIF is not one: $(file -b "$work/run.gif")"
  # A video too: the render's package must bring every encoder it uses, with no ffmpeg program.
  /usr/bin/gnarfelwump-render --clock 12:00:00 --key 1 --size 160x120 --to 3 --quiet "$work/run.mp4" \
    || fail "rendering an .mp4: status $?"
  file -b "$work/run.mp4" | grep -q '^ISO Media' || fail "the .mp4 is not one: $(file -b "$work/run.mp4")"
  for page in gnarfelwump:6 gnarfelwump-render:1; do
    name=${page%:*} section=${page#*:}
    found=$(man -w "$name" 2>&1) || fail "man -w $name: $found"
    [ "$found" = "/usr/share/man/man$section/$name.$section.gz" ] || fail "man -w $name gives '$found'"
  done
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq gnarfelwump gnarfelwump-render >>"$work/apt.log" 2>&1 \
  || fail "apt-get purge gnarfelwump gnarfelwump-render"
dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/changed"; then
  fail "the installed packages changed:"
  grep '^[<>]' "$work/changed"
fi
for path in /usr/games/gnarfelwump /usr/bin/gnarfelwump-render /usr/share/man/man6/gnarfelwump.6.gz \
  /usr/share/man/man1/gnarfelwump-render.1.gz /usr/share/doc/gnarfelwump /usr/share/doc/gnarfelwump-render; do
  [ -e "$path" ] && fail "$path is left after removal"
done
[ $failed -eq 0 ] && echo "package: installed, rendered a GIF ($(stat -c %s "$work/run.gif") bytes) and an .mp4" \
  "($(stat -c %s "$work/run.mp4") bytes), found both pages, removed cleanly"
exit $failed
