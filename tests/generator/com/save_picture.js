// Writes one picture through Tessera.dll for the same-pictures check.
// Usage: cscript //nologo save_picture.js FILE png|bmp SIZE QUIET_ZONE ENCODING COLOR BACKGROUND UNITS
// COLOR and BACKGROUND are decimal 0x00BBGGRR values; UNITS is the text as
// UTF-16 code units in groups of four hexadecimal digits ("-" for no text),
// so that no text passes through a code page on its way here.
var a = WScript.Arguments;
var text = "";
if (a(7) !== "-")
  for (var i = 0; i < a(7).length; i += 4) text += String.fromCharCode(parseInt(a(7).substr(i, 4), 16));
var q = new ActiveXObject("Tessera.QRCodeCreator");
q.Size = parseInt(a(2), 10);
q.QuietZone = parseInt(a(3), 10);
q.Encoding = parseInt(a(4), 10);
q.Color = parseInt(a(5), 10);
q.BackgroundColor = parseInt(a(6), 10);
q.Data = text;
if (a(1) === "png") q.SavePNG(a(0)); else q.SaveBitmap(a(0));
WScript.Echo("OK");
