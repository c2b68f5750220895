<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>OpenFailure</name>
    <message>
        <source>没有选择串口：列表中没有可用的串口。</source>
        <translation>No serial port chosen: the list has no available port.</translation>
    </message>
    <message>
        <source>找不到设备 %1：设备不存在或已拔出，请检查连接后重新选择串口。</source>
        <translation>Device %1 not found: it does not exist or was unplugged. Check the connection, then choose the serial port again.</translation>
    </message>
    <message>
        <source>进程 %1</source>
        <translation>process %1</translation>
    </message>
    <message>
        <source>“%1”（进程 %2）</source>
        <translation>“%1” (process %2)</translation>
    </message>
    <message>
        <source>串口 %1 已被其他程序占用：%2。请先关闭该程序。</source>
        <translation>Serial port %1 is in use by another program: %2. Close that program first.</translation>
    </message>
    <message>
        <source>串口 %1 已被其他程序占用（%2）。请先关闭使用它的程序。</source>
        <translation>Serial port %1 is in use by another program (%2). Close the program that uses it first.</translation>
    </message>
    <message>
        <source>串口 %1 无法打开：%2</source>
        <translation>Serial port %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>没有权限打开 %1：除 root 外没有用户组可以读写该设备，需要修改设备的权限。例如用 udev 规则把它交给 dialout 组：%2，然后执行 sudo usermod -aG dialout $USER，注销并重新登录。</source>
        <translation>No permission to open %1: no group but root may read and write the device, so its permissions must change. For example, give it to the group dialout with a udev rule: %2; then run sudo usermod -aG dialout $USER, log out and in again.</translation>
    </message>
    <message>
        <source>没有权限打开 %1。当前用户已在该设备的用户组“%2”中，但本次登录早于加入该组：请注销并重新登录。</source>
        <translation>No permission to open %1. Your user is in the device&apos;s group “%2”, but this session began before you joined it: log out and in again.</translation>
    </message>
    <message>
        <source>没有权限打开 %1。在 Linux 上请把当前用户加入拥有该设备的用户组“%2”：sudo usermod -aG %2 $USER，然后注销并重新登录。</source>
        <translation>No permission to open %1. On Linux, add your user to the device&apos;s group “%2”: sudo usermod -aG %2 $USER, then log out and in again.</translation>
    </message>
    <message>
        <source>%1 不是有效的网络端口：应写作 tcp://主机:端口，例如 tcp://192.168.1.20:4001。</source>
        <translation>%1 is not a valid network port: write tcp://HOST:PORT, e.g. tcp://192.168.1.20:4001.</translation>
    </message>
    <message>
        <source>找不到主机 %1：请检查主机名和网络（%2）。</source>
        <translation>Host of %1 not found: check the host name and the network (%2).</translation>
    </message>
    <message>
        <source>%1 拒绝连接：该主机的这个端口上没有串口服务器在运行（%2）。</source>
        <translation>%1 refused the connection: no serial device server runs on that port of the host (%2).</translation>
    </message>
    <message>
        <source>连接 %1 超时：主机没有应答，请检查地址和网络（%2）。</source>
        <translation>Connecting to %1 timed out: the host does not answer; check the address and the network (%2).</translation>
    </message>
    <message>
        <source>无法回放 %1：%2</source>
        <translation>Cannot replay %1: %2</translation>
    </message>
