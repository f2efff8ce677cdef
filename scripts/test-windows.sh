#!/usr/bin/env bash
# Builds the Windows x64 COM server Tessera.dll with mingw-w64 and tests it under
# Wine with real clients: a fresh Wine prefix inside the build folder, regsvr32,
# the GoogleTest programs (the C++ COM client and the Win32 tests of other
# modules), the VBScript and JScript clients, the registry before and after,
# per-user registration, the same pictures as the Linux build for a table
# of texts and settings, and the installers Tessera.msi and Tessera-user.msi. One line per check, "PASS NAME" or "FAIL NAME: DETAIL"
# (a GoogleTest program is one check, decided by its exit status), then
# "N passed, N failed"; exits non-zero on any failure. Called by scripts/test.sh
# after the Linux tests.
#
# Environment: TESSERA_WINDOWS_BUILD (default build/windows), TESSERA_LINUX_CLI
# (default build/release/tools/tessera, built when missing), WINE_TOOLS (the
# folder of wine64 and wineserver, default /usr/lib/wine).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=$(realpath -m "${TESSERA_WINDOWS_BUILD:-build/windows}")
linux_cli=${TESSERA_LINUX_CLI:-build/release/tools/tessera}
wine_tools=${WINE_TOOLS:-/usr/lib/wine}
wine=$wine_tools/wine64
wineserver=$wine_tools/wineserver
objdump=x86_64-w64-mingw32-objdump

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
check() {   # name, command...: passes when the command succeeds
  local name=$1; shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
summary() {
  echo "test-windows: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# A Unix path as Wine sees it on drive Z:.
winpath() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# ---------------------------------------------------------------- build
echo "=== windows: build ($build)"
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
     -DCMAKE_BUILD_TYPE=Release -DTESSERA_BENCH=OFF -DTESSERA_WARNINGS_AS_ERRORS=ON >/dev/null \
   || ! cmake --build "$build" -j "$(nproc)"; then
  fail "cross build with mingw-w64"
  summary
  exit 1
fi
pass "cross build with mingw-w64"

dll=$build/library/windows/Tessera.dll
com_test=$build/tests/generator/com/generator_com_test.exe
com_tests=tests/generator/com
# The other GoogleTest programs: the Win32 tests of other modules.
mapfile -t module_tests < <(find "$build/tests" -name '*_test.exe' ! -name generator_com_test.exe | sort)

# Imports: system DLLs only (no libstdc++, libgcc, libwinpthread or zlib DLL).
system_dlls='^(kernel32|advapi32|ole32|oleaut32|msvcrt|user32|gdi32|shell32|shlwapi|version|ws2_32|rpcrt4|psapi|dbghelp|bcrypt|ntdll)\.dll$'
check_imports() {   # file
  local imports foreign
  imports=$($objdump -p "$1" | sed -n 's/^\s*DLL Name: //p')
  foreign=$(printf '%s\n' "$imports" | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  if [ -n "$imports" ] && [ -z "$foreign" ]; then
    pass "$(basename "$1") imports only system DLLs ($(echo $imports))"
  else
    fail "$(basename "$1") imports only system DLLs" "$(echo $foreign)"
  fi
}
for file in "$dll" "$com_test" "${module_tests[@]}"; do check_imports "$file"; done
exports=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
  | sed -n 's/^\s*\[\s*[0-9]*\] //p' | sort | tr '\n' ' ')
if [ "$exports" = "DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer " ]; then
  pass "Tessera.dll exports exactly the five Dll* functions"
else
  fail "Tessera.dll exports exactly the five Dll* functions" "$exports"
fi

# The Linux command-line tool writes the reference pictures.
if [ ! -x "$linux_cli" ] && [ "$linux_cli" = build/release/tools/tessera ]; then
  echo "=== windows: building the Linux tool for the same-pictures check"
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null \
    && cmake --build build/release -j "$(nproc)" --target tessera >/dev/null
fi

# ---------------------------------------------------------------- Wine
wine_start=$(date +%s)
export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine stores Windows file names in the Unix locale's character set: without a
# UTF-8 locale a name outside ASCII cannot be created.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
out=$build/wine-out
"$wineserver" -k >/dev/null 2>&1   # a server left over from an interrupted run
rm -rf "$WINEPREFIX" "$out"
mkdir -p "$out"

echo "=== windows: fresh Wine prefix"
if ! "$wine" wineboot --init </dev/null >"$out/wineboot.log" 2>&1 || ! "$wineserver" -w; then
  fail "fresh Wine prefix" "see $out/wineboot.log"
  summary
  exit 1
fi
pass "fresh Wine prefix"
# Without X, Wine makes windows only with its null graphics driver; the debug
# viewer and the diagnostics' window delivery need them.
if "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$out/wineboot.log" 2>&1; then
  pass "Wine's null graphics driver"
  # A desktop that the server tried to start before the setting is kept by
  # that server: start a fresh one.
  "$wineserver" -k >/dev/null 2>&1
  "$wineserver" -w >/dev/null 2>&1
else
  fail "Wine's null graphics driver" "see $out/wineboot.log"
fi
# One server for all later calls (each then takes ~0.2 s instead of ~0.8 s); it
# ends by itself a minute after the last Wine process should this script die.
"$wineserver" -p60
trap '"$wineserver" -k >/dev/null 2>&1' EXIT
run() { "$wine" "$@" </dev/null 2>>"$out/wine-stderr.log" | tr -d '\r'; }

dll_win=$(winpath "$dll")
clsid='{6DEA103C-F8D3-48D4-BACA-7BF4025D6C05}'
libid='{B4519673-E69C-4602-807D-4CC5DA448BE8}'
iid='{BBBAEA4A-D180-41EB-9AED-FE017368EE6A}'
progid='Tessera.QRCodeCreator'

# reg query KEY /s without blank lines and trailing blanks; fails when the key is missing.
# On a loaded machine a reg process now and then fails to start: a listing is
# asked for up to three times before the key counts as missing.
reg_list() {
  local listing attempt
  for attempt in 1 2 3; do
    if listing=$("$wine" reg query "$1" /s </dev/null 2>>"$out/wine-stderr.log"); then
      printf '%s\n' "$listing" | tr -d '\r' | sed -e 's/[[:space:]]*$//' -e '/^$/d'
      return 0
    fi
    sleep 1
  done
  return 1
}
reg_exists() { "$wine" reg query "$1" </dev/null >/dev/null 2>&1; }
reg_missing() { ! reg_exists "$1"; }

# Every key and value of the class and the ProgID under ROOT, and nothing more.
expected_class_keys() {   # root
  cat <<EOF
$1\\CLSID\\$clsid
    (Default)    REG_SZ
$1\\CLSID\\$clsid\\InprocServer32
    (Default)    REG_SZ    $dll_win
    ThreadingModel    REG_SZ    Apartment
$1\\CLSID\\$clsid\\ProgID
    (Default)    REG_SZ    $progid
$1\\CLSID\\$clsid\\TypeLib
    (Default)    REG_SZ    $libid
$1\\CLSID\\$clsid\\Version
    (Default)    REG_SZ    1.0
EOF
}
expected_progid_keys() {   # root
  cat <<EOF
$1\\$progid
    (Default)    REG_SZ
$1\\$progid\\Clsid
    (Default)    REG_SZ    $clsid
EOF
}
check_listing() {   # name, key, expected text
  local got
  got=$(reg_list "$2") || { fail "$1" "key $2 missing"; return; }
  if [ "$got" = "$3" ]; then pass "$1"; else fail "$1" "$(diff <(printf '%s\n' "$3") <(printf '%s\n' "$got") | tr '\n' ' ')"; fi
}

# Runs a GoogleTest program (its failures and summary shown indented); its exit
# status decides.
run_test() {   # name, program, arguments...
  local name=$1; shift
  local output status
  output=$(run "$@" --gtest_brief=1); status=$?
  printf '%s\n' "$output" | sed -e '/^$/d' -e 's/^/     /'
  if [ $status -eq 0 ]; then pass "$name"; else fail "$name" "exit $status"; fi
}

# Runs a script client through cscript. Its lines are checks in the same format;
# cscript hides run-time errors, so it must also end with OK.
run_script() {   # name, script arguments...
  local name=$1; shift
  local output status
  output=$(run cscript //nologo "$@"); status=$?
  while IFS= read -r line; do
    case $line in
      "PASS "*) pass "$name: ${line#PASS }" ;;
      "FAIL "*) fail "$name: ${line#FAIL }" ;;
      "") ;;
      *) echo "     $name: $line" ;;
    esac
  done <<<"$output"
  if [ $status -eq 0 ] && [ "$(printf '%s\n' "$output" | tail -n 1)" = "OK" ]; then
    pass "$name ran to its end (OK)"
  else
    fail "$name ran to its end (OK)" "exit $status, last line: $(printf '%s\n' "$output" | tail -n 1)"
  fi
}

