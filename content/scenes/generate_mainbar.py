#!/usr/bin/env python3
"""Writes mainbar.json, the main menu scene, on the 1280 x 720 overlay (origin bottom-left).

Run from anywhere: python3 content/scenes/generate_mainbar.py
"""
import json
import os

MENU = "@/menu"
DARK = [0.08, 0.1, 0.16, 0.92]
PANEL = [0.12, 0.16, 0.26, 0.97]
BUTTON = [0.25, 0.45, 0.8, 1]
GOLD = [1, 0.85, 0.3, 1]
GREY = [0.7, 0.7, 0.75, 1]
RED = [1, 0.45, 0.4, 1]
# A panel in front dims the screen behind it by this much and takes its clicks.
DIM_BEHIND = 0.6

PLANE_NAMES = ["雨燕", "猎鹰", "雷电", "幻影", "战隼", "苍龙"]
PLANE_PRICES = [2000, 3500, 8000, 16000, 32000, 60000]
STAGES = 6
MISSIONS = 12
STORE = "https://play.google.com/store/apps"
COIN_GIFTS = [5000, 20000, 100000]
SALE_PACKS = [("ac_time_499", "4.99", 60000), ("ac_time_999", "9.99", 150000),
              ("ac_time_1999", "19.99", 400000)]
CHARGE_TIERS = [(6, 600), (30, 3000), (98, 12000)]


def label(name, text, pos, size=28, colour=None, active=True, extra=None):
    c = {"type": "ui_label", "text": text, "position": pos, "font_size": size}
    if colour:
        c["colour"] = colour
    o = {"name": name, "components": [c] + (extra or [])}
    if not active:
        o["active"] = False
    return o


def chinese(name, english, chinese_text, pos, size=28, colour=None):
    """An English label that TranslateText turns Chinese at creation."""
    return label(name, english, pos, size, colour,
                 extra=[{"type": "TranslateText", "中文": chinese_text}])


def centre(rect):
    return [rect[0] + rect[2] / 2, rect[1] + rect[3] / 2]


# Every button ticks when pressed; first, before a panel switch can hide the button.
TICK = {"type": "ui_click_sound", "clip": "ui_tick", "volume": 0.6}


def button(name, rect, caption, parts, size=26, colour=BUTTON, active=True, children=None):
    o = {"name": name,
         "components": [{"type": "ui_image", "texture": "ui/button", "rect": rect,
                         "colour": colour}, TICK] + parts,
         "children": [label("caption", caption, centre(rect), size)] + (children or [])}
    if not active:
        o["active"] = False
    return o


def call(handler, arg=None, target=MENU):
    c = {"type": "ui_button", "handler": handler, "target": target}
    if arg is not None:
        c["arg"] = arg
        c["has_arg"] = True
    return c


def switch(target, state=True):
    return {"type": "ui_activate_button", "target": target, "state": state}


def message(func, values, target=MENU):
    return {"type": "ui_message", "target": target, "func": func, "values": values}


def panel(name, rect, children, active=False, colour=PANEL, extra=None, opaque=False,
          front=False):
    """An opaque panel hides what lies behind it; a panel in front dims it."""
    image = {"type": "ui_image", "texture": "ui/panel", "rect": rect, "colour": colour}
    # A solid layer under the contents; a screen-wide one square to the corners.
    solid = dict(image, colour=colour[:3] + [1])
    if rect[2] >= 1280:
        solid["texture"] = "white"
    if front:
        image["dim_behind"] = DIM_BEHIND
    backdrop = [{"name": "backdrop", "components": [solid]}] if opaque else []
    o = {"name": name, "components": [image] + (extra or []), "children": backdrop + children}
    if not active:
        o["active"] = False
    return o


def back(o):
    """Escape and pad B press it."""
    o["tag"] = "ui_back"
    return o


def close(name, panel_path, rect):
    return back(button(name, rect, "X", [switch(panel_path, False)], colour=RED))


# --- start panel and main menu ------------------------------------------------------------

