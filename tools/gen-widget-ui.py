#!/usr/bin/env python3
"""Writes panel/widget.ui, the main window's form.

The status group holds a caption/value pair per reading of the reading
table (dvs::kReadings, read from device/readingtable.cpp) and the parameter
group four set-point rows; writing them out by hand invites slips in the
object names, so the form is produced from the tables below. Run it again after
changing a table:  python3 tools/gen-widget-ui.py > panel/widget.ui
A test (tests/forms) fails when the committed form differs from its output.
"""

import os
import re
import sys

BLUE = "background-color: rgb(32, 166, 255);"

# (cell row, cell column, box layout, caption label, caption, spin box, maximum,
#  set button, pump button) in creation order
PARAM_ROWS = [
    (1, 0, "horizontalLayout_102", "label_199", "拉曼电流：", "spinBox_3", 1100, "pushButton_9", "pushButton_10"),
    (1, 1, "horizontalLayout_103", "label_200", "脉冲EDFA电流：", "spinBox_4", 150, "pushButton_11", "pushButton_12"),
    (0, 1, "horizontalLayout_101", "label_198", "探测EDFA电流：", "spinBox_2", 150, "pushButton_6", "pushButton_8"),
    (0, 0, "horizontalLayout_100", "label_197", "激光器电流：", "spinBox", 180, "pushButton_5", "pushButton_7"),
]

# Where each reading of the table sits in the status group, keyed by the
# reading's key in device/readingtable.cpp (dvs::kReadings): (cell row, cell
# column, pair layout, caption label, value label), in creation order. The
# captions come from the table; the object names are fixed by the module's
# contract (scripts and tools that drive the window find its labels by them),
# so they stay as the original form had them. Each value label carries its
# reading's key in the dynamic property "reading" (stdset="0": uic sets it
# with setProperty, not with a setter of that name): the window finds its
# labels by it.
STATUS_CELLS = [
    ("probe_edfa_current_mA", 1, 0, "horizontalLayout_14", "label_25", "label_26"),
    ("laser_cooler_current_mA", 0, 2, "horizontalLayout_4", "label_5", "label_6"),
    ("raman_cooler_current_mA", 3, 2, "horizontalLayout_68", "label_133", "label_134"),
    ("probe_edfa_cooler_current_mA", 1, 2, "horizontalLayout_7", "label_11", "label_12"),
    ("probe_edfa_power_dBm", 1, 3, "horizontalLayout_17", "label_31", "label_32"),
    ("raman_temperature_C", 3, 1, "horizontalLayout_67", "label_131", "label_132"),
    ("laser_temperature_C", 0, 1, "horizontalLayout_3", "label_3", "label_4"),
    ("pulse_edfa_power_dBm", 2, 3, "horizontalLayout_52", "label_101", "label_102"),
    ("pulse_edfa_current_mA", 2, 0, "horizontalLayout_15", "label_27", "label_28"),
    ("module_temperature_C", 4, 0, "horizontalLayout_105", "label_203", "label_204"),
    ("probe_edfa_temperature_C", 1, 1, "horizontalLayout_6", "label_9", "label_10"),
    ("pulse_edfa_cooler_current_mA", 2, 2, "horizontalLayout_39", "label_75", "label_76"),
    ("laser_power_dBm", 0, 3, "horizontalLayout_5", "label_7", "label_8"),
    ("pulse_edfa_temperature_C", 2, 1, "horizontalLayout_38", "label_73", "label_74"),
    ("raman_power_dBm", 3, 3, "horizontalLayout_99", "label_195", "label_196"),
    ("laser_current_mA", 0, 0, "horizontalLayout_2", "label", "label_2"),
    ("raman_current_mA", 3, 0, "horizontalLayout_16", "label_29", "label_30"),
    ("grating_temperature_C", 4, 1, "horizontalLayout_123", "label_239", "label_240"),
    ("grating_cooler_current_mA", 4, 2, "horizontalLayout_124", "label_241", "label_242"),
]

READING_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "device", "readingtable.cpp")
# One entry of dvs::kReadings: {StatusField::X, "key", QT_TRANSLATE_NOOP("dvs::Readings", "caption"), ...
READING_ENTRY = re.compile(r'\{\s*StatusField::\w+,\s*"(\w+)",\s*QT_TRANSLATE_NOOP\("dvs::Readings",\s*"([^"]+)"\)')


