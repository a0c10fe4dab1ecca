"""What the quote detail panel must show for a code-list record and a snapshot, computed from their
bytes on their own.

    position_fields_peer.py CASES

CASES holds one case a line: "<hex of the 172-byte code-list record> <hex of the 492-byte
snapshot>". For each case the script prints one line per field, "element<TAB>text<TAB>style" (style
"=" where the field keeps its style), then a line "--".
"""
import struct
import sys

R14 = ("right_align_14_red_style", "right_align_14_green_style", "right_align_14_text_style")
R22 = ("right_align_22_red_style", "right_align_22_green_style", "right_align_22_text_style")
L22 = ("left_align_22_red_style", "left_align_22_green_style", "left_align_22_text_style")
T14, T22 = R14[2], R22[2]


def against(value, reference, styles=R14):
    return styles[0] if value > reference else styles[1] if value < reference else styles[2]


def price(value, decimals):
    return "%d" % value if decimals == 0 else "%.*f" % (decimals, value / 10.0 ** decimals)


def count(value):
    if value < 0:
        return "-" + count(-value)
    if value < 10000:
        return "%d" % value
    if value < 10000000:
        return "%.02f万" % (value / 10000.0)
    return "%.02f亿" % (value / 100000000.0)


def percent(value):
    return ("+%.2f%%" if value > 0 else "%.2f%%") % value