</context>
<context>
    <name>SetPointCheck</name>
    <message>
        <source>请输入 0 到 %1 之间的整数（单位 %2，只能是整毫安）</source>
        <translation>Enter a whole number from 0 to %1 (unit %2, whole milliamperes only)</translation>
    </message>
    <message>
        <source>没有输入设定值。</source>
        <translation>No set-point entered.</translation>
    </message>
    <message>
        <source>“%1”不是整数。</source>
        <translation>“%1” is not a whole number.</translation>
    </message>
    <message>
        <source>“%1”超出范围。</source>
        <translation>“%1” is out of range.</translation>
    </message>
    <message>
        <source>%1%2</source>
        <comment>a refusal&apos;s reason, then the range asked for</comment>
        <translation>%1 %2</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>DVS上位机软件</source>
        <translation>DVS Control Panel (DVS上位机软件)</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Set-points</translation>
    </message>
    <message>
        <source>拉曼电流：</source>
        <translation>Raman current: </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>开泵</source>
        <translation>Pump on</translation>
    </message>
    <message>
        <source>脉冲EDFA电流：</source>
        <translation>Pulse EDFA current: </translation>
    </message>
    <message>
        <source>探测EDFA电流：</source>
        <translation>Probe EDFA current: </translation>
    </message>
    <message>
        <source>激光器电流：</source>
        <translation>Laser current: </translation>
    </message>
    <message>
        <source>实时状态</source>
        <translation>Live status</translation>
    </message>
    <message>
        <source>Unl激光器制冷电流：</source>
        <translation>Laser TEC: </translation>
    </message>
    <message>
        <source>拉曼制冷电流：</source>
        <translation>Raman TEC: </translation>
    </message>
    <message>
        <source>探测EDFA制冷电流：</source>
        <translation>Probe EDFA TEC: </translation>
    </message>
    <message>
        <source>探测EDFA功率：</source>
        <translation>Probe EDFA power: </translation>
    </message>
    <message>
        <source>拉曼温度：</source>
        <translation>Raman temp.: </translation>
    </message>
    <message>
        <source>Unl激光器温度：</source>
        <translation>Laser temp.: </translation>
    </message>
    <message>
        <source>脉冲EDFA功率：</source>
        <translation>Pulse EDFA power: </translation>
    </message>
    <message>
        <source>模块温度：</source>
        <translation>Module temp.: </translation>
    </message>
    <message>
        <source>探测EDFA温度：</source>
        <translation>Probe EDFA temp.: </translation>
    </message>
    <message>
        <source>脉冲EDFA制冷电流：</source>
        <translation>Pulse EDFA TEC: </translation>
    </message>
    <message>
        <source>Unl激光器功率：</source>
        <translation>Laser power: </translation>
    </message>
    <message>
        <source>脉冲EDFA温度：</source>
        <translation>Pulse EDFA temp.: </translation>
    </message>
    <message>
        <source>拉曼功率：</source>
        <translation>Raman power: </translation>
    </message>
    <message>
        <source>Unl激光器电流：</source>
        <translation>Laser current: </translation>
    </message>
    <message>
        <source>光栅温度：</source>
        <translation>Grating temp.: </translation>
    </message>
    <message>
        <source>光栅制冷电流：</source>
        <translation>Grating TEC: </translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>实时刷新</source>
        <translation>Live refresh</translation>
    </message>
    <message>
        <source>单次刷新</source>
        <translation>Refresh once</translation>
    </message>
    <message>
        <source>获取参数</source>
        <translation>Get set-points</translation>
    </message>
    <message>
        <source>开始记录</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend chart</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>技术支持:%1</source>
        <translation>Support: %1</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>报警限值文件有误，未采用，沿用原有限值：%1</source>
        <translation>The alarm limits file was refused; the limits stay as they were: %1</translation>
    </message>
    <message>
        <source>报警日志 %1 已达每日上限（%2 MB），今天余下的报警事件不再写入日志，报警照常工作。</source>
        <translation>The alarm journal %1 has reached its daily limit (%2 MB): the rest of today&apos;s alarm events are not journalled. Alarms work as usual.</translation>
    </message>
    <message>
        <source>无法创建报警日志的文件夹 %1，报警照常工作。原因：%2</source>
        <translation>The alarm journal&apos;s folder %1 cannot be created; the alarms work on. Reason: %2</translation>
    </message>
    <message>
        <source>报警日志 %1 无法写入，报警照常工作。原因：%2</source>
        <translation>The alarm journal %1 cannot be written; the alarms work on. Reason: %2</translation>
    </message>
    <message>
        <source>预设</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>dvs::AlarmListDialog</name>
    <message>
        <source>15 分钟</source>
        <translation>15 min</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>4 小时</source>
        <translation>4 h</translation>
    </message>
    <message>
        <source>8 小时</source>
        <translation>8 h</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>全部确认</source>
        <translation>Acknowledge all</translation>
    </message>
    <message>
        <source>搁置</source>
        <translation>Shelve</translation>
    </message>
    <message>
        <source>取消搁置</source>
        <translation>Unshelve</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>声音提示</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>报警列表</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>搁置的时长，最多 8 小时；到时报警自动恢复</source>
        <translation>How long to shelve, at most 8 h; the alarm returns by itself at the end</translation>
    </message>
    <message>
        <source>有未确认的报警时发出提示音</source>
        <translation>Beep while an alarm is unacknowledged</translation>
    </message>
    <message>
        <source>报警限值…</source>
        <translation>Limits…</translation>
    </message>
