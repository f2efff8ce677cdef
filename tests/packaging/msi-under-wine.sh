# Sourced by scripts/test-windows.sh once the server is unregistered again:
# the installers of packaging/windows/make-msi.sh under Wine, with that
# script's prefix, helpers (run, pass, fail, check, run_script, reg_exists,
# reg_missing, winpath) and names ($build, $out, $dll_win, $clsid, $progid,
# $libid, $iid, $com_tests). Per machine: regsvr32's own registration recorded
# as the reference, then msiexec /i Tessera.msi /qn must add exactly those keys
# and values (the DLL at its installed place), the VBScript client makes its
# pictures through them, and msiexec /x leaves no key, value or file behind.
# Per user: Tessera-user.msi the same way under HKCU\Software\Classes.

echo "=== windows: installers (Tessera.msi, Tessera-user.msi)"
msi_out=$out/msi
reg_diff=(python3 "$root/tests/packaging/reg_diff.py")
classes='HKLM\Software\Classes'
user_classes='HKCU\Software\Classes'
# Windows Installer's own records of what it installed; they come and go with the product.
installer_records=(--ignore 'HKEY_LOCAL_MACHINE\Software\Classes\Installer' --ignore 'HKEY_CURRENT_USER\Software\Classes\Installer'
                   --ignore 'HKEY_CURRENT_USER\Software\Microsoft\Installer')
export_key() {   # key, file: an empty file when the key does not exist
  rm -f "$2"
  "$wine" reg export "$1" "$(winpath "$2")" /y </dev/null >/dev/null 2>>"$out/wine-stderr.log" || : >"$2"
}
same_changes() {   # name, expected changes file, actual changes file
  if cmp -s "$2" "$3"; then pass "$1 ($(grep -c '^+' "$3") keys and values)"
  else fail "$1" "$(diff "$2" "$3" | head -20 | tr '\n' ' ')"; fi
}
# Nothing added is left, and nothing that held a value is gone (the installer
# may take away an empty key that was there before, such as an empty
# HKCU\Software\Classes\CLSID).
nothing_left() {   # name, changes file
  local wrong
  wrong=$(grep -E '^\+ | \| ' "$2")
  if [ -z "$wrong" ]; then pass "$1"; else fail "$1" "$(head -20 <<<"$wrong" | tr '\n' ' ')"; fi
}
# The keys of the server alone: a per-user install also makes the empty
# parents (HKCU\Software\Classes\TypeLib, ...) that a machine has already.
server_keys() { grep -iF -e "$clsid" -e "$progid" -e "$libid" -e "$iid" ${1:+"$1"}; }
installed_files() { (cd "$1" 2>/dev/null && find . -type f | sed 's|^\./||' | sort | tr '\n' ' '); }
expected_files="Tessera.dll Tessera.tlb tessera-convert.exe tessera-debugview.exe tessera.exe "

if bash "$root/packaging/windows/make-msi.sh" "$build" "$msi_out" >"$out/make-msi.log" 2>&1; then
  pass "make-msi.sh builds Tessera.msi and Tessera-user.msi with wixl"
else
  fail "make-msi.sh builds Tessera.msi and Tessera-user.msi with wixl" "$(tail -3 "$out/make-msi.log" | tr '\n' ' ')"
fi
dll_folder=${dll_win%\\*}

# ---- per machine
run regsvr32 /s "$dll_win"
export_key "$classes" "$msi_out/regsvr32.reg"
run regsvr32 /u /s "$dll_win"
export_key "$classes" "$msi_out/machine-before.reg"
"${reg_diff[@]}" "$msi_out/machine-before.reg" "$msi_out/regsvr32.reg" --replace "${dll_folder//\\/\\\\}=INSTALLDIR" \
  >"$msi_out/regsvr32.changes"
program_files=$WINEPREFIX/drive_c/Program\ Files/Tessera
check "msiexec /i Tessera.msi /qn" run msiexec /i "$(winpath "$msi_out/Tessera.msi")" /qn
export_key "$classes" "$msi_out/machine-installed.reg"
"${reg_diff[@]}" "$msi_out/machine-before.reg" "$msi_out/machine-installed.reg" "${installer_records[@]}" \
  --replace 'C:\\Program Files\\Tessera=INSTALLDIR' >"$msi_out/machine-installed.changes"
