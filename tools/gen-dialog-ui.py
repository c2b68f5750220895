#!/usr/bin/env python3
"""Writes uikit/frmmessagebox.ui and uikit/frminputbox.ui, the forms of the
kit's two frameless dialogs.

Both share the title bar (icon glyph, title, close button), the framed body
and the OK / Cancel row; only the middle of the group box and a few values
differ. Writing the shared part once keeps the two forms from drifting apart.
Run it again after changing a form:  python3 tools/gen-dialog-ui.py [DIR]
(DIR defaults to uikit/). A test (tests/forms) fails when a committed form
differs from its output.
"""
import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
UIKIT = os.path.join(HERE, "..", "uikit")


def prop(name, value, stdset=True):
    extra = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{extra}>{value}</property>'


def size(w, h):
    return f"<size><width>{w}</width><height>{h}</height></size>"


def policy(h, v):
    return (f'<sizepolicy hsizetype="{h}" vsizetype="{v}">'
            "<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy>")


def string(text, notr=False):
    return f'<string notr="true">{text}</string>' if notr else f"<string>{text}</string>"


def margins(n):
    return "".join(prop(side + "Margin", f"<number>{n}</number>")
                   for side in ("left", "top", "right", "bottom"))


def box(kind, name, items, spacing=None, margin=None):
    """A box layout; spacing and margins left out keep the toolkit's defaults."""
    props = ""
    if spacing is not None:
        props += prop("spacing", f"<number>{spacing}</number>")
    if margin is not None:
        props += margins(margin)
    body = "".join(f"<item>{i}</item>" for i in items)
    return f'<layout class="{kind}" name="{name}">{props}{body}</layout>'


def widget(cls, name, props="", layout="", native=False):
    attr = ' native="true"' if native else ""
    return f'<widget class="{cls}" name="{name}"{attr}>{props}{layout}</widget>'


def spacer(name, w, h, hpolicy):
    return (f'<spacer name="{name}">'
            + prop("orientation", "<enum>Qt::Horizontal</enum>")
            + prop("sizeType", f"<enum>QSizePolicy::{hpolicy}</enum>")
            + prop("sizeHint", size(w, h), stdset=False)
            + "</spacer>")


def dialog_button(name, text, icon):
    return widget("QPushButton", name,
                  prop("cursor", "<cursorShape>PointingHandCursor</cursorShape>")
                  + prop("focusPolicy", "<enum>Qt::StrongFocus</enum>")
                  + prop("text", string(text))
                  + prop("icon", f"<iconset><normaloff>{icon}</normaloff>{icon}</iconset>")
                  + prop("iconSize", size(20, 20)))


def title_bar(title):
    close = widget("QPushButton", "btnMenu_Close",
                   prop("sizePolicy", policy("Minimum", "Expanding"))
                   + prop("minimumSize", size(40, 0))
                   + prop("cursor", "<cursorShape>ArrowCursor</cursorShape>")
                   + prop("focusPolicy", "<enum>Qt::NoFocus</enum>")
                   + prop("toolTip", string("关闭"))
                   + prop("flat", "<bool>true</bool>"))
    menu = widget("QWidget", "widget_menu", prop("sizePolicy", policy("Minimum", "Preferred")),
                  box("QHBoxLayout", "horizontalLayout", [close], spacing=0, margin=0), native=True)
    icon = widget("QLabel", "lab_Ico",
                  prop("sizePolicy", policy("Minimum", "Preferred"))
                  + prop("minimumSize", size(31, 0))
                  + prop("alignment", "<set>Qt::AlignCenter</set>"))
    label = widget("QLabel", "lab_Title",
                   prop("sizePolicy", policy("Expanding", "Preferred"))
                   + prop("text", string(title))
                   + prop("alignment", "<set>Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter</set>"))
    return widget("QWidget", "widget_title",
                  prop("sizePolicy", policy("Preferred", "Fixed")) + prop("minimumSize", size(100, 28)),
                  box("QHBoxLayout", "horizontalLayout_2", [icon, label, menu], spacing=0, margin=0),
                  native=True)


def info_label(text, expanding):
    return widget("QLabel", "labInfo",
                  (prop("sizePolicy", policy("Expanding", "Preferred")) if expanding else "")
                  + prop("text", string(text))
                  + prop("scaledContents", "<bool>false</bool>")
                  + prop("wordWrap", "<bool>true</bool>"))


def form(cls, width, height, title, content, tabstops=()):
    buttons = box("QHBoxLayout", "horizontalLayout_3", [
        spacer("horizontalSpacer", 40, 20, "Expanding"),
        dialog_button("btnOk", "确定(&amp;O)", ":/image/btn_ok.png"),
        dialog_button("btnCancel", "取消(&amp;C)", ":/image/btn_close.png"),
    ])
    group = widget("QGroupBox", "groupBox", prop("title", "<string/>"),
                   box("QVBoxLayout", "verticalLayout_3", content + [buttons]))
    main = widget("QWidget", "widget_main", "",
                  box("QVBoxLayout", "verticalLayout_2", [group], spacing=5, margin=5), native=True)
    geometry = f"<rect><x>0</x><y>0</y><width>{width}</width><height>{height}</height></rect>"
    top = widget("QDialog", cls, prop("geometry", geometry),
                 box("QVBoxLayout", "verticalLayout", [title_bar(title), main], spacing=0, margin=1))
    stops = ""
    if tabstops:
        stops = "<tabstops>" + "".join(f"<tabstop>{t}</tabstop>" for t in tabstops) + "</tabstops>"
    return f'<ui version="4.0"><class>{cls}</class>{top}{stops}<resources/><connections/></ui>'


def write(path, text):
    """Writes the form indented one space per level, as the form editor does,
    under a first line that names its generator (UTF-8 is XML's default, so
    the form needs no declaration)."""
    tree = ET.ElementTree(ET.fromstring(text))
    ET.indent(tree, space=" ")
    with open(path, "wb") as f:
        f.write(b"<!-- Generated by tools/gen-dialog-ui.py: change the generator and run it again, not this file. -->\n")
        tree.write(f, encoding="UTF-8", xml_declaration=False)
        f.write(b"\n")


def message_box():
    icon = widget("QLabel", "labIcoMain",
                  prop("minimumSize", size(40, 40))
                  + prop("maximumSize", size(40, 40))
                  + prop("styleSheet", string("border-image: url(:/image/msg_info.png);", notr=True)))
    row = box("QHBoxLayout", "horizontalLayout_4", [
        icon,
        spacer("horizontalSpacer_2", 10, 20, "Minimum"),
        info_label("确定要删除吗?", expanding=True),
    ])
    return form("frmMessageBox", 282, 144, "提示", [row])


def input_box():
    edit = widget("QLineEdit", "txtValue")
    return form("frmInputBox", 264, 140, "输入框", [info_label("请输入:", expanding=False), edit],
                tabstops=("txtValue", "btnOk", "btnCancel"))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else UIKIT
    for name, text in (("frmmessagebox.ui", message_box()), ("frminputbox.ui", input_box())):
        write(os.path.join(out, name), text)