def start_panel():
    return panel("start", [0, 0, 1280, 720], [
        label("title", "空战", [640, 520], 96, GOLD),
        label("subtitle", "AIRFIGHT", [640, 430], 40),
        # Shows the menu first: once its own panel is hidden the button hears no more.
        button("start", [490, 200, 300, 90], "START",
               [switch("@/menu/mainbar"), switch("@/menu/start", False)], 40,
               children=[]),
    ], colour=DARK)


READOUTS = [("mg", "机枪", "machinrgun_uilabel", None),
            ("sg", "霰弹枪", "shootgun_uilabel", "shootgun_no"),
            ("sn", "狙击炮", "sniper_uilabel", "sniper_no"),
            ("missile", "导弹", "missile_uilabel", "missile_no"),
            ("armor", "装甲", "armor_uilabel", None),
            ("speed", "速度", "speed_uilabel", None),
            ("energy", "能量", "energy_uilabel", None)]


def readout_panel():
    rows = [label("title", "性能", [185, 590], 34, GOLD)]
    for i, (key, name, _, absent) in enumerate(READOUTS):
        y = 535 - 62 * i
        row = {"name": "row_" + key, "children": [
            label("name", name, [80, y], 26, GREY),
            label("value", "0", [220, y], 26)]}
        if absent:
            row["children"].append(label(absent, "未装备", [310, y], 20, RED, active=False))
        rows.append(row)
    return panel("readouts", [20, 120, 330, 500], rows, active=True, colour=DARK)


SIDE_BUTTONS = [
    ("shop_button", "金币商店", [call("ui_openshop")]),
    ("video_button", "看视频领金币", [switch("@/menu/video_panel")]),
    ("free_coin_button", "免费金币 +80", [call("ui_free_coin", 0)]),
    ("sale_button", "限时特惠", [switch("@/menu/sale_panel")]),
    ("event_button", "充值奖励", [switch("@/menu/event_panel")]),
    ("rating_button", "评分有礼", [switch("@/menu/rating_bar")]),
    ("help_button", "教程", [call("ui_help")]),
    ("links_button", "更多", [switch("@/menu/links_panel")]),
]


def main_menu():
    children = [
        panel("top", [0, 650, 1280, 70], [], active=True, colour=DARK),
        {"name": "coin", "components": [{"type": "ui_image", "texture": "ui/coin",
                                         "rect": [1000, 660, 50, 50],
                                         "colour": [1, 0.84, 0.3, 1]}]},
        label("money", "0", [1140, 685], 34, GOLD),
        label("plane_name", "", [640, 610], 44, GOLD),
        # Each keeps to its own edge: "<" beside the readouts, ">" above SORTIE and clear of
        # the side buttons on 4:3.
        button("pre", [370, 300, 80, 80], "<", [call("ui_pre")], 44),
        button("next", [880, 300, 80, 80], ">", [call("ui_next")], 44),
        readout_panel(),
        button("plane_buy", [540, 40, 200, 70], "购买", [call("ui_buy")], 28, active=False,
               children=[label("price", "0", [640, 128], 30, GOLD)]),
        {"name": "plane_lock", "active": False, "children": [
            label("text", "未解锁", [640, 75], 32, RED),
            label("hint", "请先购买前一架战机", [640, 128], 22, GREY)]},
        button("upgrade_button", [330, 40, 200, 70], "UPGRADE", [switch("@/menu/upgrade_bar")],
               28),
        button("mission_button", [750, 40, 200, 70], "SORTIE", [switch("@/menu/stage")], 28),
    ]
    # Caption translations of the two English-authored buttons.
    children[-2]["children"][0]["components"].append({"type": "TranslateText", "中文": "升级"})
    children[-1]["children"][0]["components"].append({"type": "TranslateText", "中文": "出击"})
    for i, (name, caption, parts) in enumerate(SIDE_BUTTONS):
        children.append(button(name, [1090, 580 - 62 * i, 180, 54], caption, parts, 22))
    return {"name": "mainbar", "active": False, "children": children}


# --- upgrade panel --------------------------------------------------------------------------

UPGRADE_ROWS = [("mg", "机枪", "up_mg"), ("sg", "霰弹枪", "up_sg"), ("sn", "狙击炮", "up_sn"),
                ("armor", "装甲", "up_hp"), ("speed", "速度", "up_spd"),
                ("energy", "能量", "up_eng"), ("missile", "导弹", "up_missile")]


