#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

The seeds come from the worked frame examples, the profile test fixtures and
whole transfers as a unit answers them, written in each target's input
layout (see the comment at the top of each *_fuzz.cpp). Run it again after a
change of a layout; the files it writes are kept in the tree.
"""

import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "profile" / "fixtures"


def frame(command, address, data):
    body = bytes([0x0B, command, len(data), address >> 8, address & 0xFF]) + bytes(data)
    checksum = 0
    for b in body:
        checksum ^= b
    return body + bytes([checksum])


def short(command, address):
    return frame(command, address, [0])


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(bytes(data))


# --- frame_receiver: a chunking seed, then the stream ------------------------

EXAMPLES = {
    "connect": short(7, 0),
    "prepare_page_0000": short(5, 0),
    "prepare_page_0200": short(5, 0x200),
    "read_request_0000": short(3, 0),
    "read_request_0080": short(3, 0x80),
    "write_block_0000_ff": frame(1, 0, [0xFF] * 128),
    "write_block_0d80_ff": frame(1, 0xD80, [0xFF] * 128),
    "write_block_0080_counting": frame(1, 0x80, range(128)),
    "connect_reply": frame(8, 0, [1]),
}
assert EXAMPLES["connect"] == bytes.fromhex("0B0701000000 0D")
assert EXAMPLES["write_block_0000_ff"][-1] == 0x8A
assert EXAMPLES["write_block_0d80_ff"][-1] == 0x07
assert EXAMPLES["write_block_0080_counting"][-1] == 0x0A
assert EXAMPLES["connect_reply"] == bytes.fromhex("0B0801000001 03")

for name, stream in EXAMPLES.items():
    write("frame_receiver", name, bytes([len(name)]) + stream)
bad = bytearray(short(6, 0x200))
bad[-1] ^= 0x40
mixed = (b"\x00\xff\x42" + EXAMPLES["connect_reply"] + bytes(bad) + frame(2, 0x0B0B, [1])
         + frame(4, 0x180, [0x0B] * 100) + frame(9, 0, []) + frame(4, 0xFFFF, [0x5A] * 255)
         + b"\x0b\x08")
write("frame_receiver", "mixed_stream", b"\x07" + mixed)

# --- transfer_engine: events, one byte each with their arguments ---------------

DOWNLOAD, UPLOAD, STOP, TICK, REPLY, ANSWER, GARBAGE, PORT_FAILS, SET_TEXT, EVENTS = range(10)
BEACON, RESEND, CLOSE = range(3)


def tick(timer):
    return [TICK, timer]


def answer(status=0, split=0):
    """The unit's oldest reply: as it is (status below 0xA0), dropped (below
    0xC0), naming an address moved by the next byte (below 0xE0), refused
    (below 0xF0), or with another reply's code."""
    return [ANSWER, status, split]


def reply(code_choice, status=0, address=0, length=None, pattern=0, split=0):
    """A block address choice below 0xA0, else a 16-bit address; the usual
    length, else a length below 256."""
    out = [REPLY, code_choice]
    if code_choice >= 0xF0:
        out.append(code_choice & 0x0F)
    out.append(status)
    out += [address] if address < 0xA0 else [0xE0, address >> 8, address & 0xFF]
    out += [0] if length is None else [0x80, length]
    return out + [pattern, split]


connect = tick(BEACON) + answer()
full_download = [DOWNLOAD] + connect + answer() * 35 + [0] + tick(CLOSE)
full_upload = [UPLOAD] + connect + answer() * 28 + [0] + tick(CLOSE)
write("transfer_engine", "full_download", full_download)
write("transfer_engine", "full_upload", full_upload)
write("transfer_engine", "download_then_upload", full_download + full_upload)
write("transfer_engine", "download_split_replies",
      [DOWNLOAD] + tick(BEACON) + answer(split=3) + answer(split=1) * 35 + [0] + tick(CLOSE))
write("transfer_engine", "download_reply_off_the_block",
      [DOWNLOAD] + connect + answer() * 33 + [ANSWER, 0xC0, 72, 0] + answer() * 2 + [0])