def reading_captions():
    """The captions of dvs::kReadings by key, read from the table's source."""
    with open(READING_TABLE, encoding="utf-8") as f:
        captions = dict(READING_ENTRY.findall(f.read()))
    placed = [cell[0] for cell in STATUS_CELLS]
    if sorted(placed) != sorted(captions) or len(set(placed)) != len(placed):
        sys.exit(f"gen-widget-ui.py: STATUS_CELLS must place each reading of {READING_TABLE} once")
    return captions


# Form widgets that are our own subclasses of a Qt widget:
# (class, base class, header)
CUSTOM_WIDGETS = [
    # keeps what the operator typed, so that a set-point is sent as typed or not at all
    ("dvs::SetPointSpinBox", "QSpinBox", "panel/setpointspinbox.h"),
    # tells when its list is about to drop down, so the list can be refilled first
    ("dvs::PortComboBox", "QComboBox", "panel/portcombobox.h"),
    # a label of the status group (a reading, or the caption beside it): measures
    # and lays out each text once, not on every picture
    ("dvs::ValueLabel", "QLabel", "panel/valuelabel.h"),
    # the log box: repaints only the cells of the hex digits that changed
    ("dvs::LogEdit", "QTextEdit", "panel/logtext.h"),
]

# (object name, text, checkable) of the bottom row's buttons
BOTTOM_BUTTONS = [
    ("pushButton", "打开串口", True),
    ("pushButton_2", "实时刷新", True),
    ("pushButton_3", "单次刷新", False),
    ("pushButton_4", "获取参数", False),
    # beside the four of old: recording the readings to a file, and their curves
    ("recordButton", "开始记录", True),
    ("trendButton", "趋势图", False),
    # the alarms: their count, and the list
    ("alarmButton", "报警", False),
]


def string_prop(name, text, translatable=True):
    notr = "" if translatable else ' notr="true"'
    return f'<property name="{name}"><string{notr}>{text}</string></property>'


def button(name, text, checkable):
    check = '<property name="checkable"><bool>true</bool></property>' if checkable else ""
    return (f'<widget class="QPushButton" name="{name}">'
            f'{string_prop("styleSheet", BLUE, False)}{string_prop("text", text)}{check}</widget>')


# The set-point boxes of a column stand under one another whatever their
# captions' lengths: the caption takes the row's room (right-aligned, against
# its box), and every box is as wide as the widest needs.
PARAM_CAPTION_PROPS = ('<property name="sizePolicy"><sizepolicy hsizetype="Expanding" vsizetype="Preferred">'
                       '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>'
                       '<property name="alignment"><set>Qt::AlignRight|Qt::AlignVCenter</set></property>')
SPIN_MIN_WIDTH = 90


def param_row(row):
    r, c, box, cap, text, spin, maximum, setb, pump = row
    return (f'<item row="{r}" column="{c}"><layout class="QHBoxLayout" name="{box}">'
            f'<item><widget class="QLabel" name="{cap}">{string_prop("text", text)}{PARAM_CAPTION_PROPS}</widget></item>'
            f'<item><widget class="dvs::SetPointSpinBox" name="{spin}"><property name="minimumSize"><size><width>{SPIN_MIN_WIDTH}</width><height>0</height></size></property>'
            f'<property name="maximum"><number>{maximum}</number></property></widget></item>'
            f'<item>{button(setb, "确定", False)}</item>'
            f'<item>{button(pump, "开泵", True)}</item>'
            '</layout></item>')


# Beside the set-point rows, a column of the same two rows: the presets
# (saved and applied in a dialog of their own) and the button that stops a
# run, which the window shows in the presets' place while a run lasts, above;
# what a run is doing (its step and value) below. The window keeps its
# height: the log under them must still show a whole frame. The column takes
# the room the rows leave, for the status; the buttons keep their width.
PRESET_CELLS = (2, "presetLayout", "presetButton", "预设", "presetStopButton", "停止", "presetStatus")