echo "=== windows: machine-wide registration"
check "regsvr32 registers Tessera.dll" run regsvr32 /s "$dll_win"
check_listing "registry: HKCR\\CLSID\\$clsid holds exactly its keys and values" \
  "HKCR\\CLSID\\$clsid" "$(expected_class_keys HKEY_CLASSES_ROOT)"
check_listing "registry: HKCR\\$progid holds exactly its keys and values" \
  "HKCR\\$progid" "$(expected_progid_keys HKEY_CLASSES_ROOT)"
check "registry: the type library is registered (HKCR\\TypeLib\\$libid)" reg_exists "HKCR\\TypeLib\\$libid\\1.0"
check "registry: the interface is registered (HKCR\\Interface\\$iid)" reg_exists "HKCR\\Interface\\$iid"
check "registry: nothing per user" reg_missing "HKCU\\Software\\Classes\\CLSID\\$clsid"

echo "=== windows: clients"
run_test generator_com_test "$com_test" "$dll_win" "$(winpath "$out/cpp")"
run_script "client.vbs" "$(winpath $com_tests/client.vbs)" "$(winpath "$out")"
run_script "client.js" "$(winpath $com_tests/client.js)" "$(winpath "$out")"

echo "=== windows: a failing call from VBScript, seen in tessera-debugview"
# The viewer listens (window and shared buffer) while a script makes a call
# fail; the one kind 2 message it prints carries the exception text and the
# process report with every section.
viewer_out=$out/debugview.txt
rm -f "$out/debugview-ready"
"$wine" "$build/tools/debugview/tessera-debugview.exe" --follow --ready-file "$(winpath "$out/debugview-ready")" \
  </dev/null >"$viewer_out" 2>>"$out/wine-stderr.log" &