def cdiv(a, b):
    """Integer division as C++ does it (towards zero)."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def wide(raw):
    text = raw.decode("utf-16-le")
    return text.split("\0")[0]


def layout_of(kind):
    return {0: "stock", 1: "fund", 2: "stock", 3: "exponent", 10: "futures", 11: "dorlamp"}.get(
        kind, "futures" if 5 <= kind <= 9 else None)


def fields(record, snap):
    key, = struct.unpack_from("<Q", record, 0)
    market, kind, decimals = key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0x7
    name8 = record[38:59].split(b"\0")[0]
    wcode, wname = wide(record[59:89]), wide(record[89:129])
    ref, = struct.unpack_from("<i", record, 131)
    pre_oi, up, down, unit = struct.unpack_from("<iiii", record, 150)
    (pre_close, open_, high, low, last) = struct.unpack_from("<iiiii", snap, 5)
    bid_vol = struct.unpack_from("<10q", snap, 25)
    bid = struct.unpack_from("<10i", snap, 105)
    ask_vol = struct.unpack_from("<10q", snap, 145)
    ask = struct.unpack_from("<10i", snap, 225)
    volume, amount = struct.unpack_from("<qq", snap, 269)
    settle_ref, second_ref = struct.unpack_from("<ii", snap, 285)
    oi, = struct.unpack_from("<i", snap, 297)
    side, nature, halted_flag, new_trade = struct.unpack_from("<BBBB", snap, 351)
    inner, outer = struct.unpack_from("<qq", snap, 355)
    current, = struct.unpack_from("<q", snap, 371)
    layout = layout_of(kind)
    out = []

    def put(element, text, style="="):
        out.append((element, text, style))

    def d(key):
        return "static_detail_part_%s_num_%s" % (key, layout)

    halted = halted_flag != 0
    futures = 5 <= kind <= 12
    R = settle_ref if futures else ref
    p = lambda v: price(v, decimals)
    put("static_position_data_wnd_name_" + layout, wname)
    put("static_position_data_wnd_spell_" + layout, wcode)
    if kind in (0, 1, 2):
        unit_hands = 10 if kind == 2 else 100
        for side_name, prices, volumes in (("bid", bid, bid_vol), ("ask", ask, ask_vol)):
            for level in range(1, 6):
                pr, vo = prices[level - 1], volumes[level - 1]
                element = "static_%s_price_%d_number_%s" % (side_name, level, layout)
                if pr == 0:
                    put(element, "-", T14)
                else:
                    put(element, p(pr), against(pr, ref))
                hands = cdiv(vo, unit_hands) + (1 if abs(vo) % unit_hands else 0)
                put("static_%s_price_%d_amount_%s" % (side_name, level, layout), "-" if vo == 0 else "%d" % hands)
    if halted or last == 0:
        put(d("last_price"), "-" if halted else p(0), T22)
    else:
        put(d("last_price"), p(last), against(last, R, R22))
    icon_kind = kind <= 3 or kind == 11
    if icon_kind:
        put(d("pre_price"), p(pre_close), against(pre_close, settle_ref) if kind == 11 else "=")
    elif 5 <= kind <= 10:
        put(d("pre_price"), p(settle_ref))
    put(d("open_price"), "-" if halted else p(open_), T14 if halted else against(open_, R))
    change_ref = settle_ref if futures else pre_close
    if halted:
        put(d("mixed"), "-", T14)
    elif last == 0:
        put(d("mixed"), p(0), T14)
    else:
        change = last - change_ref
        put(d("mixed"), ("+" if change > 0 else "") + p(change), against(change, 0))
    high_ref = settle_ref if 5 <= kind <= 8 else ref
    put(d("high_price"), "-" if halted else p(high), T14 if halted else against(high, high_ref))
    if halted or pre_close == 0:
        put(d("range"), "-", T14)
    elif last == 0:
        put(d("range"), "0.00%", T14)
    else:
        r = 0.0
        if change_ref != 0:
            product = ((last - change_ref) * 100 + 2 ** 31) % 2 ** 32 - 2 ** 31
            r = product / float(change_ref)
        put(d("range"), percent(r), against(r, 0))
    put(d("low_price"), "-" if halted else p(low), T14 if halted else against(low, R))
    if icon_kind:
        amplitude = (high - low) * 100.0 / pre_close if pre_close else 0.0
        put(d("amplitude"), "-" if halted else "%.2f%%" % amplitude)
    if kind <= 2 or kind == 11:
        if last == 0:
            put(d("fold"), "-", T14)
        elif volume == 0:
            put(d("fold"), p(ref) if ref else "-", T14)
        else:
            a = amount / float(volume) / (unit if unit else 1)
            scale = 10.0 ** decimals
            reference = ref / scale
            style = T14 if a == 0 or a == reference else R14[0] if a > reference else R14[1]
            put(d("fold"), p(int(a * scale)), style)
    if kind <= 3 or 5 <= kind <= 10:
        total = cdiv(volume, 10) if kind == 2 else volume if futures else cdiv(volume, 100)
        put(d("total"), count(total))
    if 5 <= kind <= 10:
        put(d("hand_now"), count(current), R14[0] if side == 0 else R14[1] if side == 1 else T14)
    if kind <= 3:
        put(d("money"), count(amount))
    if kind <= 2 or 5 <= kind <= 10:
        for element, listed, factors in (("increase_stop", up, (1.05, 1.1)), ("decrease_stop", down, (0.95, 0.9))):
            if kind == 10:
                put(d(element), "-")
            elif 5 <= kind <= 9 or listed:
                put(d(element), p(listed))
            else:
                put(d(element), p(int(ref * factors[0 if b"ST" in name8 else 1])))
        for element, v in (("foreign", outer), ("disk", inner)):
            shown = cdiv(v, 10) if kind == 2 else v if 5 <= kind <= 9 else cdiv(v, 100)
            put(d(element), "-" if halted else count(shown))
    if 5 <= kind <= 10:
        put(d("position"), "-" if kind == 10 else count(oi))
        put(d("accounts"), "-" if second_ref == 0 else p(second_ref))
        put("static_amount_nuy_part_number_1_" + layout, p(bid[0]), against(bid[0], settle_ref, R22))
        put("static_amount_sell_part_number_1_" + layout, p(ask[0]), against(ask[0], settle_ref, R22))
        put("static_amount_buy_part_number_2_" + layout, count(bid_vol[0]))
        put("static_amount_sell_part_number_2_" + layout, count(ask_vol[0]))
        put(d("position_diff"), "-" if kind == 10 else count(oi - pre_oi))
    if kind == 1:
        for element, v in (("net_value", settle_ref), ("pre_net_value", second_ref)):
            if halted:
                put(d(element), "-", T14)
            elif v == 0:
                put(d(element), p(0), T14)
            else:
                v = cdiv(v, 100) if market == 1 else v
                put(d(element), p(v), against(v, ref))
    if kind <= 2:
        b, a = sum(bid_vol[:5]), sum(ask_vol[:5])
        element = "static_entrust_ratio_num_" + layout
        if halted:
            put(element, "-", T14)
        elif a + b == 0:
            put(element, "-")
        else:
            r = (b - a) / float(b + a) * 100
            put(element, percent(r), against(r, 0))
        difference = 0 if halted else cdiv(b - a, 10 if kind == 2 else 100)
        put("static_entrust_differ_num_" + layout, "%d" % difference, against(difference, 0))
    return out


def main():
    for line in open(sys.argv[1]):
        if not line.strip():
            continue
        record_hex, snap_hex = line.split()
        for element, text, style in fields(bytes.fromhex(record_hex), bytes.fromhex(snap_hex)):
            print("%s\t%s\t%s" % (element, text, style))
        print("--")


if __name__ == "__main__":
    main()