def preset_cells():
    c, box, open_button, open_text, stop, stop_text, status = PRESET_CELLS
    return (f'<item row="0" column="{c}"><layout class="QHBoxLayout" name="{box}">'
            f'<item>{button(open_button, open_text, False)}</item>'
            f'<item>{button(stop, stop_text, False)}</item>'
            '<item><spacer name="presetSpacer"><property name="orientation"><enum>Qt::Horizontal</enum></property>'
            '<property name="sizeHint" stdset="0"><size><width>0</width><height>0</height></size></property></spacer></item>'
            '</layout></item>'
            f'<item row="1" column="{c}"><widget class="QLabel" name="{status}">{string_prop("text", "")}'
            # Its text comes and goes with a run: it takes the room there is
            # and never widens the window.
            '<property name="sizePolicy"><sizepolicy hsizetype="Ignored" vsizetype="Preferred">'
            '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property></widget></item>')


def status_pair(cell, captions):
    key, r, c, box, cap, value = cell
    return (f'<item row="{r}" column="{c}"><layout class="QHBoxLayout" name="{box}" stretch="2,1">'
            f'<item><widget class="dvs::ValueLabel" name="{cap}">{string_prop("text", captions[key] + "：")}'
            '<property name="alignment"><set>Qt::AlignRight|Qt::AlignVCenter</set></property></widget></item>'
            f'<item><widget class="dvs::ValueLabel" name="{value}">{string_prop("text", "")}'
            f'<property name="reading" stdset="0"><string notr="true">{key}</string></property></widget></item>'
            '</layout></item>')


def form():
    parts = ['<!-- Generated by tools/gen-widget-ui.py: change the generator and run it again, not this file. -->',
             '<ui version="4.0"><class>Widget</class>',
             '<widget class="QWidget" name="Widget">',
             '<property name="geometry"><rect><x>0</x><y>0</y><width>1041</width><height>427</height></rect></property>',
             string_prop("windowTitle", "DVS上位机软件"),
             '<layout class="QGridLayout" name="gridLayout">',
             '<item row="1" column="0" colspan="2"><widget class="QGroupBox" name="groupBox_2">',
             string_prop("title", "参数设置"),
             '<layout class="QGridLayout" name="gridLayout_9" columnstretch="0,0,1">']
    parts += [param_row(row) for row in PARAM_ROWS]
    parts.append(preset_cells())
    parts += ['</layout></widget></item>',
              '<item row="0" column="0" colspan="2"><widget class="QGroupBox" name="groupBox">',
              string_prop("title", "实时状态"),
              '<layout class="QGridLayout" name="gridLayout_2"><property name="verticalSpacing"><number>12</number></property>']
    captions = reading_captions()
    parts += [status_pair(cell, captions) for cell in STATUS_CELLS]
    parts += ['</layout></widget></item>',
              '<item row="3" column="0" colspan="2"><widget class="dvs::LogEdit" name="textEdit">',
              string_prop("styleSheet", 'font: 14pt &quot;DejaVu Sans Mono&quot;;', False),
              # The log shows hex digits in a fixed-pitch font, which need no
              # shaping: laid out unshaped, each new frame costs a fraction.
              '<property name="font"><font><stylestrategy>PreferNoShaping</stylestrategy></font></property>',
              '</widget></item>',
              '<item row="2" column="0"><layout class="QHBoxLayout" name="horizontalLayout">',
              '<item><widget class="dvs::PortComboBox" name="comboBox"/></item>']
    parts += [f'<item>{button(*b)}</item>' for b in BOTTOM_BUTTONS]
    parts += ['<item><spacer name="horizontalSpacer"><property name="orientation"><enum>Qt::Horizontal</enum></property>'
              '<property name="sizeHint" stdset="0"><size><width>40</width><height>20</height></size></property></spacer></item>',
              f'<item><widget class="QLabel" name="label_13">{string_prop("text", "TextLabel")}</widget></item>',
              '</layout></item>',
              '</layout></widget>',
              '<customwidgets>']
    parts += [f'<customwidget><class>{cls}</class><extends>{base}</extends><header>{header}</header></customwidget>'
              for cls, base, header in CUSTOM_WIDGETS]
    parts += ['</customwidgets>',
              '<resources/><connections/></ui>']
    return "\n".join(parts) + "\n"


if __name__ == "__main__":
    sys.stdout.write(form())