viewer_pid=$!
for _ in $(seq 100); do [ -f "$out/debugview-ready" ] && break; sleep 0.2; done
if [ ! -f "$out/debugview-ready" ]; then
  fail "tessera-debugview started" "no ready file; see $viewer_out"
else
  pass "tessera-debugview started"
  run_script "failing_call.vbs" "$(winpath tests/tools/debugview/windows/failing_call.vbs)" "$(winpath "$out/never.bmp")"
  for _ in $(seq 50); do grep -q '^Environment:' "$viewer_out" && break; sleep 0.2; done
fi
kill -INT "$viewer_pid" 2>/dev/null; wait "$viewer_pid" 2>/dev/null
report=$(tr -d '\r' <"$viewer_out" | awk '/  kind [0-9-]+  process [0-9]+  thread [0-9]+/ { keep = ($0 ~ /  kind 2  /) } keep')
reports=$(printf '%s\n' "$report" | grep -c '  kind 2  process ' || true)
if [ "$reports" = 1 ]; then pass "one kind 2 message for one failing call"; else fail "one kind 2 message for one failing call" "$reports of them; see $viewer_out"; fi
check "the message holds the exception text" grep -q "The text does not fit any QR code version" <<<"$report"
missing=()
for label in "Exception address: " "Call stack:" "CPU count: " "Large memory blocks: " "Medium memory blocks: " \
  "Small memory blocks: " "Total memory usage: " "Process started: " "Command line: " "Current directory: " \
  "Timestamp: " "Time zone: " 'Module: "' "Target platform: Win64" "Target build: " "Version: " "Format settings:" \
  "OS format settings:" "Loaded modules:" "Instance log info:" "State items info:" "System info:" "Environment:"; do
  grep -qF -- "$label" <<<"$report" || missing+=("$label")