</context>
<context>
    <name>dvs::AlarmListModel</name>
    <message>
        <source>已搁置至 %1</source>
        <translation>Shelved until %1</translation>
    </message>
    <message>
        <source>报警时间</source>
        <translation>Raised</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>报警值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>dvs::AlarmMarker</name>
    <message>
        <source>%1：%2，%3 报警（%4）</source>
        <translation>%1: %2, raised %3 (%4)</translation>
    </message>
    <message>
        <source>报警 %1</source>
        <translation>Alarms %1</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>%1：一分钟内变化过于频繁，每分钟汇总一次（报警列表与日志）</source>
        <translation>%1: changes too often within a minute; summed up once a minute (alarm list and journal)</translation>
    </message>
</context>
<context>
    <name>dvs::Alarms</name>
    <message>
        <source>低低限</source>
        <translation>LoLo</translation>
    </message>
    <message>
        <source>低限</source>
        <translation>Lo</translation>
    </message>
    <message>
        <source>高限</source>
        <translation>Hi</translation>
    </message>
    <message>
        <source>高高限</source>
        <translation>HiHi</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>报警未确认</source>
        <translation>active, unacknowledged</translation>
    </message>
    <message>
        <source>报警已确认</source>
        <translation>active, acknowledged</translation>
    </message>
    <message>
        <source>已恢复未确认</source>
        <translation>returned, unacknowledged</translation>
    </message>
    <message>
        <source>锁存未确认</source>
        <translation>latched, unacknowledged</translation>
    </message>
    <message>
        <source>锁存待复位</source>
        <translation>latched, to be reset</translation>
    </message>
    <message>
        <source>已搁置</source>
        <translation>shelved</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>振荡</source>
        <translation>chattering</translation>
    </message>
</context>
<context>
    <name>dvs::CsvRecorder</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>dvs::LimitsEditor</name>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>低低限</source>
        <translation>LoLo</translation>
    </message>
    <message>
        <source>低限</source>
        <translation>Lo</translation>
    </message>
    <message>
        <source>高限</source>
        <translation>Hi</translation>
    </message>
    <message>
        <source>高高限</source>
        <translation>HiHi</translation>
    </message>
    <message>
        <source>死区</source>
        <translation>Deadband</translation>
    </message>
    <message>
        <source>报警延时 (s)</source>
        <translation>On-delay (s)</translation>
    </message>
    <message>
        <source>恢复延时 (s)</source>
        <translation>Off-delay (s)</translation>
    </message>
    <message>
        <source>锁存</source>
        <translation>Latch</translation>
    </message>
    <message>
        <source>报警限值</source>
        <translation>Alarm limits</translation>
    </message>
    <message>
        <source>空格表示不设此限值。高限、高高限在数值严格高于限值时报警，低限、低低限在严格低于时报警；死区只用于恢复，延时以秒计。</source>
        <translation>An empty cell sets no limit. Hi and HiHi raise when the value is strictly above, Lo and LoLo when strictly below; the deadband applies on clearing only; delays are in seconds.</translation>
    </message>
    <message>
        <source>保存到：%1</source>
        <translation>Saved to: %1</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1：%2 应为数字，而不是“%3”</source>
        <translation>%1: %2 must be a number, not &quot;%3&quot;</translation>
    </message>
    <message>
        <source>%1：%2（%3）高于%4（%5）</source>
        <translation>%1: %2 (%3) is above %4 (%5)</translation>
    </message>
    <message>
        <source>%1：%2 不能为负数</source>
        <translation>%1: %2 must not be negative</translation>
    </message>
    <message>
        <source>%1：%2 最多 %3 秒（一天）</source>
        <translation>%1: %2 is at most %3 s (a day)</translation>
    </message>
    <message>
        <source>无法保存：%1</source>
        <translation>Cannot save: %1</translation>
    </message>
    <message>
        <source>提示：%1 设了限值却没有死区和延时，读数在限值附近波动时报警会振荡（反复报警又恢复）。</source>
        <translation>Note: %1 have limits but neither deadband nor delays; a reading that wavers around its limit makes its alarm chatter (raised and cleared again and again).</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1：%2 最多为读数的整个量程（%3）</source>
        <translation>%1: %2 is at most the reading&apos;s whole range (%3)</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
</context>
<context>
    <name>dvs::PortController</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>串口打开失败！</source>
        <translation>The serial port could not be opened!</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>串口 %1 已断开：%2。
设备重新接入后将自动重新打开。</source>
        <translation>Serial port %1 was lost: %2.
