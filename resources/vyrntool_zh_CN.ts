<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>CKeltoVyrnToolDlg</name>
    <message>
        <source>VyrnM1 Configuration Tool</source>
        <translation>VyrnM1配置工具</translation>
    </message>
    <message>
        <source>Port No.</source>
        <translation>串口号:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Baud Rate</source>
        <translation>波特率:</translation>
    </message>
    <message>
        <source>Max. Detect Range(m)</source>
        <translation>最远探测距离(米):</translation>
    </message>
    <message>
        <source>Abs. Report Delay(s)</source>
        <translation>无人上报时间(秒):</translation>
    </message>
    <message>
        <source>Sensibility Level</source>
        <translation>灵敏度级别:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>中</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Customized Sensibility for Each Range</source>
        <translation>自定义区间灵敏度</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复默认值</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出配置</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Disconn.</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>%.2f-%.2f (m) Sensib.:</source>
        <translation>%.2f-%.2f(米):</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Connect to Device Failed</source>
        <translation>设备连接失败</translation>
    </message>
    <message>
        <source>Configuration Succeed</source>
        <translation>配置设置成功</translation>
    </message>
    <message>
        <source>Configuration Failed</source>
        <translation>配置设置失败</translation>
    </message>
    <message>
        <source>Device Not Connected</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>Export Failed</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>Device Connection Lost</source>
        <translation>设备连接已断开</translation>
    </message>
</context>
<context>
    <name>DeviceError</name>
    <message>
        <source>No serial port selected</source>
        <translation>未选择串口</translation>
    </message>
    <message>
        <source>The speed must be a positive number of bits per second</source>
        <translation>波特率必须为正数(比特/秒)</translation>
    </message>
    <message>
        <source>The serial settings are not supported</source>
        <translation>不支持该串口设置</translation>
    </message>
    <message>
        <source>No such serial port: %1</source>
        <translation>串口不存在: %1</translation>
    </message>
    <message>
        <source>%1 is not a serial port</source>
        <translation>%1 不是串口</translation>
    </message>
    <message>
        <source>No permission to open %1: the user must be a member of the group that owns it</source>
        <translation>无权打开 %1: 当前用户须属于该设备的所属组</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 正被其他程序占用</translation>
    </message>
    <message>
        <source>%1 does not take the speed %2 bit/s</source>
        <translation>%1 不支持波特率 %2 比特/秒</translation>
    </message>
    <message>
        <source>The module does not answer on %1</source>
        <translation>%1 上的模块无应答</translation>
    </message>
    <message>
        <source>The module refused the request (status %1)</source>
        <translation>模块拒绝了请求(状态 %1)</translation>
    </message>
    <message>
        <source>Not connected to the module</source>
        <translation>未连接模块</translation>
    </message>
    <message>
        <source>The serial port %1 is gone (unplugged?)</source>
        <translation>串口 %1 已消失(是否已拔出?)</translation>
    </message>
    <message>
        <source>The serial port %1 failed: %2</source>
        <translation>串口 %1 出错: %2</translation>
    </message>
    <message>
        <source>The serial port %1 failed</source>
        <translation>串口 %1 出错</translation>
    </message>
    <message>
        <source>The module did not leave configuration mode; power it again</source>
        <translation>模块未退出配置模式, 请重新给模块上电</translation>
    </message>
</context>
<context>
    <name>LiveWindow</name>
    <message>
        <source>VyrnM1 Live View</source>
        <translation>VyrnM1实时监测</translation>
    </message>
    <message>
        <source>Live…</source>
        <translation>实时监测…</translation>
    </message>
    <message>
        <source>PRESENT</source>
        <translation>有人</translation>
    </message>
    <message>
        <source>NOBODY</source>
        <translation>无人</translation>
    </message>
    <message>
        <source>Waiting for the module…</source>
        <translation>等待模块数据…</translation>
    </message>
    <message>
        <source>Nearest: gate %1, %2–%3 m</source>
        <translation>最近: 距离门 %1, %2–%3 米</translation>
    </message>
    <message>
        <source>Nearest: no gate detects</source>
        <translation>最近: 无距离门触发</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>距离门</translation>
    </message>
    <message>
        <source>Energy</source>
        <translation>能量</translation>
    </message>
    <message>
        <source>Above threshold</source>
        <translation>超过阈值</translation>
    </message>
    <message>
        <source>Module threshold</source>
        <translation>模块阈值</translation>
    </message>
    <message>
        <source>Threshold after Apply</source>
        <translation>应用后的阈值</translation>
    </message>
    <message>
        <source>Beyond range</source>
        <translation>超出范围</translation>
    </message>
    <message>
        <source>This module sends no engineering reports (protocol version 1): presence only.</source>
        <translation>该模块不发送工程模式数据(协议版本 1): 仅显示有无人。</translation>
    </message>
    <message>
        <source>Last minute</source>
        <translation>最近一分钟</translation>
    </message>
    <message>
        <source>Presence</source>
        <translation>有无人</translation>
    </message>
    <message>
        <source>Strongest gate / threshold</source>
        <translation>最强距离门 / 阈值</translation>
    </message>
    <message>
        <source>Logarithmic scale</source>
        <translation>对数刻度</translation>
    </message>
    <message>
        <source>Record…</source>
        <translation>录制…</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>停止录制</translation>
    </message>
    <message>
        <source>Recording to %1</source>
        <translation>正在录制到 %1</translation>
    </message>
    <message>
        <source>The recording file could not be written.</source>
        <translation>无法写入录制文件。</translation>
    </message>
    <message>
        <source>Calibrate…</source>
        <translation>校准…</translation>
    </message>
    <message>
        <source>Leave the field in front of the module empty: nobody in the room, nothing moving.
The module&apos;s energies are then measured for %1 seconds.</source>
        <translation>请保持模块前方区域无人: 房间内没有人, 也没有移动的物体。
随后将测量模块能量 %1 秒。</translation>
    </message>
    <message>
        <source>Measuring the empty room…</source>
        <translation>正在测量空房间…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Calibrated thresholds</source>
        <translation>校准阈值</translation>
    </message>
    <message>
        <source>Proposed threshold rows from %1 frames of the empty room. Accept stores them in appConfig.xml; the presets then use them at the next Apply.</source>
        <translation>根据空房间的 %1 帧数据建议的阈值表。接受后保存到 appConfig.xml, 下次应用时预设将使用这些阈值。</translation>
    </message>
    <message>
        <source>Measured maximum</source>
        <translation>测得最大值</translation>
    </message>
    <message>
        <source>Level %1</source>
        <translation>级别 %1</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>The calibrated thresholds were stored.</source>
        <translation>校准阈值已保存。</translation>
    </message>
    <message>
        <source>The calibrated thresholds could not be stored in appConfig.xml.</source>
        <translation>无法将校准阈值保存到 appConfig.xml。</translation>
    </message>
    <message>
        <source>No engineering reports arrived while measuring; nothing was proposed.</source>
        <translation>测量期间未收到工程模式数据, 未生成建议。</translation>
    </message>
    <message>
        <source>The module&apos;s thresholds could not be read.</source>
        <translation>无法读取模块的阈值。</translation>
    </message>
    <message>
        <source>The module is not connected.</source>
        <translation>模块未连接。</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV 文件 (*.csv);;所有文件 (*)</translation>
    </message>
</context>
</TS>
