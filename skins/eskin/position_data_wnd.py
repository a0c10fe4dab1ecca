"""The quote detail panel's skin window "position_data_wnd", added to the skin by make_eskin.py.

Five layout groups fill the window, one visible at a time: "layout_position_data_wnd_stock"
(stocks and bonds), "..._fund", "..._exponent" (indices), "..._futures" and "..._dorlamp". Each
starts with the name and code, the last price (22 pixels, with its rise/fall icon where the kind
has one) and a grid of label/value pairs; the element names end with the layout's name. Stocks
and funds add five ask and five bid levels, indices the market breadth and a list of thirteen
main indices, the others a trade list: a listboxex with its scroll bar and a hidden template line
the panel clones once per trade (cells in order: time, price, then by kind volume and icon,
volume, open-interest change and nature, or difference and icon).
"""

W = 260  # the panel's width


def add(m):
    E, box, rgb, fill, text = m.E, m.box, m.rgb, m.fill, m.text
    m.FONTS.append(("font22b", 22, 700))
    colours = (("red", m.RED), ("green", m.GREEN), ("text", m.GRAY))
    for name, colour in colours:
        m.STYLES.append(("right_align_14_%s_style" % name, text("font14", colour, "right", right=-4)))
        m.STYLES.append(("right_align_22_%s_style" % name, text("font22b", colour, "right", right=-2)))
        m.STYLES.append(("left_align_22_%s_style" % name, text("font22b", colour, "left", left=2)))
    m.STYLES += [
        ("position_data_wnd_back", fill(m.PANEL)),
        ("position_data_wnd_label_style", text("font14", m.DIM, left=4)),
        ("position_data_wnd_name_style", text("font16b", m.YELLOW, left=6)),
        ("position_data_wnd_spell_style", text("font14", m.TEXT, "right", right=-6)),
        ("position_data_wnd_exponent_text_style_gray", text("font14", m.DIM, "right", right=-4)),
        ("position_data_wnd_exponent_index_item_style", fill((60, 60, 70))),
        ("position_data_wnd_list_bar", fill((44, 44, 48))),
        ("position_data_wnd_tab", fill(m.PANEL, "normal") + fill((60, 60, 64), "over") + fill((70, 70, 74), "checked")
         + fill((80, 80, 84), "checkedover") + text("font12", m.BRIGHT, "center")),
    ]
    m.IMAGES += [
        ("chart_control_increase", "img/chart_control_increase.png", lambda: m.triangle(m.RED, True)),
        ("chart_control_lose", "img/chart_control_lose.png", lambda: m.triangle(m.GREEN, False)),
        ("chart_control_equal", "img/chart_control_equal.png", lambda: bar_icon(m.GRAY)),
    ]

    def label(name, caption, x, y, width=44):
        return E("static", name, text=caption, style="position_data_wnd_label_style", **box(x, y, width, 20))

    def value(name, x, y, width=82):
        return E("static", name, text="-", style="right_align_14_text_style", **box(x, y, width, 20))

    def grid(layout, rows, top):
        """Label/value pairs in two columns, 20 pixels a row: (key, caption) or None for a gap."""
        out = []
        for i, item in enumerate(rows):
            if item is None:
                continue
            key, caption = item
            x, y = (i % 2) * (W // 2), top + (i // 2) * 20
            out.append(label("static_detail_part_%s_label_%s" % (key, layout), caption, x, y))
            out.append(value("static_detail_part_%s_num_%s" % (key, layout), x + 44, y))
        return out, top + (len(rows) + 1) // 2 * 20

    def head(layout, icon):
        out = [
            E("static", "static_position_data_wnd_name_%s" % layout, style="position_data_wnd_name_style",
              **box(0, 0, 150, 28)),
            E("static", "static_position_data_wnd_spell_%s" % layout, style="position_data_wnd_spell_style",
              **box(150, 0, W - 150, 28)),
            E("static", "static_detail_part_last_price_num_%s" % layout, text="-", style="right_align_22_text_style",
              **box(0, 30, 120, 32)),
        ]
        if icon:
            out.append(E("button", "static_detail_part_last_price_icon_%s" % layout, style="position_data_wnd_back",
                         icon="chart_control_equal", iconx=0, icony=0, iconwidth=10, iconheight=10,
                         visible="false", **box(124, 41, 10, 10)))
        return out

    def sep(name, y):
        return E("static", name, style="sep_line", **box(0, y, W, 1))

    def depth(layout, top):
        out = []
        y = top
        for side, caption, levels in (("ask", "卖", range(5, 0, -1)), ("bid", "买", range(1, 6))):
            for level in levels:
                out.append(label("static_%s_price_%d_label_%s" % (side, level, layout), "%s%d" % (caption, level),
                                 0, y, 40))
                out.append(value("static_%s_price_%d_number_%s" % (side, level, layout), 40, y, 100))
                out.append(E("static", "static_%s_price_%d_amount_%s" % (side, level, layout), text="-",
                             style="right_align_14_text_style", **box(140, y, 116, 20)))
                y += 20
            out.append(sep("static_position_data_wnd_%s_sep_%s" % (side, layout), y + 1))
            y += 3
        return out, y

    def trade_list(layout, cells, top, name=None):
        """The trade list: a listboxex, its scroll bar and the hidden template line."""
        row = []
        x = 0
        for i, cell in enumerate(cells):
            width = {"time": 64, "price": 66, "volume": 56, "icon": 14, "interest": 40, "nature": 40,
                     "differ": 70}[cell]
            cell_name = "static_position_data_wnd_trade_%s_%d_%s_" % (cell, i, layout)
            if cell == "icon":
                row.append(E("button", cell_name, style="position_data_wnd_back", icon="position_wnd_white_icon",
                             iconx=1, icony=4, iconwidth=10, iconheight=10, **box(x, 0, width, 20)))
            else:
                style = "right_align_14_text_style" if cell != "time" else "position_data_wnd_label_style"
                row.append(E("static", cell_name, style=style, **box(x, 0, width, 20)))
            x += width
        template = E("layout", "layout_position_data_wnd_fund_data_realtime_info_line_%s_" % layout, row,
                     visible="false", width=W - 10, height=20)
        return E("listboxex", name or "listboxex_bottom_info_part_%s" % layout, [
            E("scrollbar", "scroll_%s_bottom_info_part" % layout, style="position_data_wnd_list_bar", left=-8,
              width=8, vertanchor=2, top=0, bottom=0, arrowheight=8, step=20),
            template,
        ], vertscrollbar="scroll_%s_bottom_info_part" % layout, horzanchor=2, vertanchor=2, left=0, right=0,
            top=top, bottom=0)

    def tabbed(layout, cells, top):
        """Trades and their other page behind two radios."""
        radios = [
            E("radio", "radio_data_info_share_%s" % layout, text="分笔", style="position_data_wnd_tab",
              groupid=30 if layout == "stock" else 31, checked="true", **box(0, top, 60, 22)),
            E("radio", "radio_data_info_courier_%s" % layout, text="经纪", style="position_data_wnd_tab",
              groupid=30 if layout == "stock" else 31, **box(62, top, 60, 22)),
        ]
        share = E("layout", "layout_bottom_info_part_%s" % layout, [trade_list(layout, cells, 0)],
                  horzanchor=2, vertanchor=2, left=0, right=0, top=top + 24, bottom=0)
        courier = E("layout", "layout_bottom_courier_part_%s" % layout, [
            E("static", "static_bottom_courier_part_%s_empty" % layout, text="暂无经纪队列",
              style="position_data_wnd_label_style", **box(0, 0, W, 20)),
        ], visible="false", horzanchor=2, vertanchor=2, left=0, right=0, top=top + 24, bottom=0)
        return radios + [share, courier]

    def group(name, children, visible=False):
        extra = {} if visible else {"visible": "false"}
        return E("layout", "layout_position_data_wnd_%s" % name, children, style="position_data_wnd_back",
                 horzanchor=2, vertanchor=2, left=0, right=0, top=0, bottom=0, **extra)

    def quote_rows(layout, extra):
        return [("pre_price", "昨收"), ("open_price", "今开"), ("mixed", "涨跌"), ("high_price", "最高"),
                ("range", "涨幅"), ("low_price", "最低")] + extra

    def stock_like(layout):
        children = head(layout, True)
        rows = quote_rows(layout, [("amplitude", "振幅"), ("fold", "均价"), ("total", "总量"), ("money", "金额"),
                                   ("increase_stop", "涨停"), ("decrease_stop", "跌停"), ("foreign", "外盘"),
                                   ("disk", "内盘")])
        if layout == "fund":
            rows += [("net_value", "净值"), ("pre_net_value", "昨净")]
        cells, y = grid(layout, rows, 64)
        children += cells
        children += [label("static_entrust_ratio_label_%s" % layout, "委比", 0, y),
                     value("static_entrust_ratio_num_%s" % layout, 44, y),
                     label("static_entrust_differ_label_%s" % layout, "委差", W // 2, y),
                     value("static_entrust_differ_num_%s" % layout, W // 2 + 44, y)]
        children.append(sep("static_position_data_wnd_detail_sep_%s" % layout, y + 21))
        levels, y = depth(layout, y + 23)
        children += levels
        if layout == "stock":
            children += tabbed(layout, ("time", "price", "volume", "icon"), y + 2)
        else:
            children.append(trade_list(layout, ("time", "price", "volume", "icon"), y + 2))
        return children

    def exponent():
        layout = "exponent"
        children = head(layout, True)
        cells, y = grid(layout, quote_rows(layout, [("amplitude", "振幅"), None, ("total", "总量"),
                                                    ("money", "金额")]), 64)
        children += cells
        breadth = [("entrust_differ", "委比"), ("entrust_ratio", "委差"), ("entrust_buy_volume", "委买"),
                   ("entrust_sell_volume", "委卖"), ("increase_number", "上涨"), ("decrease_number", "下跌"),
                   ("flat_number", "平盘")]
        for i, (key, caption) in enumerate(breadth):
            x, row_y = (i % 2) * (W // 2), y + 2 + (i // 2) * 20
            children.append(label("static_%s_label_exponent" % key, caption, x, row_y))
            children.append(value("static_%s_num_exponent" % key, x + 44, row_y))
        y += 2 + 4 * 20
        children.append(sep("static_position_data_wnd_breadth_sep_exponent", y + 1))
        y += 4
        lines = []
        for n in range(1, 14):
            lines.append(E("layout", "layout_position_data_wnd_exponent_index_list_%d" % n, [
                E("static", "static_position_data_wnd_exponent_index_line_%d_1" % n, style="position_data_wnd_label_style",
                  **box(0, 0, 96, 20)),
                E("static", "static_position_data_wnd_exponent_index_line_%d_2" % n, text="-",
                  style="right_align_14_text_style", **box(96, 0, 80, 20)),
                E("static", "static_position_data_wnd_exponent_index_line_%d_3" % n, text="-",
                  style="right_align_14_text_style", **box(176, 0, 80, 20)),
            ], **box(0, y + (n - 1) * 20, W, 20)))
        children.append(E("layout", "layout_position_data_wnd_exponent_index", lines, horzanchor=2, vertanchor=2,
                          left=0, right=0, top=0, bottom=0))
        return children

    def futures():
        layout = "futures"
        children = head(layout, False)
        children += [
            label("static_amount_buy_part_label_%s" % layout, "买一", 0, 64, 40),
            E("static", "static_amount_nuy_part_number_1_%s" % layout, text="-", style="right_align_22_text_style",
              **box(40, 62, 100, 24)),
            E("static", "static_amount_buy_part_number_2_%s" % layout, text="-", style="right_align_14_text_style",
              **box(140, 64, 116, 20)),
            label("static_amount_sell_part_label_%s" % layout, "卖一", 0, 88, 40),
            E("static", "static_amount_sell_part_number_1_%s" % layout, text="-", style="right_align_22_text_style",
              **box(40, 86, 100, 24)),
            E("static", "static_amount_sell_part_number_2_%s" % layout, text="-", style="right_align_14_text_style",
              **box(140, 88, 116, 20)),
        ]
        rows = quote_rows(layout, [("total", "总量"), ("hand_now", "现手"), ("increase_stop", "涨停"),
                                   ("decrease_stop", "跌停"), ("foreign", "外盘"), ("disk", "内盘"),
                                   ("position", "持仓"), ("position_diff", "仓差"), ("accounts", "结算")])
        cells, y = grid(layout, rows, 114)
        children += cells
        children.append(sep("static_position_data_wnd_detail_sep_%s" % layout, y + 1))
        children.append(trade_list(layout, ("time", "price", "volume", "interest", "nature"), y + 4))
        return children

    def dorlamp():
        layout = "dorlamp"
        children = head(layout, True)
        children.append(E("layout", "layout_detail_part_last_price", [
            E("static", "static_detail_part_last_price_1", style="right_align_22_text_style", **box(0, 0, 80, 30)),
            E("static", "static_detail_part_last_price_2", style="left_align_22_text_style", **box(0, 0, 80, 30)),
        ], type=1, **box(138, 30, W - 138, 32)))
        cells, y = grid(layout, quote_rows(layout, [("amplitude", "振幅"), ("fold", "均价")]), 64)
        children += cells
        children.append(sep("static_position_data_wnd_detail_sep_%s" % layout, y + 1))
        children += tabbed(layout, ("time", "price", "differ", "icon"), y + 4)
        return children

    def position_data_wnd():
        return E("vexowindow", "position_data_wnd", [
            group("stock", stock_like("stock"), visible=True),
            group("fund", stock_like("fund")),
            group("exponent", exponent()),
            group("futures", futures()),
            group("dorlamp", dorlamp()),
        ], style="position_data_wnd_back", x=0, y=0, width=W, height=720)

    m.WINDOWS.append(position_data_wnd)


def bar_icon(colour):
    from PIL import Image, ImageDraw
    im = Image.new("RGBA", (10, 10), (0, 0, 0, 0))
    ImageDraw.Draw(im).rectangle([1, 4, 8, 5], fill=colour + (255,))
    return im
