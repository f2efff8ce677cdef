' VBScript client of Tessera.dll, late bound through CreateObject.
' Usage: cscript //nologo client.vbs OUTPUT_FOLDER
' Prints "PASS NAME" or "FAIL NAME: DETAIL" per check and a final OK; cscript
' hides run-time errors, so a missing OK is a failure too.
Option Explicit

Dim failures, fso, outFolder
failures = 0
Set fso = CreateObject("Scripting.FileSystemObject")
outFolder = WScript.Arguments(0) & "\vbs"

Sub Check(passed, name, detail)
  If passed Then
    WScript.Echo "PASS " & name
  Else
    WScript.Echo "FAIL " & name & ": " & detail
    failures = failures + 1
  End If
End Sub

Function NewCreator()
  Set NewCreator = CreateObject("Tessera.QRCodeCreator")
End Function

Function FileSize(path)
  If fso.FileExists(path) Then
    FileSize = fso.GetFile(path).Size
  Else
    FileSize = -1
  End If
End Function

' ---- properties: defaults and round trips
Dim q
Set q = NewCreator()
Check q.Color = 0 And q.BackgroundColor = &HFFFFFF And q.Size = 200 And q.QuietZone = 4 _
  And q.Encoding = 0 And q.Data = "", "properties: defaults", _
  q.Color & " " & q.BackgroundColor & " " & q.Size & " " & q.QuietZone & " " & q.Encoding & " [" & q.Data & "]"

' Every property written and read back, unchecked values included.
Sub RoundTrip(name, value)
  Dim got
  Select Case name
    Case "Color": q.Color = value: got = q.Color
    Case "BackgroundColor": q.BackgroundColor = value: got = q.BackgroundColor
    Case "Size": q.Size = value: got = q.Size
    Case "QuietZone": q.QuietZone = value: got = q.QuietZone
    Case "Encoding": q.Encoding = value: got = q.Encoding
  End Select
  Check got = value, "properties: " & name & " = " & value & " round trip", got
End Sub

RoundTrip "Color", &HFF
RoundTrip "Color", -1
RoundTrip "BackgroundColor", &H123456
RoundTrip "Size", 1000
RoundTrip "Size", 0
RoundTrip "QuietZone", -3
RoundTrip "QuietZone", 150
RoundTrip "Encoding", 260
RoundTrip "Encoding", 5
q.Data = "HELLO WORLD"
Check q.Data = "HELLO WORLD", "properties: Data round trip", q.Data
q.Data = ""
Check q.Data = "" And Len(q.Data) = 0, "properties: empty Data", q.Data

' ---- GetMatrix
Dim hello
hello = Array( _
  "XXXXXXX...X.X.XXXXXXX", "X.....X.X.X.X.X.....X", "X.XXX.X.X.XX..X.XXX.X", "X.XXX.X.....X.X.XXX.X", _
  "X.XXX.X.XXXXX.X.XXX.X", "X.....X.XXX...X.....X", "XXXXXXX.X.X.X.XXXXXXX", "........X............", _
  "XX.X..XX..XXX.XXX.XX.", "XXX.XX..X.XX....X...X", "X.X...X..X.X.XX..X.X.", "X.XXXX.XXX..XXXX..XXX", _
  "...XXXXX.XXX..XXX.X.X", "........X....XX.X.XXX", "XXXXXXX.X..XX.XX..X.X", "X.....X...X...XX.X...", _
  "X.XXX.X..XX.XXXX.XX.X", "X.XXX.X.X.X..XXX.X.XX", "X.XXX.X...XX.XXX.X..X", "X.....X.X.XXX...XX..X", _
  "XXXXXXX.X.X..X.X.X...")

' Compares m with the HELLO WORLD symbol placed at (zone, zone); returns "" or the first difference.
Function CompareHello(m, zone)
  Dim r, c, expected
  CompareHello = ""
  For r = 0 To UBound(m, 1)
    For c = 0 To UBound(m, 2)
      expected = False
      If r >= zone And c >= zone And r - zone <= 20 And c - zone <= 20 Then
        expected = (Mid(hello(r - zone), c - zone + 1, 1) = "X")
      End If
      If TypeName(m(r, c)) <> "Boolean" Or m(r, c) <> expected Then
        CompareHello = "(" & r & ", " & c & ") is " & m(r, c)
        Exit Function
      End If
    Next
  Next
End Function

