#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages build/package/gnarfelwump_VERSION_ARCH.deb (the player) and
# gnarfelwump-render_VERSION_ARCH.deb (the render, which needs no display) from the package
# preset with Debian's build flags (dpkg-buildflags, every hardening feature) and SOURCE_DATE_EPOCH from the
# last commit, so the same source gives the same packages byte for byte. Needs the play and package
# sets of scripts/install-deps.sh.
#   package.sh            build the packages
#   package.sh --check    also build them a second time from a copy of the source in another folder,
#                         fail unless the two are identical, and fail on any lintian tag (pedantic)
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

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else  # a source tree without git: the release date of this version
    version=$(sed -n 's/^project(gnarfelwump VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n "s/^## $version - //p" CHANGELOG.md)" +%s)
  fi
fi
export SOURCE_DATE_EPOCH

# make_deb BUILD PACKAGE COMPONENT PROGRAM: installs COMPONENT of BUILD as the package PACKAGE
# (PROGRAM is its one binary) and makes BUILD/PACKAGE_VERSION_ARCH.deb; prints its path.
make_deb() {
  local build=$1 package=$2 component=$3 program=$4
  local root=$build/root/$package arch
  arch=$(dpkg --print-architecture)
  DESTDIR=$root cmake --install "$build" --component "$component" >/dev/null
  # Each package has its own copyright notice and changelog.
  if [ "$package" != gnarfelwump ]; then
    mkdir -p "$root/usr/share/doc/$package"
    cp "$build/root/gnarfelwump/usr/share/doc/gnarfelwump/"* "$root/usr/share/doc/$package/"
  fi
  # The program and the libraries it loads (the render's video library, in a private folder).
  local binaries=("$root$program")
  mapfile -t -O 1 binaries < <(find "$root/usr/lib" -name '*.so' -type f 2>/dev/null | sort)
  # As Debian's own tools strip: symbols, the compiler's notes and comments; the build ID stays.
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "${binaries[@]}"
  mkdir "$root/DEBIAN"
  (cd "$root" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)

  # Depends from the shared libraries the program links (dpkg-shlibdeps wants a debian/control).
  mkdir -p "$build/shlibdeps/debian" && : >"$build/shlibdeps/debian/control"
  local depends
  depends=$(cd "$build/shlibdeps" && dpkg-shlibdeps -O "${binaries[@]}" 2>"$build/shlibdeps.log" \
    | sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || { cat "$build/shlibdeps.log" >&2; echo "package: dpkg-shlibdeps found no Depends" >&2; exit 1; }
  # Installed-Size as dpkg counts it: KiB per file, rounded up, and one per folder.
  local size
  size=$(find "$root/usr" \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) \
    | awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
  {
    cat "$build/$package.control"
    echo "Architecture: $arch"
    echo "Installed-Size: $size"
    echo "Depends: $depends"
    # The glyphs are made from console-data's fonts: the program carries them, so it names the version.
    echo "Built-Using: console-data (= $(dpkg-query -W -f='${Version}' console-data))"
  } >"$root/DEBIAN/control"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

  local deb
  deb=$build/${package}_$(sed -n 's/^Version: //p' "$root/DEBIAN/control")_$arch.deb
  dpkg-deb --root-owner-group --build "$root" "$deb" >/dev/null
  echo "$deb"
}

# build_packages SOURCE_DIR: configures and builds SOURCE_DIR/build/package from scratch, and makes
# both packages there; prints their paths.
build_packages() (
  set -euo pipefail
  cd "$1"
  # Debian's flags; the file-prefix map it adds is this folder, so no path of it reaches the programs.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  build=$PWD/build/package
  rm -rf "$build"
  cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
  cmake --build --preset package >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
  make_deb "$build" gnarfelwump gnarfelwump /usr/games/gnarfelwump
  make_deb "$build" gnarfelwump-render render /usr/bin/gnarfelwump-render
)

started=$(date +%s)
mapfile -t debs < <(build_packages "$PWD")
[ ${#debs[@]} -eq 2 ] || exit 1
echo "package: built in $(($(date +%s) - started)) s"
for deb in "${debs[@]}"; do
  echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes), Depends: $(dpkg-deb -f "$deb" Depends);" \
    "Built-Using: $(dpkg-deb -f "$deb" Built-Using)"
done

if [ $check -eq 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The same source in another folder (its path is longer, so nothing can line up by chance).
  copy=$work/another/source/folder
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
    | tar --null -T - -cf - | tar -C "$copy" -xf -
  started=$(date +%s)
  mapfile -t again < <(build_packages "$copy")
  [ ${#again[@]} -eq 2 ] || exit 1
  echo "package: built again in $copy in $(($(date +%s) - started)) s"
  for i in 0 1; do
    if cmp -s "${debs[i]}" "${again[i]}"; then
      echo "package: $(basename "${debs[i]}"): identical, sha256 $(sha256sum "${debs[i]}" | cut -c1-16)"
    else
      echo "package: FAIL: $(basename "${debs[i]}") built in $copy differs:"
      rm -rf "$work/a" "$work/b" && mkdir "$work/a" "$work/b"
      dpkg-deb -R "${debs[i]}" "$work/a" && dpkg-deb -R "${again[i]}" "$work/b"
      diff -r "$work/a" "$work/b" | head -20 || true
      exit 1
    fi
  done

  # Hardening, read from the packaged programs: position independent, relocations read-only and
  # bound at start, the stack protector and fortified functions in use.
  for i in 0 1; do
    rm -rf "$work/x" && dpkg-deb -x "${debs[i]}" "$work/x"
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

  lintian_out=$(lintian --pedantic --display-info --allow-root "${debs[@]}" 2>&1) || true
  if [ -n "$lintian_out" ]; then
    echo "$lintian_out"
    echo "package: FAIL: lintian --pedantic has $(wc -l <<<"$lintian_out") tags"
    exit 1
  fi
  echo "package: lintian --pedantic --display-info: no tags"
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
    version=$("$program" --version) || fail "$program --version: status $?"
    [ "$version" = "$(basename "$program") $(dpkg-deb -f "${debs[0]}" Version)" ] || fail "$program --version shows '$version'"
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
