"""What changed between two registry exports of `reg export` (REGEDIT4 or
Windows Registry Editor 5.00, UTF-16 or UTF-8): one line per key or value
that is new ("+ KEY" or "+ KEY | NAME = VALUE") or gone ("- ..."), sorted,
key names in lower case (the registry does not tell case apart).
--ignore PREFIX leaves out the keys under PREFIX; --replace FROM=TO rewrites
key names and values (a root, an install folder) so that two changes can be
compared as text.

    python3 reg_diff.py BEFORE.reg AFTER.reg [--ignore PREFIX]... [--replace FROM=TO]...
"""

import argparse
import pathlib


def read_export(path):
    """{key: {name: value}}; an empty file (no export) is an empty registry."""
    data = pathlib.Path(path).read_bytes() if pathlib.Path(path).exists() else b""
    text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8", "replace")
    keys, key, pending = {}, None, ""
    for raw in text.replace("\r\n", "\n").split("\n"):
        line = pending + raw.strip() if pending else raw.rstrip()
        if line.endswith("\\") and not line.startswith("["):  # a hex value continued on the next line
            pending = line[:-1]
            continue
        pending = ""
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1].lower()
            keys.setdefault(key, {})
        elif key is not None and "=" in line:
            name, _, value = line.partition("=")
            keys[key][name] = value
    return keys


def changes(before, after, ignore=(), replace=()):
    def rewrite(text):
        for old, new in replace:
            text = text.replace(old, new)
        return text

    def rewrite_key(key):  # keys are in lower case already
        for old, new in replace:
            key = key.replace(old.lower(), new.lower())
        return key

    def kept(key):
        return not any(key.lower().startswith(prefix.lower()) for prefix in ignore)

    lines = []
    for sign, first, second in (("+", after, before), ("-", before, after)):
        for key, values in first.items():
            if not kept(key):
                continue
            if key not in second:
                lines.append(f"{sign} {rewrite_key(key)}")
            for name, value in values.items():
                if key not in second or second[key].get(name) != value:
                    lines.append(f"{sign} {rewrite_key(key)} | {name} = {rewrite(value)}")
    return sorted(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--ignore", action="append", default=[])
    parser.add_argument("--replace", action="append", default=[])
    options = parser.parse_args()
    replace = [tuple(item.split("=", 1)) for item in options.replace]
    for line in changes(read_export(options.before), read_export(options.after), options.ignore, replace):
        print(line)


if __name__ == "__main__":
    main()
