' A failing call from a script: a text no symbol holds. scripts/test-windows.sh
' runs it while tessera-debugview --follow listens and checks what arrived.
' Prints PASS/FAIL lines and a last line OK.
On Error Resume Next
Set qr = CreateObject("Tessera.QRCodeCreator")
If Err.Number <> 0 Then
  WScript.Echo "FAIL CreateObject: " & Err.Number
  WScript.Quit 1
End If
qr.Data = String(3000, "x")
qr.SaveBitmap WScript.Arguments(0)
If Err.Number <> 0 Then
  WScript.Echo "PASS SaveBitmap failed: " & Err.Description
Else
  WScript.Echo "FAIL SaveBitmap succeeded"
End If
Err.Clear
WScript.Echo "OK"
