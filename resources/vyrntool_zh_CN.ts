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
</context>
</TS>