done
if [ ${#missing[@]} -eq 0 ]; then pass "the message holds every section of the process report"
else fail "the message holds every section of the process report" "missing: ${missing[*]}"; fi
check "the failing call left no file" test ! -e "$out/never.bmp"

echo "=== windows: the tools' standard error"
# Messages reach standard error byte for byte: a message that carries its own
# "\r\n" is not turned into "\r\r\n", and a line ends in "\n" as on Linux.
stderr_holds() {   # name, expected bytes, status, program, arguments...
  local name=$1 expected=$2 want=$3; shift 3
  local status bytes
  "$wine" "$@" </dev/null >/dev/null 2>"$out/tool-stderr.bin"; status=$?
  bytes=$(cat "$out/tool-stderr.bin"; echo x); bytes=${bytes%x}
  if [ "$status" != "$want" ]; then fail "$name" "exit $status"
  elif [[ $bytes == *$'\r\r'* ]]; then fail "$name" "\\r\\r in $(od -An -c "$out/tool-stderr.bin" | tr -s ' ' | head -c 300)"
  elif [[ $bytes != *"$expected"* ]]; then fail "$name" "$(od -An -c "$out/tool-stderr.bin" | tr -s ' ' | head -c 300)"
  else pass "$name"; fi
}
printf 'gi' >"$out/not-a-picture.bin"
stderr_holds "tessera-convert.exe: a message with its own \\r\\n, unchanged" \
  $'tessera-convert: Invalid image format.\r\nSignature: 6967, StreamSize: 2\n' 1 \
  "$build/tools/convert/tessera-convert.exe" "$(winpath "$out/not-a-picture.bin")" "$(winpath "$out/never.png")"
stderr_holds "tessera.exe: a wrong command line, its lines ending in \\n" \
  $'tessera: unknown option \'--bogus\'\nTry \'tessera --help\' for more information.\n' 2 \
  "$build/tools/tessera.exe" --bogus
printf 'A\n' >"$out/verify-list.txt"
stderr_holds "tessera.exe: --verify refused, the reader being built for Linux only" \
  $'tessera: --verify is not available on Windows: the QR code reader is built for Linux only\n' 2 \
  "$build/tools/tessera.exe" --batch "$(winpath "$out/verify-list.txt")" -o "$(winpath "$out/verified")" --verify
check "the refused --verify made no folder" test ! -e "$out/verified"
stderr_holds "tessera-debugview.exe: a wrong command line, its lines ending in \\n" \
  $'tessera-debugview: unexpected operand \'x\' (the viewer takes options only)\n' 2 \
  "$build/tools/debugview/tessera-debugview.exe" x

echo "=== windows: Win32 tests of other modules"
# Run from the output folder so that what they make in the current folder stays there.
pushd "$out" >/dev/null
for program in "${module_tests[@]}"; do run_test "$(basename "$program" .exe)" "$program"; done
popd >/dev/null

# Picture headers written by the VBScript client, read on this side.
png=$out/vbs/level1/level2/hello.png
if [ -f "$png" ] && [ "$(od -An -v -tx1 -j12 -N14 "$png" | tr -d ' \n')" = "49484452000000c8000000c80802" ]; then
  pass "SavePNG from VBScript: PNG of 200 x 200 pixels, 8-bit truecolour (colour type 2)"
else
  fail "SavePNG from VBScript: PNG of 200 x 200 pixels, 8-bit truecolour (colour type 2)"
fi

echo "=== windows: same pictures as the Linux build"
# name|type|size|quiet zone|encoding|colour RRGGBB|background RRGGBB|text
pictures=(
  "hello|png|200|4|0|000000|FFFFFF|HELLO WORLD"
  "hello|bmp|200|4|0|000000|FFFFFF|HELLO WORLD"
  "one-pixel-modules|bmp|29|4|0|000000|FFFFFF|HELLO WORLD"
  "below-module-count|png|10|4|0|000000|FFFFFF|HELLO WORLD"
  "red-on-white|bmp|58|4|0|FF0000|FFFFFF|HELLO WORLD"
  "colours|png|333|2|0|1E90FF|102030|https://example.com/tessera?q=1&r=2"
  "numeric|png|97|0|1|000000|FFFFFF|31415926535897932384626433832795"
  "alphanumeric|bmp|121|6|2|203040|F0E0D0|TESSERA \$%*+-./: 2026"
  "latin1|png|150|4|3|000000|FFFFFF|café crème brûlée"
  "utf8|bmp|131|4|4|000000|FFFFFF|中文 テキスト Grüße"
  "utf8-bom|png|177|4|5|000000|FFFFFF|Grüße 😀"
  "quiet-zone-100|png|200|100|0|000000|FFFFFF|HELLO WORLD"
  "empty-text|png|200|4|0|000000|FFFFFF|"
  "version-10|png|400|4|0|000000|FFFFFF|$(printf 'Tessera %.0s' {1..30})"
  "large|png|1000|4|0|000000|FFFFFF|$(printf 'x%.0s' {1..800})"
)
tcolor() { local c=$1; echo $((16#${c:4:2}${c:2:2}${c:0:2})); }
units() {
  local hex
  hex=$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 | tr -d ' \n')
  printf '%s' "${hex:--}"
}
mkdir -p "$out/pictures"
if [ ! -x "$linux_cli" ]; then
  fail "same pictures: the Linux tool $linux_cli is there"
else
  for row in "${pictures[@]}"; do
    IFS='|' read -r name type size quiet encoding color background text <<<"$row"
    linux_file=$out/pictures/$name.linux.$type
    windows_file=$out/pictures/$name.windows.$type
    label="same pictures: $name.$type (size $size, quiet zone $quiet, encoding $encoding)"
    if ! "$linux_cli" -o "$linux_file" -t "$type" -s "$size" -q "$quiet" -e "$encoding" \
         --color "$color" --background "$background" -- "$text" </dev/null 2>"$out/pictures/$name.linux.err"; then
      fail "$label" "Linux tool: $(cat "$out/pictures/$name.linux.err")"
      continue
    fi
    said=$(run cscript //nologo "$(winpath $com_tests/save_picture.js)" "$(winpath "$windows_file")" "$type" \
           "$size" "$quiet" "$encoding" "$(tcolor "$color")" "$(tcolor "$background")" "$(units "$text")")
    if [ "$said" != "OK" ]; then
      fail "$label" "Tessera.dll did not save the picture"
    elif cmp -s "$linux_file" "$windows_file"; then
      pass "$label: $(stat -c %s "$windows_file") identical bytes"
    else
      fail "$label" "bytes differ ($(stat -c %s "$linux_file") on Linux, $(stat -c %s "$windows_file") on Windows)"
    fi
  done
fi

echo "=== windows: unregistration"
check "regsvr32 /u unregisters Tessera.dll" run regsvr32 /u /s "$dll_win"
for key in "HKCR\\CLSID\\$clsid" "HKCR\\$progid" "HKCR\\TypeLib\\$libid" "HKCR\\Interface\\$iid"; do
  check "registry: $key is gone" reg_missing "$key"
done

echo "=== windows: per-user registration"
user_root='HKEY_CURRENT_USER\Software\Classes'
check "DllInstall(TRUE, \"USER\") through regsvr32 /n /i:USER" run regsvr32 /s /n /i:USER "$dll_win"
check_listing "registry: HKCU\\Software\\Classes\\CLSID\\$clsid holds exactly its keys and values" \
  "HKCU\\Software\\Classes\\CLSID\\$clsid" "$(expected_class_keys "$user_root")"
check_listing "registry: HKCU\\Software\\Classes\\$progid holds exactly its keys and values" \
  "HKCU\\Software\\Classes\\$progid" "$(expected_progid_keys "$user_root")"
check "registry: nothing machine-wide after the per-user registration" \
  reg_missing "HKLM\\Software\\Classes\\CLSID\\$clsid"
check "DllRegisterServer after it" run regsvr32 /s "$dll_win"
check "registry: DllRegisterServer registers machine-wide again" reg_exists "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32"
check "DllInstall(FALSE, \"user\") through regsvr32 /u /n /i:user" run regsvr32 /u /s /n /i:user "$dll_win"
check "registry: the per-user keys are gone" reg_missing "HKCU\\Software\\Classes\\CLSID\\$clsid"
check "registry: the per-user ProgID is gone" reg_missing "HKCU\\Software\\Classes\\$progid"
check "regsvr32 /u again" run regsvr32 /u /s "$dll_win"
check "registry: the machine-wide keys are gone" reg_missing "HKCR\\CLSID\\$clsid"

echo "=== windows: registration in one process"
run_test "generator_com_test --registration" "$com_test" --registration "$dll_win"

# The installers, checked against the registration above.
source tests/packaging/msi-under-wine.sh

"$wineserver" -k >/dev/null 2>&1
"$wineserver" -w >/dev/null 2>&1
trap - EXIT
echo "test-windows: the Wine part took $(( $(date +%s) - wine_start )) s"
# The prefix (about 700 MB) is kept only to look into a failure.
[ "$failed" -eq 0 ] && rm -rf "$WINEPREFIX"
summary
