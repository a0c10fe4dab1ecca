"""Independent reader of the trade requests the terminal sends.

argv: kind (order | cancel | cancel_all), the request bytes in hex, the text the C++ side
deciphered from the request's enciphered field, and a JSON object of the values each field must
hold. Reads every field at its offset with struct, formats the plain text the enciphered field
must carry from those fields, prints each difference and exits 1 when there is one."""
import json
import struct
import sys

LAYOUT = {
    "order": (292, [("open_api", "<B", 0), ("open_api_account", "13s", 1), ("product", "13s", 14),
                    ("account", "13s", 27), ("agent", "13s", 40), ("text_length", "<i", 53),
                    ("text", "201s", 57), ("local_ref", "<i", 258), ("market", "<B", 262),
                    ("code", "15s", 263), ("side", "<B", 278), ("kind", "<B", 279), ("price", "<i", 280),
                    ("quantity", "<i", 284), ("reference", "<i", 288)]),
    "cancel": (249, [("open_api", "<B", 0), ("open_api_account", "13s", 1), ("product", "13s", 14),
                     ("account", "13s", 27), ("text_length", "<i", 40), ("text", "201s", 44),
                     ("server_id", "<i", 245)]),
    "cancel_all": (329, [("open_api", "<B", 0), ("open_api_account", "13s", 1), ("product", "13s", 14),
                         ("account", "13s", 27), ("text_length", "<i", 40), ("text", "201s", 44),
                         ("count", "<i", 245), ("server_ids", "<20i", 249)]),
}


def text(raw):
    return raw.split(b"\0", 1)[0].decode("gbk")


def main():
    kind, data, deciphered, expected = sys.argv[1], bytes.fromhex(sys.argv[2]), sys.argv[3], json.loads(sys.argv[4])
    size, fields = LAYOUT[kind]
    problems = []
    if len(data) != size:
        problems.append("size %d, not %d" % (len(data), size))
        data = data.ljust(size, b"\0")
    got = {}
    for name, form, offset in fields:
        value = struct.unpack_from(form, data, offset)
        value = list(value) if len(value) > 1 else value[0]
        got[name] = text(value) if isinstance(value, bytes) else value
    for name, want in expected.items():
        if name in got and got[name] != want:
            problems.append("%s: %r, not %r" % (name, got[name], want))
    b64 = got["text"]
    if got["text_length"] != len(b64) or len(b64) % 4 != 0 or len(b64) == 0:
        problems.append("text length %d for a Base64 text of %d" % (got["text_length"], len(b64)))
    stamp = expected["stamp"]
    head = "%s%02d%02d%02d,%s" % (expected["logon_agent"], stamp // 10000, stamp % 10000 // 100, stamp % 100,
                                  got["account"])
    if kind == "order":
        plain = "%s,%d,%s,%d,%d" % (head, got["market"], got["code"], got["price"], got["quantity"])
    elif kind == "cancel":
        plain = "%s,%d" % (head, got["server_id"])
    else:
        plain = "%s,%d" % (head, got["count"])
        unused = got["server_ids"][got["count"]:]
        if any(unused):
            problems.append("unused id slots not 0: %r" % unused)
    if deciphered != plain:
        problems.append("deciphered %r, formatted %r" % (deciphered, plain))
    for p in problems:
        print(p)
    print("ok" if not problems else "differs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