write("transfer_engine", "refused_write_before_any_block", [DOWNLOAD] + connect + reply(0, status=0xE0))
write("transfer_engine", "download_refused_write",
      [DOWNLOAD] + connect + answer() + answer(status=0xE0) + answer() * 3)
write("transfer_engine", "download_gives_up",
      [DOWNLOAD] + connect + tick(RESEND) * 4 + [0] + tick(BEACON))
write("transfer_engine", "stop_while_uploading",
      [UPLOAD] + connect + answer() * 3 + [STOP] + tick(RESEND) * 4 + [0])
write("transfer_engine", "upload_then_late_download_replies",
      [DOWNLOAD] + connect + answer() * 2 + [UPLOAD] + reply(0, address=1) + connect
      + reply(0, address=2) + reply(2) + answer() * 2)
write("transfer_engine", "events_between_bytes",
      [EVENTS, DOWNLOAD] + tick(BEACON) + [ANSWER, 0, 0] + [0] * 7
      + [ANSWER, 0, 0] + [0, 0, 0xF0, STOP] + [0] * 4)
write("transfer_engine", "password_too_long",
      [SET_TEXT, 28, 6] + list(b"123456") + [DOWNLOAD] + tick(BEACON) + [SET_TEXT, 28, 4]
      + list(b"1234") + [DOWNLOAD] + connect + answer())
write("transfer_engine", "port_fails",
      [PORT_FAILS, DOWNLOAD, UPLOAD, PORT_FAILS, UPLOAD] + connect + answer())
write("transfer_engine", "download_replies_naming_other_blocks",
      [DOWNLOAD] + connect + answer() * 4 + [ANSWER, 0xC0, 0x80, 0] + tick(RESEND) + answer()
      + [ANSWER, 0xF1, 0] + tick(RESEND) + answer() * 31 + [0] + tick(CLOSE))
write("transfer_engine", "upload_replies_naming_other_blocks",
      [UPLOAD] + connect + answer() * 3 + [ANSWER, 0xC0, 0x40, 0] + tick(RESEND) + answer() * 25 + [0])
write("transfer_engine", "port_lost_while_connecting",
      [DOWNLOAD] + tick(BEACON) + [PORT_FAILS] + tick(BEACON) + [PORT_FAILS, UPLOAD] + connect + answer())
write("transfer_engine", "odd_replies",
      [UPLOAD] + connect + reply(1, address=0xFFC0, length=200) + reply(0xF7, 0xC0)
      + [GARBAGE, 20] + list(range(0x0B, 0x0B + 21)) + reply(3, status=0xC1) + reply(3)
      + reply(1, address=27) + answer() + reply(1, address=0x0D7F, length=0) + answer())

# --- ini: flags, the items' bytes, then the document --------------------------


def text(data):
    return [len(data)] + list(data)


def item(section=None, key=None, value=b"", probe=0):
    if section is None:
        return [probe] + text(value)
    return [0xFF] + text(section) + text(key) + text(value)


items = (item(value=b"new value") + item(b"S", b"k", b"\"quoted\"") + text(b" last "))
for fixture in sorted((FIXTURES / "ini").glob("*.ini")):
    write("ini", fixture.stem, [0x05, len(items)] + items + list(fixture.read_bytes()))
write("ini", "missing_file", [0x03, len(items)] + items)
bracket = item(b"[A", b"[k", b"]x") + item(b" S", b"k", b"v") + text(b"")
write("ini", "refusals", [0x00, len(bracket)] + bracket + list(b"[A\r\n[k=1\r\n"))
profile_item = item(value=b"  '+4712345678'  ")
write("ini", "profile_fields", [0x04 | 8 * 3, len(profile_item) + 1] + profile_item + [0]
      + list((FIXTURES / "fresh_window.sf").read_bytes()))

# --- profile: a file's bytes -------------------------------------------------------

for fixture in sorted(FIXTURES.glob("*.sf")) + sorted((FIXTURES / "ini").glob("*.ini")):
    write("profile", fixture.name, fixture.read_bytes())
write("profile", "quotes_and_clamps",
      b"[SYS]\r\nmm=\"'9517'\"\r\ngkh1=30\r\ngkf1=\" 75\"\r\nxjsj=0x1F\r\ndsh2=ab\r\n"
      b"[TEL]\r\nown= \"+47 1\" \r\n")

