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
</context>
</TS>