It opens again by itself when the device is back.</translation>
    </message>
    <message>
        <source>串口 %1 已重新连接并打开。</source>
        <translation>Serial port %1 is connected again and open.</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
</context>
<context>
    <name>dvs::PortList</name>
    <message>
        <source>描述：%1
制造商：%2
VID:PID：%3
序列号：%4
设备：%5</source>
        <translation>Description: %1
Manufacturer: %2
VID:PID: %3
Serial number: %4
Device: %5</translation>
    </message>
    <message>
        <source>DVS_EXTRA_PORTS 中的设备</source>
        <translation>Device from DVS_EXTRA_PORTS</translation>
    </message>
    <message>
        <source>网络端口（串口服务器），来自 DVS_EXTRA_PORTS</source>
        <translation>Network port (serial device server), from DVS_EXTRA_PORTS</translation>
    </message>
    <message>
        <source>回放抓包文件，来自 DVS_EXTRA_PORTS</source>
        <translation>Capture played back, from DVS_EXTRA_PORTS</translation>
    </message>
    <message>
        <source>网络端口（串口服务器），右键可移除</source>
        <translation>Network port (serial device server); right-click to remove it</translation>
    </message>
    <message>
        <source>添加网络端口…</source>
        <translation>Add network port…</translation>
    </message>
    <message>
        <source>添加网络端口</source>
        <translation>Add network port</translation>
    </message>
    <message>
        <source>串口服务器的地址（例如 tcp://192.168.1.20:4001）：</source>
        <translation>Address of the serial device server (e.g. tcp://192.168.1.20:4001):</translation>
    </message>
    <message>
        <source>“%1”不是 tcp://主机:端口 的形式，请重新输入：</source>
        <translation>“%1” is not of the form tcp://HOST:PORT; type it again:</translation>
    </message>
    <message>
        <source>移除网络端口 %1</source>
        <translation>Remove network port %1</translation>
    </message>
    <message>
        <source>移除网络端口</source>
        <translation>Remove network port</translation>
    </message>
    <message>
        <source>回放抓包文件：%1</source>
        <translation>Capture played back: %1</translation>
    </message>
    <message>
        <source>打开回放文件…</source>
        <translation>Open a capture…</translation>
    </message>
    <message>
        <source>打开回放文件</source>
        <translation>Open a capture</translation>
    </message>
    <message>
        <source>抓包文件 (*.cap);;所有文件 (*)</source>
        <translation>Captures (*.cap);;All files (*)</translation>
    </message>
</context>
<context>
    <name>dvs::PresetController</name>
    <message>
        <source>模块没有回答参数查询，无法读取它此刻的设定值，预设未保存。</source>
        <translation>The module did not answer the parameter query, so its set-points could not be read; the preset was not saved.</translation>
    </message>
    <message>
        <source>应用预设</source>
        <translation>Apply preset</translation>
    </message>
    <message>
        <source>按以下步骤应用预设“%1”？</source>
        <translation>Apply the preset “%1” in these steps?</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>预设“%1”无法开始应用。</source>
        <translation>The preset “%1” could not be started.</translation>
    </message>
    <message>
        <source>正在停止预设“%1”…</source>
        <translation>Stopping the preset “%1”…</translation>
    </message>
    <message>
        <source>预设“%1” 第 %2/%3 步：%4</source>
        <translation>Preset “%1”, step %2/%3: %4</translation>
    </message>
    <message>
        <source>关泵</source>
        <translation>Pump off</translation>
    </message>
    <message>
        <source>开泵</source>
        <translation>Pump on</translation>
    </message>
    <message>
        <source>预设“%1”已应用，%2 步全部完成。</source>
        <translation>Preset “%1” applied: all %2 steps done.</translation>
    </message>
    <message>
        <source>预设“%1”未完成：%2</source>
        <translation>Preset “%1” not completed: %2</translation>
    </message>
    <message>
        <source>预设</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>预设已应用</source>
        <translation>Preset applied</translation>
    </message>
    <message>
        <source>预设未完成</source>
        <translation>Preset not completed</translation>
    </message>
</context>
<context>
    <name>dvs::PresetDialog</name>
    <message>
        <source>应用…</source>
        <translation>Apply…</translation>
    </message>
    <message>
        <source>保存当前设置…</source>
        <translation>Save current settings…</translation>
    </message>
    <message>
        <source>预设</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>预设文件夹：%1</source>
        <translation>Preset folders: %1</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>还没有预设。打开串口后可用“保存当前设置…”把模块此刻的设定值存为预设。</source>
        <translation>No presets yet. With the port open, “Save current settings…” saves the module’s set-points as a preset.</translation>
    </message>
    <message>
        <source>此预设文件无法读取，不能应用：
%1</source>
        <translation>This preset file cannot be read and cannot be applied:
%1</translation>
    </message>
    <message>
        <source>需先打开串口</source>
        <translation>Open the port first</translation>
    </message>
</context>
<context>
    <name>dvs::PresetSaveDialog</name>
    <message>
        <source>保存预设</source>
        <translation>Save preset</translation>
    </message>
    <message>
        <source>字母、数字、“_”、“-”和“.”（不在开头），即预设文件的名字。</source>
        <translation>Letters, digits, “_”, “-” and “.” (not first): the name of the preset’s file.</translation>
    </message>
    <message>
        <source>不爬升（一步到位）</source>
        <translation>No ramp (at once)</translation>
    </message>
    <message>
        <source>保存到：%1</source>
        <translation>Saved to: %1</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>说明：</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>爬升速率：</source>
        <translation>Ramp rate:</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>将保存的步骤（设定值读自模块，泵的状态取自本窗口的开泵按钮）：</source>
        <translation>Steps to be saved (set-points read from the module, pumps as this window’s pump buttons show them):</translation>
    </message>
    <message>
        <source>名称不可用：%1</source>
        <translation>Name not usable: %1</translation>
    </message>
    <message>
        <source>模块的设定值不能存为预设：%1</source>
        <translation>The module’s set-points cannot be saved as a preset: %1</translation>
    </message>
    <message>
        <source>已有名为“%1”的预设。再按一次“保存”即替换它。</source>
        <translation>A preset named “%1” exists. Press “Save” again to replace it.</translation>
    </message>
    <message>
        <source>无法保存：%1</source>
        <translation>Cannot save: %1</translation>
    </message>
</context>
<context>
    <name>dvs::Presets</name>
    <message>
        <source>激光器</source>
        <translation>laser</translation>
    </message>
    <message>
        <source>探测EDFA</source>
        <translation>probe EDFA</translation>
    </message>
    <message>
        <source>脉冲EDFA</source>
        <translation>pulse EDFA</translation>
    </message>
    <message>
        <source>拉曼</source>
        <translation>Raman</translation>
    </message>
    <message>
        <source>第 %1 步</source>
        <translation>step %1</translation>
    </message>
    <message>
        <source>第 %1–%2 步</source>
        <translation>steps %1–%2</translation>
    </message>
    <message>
        <source>%1电流设为 %2 mA</source>
        <translation>Set the %1 current to %2 mA</translation>
    </message>
    <message>
        <source>，每秒 %1 mA</source>
        <translation> at %1 mA/s</translation>
    </message>
    <message>
        <source>开%1泵</source>
        <translation>Switch the %1 pump on</translation>
    </message>
    <message>
        <source>关%1泵</source>
        <translation>Switch the %1 pump off</translation>
    </message>
    <message>
        <source>等待 %1</source>
        <translation>Wait %1</translation>
    </message>
    <message>
        <source>等待%1在 %2–%3 之内，至多 %4</source>
        <translation>Wait until %1 is within %2–%3, at most %4</translation>
    </message>
    <message>
        <source>%1电流 %2 mA（目标 %3 mA）</source>
        <translation>%1 current %2 mA (target %3 mA)</translation>
    </message>
    <message>
        <source>%1泵已开</source>
        <translation>%1 pump on</translation>
    </message>
    <message>
        <source>%1泵已关</source>
        <translation>%1 pump off</translation>
    </message>
    <message>
        <source>已等待 %1</source>
        <translation>waited %1</translation>
    </message>
    <message>
        <source>尚无读数，已等待 %1</source>
        <translation>no reading yet, waited %1</translation>
    </message>
    <message>
        <source>现为 %1，已等待 %2</source>
        <translation>now %1, waited %2</translation>
    </message>
    <message>
        <source>全部完成</source>
        <translation>all done</translation>
    </message>
    <message>
        <source>模块读回的设定值与写入的不同</source>
        <translation>the module read back a set-point other than the one written</translation>
    </message>
    <message>
        <source>模块的串口已断开</source>
        <translation>the module’s port went away</translation>
    </message>
    <message>
        <source>模块没有应答</source>
        <translation>the module did not answer</translation>
    </message>
    <message>
        <source>串口未打开或已关闭</source>
        <translation>the port is not open or was closed</translation>
    </message>
    <message>
        <source>等待的读数未在时限内进入范围</source>
        <translation>the reading did not come within its range in time</translation>
    </message>
    <message>
        <source>出现报警：无数据</source>
        <translation>alarm raised: no data</translation>
    </message>
    <message>
        <source>出现报警：%1</source>
        <translation>alarm raised: %1</translation>
    </message>
    <message>
        <source>出现报警</source>
        <translation>alarm raised</translation>
    </message>
    <message>
        <source>操作员已停止</source>
        <translation>stopped by the operator</translation>
    </message>
    <message>
        <source>预设“%1”在第 %2/%3 步停止：%4。</source>
        <translation>Preset “%1” stopped at step %2/%3: %4.</translation>
    </message>
    <message>
        <source>已完成：%1。</source>
        <translation>Done: %1.</translation>
    </message>
    <message>
        <source>没有一步完成。</source>
        <translation>No step was done.</translation>
    </message>
    <message>
        <source>未完成：%1。</source>
        <translation>Not done: %1.</translation>
    </message>
    <message>
        <source>%1电流 %2 mA</source>
        <translation>%1 current %2 mA</translation>
    </message>
    <message>
        <source>设定值停在最后读回的值，没有退回：%1。</source>
        <translation>The set-points stay at the last values read back, none was moved back: %1.</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 %2/%3 mA</source>
        <translation>%1 %2/%3 mA</translation>
    </message>
    <message>
        <source>尚无读数</source>
        <translation>no reading yet</translation>
    </message>
    <message>
        <source>现为 %1</source>
        <translation>now %1</translation>
    </message>
</context>
<context>
    <name>dvs::Readings</name>
    <message>
        <source>光栅温度</source>
        <translation>Grating temp.</translation>
    </message>
    <message>
        <source>拉曼功率</source>
        <translation>Raman power</translation>
    </message>
    <message>
        <source>脉冲EDFA功率</source>
        <translation>Pulse EDFA power</translation>
    </message>
    <message>
        <source>探测EDFA功率</source>
        <translation>Probe EDFA power</translation>
    </message>
    <message>
        <source>Unl激光器功率</source>
        <translation>Laser power</translation>
    </message>
    <message>
        <source>Unl激光器电流</source>
        <translation>Laser current</translation>
    </message>
    <message>
        <source>脉冲EDFA电流</source>
        <translation>Pulse EDFA current</translation>
    </message>
    <message>
        <source>拉曼电流</source>
        <translation>Raman current</translation>
    </message>
    <message>
        <source>探测EDFA电流</source>
        <translation>Probe EDFA current</translation>
    </message>
    <message>
        <source>Unl激光器温度</source>
        <translation>Laser temp.</translation>
    </message>
    <message>
        <source>脉冲EDFA温度</source>
        <translation>Pulse EDFA temp.</translation>
    </message>
    <message>
        <source>拉曼温度</source>
        <translation>Raman temp.</translation>
    </message>
    <message>
        <source>探测EDFA温度</source>
        <translation>Probe EDFA temp.</translation>
    </message>
    <message>
        <source>Unl激光器制冷电流</source>
        <translation>Laser TEC</translation>
    </message>
    <message>
        <source>脉冲EDFA制冷电流</source>
        <translation>Pulse EDFA TEC</translation>
    </message>
    <message>
        <source>拉曼制冷电流</source>
        <translation>Raman TEC</translation>
    </message>
    <message>
        <source>探测EDFA制冷电流</source>
        <translation>Probe EDFA TEC</translation>
    </message>
    <message>
        <source>光栅制冷电流</source>
        <translation>Grating TEC</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temp.</translation>
    </message>
</context>
<context>
    <name>dvs::RecordingControl</name>
    <message>
        <source>记录到文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>无法创建记录文件</source>
        <translation>Cannot create the recording file</translation>
    </message>
    <message>
        <source>写入记录文件失败，记录已停止</source>
        <translation>Writing the recording file failed; recording has stopped</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>记录原始数据</source>
        <translation>Record raw data</translation>
    </message>
    <message>
        <source>无法创建原始数据文件，只记录读数</source>
        <translation>Cannot create the raw data file; recording the readings only</translation>
    </message>
    <message>
        <source>写入原始数据文件失败，原始数据记录已停止，读数照常记录</source>
        <translation>Writing the raw data file failed; raw data recording stopped, the readings are still recorded</translation>
    </message>
</context>
<context>
    <name>dvs::RecordingReader</name>
    <message>
        <source>文件是空的，没有任何记录</source>
        <translation>The file is empty: it holds no recording</translation>
    </message>
    <message>
        <source>第 %1 行：抓包文件的开始时间无法读取</source>
        <translation>Line %1: the capture&apos;s start time cannot be read</translation>
    </message>
    <message>
        <source>抓包文件无法读取：%1</source>
        <translation>The capture cannot be read: %1</translation>
    </message>
    <message>
        <source>抓包文件中没有状态帧</source>
        <translation>The capture holds no status frame</translation>
    </message>
    <message>
        <source>第 %1 行之后没有任何数据行</source>
        <translation>No rows of readings after line %1</translation>
    </message>
    <message>
        <source>文件在读取时变短或被替换了（读到第 %1 行时）</source>
        <translation>The file became shorter or was replaced while it was read (at line %1)</translation>
    </message>
    <message>
        <source>文件在读取时仍在增长：只读取了打开时已有的 %1 行</source>
        <translation>The file was still growing while it was read: only the %1 rows there when it was opened were read</translation>
    </message>
    <message>
        <source>第 %1 行之后无法读取：%2</source>
        <translation>Cannot read after line %1: %2</translation>
    </message>
    <message>
        <source>第 %1 行长达 %2 字节：不是本面板的记录</source>
        <translation>Line %1 is %2 bytes long: not a recording of this panel</translation>
    </message>
    <message>
        <source>第 1 行没有结束：不是本面板的记录</source>
        <translation>Line 1 has no end: not a recording of this panel</translation>
    </message>
    <message>
        <source>第 %1 行不完整（记录在写这一行时中断了）：已读取它之前的 %2 行</source>
        <translation>Line %1 is incomplete (the recording stopped while writing it): the %2 rows before it were read</translation>
    </message>
    <message>
        <source>第 1 行：表头来自另一个版本（列与本版本的 %1 个读数不一致）</source>
        <translation>Line 1: a header of another version (its columns differ from this version&apos;s %1 readings)</translation>
    </message>
    <message>
        <source>第 1 行：不是本面板或 dvs-ctl 写的记录，也不是抓包文件</source>
        <translation>Line 1: not a recording written by this panel or dvs-ctl, nor a capture</translation>
    </message>
    <message>
        <source>第 %1 行：时间“%2”无法读取</source>
        <translation>Line %1: the time “%2” cannot be read</translation>
    </message>
    <message>
        <source>第 %1 行：时间早于上一行</source>
        <translation>Line %1: the time is earlier than the line before</translation>
    </message>
    <message>
        <source>第 %1 行：字段多于 %2 个</source>
        <translation>Line %1: more than %2 fields</translation>
    </message>
    <message>
        <source>第 %1 行第 %2 列：“%3”不是数字</source>
        <translation>Line %1, column %2: “%3” is not a number</translation>
    </message>
    <message>
        <source>第 %1 行：只有 %2 个字段，应有 %3 个</source>
        <translation>Line %1: only %2 fields, %3 expected</translation>
    </message>
    <message>
        <source>第 %1 行：记录超过 %2 行（约 3.8 小时的满速记录），无法一次打开</source>
        <translation>Line %1: the recording has more than %2 rows (about 3.8 hours at line rate) and cannot be opened at once</translation>
    </message>
    <message>
        <source>抓包文件的状态帧超过 %1 个（约 3.8 小时的满速记录），无法一次打开</source>
        <translation>The capture has more than %1 status frames (about 3.8 hours at line rate) and cannot be opened at once</translation>
    </message>
    <message>
        <source>文件有 %1 MB，超过了能打开的 %2 MB（约 3.5 小时的满速记录）</source>
        <translation>The file has %1 MB, more than the %2 MB that can be opened (about 3.5 hours at line rate)</translation>
    </message>
</context>
<context>
    <name>dvs::RefreshController</name>
    <message>
        <source>实时刷新已恢复。</source>
        <translation>Live refresh has resumed.</translation>
    </message>
</context>
<context>
    <name>dvs::ReplayTransport</name>
    <message>
        <source>没有给出文件</source>
        <translation>no file given</translation>
    </message>
    <message>
        <source>回放文件读不下去：%1</source>
        <translation>The capture cannot be read on: %1</translation>
    </message>
</context>
<context>
    <name>dvs::ReviewWindow</name>
    <message>
        <source>记录回看</source>
        <translation>Recording review</translation>
    </message>
    <message>
        <source>打开记录…</source>
        <translation>Open recording…</translation>
    </message>
    <message>
        <source>缩放到光标之间</source>
        <translation>Zoom to cursors</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>保存光标间的记录…</source>
        <translation>Save rows between cursors…</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>A 处</source>
        <translation>At A</translation>
    </message>
    <message>
        <source>B 处</source>
        <translation>At B</translation>
    </message>
    <message>
        <source>Δ (B−A)</source>
        <translation>Δ (B−A)</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>正在读取 %1…</source>
        <translation>Reading %1…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已取消读取</source>
        <translation>Reading cancelled</translation>
    </message>
    <message>
        <source>记录无法打开</source>
        <translation>Recording cannot be opened</translation>
    </message>
    <message>
        <source>记录无法打开：%1</source>
        <translation>The recording cannot be opened: %1</translation>
    </message>
    <message>
        <source>这些记录的时间相互重叠，不能排在一条时间轴上</source>
        <translation>The times of these recordings overlap: they cannot share one time axis</translation>
    </message>
    <message>
        <source>记录不完整</source>
        <translation>Recording incomplete</translation>
    </message>
    <message>
        <source>记录已打开，但不完整：</source>
        <translation>The recording is open, but incomplete:</translation>
    </message>
    <message>
        <source>记录回看 - %1</source>
        <translation>Recording review - %1</translation>
    </message>
    <message>
        <source>没有打开记录：用“打开记录…”或把文件拖到这里</source>
        <translation>No recording open: use “Open recording…” or drop a file here</translation>
    </message>
    <message>
        <source>A：%1（第 %2 行）    B：%3（第 %4 行）    Δt = %5 s，其间 %6 行</source>
        <translation>A: %1 (row %2)    B: %3 (row %4)    Δt = %5 s, %6 rows between</translation>
    </message>
    <message>
        <source>没有打开记录</source>
        <translation>No recording open</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>记录 (*.csv *.cap);;所有文件 (*)</source>
        <translation>Recordings (*.csv *.cap);;All files (*)</translation>
    </message>
    <message>
        <source>保存光标间的记录</source>
        <translation>Save rows between cursors</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>记录无法保存：%1</source>
        <translation>The recording cannot be saved: %1</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>图片无法保存：%1</source>
        <translation>The image could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>dvs::SerialTransport</name>
    <message>
        <source>设备输入输出出错（%1）</source>
        <translation>Input/output error on the device (%1)</translation>
    </message>
    <message>
        <source>设备反复读取失败且没有数据（%1）</source>
        <translation>Repeated read failures with no data from the device (%1)</translation>
    </message>
    <message>
        <source>设备已不在（挂断）</source>
        <translation>The device is gone (hang-up)</translation>
    </message>
</context>
<context>
    <name>dvs::SetPointController</name>
    <message>
        <source>关泵</source>
        <translation>Pump off</translation>
    </message>
    <message>
        <source>开泵</source>
        <translation>Pump on</translation>
    </message>
</context>
<context>
    <name>dvs::StaleMarker</name>
    <message>
        <source>数据已过时：最后一次状态帧 %1</source>
        <translation>Stale: last status frame %1</translation>
    </message>
    <message>
        <source>数据已过时：尚未收到状态帧</source>
        <translation>Stale: no status frame received yet</translation>
    </message>
</context>
<context>
    <name>dvs::TcpTransport</name>
    <message>
        <source>应为 tcp://主机:端口</source>
        <translation>expected tcp://HOST:PORT</translation>
    </message>
    <message>
        <source>网络连接已断开（%1）</source>
        <translation>The network connection ended (%1)</translation>
    </message>
</context>
<context>
    <name>dvs::TrendWindow</name>
    <message>
        <source>驱动电流</source>
        <translation>Drive current</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>制冷电流</source>
        <translation>Cooler current</translation>
    </message>
    <message>
        <source>光功率</source>
        <translation>Optical power</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>8 小时</source>
        <translation>8 hours</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend chart</translation>
    </message>
    <message>
        <source>时间跨度：</source>
        <translation>Time span:</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>复位缩放</source>
        <translation>Reset zoom</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>图片无法保存：%1</source>
        <translation>The image could not be saved: %1</translation>
    </message>
    <message>
        <source>无法生成 PNG 图片</source>
        <translation>The PNG image could not be made</translation>
    </message>
    <message>
        <source>打开记录…</source>
        <translation>Open recording…</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>记录 (*.csv *.cap);;所有文件 (*)</source>
        <translation>Recordings (*.csv *.cap);;All files (*)</translation>
    </message>
</context>
</TS>
