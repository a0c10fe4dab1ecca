"""The order confirmation "entrust_confim_dlg", added to the skin by make_eskin.py: a dark pop-up
with a 32-pixel title band, the side's icon at the left, five label/value rows (account, code,
price, quantity, money), the question below them and OK / cancel. Its labels and question are
the buy texts in red; the dialog turns them into the sell texts in blue for a sell.
"""
from PIL import Image, ImageDraw


def side_icon(colour, up):
    # A filled circle with a white arrow: up for a buy, down for a sell.
    im = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.ellipse([0, 0, 31, 31], fill=colour + (255,))
    arrow = [(16, 6), (25, 16), (19, 16), (19, 26), (13, 26), (13, 16), (7, 16)]
    if not up:
        arrow = [(x, 32 - y) for x, y in arrow]
    draw.polygon(arrow, fill=(255, 255, 255, 255))
    return im


def add(m):
    """Adds the window's images to m.IMAGES, its style to m.STYLES and its template to m.WINDOWS."""
    E, box = m.E, m.box
    m.IMAGES += [
        ("entrust_config_buy", "img/entrust_config_buy.png", lambda: side_icon(m.RED, True)),
        ("entrust_config_sell", "img/entrust_config_sell.png", lambda: side_icon(m.BLUE, False)),
    ]
    m.STYLES.append(("entrust_red_text", m.text("font12", m.RED)))

    rows = [("account", "资金账号："), ("symbol", "证券代码："), ("price", "买入价格："), ("amount", "买入数量："),
            ("money", "预估金额：")]

    def entrust_confim_dlg():
        children = [
            E("button", "btn_entrust_confim_dlg_close", style="sysbtn_close", **box(-32, 4, 28, 24)),
            E("button", "btn_entrust_confim_dl_icon", icon="entrust_config_buy", iconx=0, icony=0, iconwidth=32,
              iconheight=32, **box(24, 52, 32, 32)),
        ]
        for i, (key, label) in enumerate(rows):
            top = 46 + i * 26
            children.append(E("static", "static_entrust_confim_dlg_%s" % key, text=label, style="entrust_red_text",
                              **box(72, top, 80, 24)))
            children.append(E("static", "static_entrust_confim_dlg_%s_text" % key, style="entrust_red_text",
                              **box(152, top, 150, 24)))
        children += [
            E("static", "static_entrust_confim_dlg_remind", text="您是否确认以上买入委托？", style="entrust_red_text",
              **box(72, 180, 230, 24)),
            E("button", "btn_entrust_confim_dlg_OK", text="确定", style="btn_primary", **box(120, 214, 80, 30)),
            E("button", "btn_entrust_confim_dlg_cancle", text="取消", style="btn_plain", **box(216, 214, 80, 30)),
        ]
        return E("vexowindow", "entrust_confim_dlg", children, text="委托确认", style="dialog_back", captionheight=32,
                 x=-1, y=-1, width=320, height=260)

    m.WINDOWS.append(entrust_confim_dlg)