def upgrade_panel():
    children = [label("title", "升级", [1010, 612], 36, GOLD),
                close("upgrade_close", "@/menu/upgrade_bar", [1200, 590, 50, 44])]
    for i, (key, name, btn) in enumerate(UPGRADE_ROWS):
        y = 545 - 64 * i
        children.append({"name": "row_" + key, "children": [
            label("name", name, [810, y], 22, GREY),
            label("value", "0", [930, y], 24),
            label("level", "LV.0", [1025, y], 24),
            label("price", "0", [1115, y], 24, GOLD),
            button(btn, [1180, y - 25, 70, 50], "+", [call("ui_upgrade", i)], 32)]})
    return panel("upgrade_bar", [760, 90, 500, 560], children, front=True)


# --- stage and mission screens ------------------------------------------------------------

def stage_screen():
    children = [chinese("title", "SELECT STAGE", "选择场景", [640, 670], 40, GOLD),
                back(button("stage_back", [20, 640, 140, 60], "返回",
                            [switch("@/menu/stage", False)], 26)),
                button("ace_button", [20, 20, 200, 60], "王牌对决", [call("ui_go_ace")], 24),
                button("go_button", [1060, 20, 200, 60], "继续任务", [call("ui_go_mission")], 24)]
    # Columns at the left edge, the centre and the right edge: three fit side by side on 4:3.
    columns = [160, 640, 1120]
    for k in range(STAGES):
        c = [columns[k % 3], 430 - (k // 3) * 230]
        rect = [c[0] - 140, c[1] - 95, 280, 190]
        children.append(button("stage_%d" % k, rect, "", [call("ui_select_stage", k)], 30,
                               children=[
                                   label("name", "STAGE - %d" % (k + 1), [c[0], c[1] + 40], 34,
                                         extra=[{"type": "TranslateTextA"}]),
                                   label("count", "0 / 12", [c[0], c[1] - 10], 28, GOLD),
                                   label("lock", "未解锁", [c[0], c[1] - 60], 26, RED)]))
    children.append(button("unlock_button", [440, 20, 400, 56], "看视频解锁下一场景",
                           [call("ui_unlocklevel")], 24, colour=[0.8, 0.5, 0.2, 1]))
    children.append(label("unlock_note", "观看一段视频广告，立即解锁 12 个任务", [640, 92], 22,
                          GREY))
    return panel("stage", [0, 0, 1280, 720], children, colour=DARK, opaque=True)


def mission_screen():
    children = [label("title", "STAGE - 1", [640, 670], 40, GOLD,
                      extra=[{"type": "TranslateTextA"}]),
                back(button("mission_back", [20, 640, 140, 60], "返回",
                            [switch("@/menu/mission_bar", False)], 26))]
    # One even grid, laid on a see-through panel so it moves whole: six cards fit side by
    # side on 4:3 (its reference width is 960) and stay evenly spaced on wider screens.
    pitch, width = 156, 140
    first = 640 - (5 * pitch) / 2
    cards = []
    for i in range(MISSIONS):
        c = [first + pitch * (i % 6), 450 - (i // 6) * 240]
        rect = [c[0] - width / 2, c[1] - 90, width, 180]
        boss = i in (5, 11)
        parts = [label("number", "BOSS" if boss else str(i + 1), [c[0], c[1] + 40], 34,
                       RED if boss else None),
                 label("lock", "未解锁", [c[0], c[1] - 10], 24, RED),
                 label("done", "已完成", [c[0], c[1] - 10], 24, GOLD)]
        if boss:
            parts.append(label("boss_coin", "+0", [c[0], c[1] - 55], 26, GOLD))
        cards.append(button("mission_%d" % i, rect, "", [call("ui_select_mission", i)],
                            children=parts))
    grid = [first - width / 2, 120, 5 * pitch + width, 420]
    children.append({"name": "cards",
                     "components": [{"type": "ui_image", "texture": "white", "rect": grid,
                                     "colour": [0, 0, 0, 0], "clickable": False}],
                     "children": cards})
    return panel("mission_bar", [0, 0, 1280, 720], children, colour=DARK, opaque=True)


# --- coin shop, video coins, sale, charge rewards, rating, links --------------------------

def coin_shop():
    children = [label("title", "金币商店", [640, 660], 44, GOLD),
                label("note", "本游戏不出售金币：以下金币均可免费领取", [640, 600], 26, GREY)]
    columns = [170, 640, 1110]  # left edge, centre, right edge
    for i, coins in enumerate(COIN_GIFTS):
        c = [columns[i], 380]
        children.append(button("coins_%d" % coins, [c[0] - 140, c[1] - 90, 280, 180],
                               "领取 %d 金币" % coins, [message("ui_com_iap", coins)], 28,
                               colour=[0.3, 0.6, 0.35, 1]))
    children.append(button("shop_video", [440, 120, 400, 70], "看视频领金币",
                           [call("ui_getmoney")], 28))
    return panel("ShopBar", [0, 0, 1280, 720], children, colour=DARK, opaque=True)


def video_panel():
    return panel("video_panel", [340, 160, 600, 400], [
        label("title", "看视频领金币", [640, 510], 36, GOLD),
        label("this_label", "本次奖励", [520, 440], 24, GREY),
        label("reward_now", "8888", [520, 400], 32, GOLD),
        label("next_label", "下次奖励", [760, 440], 24, GREY),
        label("reward_next", "8888", [760, 400], 32, GOLD),
        button("watch_video", [490, 250, 300, 70], "观看视频", [call("ui_getmoney")], 28),
        label("got_coins", "金币已到账!", [640, 200], 28, GOLD, active=False),
        close("video_close", "@/menu/video_panel", [880, 500, 50, 44]),
    ], extra=[{"type": "videoCon", "txt": ["@reward_now", "@reward_next"]}], front=True)


def sale_panel():
    children = [label("title", "限时特惠", [640, 560], 40, GOLD),
                label("time_left", "0:00:00", [640, 505], 30),
                label("note", "礼包仅作展示，本游戏不出售任何物品", [640, 200], 22, GREY),
                close("sale_close", "@/menu/sale_panel", [1030, 560, 50, 44])]
    for i, (key, price, coins) in enumerate(SALE_PACKS):
        c = [400 + i * 240, 360]
        children.append({"name": "pack_" + key, "components": [
            {"type": "ui_image", "texture": "ui/panel", "rect": [c[0] - 100, c[1] - 100, 200, 200],
             "colour": DARK}], "children": [
            label("coins", "%d 金币" % coins, [c[0], c[1] + 30], 26, GOLD),
            label("price", "$" + price, [c[0], c[1] - 30], 24, GREY)]})
    return panel("sale_panel", [240, 160, 800, 440], children, front=True)


def event_panel():
    children = [label("title", "充值奖励", [640, 560], 40, GOLD),
                close("event_close", "@/menu/event_panel", [1030, 560, 50, 44])]
    for i, (need, reward) in enumerate(CHARGE_TIERS):
        y = 460 - i * 100
        children.append({"name": "tier_%d" % i, "components": [
            {"type": "event_collect", "charge_need": need, "reward_amount": reward,
             "collect_button": "@collect", "collect_state_uilabel": "@state#ui_label"}],
            "children": [
                label("need", "累计 %d" % need, [400, y], 26),
                label("reward", "奖励 %d 金币" % reward, [600, y], 26, GOLD),
                label("state", "可领取", [780, y], 22, GREY),
                button("collect", [880, y - 30, 140, 60], "领取",
                       [call("event_get_reward", i)], 26)]})
    return panel("event_panel", [240, 120, 800, 480], children, front=True)


def rating_prompt():
    return panel("rating_bar", [340, 200, 600, 320], [
        label("title", "喜欢这个游戏吗?", [640, 470], 36, GOLD),
        label("text", "去商店给我们评分，奖励 2000 金币!", [640, 410], 26),
        button("rate_yes", [400, 250, 220, 70], "去评分", [call("ui_go_rating")], 28),
        back(button("rate_no", [660, 250, 220, 70], "不了", [call("ui_no_rating")], 28,
                    colour=[0.4, 0.4, 0.45, 1])),
    ], front=True)


LINKS = [("ad_01", "姊妹游戏 1", "ui_ad_01"), ("ad_02", "姊妹游戏 2", "ui_ad_02"),
         ("ad_04", "姊妹游戏 3", "ui_ad_04"), ("developer", "开发者主页", "ui_more_game"),
         ("more_games", "更多精彩", "ui_MoreGame"), ("privacy", "隐私协议", "ui_ShowYs"),
         ("kefu", "联系客服", "ui_kefu"), ("quit", "退出游戏", "ui_quit"),
         ("language", "切换到 English", "ui_language")]


def links_panel():
    children = [label("title", "更多", [640, 590], 36, GOLD),
                close("links_close", "@/menu/links_panel", [980, 590, 50, 44])]
    for i, (name, caption, handler) in enumerate(LINKS):
        # Two columns; an odd one out sits in the middle of the last row.
        x = 640 if i == len(LINKS) - 1 and i % 2 == 0 else 500 + (i % 2) * 280
        c = [x, 520 - (i // 2) * 85]
        children.append(button(name, [c[0] - 120, c[1] - 32, 240, 64], caption, [call(handler)],
                               24))
    return panel("links_panel", [290, 110, 700, 530], children, opaque=True, front=True)


# --- the menu object and its references ---------------------------------------------------

def menu_fields():
    f = {
        "type": "mainbar_ui",
        "born_enemy": "@/spawner#born_enemy",
        "plane_name_all": PLANE_NAMES,
        "plane_price_all": PLANE_PRICES,
        "plane_name_uilabel": "@mainbar/plane_name#ui_label",
        "plane_price_uilabel": "@mainbar/plane_buy/price#ui_label",
        "plane_buy": "@mainbar/plane_buy",
        "plane_lock": "@mainbar/plane_lock",
        "button_mission": "@mainbar/mission_button",
        "upgrade_button": "@mainbar/upgrade_button",
        "upgrade_bar": "@upgrade_bar",
        "money_uilabel": "@mainbar/money#ui_label",
        "no_sound": "hit_0", "buy_sound": "ui_tick",
        "ShopBtn": "@ShopBtn", "ShopBar": "@ShopBar", "mainbar": "@mainbar",
        "stage_lock": ["@stage/stage_%d/lock" % k for k in range(STAGES)],
        "stage_complete_uilabel": ["@stage/stage_%d/count" % k for k in range(STAGES)],
        "mission_bar": "@mission_bar",
        "mission_stage_uilabel": "@mission_bar/title#ui_label",
        "mission_lock": ["@mission_bar/cards/mission_%d/lock" % i for i in range(MISSIONS)],
        "mission_complete": ["@mission_bar/cards/mission_%d/done" % i for i in range(MISSIONS)],
        "boss_coin_uilabel": ["@mission_bar/cards/mission_5/boss_coin",
                              "@mission_bar/cards/mission_11/boss_coin"],
        "UnLockLevelPanel": ["@stage/unlock_button", "@stage/unlock_note"],
        "startbar": "@start",
        "rating_bar": "@rating_bar",
        "MoneyText": ["@video_panel/reward_next", "@video_panel/reward_now"],
        "getmoneydonetext": "@video_panel/got_coins",
        "rating_url": STORE + "/details?id=com.airfight.game",
        "ad_01_url": STORE + "/details?id=com.airfight.sibling.one",
        "ad_02_url": STORE + "/details?id=com.airfight.sibling.two",
        "ad_04_url": STORE + "/details?id=com.airfight.sibling.three",
        "developer_url": STORE + "/developer?id=Airfight+Studio",
        "store_scheme": "market",
    }
    for key, _, summary, absent in READOUTS:
        f[summary] = "@mainbar/readouts/row_%s/value#ui_label" % key
        if absent:
            f[absent] = "@mainbar/readouts/row_%s/%s" % (key, absent)
    for key, _, btn in UPGRADE_ROWS:
        row = "@upgrade_bar/row_" + key
        f["up_%s_uilabel" % key] = row + "/value#ui_label"
        f["up_%s_lv_uilabel" % key] = row + "/level#ui_label"
        f["up_%s_price_uilabel" % key] = row + "/price#ui_label"
        f[btn] = row + "/" + btn
    return f


# Scenery: fog colours pair with the skies in order.
BACKS = ["$menu_back_0", "$menu_back_1"]
SKIES = ["$menu_sky_0", "$menu_sky_1", "$menu_sky_2"]
FOG_COLOURS = [[0.72, 0.8, 0.9, 1], [0.78, 0.6, 0.55, 1], [0.85, 0.82, 0.78, 1]]


def scenery():
    """The globe the pointer spins, its clouds, and the random background and sky."""
    globe = {"name": "globe", "position": [7.6, 6.9, 18], "scale": [6.5, 6.5, 6.5],
             "components": [{"type": "renderer", "mesh": "globe", "texture": "earth"},
                            {"type": "earth_rot"}],
             "children": [{"name": "clouds", "components": [
                 {"type": "renderer", "mesh": "cloud", "texture": "clouds",
                  "colour": [1, 1, 1, 1]},
                 {"type": "earth_cloud"}]}]}
    return [globe,
            {"name": "reflection_probe", "components": [{"type": "reflection_probe"}]},
            {"name": "scenery", "components": [{
                "type": "back_manager", "back_all": BACKS, "sky_all": SKIES,
                "fog_color": FOG_COLOURS, "reflectionprobe": "@/reflection_probe#reflection_probe"}]}]


def advert():
    """The cross-promotion advert over the whole menu, hidden until a picture is ready."""
    close_rect = [1180, 630, 80, 70]
    close_button = {"name": "close_button",
                     "components": [{"type": "ui_image", "texture": "ui/button",
                                     "rect": close_rect, "colour": DARK}],
                     "children": [label("caption", "X", centre(close_rect), 36)]}
    ad_plane = {"name": "ad_plane", "active": False,
                "components": [{"type": "ui_image", "rect": [0, 0, 1280, 720]}],
                "children": [close_button]}
    return {"name": "qxuniad", "components": [{
        "type": "qxuniad", "game_id": "p3lynx", "ad_server": "", "store_scheme": "market",
        "ad_plane": "@ad_plane", "close_button": "@ad_plane/close_button"}],
        "children": [ad_plane]}


def scene():
    menu = {"name": "menu", "components": [
        menu_fields(),
        {"type": "free_coin_con"},
        {"type": "timelimited_sale_con", "time_uilabel": "@sale_panel/time_left#ui_label"},
        {"type": "event_con", "event_collect": ["@event_panel/tier_%d" % i
                                                for i in range(len(CHARGE_TIERS))]},
        {"type": "ui_focus"},
    ], "children": [
        main_menu(), upgrade_panel(), stage_screen(), mission_screen(), coin_shop(),
        back(button("ShopBtn", [20, 640, 140, 60], "返回", [call("ui_exitshop")], 26,
                    active=False)),
        video_panel(), sale_panel(), event_panel(), rating_prompt(), links_panel(),
        start_panel(),
    ]}
    return {"objects": [
        {"name": "main_camera", "tag": "MainCamera", "position": [0, 3.4, -15],
         "rotation": [8, 0, 0],
         # A hand-held drift keeps the hangar alive.
         "components": [{"type": "camera", "field_of_view": 50, "near_clip": 0.3,
                         "far_clip": 500},
                        {"type": "cam_effect"},
                        # Quiet under the menu; the battle's music is the loud one.
                        {"type": "audio_source", "clip": "menu_music", "volume": 0.09,
                         "loop": True, "play_on_awake": True}]},
        # The display aircraft turns and sways with its stand.
        {"name": "stand", "position": [0, 1, 0],
         "components": [{"type": "back_rot"}, {"type": "back_plane_rot"}]},
    ] + scenery() + [
        {"name": "spawner", "components": [{
            "type": "born_enemy",
            "player_all": ["$player_%d" % i for i in range(len(PLANE_PRICES))],
            "plane_org": "@/stand"}]},
        menu,
        advert(),
        {"name": "fps_counter", "components": [
            {"type": "ui_label", "text": "", "position": [1215, 700], "font_size": 22,
             "colour": [1, 1, 0.6, 1]},
            {"type": "FPSCounter", "updateInterval": 1}]},
    ]}


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mainbar.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(scene(), f, ensure_ascii=False, indent=1)
        f.write("\n")
