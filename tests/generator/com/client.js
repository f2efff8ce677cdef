// JScript client of Tessera.dll, late bound through ActiveXObject.
// Usage: cscript //nologo client.js OUTPUT_FOLDER
// Prints "PASS NAME" or "FAIL NAME: DETAIL" per check and a final OK; cscript
// hides run-time errors, so a missing OK is a failure too.

var failures = 0;
var fso = new ActiveXObject("Scripting.FileSystemObject");
var outFolder = WScript.Arguments(0) + "\\js";

function check(passed, name, detail) {
  if (passed) {
    WScript.Echo("PASS " + name);
  } else {
    WScript.Echo("FAIL " + name + ": " + detail);
    failures++;
  }
}

function newCreator() { return new ActiveXObject("Tessera.QRCodeCreator"); }

function fileSize(path) { return fso.FileExists(path) ? fso.GetFile(path).Size : -1; }

function hex(n) { return (n >>> 0).toString(16).toUpperCase(); }

// Runs f and returns the error it raised, or null.
function failureOf(f) {
  try { f(); } catch (e) { return e; }
  return null;
}

function units(text) {
  var list = [];
  for (var i = 0; i < text.length; i++) list.push(text.charCodeAt(i).toString(16));
  return list.join(" ");
}

// ---- properties
var q = newCreator();
check(q.Color === 0 && q.BackgroundColor === 0xFFFFFF && q.Size === 200 && q.QuietZone === 4 &&
      q.Encoding === 0 && q.Data === "", "properties: defaults",
      [q.Color, q.BackgroundColor, q.Size, q.QuietZone, q.Encoding, q.Data].join(" "));
q.Color = 0x0000FF; q.BackgroundColor = 0x00FF00; q.Size = 37; q.QuietZone = 2; q.Encoding = 3;
check(q.Color === 0xFF && q.BackgroundColor === 0xFF00 && q.Size === 37 && q.QuietZone === 2 && q.Encoding === 3,
      "properties: round trips", [q.Color, q.BackgroundColor, q.Size, q.QuietZone, q.Encoding].join(" "));

// Text outside ASCII: Latin-1, CJK, a surrogate pair and a lone surrogate.
var unicode = "caf" + String.fromCharCode(0xE9) + " " + String.fromCharCode(0x4E2D, 0x6587) + " " +
              String.fromCharCode(0xD83D, 0xDE00) + String.fromCharCode(0xDC00);
q.Data = unicode;
check(q.Data === unicode && q.Data.length === 11, "properties: Data keeps every UTF-16 unit", units(q.Data));

// ---- GetMatrix through VBArray
q = newCreator();
q.Data = "HELLO WORLD";
var m = new VBArray(q.GetMatrix());
check(m.dimensions() === 2 && m.lbound(1) === 0 && m.ubound(1) === 28 && m.lbound(2) === 0 && m.ubound(2) === 28,
      "GetMatrix: 2 dimensions, 0..28 each", m.dimensions() + " " + m.ubound(1) + " " + m.ubound(2));
// Row 7 of the symbol is "........X............", column 7 "........X..XX........":
// they differ, so they show whether the first index is the row.
var row7 = "", column7 = "";
for (var j = 4; j <= 24; j++) { row7 += m.getItem(11, j) ? "X" : "."; column7 += m.getItem(j, 11) ? "X" : "."; }
check(row7 === "........X............" && column7 === "........X..XX........",
      "GetMatrix: getItem(row, column), rows from the top", row7 + " / " + column7);
// toArray is column-major: element (i, j) at i + j * rows.
var flat = m.toArray(), sameLayout = flat.length === 29 * 29;
for (var i = 0; sameLayout && i < 29; i++)
  for (var k = 0; sameLayout && k < 29; k++)
    sameLayout = flat[i + k * 29] === m.getItem(i, k) && typeof flat[i + k * 29] === "boolean";
check(sameLayout, "GetMatrix: Booleans, column-major in toArray", flat.length);

q.Encoding = 4;
q.Data = "";
var empty = new VBArray(q.GetMatrix());
check(empty.dimensions() === 2 && empty.ubound(1) === -1 && empty.ubound(2) === -1 && empty.toArray().length === 0,
      "GetMatrix: encoding 4 with empty Data gives an empty array", empty.ubound(1));

q = newCreator();
q.Data = unicode;
q.Encoding = 5;
var withBom = new VBArray(q.GetMatrix());
q.Encoding = 4;
var withoutBom = new VBArray(q.GetMatrix());
check(withBom.ubound(1) >= 28 && withoutBom.ubound(1) >= 28, "GetMatrix: UTF-8 with and without byte-order mark",
      withBom.ubound(1) + " " + withoutBom.ubound(1));

// ---- saving, to a folder whose name is not ASCII
q = newCreator();
q.Data = unicode.substring(0, 8);
var folder = outFolder + "\\Bilder-" + String.fromCharCode(0xFC, 0x4E2D) + "\\neu";
q.SaveBitmap(folder + "\\a.bmp");
q.SavePNG(folder + "\\a.png");
check(fileSize(folder + "\\a.bmp") === 120054 && fileSize(folder + "\\a.png") > 0,
      "SaveBitmap, SavePNG: files in new folders with non-ASCII names",
      fileSize(folder + "\\a.bmp") + " " + fileSize(folder + "\\a.png"));

// ---- errors
var tooLong = new Array(8001).join("A");
q = newCreator();
q.Data = tooLong;
var e = failureOf(function () { q.GetMatrix(); });
check(e !== null && hex(e.number) === "8000FFFF" && e.description.length > 0,
      "errors: GetMatrix of a text too long throws E_UNEXPECTED with the message",
      e === null ? "no error" : hex(e.number) + " [" + e.description + "]");
var message = e === null ? "" : e.description;
e = failureOf(function () { q.SaveBitmap(outFolder + "\\toolong\\x.bmp"); });
check(e !== null && e.description === message && !fso.FolderExists(outFolder + "\\toolong"),
      "errors: SaveBitmap of a text too long: same message, no folder or file",
      e === null ? "no error" : e.description);
q.Data = "HELLO WORLD";
check(new VBArray(q.GetMatrix()).ubound(1) === 28, "errors: the object works on after the failure", "");

e = failureOf(function () { q.SavePNG(null); });
check(e !== null && hex(e.number) === "8000FFFF" && e.description === "No destination given for the picture",
      "errors: SavePNG(null) refused", e === null ? "no error" : hex(e.number) + " [" + e.description + "]");
e = failureOf(function () { q.SavePNG(""); });
check(e !== null && e.description === "No destination given for the picture", "errors: SavePNG(\"\") refused",
      e === null ? "no error" : e.description);

if (failures === 0) {
  WScript.Echo("OK");
} else {
  WScript.Echo("FAILED " + failures);
  WScript.Quit(1);
}
