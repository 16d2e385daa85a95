#!/usr/bin/env bash
# Cross-builds the libraries of the core for 64-bit Windows from Debian's own
# source packages, with the mingw-w64 toolchain, into a prefix outside the
# tree (default /opt/launcher-win64-deps, or LAUNCHER_WIN64_DEPS). A library
# already built from the same Debian version is skipped (a stamp per library).
# Installs the compilers, Wine and the build tools it needs itself. Root only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${LAUNCHER_WIN64_DEPS:-/opt/launcher-win64-deps}
work=${LAUNCHER_WIN64_DEPS_WORK:-/var/tmp/launcher-win64-deps-src}
host=x86_64-w64-mingw32
toolchain=$root/cmake/toolchain-mingw-w64.cmake
jobs=${JOBS:-2}
started=$(date +%s)

say() { echo "build_windows_deps.sh: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  say "run as root (apt-get needs it)" >&2
  exit 1
fi

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64 mingw-w64-tools
  wine wine64 cmake ninja-build pkg-config autoconf automake libtool make dpkg-dev
  libsimpleini-dev xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# apt-get source needs a deb-src entry for bookworm; add one of our own only
# when the system has none.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # The same key as Debian's own entries, or apt refuses the list.
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    > /etc/apt/sources.list.d/launcher-deb-src.list
  apt-get update -q || { rm -f /etc/apt/sources.list.d/launcher-deb-src.list; exit 1; }
fi

mkdir -p "$prefix" "$work"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig

# Fetches a source package into $work and prints its folder; the stamp holds
# the Debian version, so a newer source rebuilds.
source_version() { apt-cache showsrc "$1" | awk '/^Version:/ {print $2; exit}'; }
fetch() {
  local pkg=$1 version=$2 dir=$work/$1-$2
  if [ ! -d "$dir" ]; then
    rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
    (cd "$dir.tmp" && apt-get source -q "$pkg=$version" >/dev/null)
    mv "$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -1)" "$dir"
    rm -rf "$dir.tmp"
  fi
  echo "$dir"
}
built() { [ "$(cat "$prefix/stamps/$1" 2>/dev/null)" = "$2" ]; }
stamp() { mkdir -p "$prefix/stamps" && echo "$2" > "$prefix/stamps/$1"; }

cmake_configure() { # source-dir build-dir cmake-args...
  local src=$1 bld=$2; shift 2
  rm -rf "$bld"
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLAUNCHER_WIN64_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
}
cmake_install() { # source-dir build-dir cmake-args...: configure, build, install
  cmake_configure "$@"
  nice ninja -C "$2" -j"$jobs" install
}

build_one() { # name: dispatches to build_<name>
  local name=$1 v; v=$(source_version "$name")
  if [ -z "$v" ]; then say "no source package $name" >&2; exit 1; fi
  if built "$name" "$v"; then say "$name $v already built"; return; fi
  local t=$(date +%s) src; src=$(fetch "$name" "$v")
  say "building $name $v"
  if ! "build_$name" "$src" > "$work/$name.log" 2>&1; then
    tail -30 "$work/$name.log" >&2
    say "building $name failed (whole log: $work/$name.log)" >&2
    exit 1
  fi
  stamp "$name" "$v"
  say "$name $v built in $(( $(date +%s) - t )) s"
}

# zlib: static only (Debian's source drops the resource file the DLL needs).
build_zlib() {
  cmake_configure "$1" "$1/build-win64"
  nice ninja -C "$1/build-win64" -j"$jobs" zlibstatic
  install -d "$prefix/include" "$prefix/lib" "$prefix/lib/pkgconfig"
  install -m 644 "$1/zlib.h" "$1/build-win64/zconf.h" "$prefix/include/"
  install -m 644 "$1/build-win64/libzlibstatic.a" "$prefix/lib/libz.a"
  # minizip (zlib's contrib) writes the archives of package_writer.
  install -d "$prefix/include/minizip"
  local m=$1/contrib/minizip o=$1/build-win64/minizip
  mkdir -p "$o"
  for c in zip ioapi unzip; do
    $host-gcc-posix -O2 -I"$1" -I"$1/build-win64" -c "$m/$c.c" -o "$o/$c.o"
  done
  $host-ar rcs "$prefix/lib/libminizip.a" "$o"/*.o
  install -m 644 "$m/zip.h" "$m/unzip.h" "$m/ioapi.h" "$prefix/include/minizip/"
  sed -e "s|^prefix=.*|prefix=$prefix|" "$1/build-win64/zlib.pc" > "$prefix/lib/pkgconfig/zlib.pc"
}
build_libpng1.6() {
  cmake_install "$1" "$1/build-win64" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}
build_libzip() {
  cmake_install "$1" "$1/build-win64" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DBUILD_OSSFUZZ=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}
build_libsodium() {
  if [ ! -x "$1/configure" ]; then (cd "$1" && ./autogen.sh -s); fi
  rm -rf "$1/build-win64" && mkdir -p "$1/build-win64"
  (cd "$1/build-win64" && ../configure --host=$host --prefix="$prefix" \
      --disable-shared --enable-static --disable-dependency-tracking \
      CC=$host-gcc-posix && nice make -j"$jobs" && make install)
}
build_googletest() {
  cmake_install "$1" "$1/build-win64" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

for lib in zlib libpng1.6 libzip libsodium googletest; do
  build_one "$lib"
done

# SimpleIni: Debian's header holds the bodies behind SI_IMPLEMENTATION; one
# source file of ours compiles them, so only the header is needed here.
install -d "$prefix/include"
for h in SimpleIni.h ConvertUTF.h; do
  [ -f "/usr/include/$h" ] && install -m 644 "/usr/include/$h" "$prefix/include/"
done

say "libraries ready in $prefix ($(( $(date +%s) - started )) s)"