# --- conversions: the part, then its input -------------------------------------

NUMBERS = [b"24", b"  7", b"+5", b"-1", b"$1F", b"x10", b"0X1f", b"-$10", b"2147483647",
           b"-2147483648", b"2147483648", b"-2147483649", b"0x", b"12a", b"\t1", b""]
for i, number in enumerate(NUMBERS):
    write("conversions", f"number_{i:02}", b"\x00" + number)
form = []
for width in [20] * 12 + [64] * 15 + [4]:
    form += text(b"+4791234567"[:width] if width == 20 else b"Alarmknapp 1 ber om hjelp"[:width])
for n in range(25):
    form += [0x00, 0x00, n * 10]
write("conversions", "form_to_image", [0x01] + form + [0x00])
write("conversions", "form_to_image_too_long", [0x01] + [0xFF, 24] + list(b"1" * 24) + [0x05])
image = bytearray(b"\xff" * 3200)
image[0:4] = b"9517"
image[4:29] = bytes(range(25))
image[512:523] = b"+4791234567"
image[1024:1087] = b" Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil."
write("conversions", "image_to_form", b"\x02" + bytes(image))
write("conversions", "windows1252",
      b"\x03" + "Nett tilbake. æøå ÆØÅ € ‰ “”".encode("utf-8") + "æøå €".encode("cp1252")
      + b"\xe2\x82 \xf4\x90\x80\x80 \xed\xa0\x80 \xc0\xaf \x81\x8d\x8f\x90\x9d")

# --- journal_line: 0 and an index line, or 1 and a record's parts ---------------


def fnv1a(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return b"%016x" % h


def escape(field):
    return (field.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n")
            .replace(b"\r", b"\\r"))


def index_line(fields, labels=()):
    line = b"\t".join([escape(f) for f in fields] + [escape(l) for l in labels])
    return line + b"\t" + fnv1a(line)


SETTINGS = (FIXTURES / "fresh_window.sf").read_bytes()
LINES = {
    "download_success": ([b"kv73journal1", b"1797521329123", b"2026-12-17T16:28:49+01:00", b"download",
                          b"success", b"35", b"35", b"com3", b"/dev/ttyS2", b"mor.sf", b"kv73config", b"1.0.0",
                          b"20261217T152849.123Z-000.sf", fnv1a(SETTINGS)], []),
    "download_partial": ([b"kv73journal1", b"1797521329123", b"2026-12-17T10:28:49-05:00", b"download",
                          b"partial", b"12", b"35", b"/tmp/kv/unit\t1", b"\\\\.\\COM12",
                          "Bjørnstad.sf".encode("utf-8"), b"kv73ctl", b"1.0.0", b"20261217T152849.123Z-001.sf",
                          fnv1a(b"")], []),
    "verify_differs": ([b"kv73journal1", b"0", b"1970-01-01T05:45:00+05:45", b"verify", b"differs", b"28",
                        b"28", b"com1\n", b"", b"", b"kv73ctl", b"1.0.0", b"19700101T000000.000Z-999.sf",
                        fnv1a(b"x")], [b"Passord", "Alarm oppringnings nr. 1 æøå".encode("cp1252")]),
}
for name, (fields, labels) in LINES.items():
    write("journal_line", name, b"\x00" + index_line(fields, labels))
whole = index_line(*LINES["verify_differs"])
write("journal_line", "torn", b"\x00" + whole[: len(whole) // 2])
write("journal_line", "other_format", b"\x00kv73journal2\t1797521329123\tmore")
write("journal_line", "record_parts",
      b"\x01" + bytes([4]) + b"com3" + bytes([10]) + b"/dev/ttyS2" + bytes([6]) + b"mor.sf" + bytes([7])
      + b"kv73ctl" + bytes([5]) + b"1.0.0" + bytes([11, 28, 2, 7]) + b"Passord" + bytes([4]) + b"\t\n\\x"
      + bytes([0x19, 0x2A, 0x7F, 0x00, 0x04, 0x3B]) + SETTINGS)

print("corpus written to", HERE / "corpus")
