"""The skin windows of the trading panels' dialogs, added to the skin by make_eskin.py: the
prompt box, the about box, the password change, the close question, the lock-time setting,
the proxy settings and the screen lock. Each is a dark pop-up with a 32-pixel title band that
shows the window element's text, a close button at its right and its elements below.
"""


def add(m):
    """Adds the windows' styles to m.STYLES and their templates to m.WINDOWS (m: make_eskin)."""
    E, box, rgb = m.E, m.box, m.rgb
    m.STYLES.append(("dialog_back", m.fill(m.PANEL)
                     + '<rect state="all" fill="true" fillcolor="%s" left="0" top="0" right="0" height="32"/>'
                     % rgb(m.TITLE_BAR)
                     + '<rect state="all" border="true" bordercolor="%s" borderwidth="1"/>' % rgb(m.LINE)
                     + '<text state="all" font="font14b" textcolor="%s" halign="left" valign="center" left="12" '
                     'top="0" right="-40" height="32"/>' % rgb(m.BRIGHT)))
    m.STYLES.append(("text_multi", m.text("font12", m.TEXT)))
    m.STYLES.append(("radio_dot", '<rect state="normalall" border="true" bordercolor="%s" borderwidth="1" left="2" '
                     'top="5" width="10" height="10"/>' % rgb(m.TEXT)
                     + '<rect state="checkedall" fill="true" fillcolor="%s" left="2" top="5" width="10" height="10"/>'
                     % rgb(m.ACCENT) + m.text("font12", m.TEXT, left=16)))

    def edit(name, password=False, **where):
        extra = {"password": "true"} if password else {}
        return E("edit", name, style="edit_box", font="font12", textcolor=rgb(m.BRIGHT), leftborder=6, rightborder=6,
                 limittext=64, **extra, **where)

    def label(name, text, **where):
        return E("static", name, text=text, style="text_left_dim", **where)

    def window(name, width, height, children, caption=""):
        return E("vexowindow", name, children, text=caption, style="dialog_back", captionheight=32, x=-1, y=-1,
                 width=width, height=height)

    def close(name):
        return E("button", name, style="sysbtn_close", **box(-32, 4, 28, 24))

    def system_prompt_dlg():
        return window("system_prompt_dlg", 300, 160, [
            close("btn_system_prompt_dlg_close"),
            E("static", "static_system_prompt_dlg_help", style="text_center", **box(16, 44, 268, 60)),
            E("staticex", "staticex_system_prompt_dlg_help", style="text_multi", font="font12",
              textcolor=rgb(m.TEXT), visible="false", **box(16, 40, 268, 72)),
            E("button", "btn_system_prompt_dlg_OK", text="确定", style="btn_primary", visible="false",
              **box(60, 118, 80, 30)),
            E("button", "btn_system_prompt_dlg_close_window", text="关闭", style="btn_plain", **box(160, 118, 80, 30)),
        ])

    def about_us_dlg():
        return window("about_us_dlg", 360, 200, [
            close("btn_about_us_dlg_close"),
            E("static", "static_about_us_dlg_icon", style="about_icon", **box(20, 52, 64, 64)),
            E("static", "static_about_us_dlg_text_1", style="text_title", **box(100, 52, 244, 24)),
            E("staticex", "static_about_us_dlg_text_2", style="text_multi", font="font12", textcolor=rgb(m.TEXT),
              **box(100, 80, 244, 60)),
            E("button", "btn_about_us_dlg_close_window", text="关闭", style="btn_plain", **box(264, 156, 80, 30)),
        ], "关于我们")

    def change_pwd_dlg():
        rows = [("old", "旧密码", "edit_old_password"), ("new", "新密码", "edit_new_password"),
                ("again", "确认新密码", "edit_password_again")]
        children = [close("btn_change_pwd_dlg_close")]
        for i, (key, text, edit_name) in enumerate(rows):
            children.append(label("static_change_pwd_dlg_%s_label" % key, text, **box(24, 48 + i * 38, 80, 28)))
            children.append(edit(edit_name, True, taborder=i + 1, **box(110, 48 + i * 38, 220, 28)))
        children += [
            E("button", "btn_change_pwd_dlg_OK", text="确定", style="btn_primary", **box(150, 172, 80, 30)),
            E("button", "btn_change_pwd_dlg_cancle", text="取消", style="btn_plain", **box(250, 172, 80, 30)),
        ]
        return window("change_pwd_dlg", 360, 220, children, "修改密码")

    def dlg_close_mainfrm_wnd():
        return window("dlg_close_mainfrm_wnd", 330, 170, [
            close("btn_mainfrm_wnd_close"),
            E("static", "static_close_tip_dlg_text", text="关闭主窗口时：", style="text_left", **box(24, 44, 280, 24)),
            E("radio", "radio_close_tip_dlg_min", text="最小化到系统托盘", style="radio_dot", groupid=1,
              **box(40, 72, 200, 22)),
            E("radio", "radio_close_tip_dlg_close", text="退出程序", style="radio_dot", groupid=1,
              **box(40, 98, 200, 22)),
            E("button", "btn_close_tip_dlg_ok", text="确定", style="btn_primary", **box(130, 128, 80, 30)),
            E("button", "btn_close_tip_dlg_cancel", text="取消", style="btn_plain", **box(230, 128, 80, 30)),
        ], "关闭提示")

    def lock_set_dlg():
        return window("lock_set_dlg", 330, 150, [
            close("btn_lock_set_dlg_close"),
            E("checkbox", "chk_lock_set_dlg_choose", text="无操作时自动锁定", style="check_box", **box(24, 48, 150, 24)),
            edit("edit_lock_set_dlg_time", number="true", **box(180, 46, 70, 28)),
            label("static_lock_set_dlg_unit", "分钟", **box(256, 46, 50, 28)),
            E("button", "btn_lock_set_dlg_OK", text="确定", style="btn_primary", **box(130, 106, 80, 30)),
            E("button", "btn_lock_set_dlg_exit", text="取消", style="btn_plain", **box(230, 106, 80, 30)),
        ], "锁屏设置")

    def login_setting_dlg():
        children = [
            close("btn_login_setting_dlg_close"),
            E("checkbox", "chk_login_setting_dlg_use_agent", text="使用代理服务器", style="check_box",
              **box(24, 44, 160, 24)),
        ]
        for i, (key, text) in enumerate((("http", "HTTP"), ("socket4", "SOCKS4"), ("socket5", "SOCKS5"))):
            children.append(E("radio", "radio_setting_%s" % key, text=text, style="radio_dot", groupid=1,
                              **box(24 + i * 100, 74, 90, 22)))
        rows = [("ip", "地址"), ("port", "端口"), ("username", "用户名"), ("password", "密码")]
        for i, (key, text) in enumerate(rows):
            top = 104 + i * 36
            children.append(label("static_setting_delegate_serv_%s_label" % key, text, **box(24, top, 60, 28)))
            children.append(edit("edit_setting_delegate_serv_%s" % key, key == "password", taborder=i + 1,
                                 **box(90, top, 240, 28)))
        children += [
            E("button", "btn_setting_dlg_OK", text="确定", style="btn_primary", **box(150, 254, 80, 30)),
            E("button", "btn_setting_dlg_cancle", text="取消", style="btn_plain", **box(250, 254, 80, 30)),
        ]
        return window("login_setting_dlg", 360, 300, children, "网络设置")

    def main_frame_lock():
        return window("main_frame_lock", 360, 210, [
            close("btn_lock_dlg_close"),
            E("static", "static_lock_dlg_tip", text="终端已锁定，请输入密码解锁", style="text_left", **box(24, 42, 300, 24)),
            label("static_lock_dlg_username_label", "账户", **box(24, 72, 60, 28)),
            edit("edit_lock_dlg_username", **box(90, 72, 240, 28)),
            label("static_lock_dlg_password_label", "密码", **box(24, 110, 60, 28)),
            edit("edit_lock_dlg_password", True, taborder=1, **box(90, 110, 240, 28)),
            E("button", "btn_lock_dlg_bottom_ok", text="解锁", style="btn_primary", **box(150, 162, 80, 30)),
            E("button", "btn_lock_dlg_bottom_cancel", text="退出", style="btn_plain", **box(250, 162, 80, 30)),
        ], "锁定")

    m.STYLES.append(("about_icon", '<image picfile="about_us_dlg_icon" paintmode="normal" left="0" top="0" '
                     'width="64" height="64"/>'))
    m.WINDOWS += [system_prompt_dlg, about_us_dlg, change_pwd_dlg, dlg_close_mainfrm_wnd, lock_set_dlg,
                  login_setting_dlg, main_frame_lock]
    add_popups(m)