same_changes "Tessera.msi adds exactly the keys and values of regsvr32" "$msi_out/regsvr32.changes" "$msi_out/machine-installed.changes"
got=$(installed_files "$program_files")
if [ "$got" = "$expected_files" ]; then pass "Tessera.msi installs the server, type library and tools in Program Files\\Tessera"
else fail "Tessera.msi installs the server, type library and tools in Program Files\\Tessera" "$got"; fi
check "the installed Tessera.dll is the build's" cmp "$program_files/Tessera.dll" "$build/library/windows/Tessera.dll"
run_script "client.vbs through the installer's registration" "$(winpath "$com_tests/client.vbs")" "$(winpath "$msi_out/client")"
png=$msi_out/client/vbs/level1/level2/hello.png
if [ -f "$png" ] && [ "$(od -An -v -tx1 -j12 -N14 "$png" | tr -d ' \n')" = "49484452000000c8000000c80802" ]; then
  pass "the client's SavePNG through the installed server: PNG of 200 x 200 pixels"
else fail "the client's SavePNG through the installed server: PNG of 200 x 200 pixels"; fi
check "the installed tessera.exe writes a PNG" run 'C:\Program Files\Tessera\tessera.exe' -o "$(winpath "$msi_out/tool.png")" "HELLO WORLD"
check "msiexec /x Tessera.msi /qn" run msiexec /x "$(winpath "$msi_out/Tessera.msi")" /qn
export_key "$classes" "$msi_out/machine-removed.reg"
"${reg_diff[@]}" "$msi_out/machine-before.reg" "$msi_out/machine-removed.reg" "${installer_records[@]}" \
  >"$msi_out/machine-removed.changes"
nothing_left "after msiexec /x: no key or value of Tessera.msi is left" "$msi_out/machine-removed.changes"
check "after msiexec /x: Program Files\\Tessera is gone" test ! -e "$program_files"
for key in "HKCR\\CLSID\\$clsid" "HKCR\\$progid" "HKCR\\TypeLib\\$libid" "HKCR\\Interface\\$iid"; do
  check "after msiexec /x: $key is gone" reg_missing "$key"
done

# ---- per user: the same keys under HKCU\Software\Classes, the files in the user's programs folder
local_appdata=$(run cmd /c echo %LOCALAPPDATA%)
user_programs=$("$wine" winepath -u "$local_appdata\\Programs\\Tessera" 2>/dev/null)
export_key "$user_classes" "$msi_out/user-before.reg"
check "msiexec /i Tessera-user.msi /qn" run msiexec /i "$(winpath "$msi_out/Tessera-user.msi")" /qn
export_key "$user_classes" "$msi_out/user-installed.reg"
"${reg_diff[@]}" "$msi_out/user-before.reg" "$msi_out/user-installed.reg" "${installer_records[@]}" \
  --replace 'HKEY_CURRENT_USER=HKEY_LOCAL_MACHINE' --replace "${local_appdata//\\/\\\\}\\\\Programs\\\\Tessera=INSTALLDIR" \
  | server_keys >"$msi_out/user-installed.changes"
server_keys "$msi_out/regsvr32.changes" >"$msi_out/regsvr32-server.changes"
same_changes "Tessera-user.msi adds the same keys and values under HKCU\\Software\\Classes" \
  "$msi_out/regsvr32-server.changes" "$msi_out/user-installed.changes"
check "Tessera-user.msi writes nothing machine-wide" reg_missing "HKLM\\Software\\Classes\\CLSID\\$clsid"
got=$(installed_files "$user_programs")
if [ "$got" = "$expected_files" ]; then pass "Tessera-user.msi installs the files in %LOCALAPPDATA%\\Programs\\Tessera"
else fail "Tessera-user.msi installs the files in %LOCALAPPDATA%\\Programs\\Tessera" "$got ($user_programs)"; fi
check "msiexec /x Tessera-user.msi /qn" run msiexec /x "$(winpath "$msi_out/Tessera-user.msi")" /qn
export_key "$user_classes" "$msi_out/user-removed.reg"
"${reg_diff[@]}" "$msi_out/user-before.reg" "$msi_out/user-removed.reg" "${installer_records[@]}" >"$msi_out/user-removed.changes"
nothing_left "after msiexec /x: no key or value of Tessera-user.msi is left" "$msi_out/user-removed.changes"
check "after msiexec /x: the user's Tessera folder is gone" test ! -e "$user_programs"