Dim m
Set q = NewCreator()
m = q.GetMatrix()
Check LBound(m, 1) = 0 And UBound(m, 1) = 28 And LBound(m, 2) = 0 And UBound(m, 2) = 28, _
  "GetMatrix: new object gives 29 x 29", UBound(m, 1) & " x " & UBound(m, 2)

q.Data = "HELLO WORLD"
m = q.GetMatrix()
Check UBound(m, 1) = 28 And UBound(m, 2) = 28 And CompareHello(m, 4) = "", _
  "GetMatrix: HELLO WORLD is the reference symbol inside a light zone of 4", CompareHello(m, 4)
q.Size = 1000
q.Color = &HFF
m = q.GetMatrix()
Check UBound(m, 1) = 28 And CompareHello(m, 4) = "", "GetMatrix: Size and Color leave the grid unchanged", CompareHello(m, 4)
q.QuietZone = 0
m = q.GetMatrix()
Check UBound(m, 1) = 20 And UBound(m, 2) = 20 And m(0, 0) = True And CompareHello(m, 0) = "", _
  "GetMatrix: QuietZone 0 gives the bare 21 x 21 symbol", UBound(m, 1)
q.QuietZone = -3
m = q.GetMatrix()
Check UBound(m, 1) = 28 And CompareHello(m, 4) = "", "GetMatrix: QuietZone -3 is taken as 4", UBound(m, 1)

Set q = NewCreator()
q.Encoding = 4
m = q.GetMatrix()
Check UBound(m, 1) = -1 And UBound(m, 2) = -1, "GetMatrix: encoding 4 with empty Data gives an empty array", _
  UBound(m, 1) & " x " & UBound(m, 2)

' ---- saving to files two new folder levels down
Dim bmpPath, pngPath
Set q = NewCreator()
q.Data = "HELLO WORLD"
bmpPath = outFolder & "\level1\level2\hello.bmp"
pngPath = outFolder & "\level1\level2\hello.png"
q.SaveBitmap bmpPath
Check FileSize(bmpPath) = 120054, "SaveBitmap: default BMP of 120,054 bytes two new folders down", FileSize(bmpPath)
q.SavePNG pngPath
Check FileSize(pngPath) > 0, "SavePNG: PNG file two new folders down", FileSize(pngPath)
q.Size = 1000
q.SaveBitmap bmpPath
Check FileSize(bmpPath) = 3000054, "SaveBitmap: Size 1000 gives a 1000 x 1000 BMP, replacing the file", FileSize(bmpPath)
q.Size = 100
q.SaveBitmap bmpPath
Check FileSize(bmpPath) = 30054, "SaveBitmap: a smaller picture replaces the file completely", FileSize(bmpPath)

' ---- a text too long for any version: a run-time error, then the object still works
Dim number, source, description, tooLongPath
Set q = NewCreator()
q.Data = String(8000, "A")
tooLongPath = outFolder & "\toolong\never.png"
On Error Resume Next
m = q.GetMatrix()
number = Err.Number : source = Err.Source : description = Err.Description
Err.Clear
On Error GoTo 0
Check number = &H8000FFFF And source = "Tessera.QRCodeCreator" And Len(description) > 0, _
  "errors: GetMatrix of a text too long raises E_UNEXPECTED with source and message", _
  Hex(number) & " [" & source & "] [" & description & "]"
WScript.Echo "message: " & description

Dim firstDescription
firstDescription = description
On Error Resume Next
q.SavePNG tooLongPath
number = Err.Number : description = Err.Description
Err.Clear
On Error GoTo 0
Check number = &H8000FFFF And description = firstDescription And Not fso.FileExists(tooLongPath), _
  "errors: SavePNG of a text too long fails with the same message, no file", Hex(number) & " [" & description & "]"

q.Data = "HELLO WORLD"
m = q.GetMatrix()
Check UBound(m, 1) = 28 And CompareHello(m, 4) = "", "errors: the object works on after the failure", UBound(m, 1)

' ---- an empty destination is refused before anything is written
Dim emptyCases, k
emptyCases = Array(Empty, Null, "")
For k = 0 To UBound(emptyCases)
  On Error Resume Next
  q.SaveBitmap emptyCases(k)
  number = Err.Number : description = Err.Description
  Err.Clear
  On Error GoTo 0
  Check number = &H8000FFFF And description = "No destination given for the picture", _
    "errors: SaveBitmap to " & TypeName(emptyCases(k)) & " """ & emptyCases(k) & """ refused", _
    Hex(number) & " [" & description & "]"
Next

If failures = 0 Then
  WScript.Echo "OK"
Else
  WScript.Echo "FAILED " & failures
  WScript.Quit 1
End If