def add_popups(m):
    """The popups: the calendar under the query page's date buttons and the keyboard wizard above
    the search edit. Both are borderless and take no activation; their elements fill them."""
    E, box, rgb, fill, text = m.E, m.box, m.rgb, m.fill, m.text
    m.STYLES += [
        ("popup_back", fill(m.PANEL) + '<rect state="all" border="true" bordercolor="%s" borderwidth="1"/>'
         % rgb(m.LINE)),
        ("calendar_head", fill(m.TITLE_BAR) + text("font12", m.BRIGHT, "center")),
        ("calendar_button", fill((60, 60, 64), "normal") + fill((80, 80, 84), "over") + fill(m.ACCENT, "press")),
        ("calendar_week", fill((44, 44, 48))),
        ("calendar_week_day", text("font12", m.DIM, "center")),
        ("calendar_week_end", text("font12", m.RED, "center")),
        ("calendar_day", text("font12", m.TEXT, "center")),
        ("calendar_day_end", text("font12", m.RED, "center")),
        ("calendar_today", fill((70, 70, 74)) + text("font12", m.BRIGHT, "center")),
        ("calendar_selected", fill(m.ACCENT) + text("font12", (255, 255, 255), "center")),
    ]

    def calendar_popup_wnd():
        return E("vexowindow", "calendar_popup_wnd", [
            E("calendarctrl", "calendarctrl", toppanelstyle="calendar_head", toppanelheight=24, weekpanelheight=22,
              toppanelbtnwidth=18, toppanelbtnheight=16,
              leftyearbtnstyle="calendar_button", leftmonthbtnstyle="calendar_button",
              rightmonthbtnstyle="calendar_button", rightyearbtnstyle="calendar_button",
              weekpanelstyle="calendar_week", weekpanelworkdaystyle="calendar_week_day",
              weekpanelweekendstyle="calendar_week_end", itempanelworkdaystyle="calendar_day",
              itempanelweekendstyle="calendar_day_end", itemfocusstyle="calendar_today",
              itemselectedstyle="calendar_selected", **box(1, 1, 222, 190)),
        ], style="popup_back", x=0, y=0, width=224, height=192)

    m.STYLES += [
        ("keynav_item", fill((60, 60, 64), "over") + fill((70, 70, 74), "press") + fill(m.ACCENT, "focus")),
        ("keynav_bar", fill((44, 44, 48))),
    ]

    def self_choose_stock_dlg_popup_wnd():
        # The rows are clones of the hidden template (code, name, short spelling), stacked by the list.
        template = E("layout", "layout_self_choose_stock_dlg_popup_wnd_list_item_template_", [
            E("static", "static_self_choose_stock_dlg_popup_wnd_code_", style="text_left", **box(8, 0, 80, 26)),
            E("static", "static_self_choose_stock_dlg_popup_wnd_name_", style="text_left", **box(92, 0, 100, 26)),
            E("static", "static_self_choose_stock_dlg_popup_wnd_spell_", style="text_left_dim", **box(196, 0, 70, 26)),
        ], visible="false", width=266, height=26)
        return E("vexowindow", "self_choose_stock_dlg_popup_wnd", [
            E("listboxex", "listboxex_self_choose_stock_dlg_popup_wnd_list", [
                E("scrollbar", "scrollbar_self_choose_stock_dlg_popup_wnd_list", style="keynav_bar", left=-10,
                  width=10, vertanchor=2, top=0, bottom=0, arrowheight=10, step=26),
                template,
            ], itemstyle="keynav_item", vertscrollbar="scrollbar_self_choose_stock_dlg_popup_wnd_list",
              horzanchor=2, vertanchor=2, left=1, right=1, top=1, bottom=1),
        ], style="popup_back", x=0, y=0, width=280, height=236)

    m.WINDOWS += [calendar_popup_wnd, self_choose_stock_dlg_popup_wnd]
