#!/usr/bin/env bash
# Fetches Debian's source package of cpp-httplib (the version Debian 12
# ships, with Debian's patches) into DEST/cpp-httplib, for the Windows cross
# build: Debian builds the library for this machine only, and its source
# holds the header-only form that MinGW-w64 compiles. apt is pointed at a
# source list and state folders of its own under DEST/apt, so the
# machine's own apt configuration is neither read for sources nor changed.
#   scripts/fetch-httplib-source.sh DEST
set -euo pipefail
dest=$1
[ -f "$dest/cpp-httplib/httplib.h" ] && exit 0
mkdir -p "$dest"
# apt is given absolute paths: DEST may be relative or absolute.
apt="$(cd "$dest" && pwd)/apt"
mkdir -p "$apt/sources.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/download"
cat >"$apt/sources.d/debian-source.sources" <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
: >"$apt/none.list"
options=(-q -o "Dir::Etc::SourceList=$apt/none.list" -o "Dir::Etc::SourceParts=$apt/sources.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
apt-get "${options[@]}" update >/dev/null
(cd "$apt/download" && apt-get "${options[@]}" source --download-only cpp-httplib >/dev/null)
rm -rf "$dest/cpp-httplib"
# apt has checked the files against the archive's signed index; the
# maintainer's own signature on the .dsc (a key this machine lacks) is
# not needed for that, and dpkg-source's warning about it is left out.
dpkg-source -x "$apt"/download/cpp-httplib_*.dsc "$dest/cpp-httplib" >/dev/null 2>&1
test -f "$dest/cpp-httplib/httplib.h"
