<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>PortList</name>
    <message>
        <source> (absent)</source>
        <translation> (不存在)</translation>
    </message>
    <message>
        <source>This port does not exist now. Plug in its adapter or start its program, then press Refresh.</source>
        <translation>此串口当前不存在。请插入其适配器或启动其程序, 然后点击刷新。</translation>
    </message>
</context>
<context>
    <name>SettingsFolder</name>
    <message>
        <source>%1 is a file, not a folder, so the application file %2 can neither be read nor saved. The tool runs with its defaults; move that file away so that your configuration is kept.</source>
        <translation>%1 是一个文件而不是文件夹, 因此无法读取或保存应用程序文件 %2。本工具将以默认值运行; 请移走该文件, 以便保存您的配置。</translation>
    </message>
    <message>
        <source>The folder %1 for the application file cannot be made: %2. The tool runs with its defaults and cannot save them.</source>
        <translation>无法创建应用程序文件的文件夹 %1: %2。本工具将以默认值运行, 且无法保存配置。</translation>
    </message>
</context>
<context>
    <name>FileNotice</name>
    <message>
        <source>%1 did not parse at line %2, so the defaults were used; the damaged file is kept as %3.</source>
        <translation>%1 在第 %2 行无法解析, 因此使用了默认设置; 损坏的文件已保留为 %3。</translation>
    </message>
    <message>
        <source>%1 does not parse at line %2 (%3), so none of it is used: the defaults are in use. The file stays as it is until the settings are saved (Apply, or closing the window); it is then kept as %4.</source>
        <translation>%1 在第 %2 行无法解析 (%3), 因此其中的内容均未使用: 当前使用默认设置。在保存设置 (应用或关闭窗口) 之前, 该文件保持原样; 保存时它将保留为 %4。</translation>
    </message>
    <message>
        <source>%1: %2 = %3 is outside %4 to %5; the default %6 is in use.</source>
        <translation>%1: %2 = %3 超出 %4 至 %5 的范围; 当前使用默认值 %6。</translation>
    </message>
    <message>
        <source>%1: %2, entry %3: %4 is outside %5 to %6; the default %7 is in use.</source>
        <translation>%1: %2 第 %3 项: %4 超出 %5 至 %6 的范围; 当前使用默认值 %7。</translation>
    </message>
</context>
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
        <source>Line speed(bit/s)</source>
        <translation>串口速率(bit/s):</translation>
    </message>
    <message>
        <source>The speed the module&apos;s serial line runs at; changed on its own, never by Apply.</source>
        <translation>模块串口的通信速率；需单独修改，“应用”不会改变它。</translation>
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
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <source>Applying: step %v of %m</source>
        <translation>正在应用：第 %v 步，共 %m 步</translation>
    </message>
    <message numerus="yes">
        <source>%1 is shown because of a tie: it has as many gates (%n) as %2, and the earlier preset is shown.</source>
        <translation>
            <numerusform>显示%1是因为票数相同：它与%2的距离门一样多（%n个），显示靠前的级别。</numerusform>
        </translation>
    </message>
    <message>
        <source> and </source>
        <translation>和</translation>
    </message>
    <message>
        <source>The gate %1-%2 m, at level %3, is as near %4 (%5) as %6 (%7) and counts for %4.</source>
        <translation>距离门%1-%2 m的级别%3与%4（%5）和%6（%7）一样接近，计入%4。</translation>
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
    <message>
        <source>The sensitivity levels are not calibrated: every level writes the same thresholds. Live… → Calibrate… makes them differ.</source>
        <translation>灵敏度级别尚未校准: 各级别写入的阈值都相同。使用“实时监测…”→“校准…”可使各级别不同。</translation>
    </message>
    <message>
        <source>The module took the values, but %1 could not be saved (%2): after a restart the window will not show what the module holds.</source>
        <translation>模块已接受这些参数, 但无法保存 %1 (%2): 重新启动后, 窗口将不会显示模块中的参数。</translation>
    </message>
    <message>
        <source>%1 could not be saved either (%2).</source>
        <translation>%1 也未能保存 (%2)。</translation>
    </message>
    <message>
        <source>Nothing was changed on the module: it keeps its configuration from before.</source>
        <translation>模块未作任何更改: 它保留原来的配置。</translation>
    </message>
    <message>
        <source>Nothing was changed on the module: it keeps its configuration from before, but it may stay in configuration mode until it is powered again.</source>
        <translation>模块未作任何更改: 它保留原来的配置, 但在重新上电之前可能一直处于配置模式。</translation>
    </message>
    <message>
        <source>The module took the first %1 values at once; the others are as they were before.</source>
        <translation>模块已立即接受前 %1 个参数; 其余参数保持原样。</translation>
    </message>
    <message>
        <source>The module took the first %1 values at once; whether it took the next one is not known (its answer never came); the others are as they were before.</source>
        <translation>模块已立即接受前 %1 个参数; 下一个参数是否生效未知 (未收到其应答); 其余参数保持原样。</translation>
    </message>
    <message>
        <source>The module claims protocol version %1 but refused %2: it was written one value at a time.</source>
        <translation>模块声称协议版本 %1, 却拒绝了 %2: 已逐个写入参数。</translation>
    </message>
    <message>
        <source>The module holds either its configuration from before or the new one, complete; connect again to read which.</source>
        <translation>模块保存的是完整的原配置或完整的新配置; 请重新连接以读取是哪一个。</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
    <message>
        <source>Export Succeeded</source>
        <translation>导出成功</translation>
    </message>
    <message>
        <source>Verified: the module reads back every value written.</source>
        <translation>已校验：模块读回的每个数值都与写入的一致。</translation>
    </message>
    <message>
        <source>Verified: the module checked the CRC-32 of every value written before taking them.</source>
        <translation>已校验：模块在采用前核对了所写全部数值的 CRC-32。</translation>
    </message>
    <message>
        <source>Gate %1 (%2–%3 m) reads back threshold %4, not %5 as written.</source>
        <translation>距离门 %1 (%2–%3 m) 读回的阈值为 %4，而写入的是 %5。</translation>
    </message>
    <message>
        <source>The range reads back as gate index %1, not %2 as written.</source>
        <translation>探测距离读回为距离门序号 %1，而写入的是 %2。</translation>
    </message>
    <message>
        <source>The delay reads back as %1 frames, not %2 as written.</source>
        <translation>无人延时读回为 %1 帧，而写入的是 %2 帧。</translation>
    </message>
    <message>
        <source>%1 reads back as %2 %4, not %3 %4 as written.</source>
        <translation>%1 读回为 %2 %4，而写入的是 %3 %4。</translation>
    </message>
    <message>
        <source>The module took the values, but reading them back failed: %1</source>
        <translation>模块已接受数值，但读回失败：%1</translation>
    </message>
    <message>
        <source>Reading the values back failed: %1</source>
        <translation>读回数值失败：%1</translation>
    </message>
    <message>
        <source>The module holds other values than the boxes.</source>
        <translation>模块中的数值与窗口中的不同。</translation>
    </message>
    <message>
        <source>Range: %1 m on the module, %2 m in the boxes</source>
        <translation>探测距离：模块中为 %1 m，窗口中为 %2 m</translation>
    </message>
    <message>
        <source>Delay: %1 s on the module, %2 s in the boxes</source>
        <translation>无人延时：模块中为 %1 s，窗口中为 %2 s</translation>
    </message>
    <message>
        <source>Gate %1 (%2–%3 m): threshold %4 on the module, %5 in the boxes</source>
        <translation>距离门 %1 (%2–%3 m)：模块中的阈值为 %4，窗口中为 %5</translation>
    </message>
    <message>
        <source>Take the module's values into the boxes? The file changes only when you then apply or close the window.</source>
        <translation>是否将模块中的数值填入窗口？只有在随后应用或关闭窗口时才会修改配置文件。</translation>
    </message>
    <message>
        <source>Take the module's values into the boxes? Some fall between what the boxes can hold: the nearest are taken. The file changes only when you then apply or close the window.</source>
        <translation>是否将模块中的数值填入窗口？其中一些数值介于窗口可设置的数值之间，将取最接近的。只有在随后应用或关闭窗口时才会修改配置文件。</translation>
    </message>
    <message>
        <source>&amp;Take the module's values</source>
        <translation>采用模块的数值(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Keep the boxes</source>
        <translation>保留窗口中的数值(&amp;K)</translation>
    </message>
    <message>
        <source>Connected, but the module's values could not be read: %1</source>
        <translation>已连接，但无法读取模块中的数值：%1</translation>
    </message>
    <message>
        <source>%1: %2 %3 on the module, %4 %3 in the boxes</source>
        <translation>%1：模块中为 %2 %3，窗口中为 %4 %3</translation>
    </message>
    <message>
        <source>The farthest range gate in which the module detects somebody.</source>
        <translation>模块能探测到人的最远距离门。</translation>
    </message>
    <message>
        <source>How long nobody is detected before the module reports absence.</source>
        <translation>持续多久探测不到人后，模块上报无人。</translation>
    </message>
    <message>
        <source>A gate detects when its energy is above its threshold; the level picks the threshold from the calibrated rows.</source>
        <translation>距离门的能量高于其门限时即探测到人；灵敏度级别从校准的门限表中选取门限。</translation>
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
        <source>No permission to open %1: only root may open it, so the administrator must grant access</source>
        <translation>无权打开 %1: 只有 root 可以打开该设备, 须由管理员授予访问权限</translation>
    </message>
    <message>
        <source>No permission to open %1: it belongs to the group &apos;%2&apos;. Join the group with:
%3
then log out and in again: the membership counts from a new login</source>
        <translation>无权打开 %1: 该设备属于组“%2”。用以下命令加入该组:
%3
然后注销并重新登录: 组成员身份从新的登录起生效</translation>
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
        <source>The module&apos;s staged configuration differed: it took nothing</source>
        <translation>模块暂存的配置与发送的不一致：未采用任何数值</translation>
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
    <message>
        <source>Interrupted</source>
        <translation>已中断</translation>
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
        <source>● REC %1 · %2 frames · %3</source>
        <translation>● 录制中 %1 · %2 帧 · %3</translation>
    </message>
    <message>
        <source>Recorded %1 frames in %2 to %3</source>
        <translation>已录制 %1 帧，历时 %2，保存在 %3</translation>
    </message>
    <message>
        <source>Module: range %1</source>
        <translation>模块：探测范围 %1</translation>
    </message>
    <message>
        <source>Module: range not read</source>
        <translation>模块：探测范围未读取</translation>
    </message>
    <message>
        <source>after Apply: range %1</source>
        <translation>应用后：探测范围 %1</translation>
    </message>
    <message>
        <source>%1 m (gate %2)</source>
        <translation>%1 米（距离门 %2）</translation>
    </message>
    <message>
        <source>Gate %1: threshold %2</source>
        <translation>距离门 %1: 阈值 %2</translation>
    </message>
    <message>
        <source>Gate %1: threshold %2, beyond range</source>
        <translation>距离门 %1: 阈值 %2, 超出范围</translation>
    </message>
    <message>
        <source>holding: absence after %1 s</source>
        <translation>保持中：%1 秒后判为无人</translation>
    </message>
    <message>
        <source>holding: absence within %1 s</source>
        <translation>保持中：%1 秒内判为无人</translation>
    </message>
    <message>
        <source>holding: absence after the module&apos;s delay</source>
        <translation>保持中：模块的无人延时结束后判为无人</translation>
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
The module&apos;s energies are then measured for the time set below.</source>
        <translation>请保持模块前方区域无人: 房间内没有人, 也没有移动的物体。
随后将按下面设定的时间测量模块能量。</translation>
    </message>
    <message>
        <source>Measuring time:</source>
        <translation>测量时间:</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Measuring the empty room…</source>
        <translation>正在测量空房间…</translation>
    </message>
    <message>
        <source>Measuring starts in %1 s — leave the room.</source>
        <translation>%1 秒后开始测量，请离开房间。</translation>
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
        <source>Threshold rows from %1 frames. They cannot be accepted: they would make the module overlook what was in the field.</source>
        <translation>根据 %1 帧数据得出的阈值表。不能接受: 它会使模块忽略测量时区域内的人或物。</translation>
    </message>
    <message>
        <source>The field was not empty: presence in %1 of %2 frames.</source>
        <translation>区域内并非无人: %2 帧中有 %1 帧检测到存在。</translation>
    </message>
    <message>
        <source>The field was not empty: gate %1 (%2–%3 m) reached %4, more than %5 times the other gates&apos; background of %6.</source>
        <translation>区域内并非无人: 距离门 %1 (%2–%3 米) 达到 %4, 超过其他距离门背景值 %6 的 %5 倍。</translation>
    </message>
    <message>
        <source>Clear the field and press Calibrate… again; Accept stays off until then.</source>
        <translation>请清空区域后再次点击“校准…”; 在此之前无法接受。</translation>
    </message>
    <message>
        <source>Gate %1: %2–%3 m</source>
        <translation>距离门 %1: %2–%3 米</translation>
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
    <message>
        <source>Live view</source>
        <translation>实时视图</translation>
    </message>
    <message>
        <source>Gate %1: energy %2, above its threshold %3</source>
        <translation>距离门 %1: 能量 %2, 高于阈值 %3</translation>
    </message>
    <message>
        <source>Gate %1: energy %2, below its threshold %3</source>
        <translation>距离门 %1: 能量 %2, 低于阈值 %3</translation>
    </message>
    <message>
        <source>Gate %1: energy %2, threshold not read</source>
        <translation>距离门 %1: 能量 %2, 未读取阈值</translation>
    </message>
    <message>
        <source>Gate %1: energy %2, beyond range</source>
        <translation>距离门 %1: 能量 %2, 超出范围</translation>
    </message>
    <message>
        <source>The module does not answer.</source>
        <translation>模块无应答。</translation>
    </message>
    <message>
        <source>Energy: %1</source>
        <translation>能量: %1</translation>
    </message>
    <message>
        <source>Module threshold: %1</source>
        <translation>模块阈值: %1</translation>
    </message>
    <message>
        <source>Module threshold: not read</source>
        <translation>模块阈值: 未读取</translation>
    </message>
    <message>
        <source>Threshold after Apply: %1 (level %2)</source>
        <translation>应用后的阈值: %1 (级别 %2)</translation>
    </message>
    <message>
        <source>Threshold after Apply: %1</source>
        <translation>应用后的阈值: %1</translation>
    </message>
    <message>
        <source>Release for level %1: threshold %2</source>
        <translation>松开即设为级别 %1: 阈值 %2</translation>
    </message>
    <message>
        <source>The levels are not calibrated yet: every level gives the same threshold, so the marker cannot move. Use Calibrate… first.</source>
        <translation>灵敏度级别尚未校准: 各级别的阈值都相同, 因此标记无法移动。请先使用“校准…”。</translation>
    </message>
    <message>
        <source>threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>−%1 s</source>
        <translation>−%1 秒</translation>
    </message>
    <message>
        <source>now</source>
        <translation>现在</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Module gone, waiting for it to come back. The history and the recording go on.</source>
        <translation>模块已断开，正在等待它回来。历史和录制继续保留。</translation>
    </message>
    <message>
        <source>Another module is on the port (serial number %1, not %2): it is not shown nor recorded here. Waiting for module %2; to watch the other one, close this view and connect it.</source>
        <translation>端口上是另一个模块（序列号 %1，而非 %2）：此处既不显示也不录制它。正在等待模块 %2；如需查看另一个模块，请关闭此视图后连接它。</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>With these values</source>
        <translation>按这些值</translation>
    </message>
    <message>
        <source>Threshold tried</source>
        <translation>试用阈值</translation>
    </message>
    <message>
        <source>Threshold tried: %1 (level %2)</source>
        <translation>试用阈值：%1（等级 %2）</translation>
    </message>
    <message>
        <source>Threshold tried: %1</source>
        <translation>试用阈值：%1</translation>
    </message>
    <message>
        <source>Export plot…</source>
        <translation>导出图表…</translation>
    </message>
    <message>
        <source>PNG picture (*.png);;SVG drawing (*.svg)</source>
        <translation>PNG 图片 (*.png);;SVG 矢量图 (*.svg)</translation>
    </message>
    <message>
        <source>The plot could not be saved.</source>
        <translation>无法保存图表。</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>打开录制</translation>
    </message>
    <message>
        <source>The recording could not be read.</source>
        <translation>无法读取录制文件。</translation>
    </message>
    <message>
        <source>Replay of %1</source>
        <translation>回放 %1</translation>
    </message>
    <message>
        <source>|◀ Start</source>
        <translation>|◀ 开头</translation>
    </message>
    <message>
        <source>▶ Play</source>
        <translation>▶ 播放</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Next frame ▶|</source>
        <translation>下一帧 ▶|</translation>
    </message>
    <message>
        <source>Absence &amp;delay:</source>
        <translation>无人延时(&amp;D)：</translation>
    </message>
    <message>
        <source>&amp;Use these values</source>
        <translation>使用这些值(&amp;U)</translation>
    </message>
    <message>
        <source>Frame %1 of %2 · %3</source>
        <translation>第 %1 帧，共 %2 帧 · %3</translation>
    </message>
    <message>
        <source> · gaps where the module was away: %1</source>
        <translation> · 模块断开的间隔：%1</translation>
    </message>
    <message>
        <source>end</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>nobody</source>
        <translation>无人</translation>
    </message>
    <message>
        <source>Presence, as the module said: %1.  With these values: %2.  Frames that differ: %3.</source>
        <translation>模块报告的有人时段：%1。按这些值：%2。不同的帧数：%3。</translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>VyrnM1 Production Station</source>
        <translation>VyrnM1生产工位</translation>
    </message>
    <message>
        <source>Station…</source>
        <translation>生产工位…</translation>
    </message>
    <message>
        <source>Settings file:</source>
        <translation>设置文件：</translation>
    </message>
    <message>
        <source>Firmware (optional):</source>
        <translation>固件（可选）：</translation>
    </message>
    <message>
        <source>Firmware images (*.vfw);;All files (*)</source>
        <translation>固件映像 (*.vfw);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Fixture folder:</source>
        <translation>治具文件夹：</translation>
    </message>
    <message>
        <source>Or ports:</source>
        <translation>或串口：</translation>
    </message>
    <message>
        <source>paths separated by spaces; both empty: the system's ports</source>
        <translation>以空格分隔的路径；两者皆空：使用系统串口</translation>
    </message>
    <message>
        <source>Log file:</source>
        <translation>日志文件：</translation>
    </message>
    <message>
        <source>Verify (read back what was written)</source>
        <translation>校验（回读写入的值）</translation>
    </message>
    <message>
        <source>Operator:</source>
        <translation>操作员：</translation>
    </message>
    <message>
        <source>Batch:</source>
        <translation>批次：</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>浏览…</translation>
    </message>
    <message>
        <source>Browse for the settings file</source>
        <translation>浏览设置文件</translation>
    </message>
    <message>
        <source>Browse for the folder of ports</source>
        <translation>浏览串口文件夹</translation>
    </message>
    <message>
        <source>Browse for the station log</source>
        <translation>浏览工位日志</translation>
    </message>
    <message>
        <source>Sockets</source>
        <translation>插槽</translation>
    </message>
    <message>
        <source>cannot make the lock file %1: %2</source>
        <translation>无法创建锁文件 %1: %2</translation>
    </message>
    <message>
        <source>the log %1</source>
        <translation>日志 %1</translation>
    </message>
    <message>
        <source>the folder of ports %1</source>
        <translation>串口文件夹 %1</translation>
    </message>
    <message>
        <source>the port %1</source>
        <translation>串口 %1</translation>
    </message>
    <message>
        <source>%1 is in use by another station (%2); stop it first</source>
        <translation>%1 正被另一个工位使用 (%2); 请先停止那个工位</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stopping: the modules in progress finish first…</source>
        <translation>正在停止：先完成进行中的模块…</translation>
    </message>
    <message>
        <source>SHA-256 %1</source>
        <translation>SHA-256 %1</translation>
    </message>
    <message>
        <source>Choose the Setting.xml to apply.</source>
        <translation>请选择要应用的Setting.xml。</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2. Nothing was written to any module.</source>
        <translation>无法使用%1：%2。未向任何模块写入。</translation>
    </message>
    <message>
        <source>Choose the log file: every module's result is written there.</source>
        <translation>请选择日志文件：每个模块的结果都写入其中。</translation>
    </message>
    <message>
        <source>The log %1 cannot be opened: %2</source>
        <translation>无法打开日志%1：%2</translation>
    </message>
    <message>
        <source>The log's last line was cut short; it was moved to %1.</source>
        <translation>日志的最后一行不完整，已移至%1。</translation>
    </message>
    <message>
        <source>Running: plug in the modules.</source>
        <translation>运行中：请插入模块。</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>已停止。</translation>
    </message>
    <message>
        <source>Stopped: a result could not be written to the log.</source>
        <translation>已停止：有结果无法写入日志。</translation>
    </message>
    <message>
        <source>No port yet: waiting for the fixture.</source>
        <translation>尚无串口：等待治具。</translation>
    </message>
    <message>
        <source>Nothing is configured until you press Start.</source>
        <translation>按下“开始”之前不会配置任何模块。</translation>
    </message>
    <message>
        <source>Passed: %1</source>
        <translation>通过：%1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>No answer: %1</source>
        <translation>无应答：%1</translation>
    </message>
    <message>
        <source>Not logged: %1</source>
        <translation>未记录：%1</translation>
    </message>
    <message>
        <source>Passed before: %1</source>
        <translation>此前已通过：%1</translation>
    </message>
    <message>
        <source>Database:</source>
        <translation>数据库：</translation>
    </message>
    <message>
        <source>postgresql://USER@HOST[:PORT]/DB, the password in PGPASSFILE; empty: the log only</source>
        <translation>postgresql://用户@主机[:端口]/数据库，密码在 PGPASSFILE 中；留空：只写日志</translation>
    </message>
    <message>
        <source>Waiting to upload: %1</source>
        <translation>等待上传：%1</translation>
    </message>
    <message>
        <source>%1 records left to upload; sent at the next start.</source>
        <translation>还有 %1 条记录未上传；下次启动时发送。</translation>
    </message>
    <message>
        <source>Passed before with these settings; not configured again.</source>
        <translation>此前已以这些设置通过；未再次配置。</translation>
    </message>
    <message>
        <source>Last records</source>
        <translation>最近记录</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>等待</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>配置中</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>NO ANSWER</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>NOT LOGGED</source>
        <translation>未记录</translation>
    </message>
    <message>
        <source>socket %1, %2</source>
        <translation>插槽 %1，%2</translation>
    </message>
    <message>
        <source>, %1</source>
        <translation>，%1</translation>
    </message>
    <message>
        <source>Step %1 of %2</source>
        <translation>第%1步，共%2步</translation>
    </message>
    <message>
        <source>Serial number %1</source>
        <translation>序列号%1</translation>
    </message>
    <message>
        <source>No serial number (protocol version 1)</source>
        <translation>无序列号（协议版本1）</translation>
    </message>
    <message>
        <source>The module refused a value.</source>
        <translation>模块拒绝了一个值。</translation>
    </message>
    <message>
        <source>Nothing was changed on the module.</source>
        <translation>模块未作任何更改。</translation>
    </message>
    <message>
        <source>It holds its old or its new configuration, whole.</source>
        <translation>它保存的是完整的原配置或完整的新配置。</translation>
    </message>
    <message>
        <source>Whether its last write took effect is not known.</source>
        <translation>最后一次写入是否生效未知。</translation>
    </message>
    <message>
        <source>The module stopped answering while it was written.</source>
        <translation>写入时模块停止应答。</translation>
    </message>
    <message>
        <source>Unplugged during its write.</source>
        <translation>写入时被拔出。</translation>
    </message>
    <message>
        <source>The module did not leave configuration mode: unplug it and try again.</source>
        <translation>模块未退出配置模式：请拔下后重试。</translation>
    </message>
    <message>
        <source>The module holds another value than the one written.</source>
        <translation>模块中的值与写入的值不同。</translation>
    </message>
    <message>
        <source>Reading the values back did not complete.</source>
        <translation>回读未完成。</translation>
    </message>
    <message>
        <source>The firmware was not updated; the module runs its old firmware and was not configured.</source>
        <translation>固件未更新；模块仍运行旧固件，未进行配置。</translation>
    </message>
    <message>
        <source>The result could not be written to the log.</source>
        <translation>结果无法写入日志。</translation>
    </message>
    <message>
        <source>The module took the configuration.</source>
        <translation>模块已接受配置。</translation>
    </message>
    <message>
        <source>The log %1 cannot be opened: its last line was cut short and cannot be moved to %2: %3. The log was left as it was.</source>
        <translation>无法打开日志 %1：其最后一行不完整，且无法移至 %2：%3。日志保持原样。</translation>
    </message>
    <message>
        <source>This serial number was configured before in this run.</source>
        <translation>此序列号在本次运行中已配置过。</translation>
    </message>
    <message>
        <source>The port is there but no module answers on it.</source>
        <translation>串口存在，但没有模块应答。</translation>
    </message>
    <message>
        <source>The station stops once the modules in progress are done.</source>
        <translation>进行中的模块完成后，工位即停止。</translation>
    </message>
    <message>
        <source>The production station is running.</source>
        <translation>生产工位正在运行。</translation>
    </message>
    <message>
        <source>Stop the station and close? The modules in progress are finished and recorded first (at most %1 s), then the window closes.</source>
        <translation>停止工位并关闭？正在配置的模块会先完成并记录（最多 %1 秒），然后窗口关闭。</translation>
    </message>
    <message>
        <source>&amp;Stop the station and close</source>
        <translation>停止工位并关闭(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Keep working</source>
        <translation>继续工作(&amp;K)</translation>
    </message>
    <message>
        <source>Settings (*.xml);;All files (*)</source>
        <translation>设置文件 (*.xml);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Station log (*.jsonl);;All files (*)</source>
        <translation>工位日志 (*.jsonl);;所有文件 (*)</translation>
    </message>
</context>
<context>
    <name>MainWindowMenus</name>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open recording…</source>
        <translation>打开录制(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About…</source>
        <translation>关于(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Export…</source>
        <translation>导出配置(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Module</source>
        <translation>模块(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>连接(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>断开(&amp;D)</translation>
    </message>
    <message>
        <source>Module &amp;information…</source>
        <translation>模块信息(&amp;I)…</translation>
    </message>
    <message>
        <source>&amp;Firmware…</source>
        <translation>固件(&amp;F)…</translation>
    </message>
    <message>
        <source>&amp;Live view…</source>
        <translation>实时监测(&amp;L)…</translation>
    </message>
    <message>
        <source>&amp;Station…</source>
        <translation>生产工位(&amp;S)…</translation>
    </message>
</context>
<context>
    <name>ModuleInformation</name>
    <message>
        <source>Module information</source>
        <translation>模块信息</translation>
    </message>
    <message>
        <source>Save the frame log</source>
        <translation>保存帧记录</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>文本 (*.txt)</translation>
    </message>
    <message>
        <source>&amp;Frames on the line (newest last):</source>
        <translation>线路上的帧(最新在后)(&amp;F):</translation>
    </message>
    <message>
        <source>Frames on the line</source>
        <translation>线路上的帧</translation>
    </message>
    <message>
        <source>&amp;Read again</source>
        <translation>重新读取(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Save log…</source>
        <translation>保存记录(&amp;S)…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>串口:</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Protocol version</source>
        <translation>协议版本</translation>
    </message>
    <message>
        <source>Hardware id</source>
        <translation>硬件标识</translation>
    </message>
    <message>
        <source>Running slot</source>
        <translation>运行槽位</translation>
    </message>
    <message>
        <source>Slot state</source>
        <translation>槽位状态</translation>
    </message>
    <message>
        <source>confirmed</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>trial (not confirmed yet)</source>
        <translation>试运行(尚未确认)</translation>
    </message>
    <message>
        <source>Slot capacity</source>
        <translation>槽位容量</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>No module is connected. The frames below are those of the last connection.</source>
        <translation>未连接模块。下面是上一次连接的帧。</translation>
    </message>
    <message>
        <source>Read at %1.</source>
        <translation>读取于 %1。</translation>
    </message>
    <message>
        <source>The module did not answer: %1</source>
        <translation>模块没有应答: %1</translation>
    </message>
    <message>
        <source>The frame log could not be saved to %1: %2</source>
        <translation>帧记录无法保存到 %1: %2</translation>
    </message>
    <message>
        <source>The frame log was saved to %1 (frames: %2).</source>
        <translation>帧记录已保存到 %1 (帧数: %2)。</translation>
    </message>
</context>
<context>
    <name>FirmwareDialog</name>
    <message>
        <source>%1 KiB/s, %2 s left</source>
        <translation>%1 KiB/s，剩余 %2 秒</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2</source>
        <translation>%1 无法使用：%2</translation>
    </message>
    <message>
        <source>&amp;Choose image…</source>
        <translation>选择映像(&amp;C)…</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>更新(&amp;U)</translation>
    </message>
    <message>
        <source>(no image chosen)</source>
        <translation>(未选择映像)</translation>
    </message>
    <message>
        <source>(no module connected)</source>
        <translation>(未连接模块)</translation>
    </message>
    <message>
        <source>(resumed from byte %1)</source>
        <translation>(从第 %1 字节续传)</translation>
    </message>
    <message>
        <source>Activating the new firmware…</source>
        <translation>正在激活新固件…</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>板型</translation>
    </message>
    <message>
        <source>Body</source>
        <translation>主体</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>已取消。</translation>
    </message>
    <message>
        <source>Checking the module…</source>
        <translation>正在检查模块…</translation>
    </message>
    <message>
        <source>Choose a firmware image</source>
        <translation>选择固件映像</translation>
    </message>
    <message>
        <source>Choose the image file of the new firmware.</source>
        <translation>请选择新固件的映像文件。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Confirming the new firmware…</source>
        <translation>正在确认新固件…</translation>
    </message>
    <message>
        <source>Connect the module in the main window to update it.</source>
        <translation>请先在主窗口中连接模块，再进行更新。</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>完成。</translation>
    </message>
    <message>
        <source>Firmware images (*.vfw);;All files (*)</source>
        <translation>固件映像 (*.vfw);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Firmware update</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Image file</source>
        <translation>映像文件</translation>
    </message>
    <message>
        <source>Image file:</source>
        <translation>映像文件：</translation>
    </message>
    <message>
        <source>Interrupted while the module activated the new firmware: it starts it for one trial and goes back to its old firmware unless the update is confirmed. Update again to finish it.</source>
        <translation>在模块激活新固件时中断：模块会试运行一次新固件，若更新未被确认，则恢复运行旧固件。请再次更新以完成。</translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation>已中断。</translation>
    </message>
    <message>
        <source>Key id</source>
        <translation>密钥 ID</translation>
    </message>
    <message>
        <source>Not updated.</source>
        <translation>未更新。</translation>
    </message>
    <message>
        <source>Nothing will be sent.</source>
        <translation>不会发送任何数据。</translation>
    </message>
    <message>
        <source>Protocol version</source>
        <translation>协议版本</translation>
    </message>
    <message>
        <source>Reading the configuration back…</source>
        <translation>正在回读配置…</translation>
    </message>
    <message>
        <source>Refused by the module: %1. Nothing was changed; the module runs its old firmware.</source>
        <translation>模块拒绝了该映像：%1。未做任何更改；模块仍运行旧固件。</translation>
    </message>
    <message>
        <source>Refused: nothing was sent; the module runs its old firmware.</source>
        <translation>已拒绝：未发送任何数据；模块仍运行旧固件。</translation>
    </message>
    <message>
        <source>Reverted: the new firmware was not confirmed; the module runs its old firmware %1.</source>
        <translation>已回退：新固件未被确认；模块重新运行旧固件 %1。</translation>
    </message>
    <message>
        <source>Running slot</source>
        <translation>运行槽位</translation>
    </message>
    <message>
        <source>Security counter</source>
        <translation>安全计数器</translation>
    </message>
    <message>
        <source>Sending the body…</source>
        <translation>正在发送主体…</translation>
    </message>
    <message>
        <source>Sending the image's header…</source>
        <translation>正在发送映像头…</translation>
    </message>
    <message>
        <source>Sending: %1 of %2 bytes</source>
        <translation>正在发送：%1 / %2 字节</translation>
    </message>
    <message>
        <source>Slot capacity</source>
        <translation>槽位容量</translation>
    </message>
    <message>
        <source>Slot state</source>
        <translation>槽位状态</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>正在停止…</translation>
    </message>
    <message>
        <source>The image</source>
        <translation>映像</translation>
    </message>
    <message>
        <source>The image is for board %1; the module is board %2.</source>
        <translation>该映像适用于板型 %1；此模块为板型 %2。</translation>
    </message>
    <message>
        <source>The image's body of %1 bytes does not fit the module's slot of %2 bytes.</source>
        <translation>映像主体为 %1 字节，超出模块槽位的 %2 字节。</translation>
    </message>
    <message>
        <source>The image's security counter %1 is below the module's %2: a downgrade, which the module refuses.</source>
        <translation>映像的安全计数器 %1 低于模块的 %2：这是降级，模块会拒绝。</translation>
    </message>
    <message>
        <source>The module</source>
        <translation>模块</translation>
    </message>
    <message>
        <source>The module can take this image: firmware %1 in place of %2.</source>
        <translation>模块可以接受此映像：以固件 %1 替换 %2。</translation>
    </message>
    <message>
        <source>The module runs firmware %1 on trial: Update reads its configuration back and confirms it.</source>
        <translation>模块正在试运行固件 %1：更新将回读其配置并确认该固件。</translation>
    </message>
    <message>
        <source>The module runs firmware %1 already.</source>
        <translation>模块已在运行固件 %1。</translation>
    </message>
    <message>
        <source>The module runs firmware %1 already; nothing was sent.</source>
        <translation>模块已在运行固件 %1；未发送任何数据。</translation>
    </message>
    <message>
        <source>The module runs its old firmware %1; it had taken %2 of %3 bytes. Update again resumes from the whole sectors it holds: from byte %4 at least.</source>
        <translation>模块仍运行旧固件 %1；已接收 %3 字节中的 %2 字节。再次更新将从模块保存的完整扇区续传：至少从第 %4 字节开始。</translation>
    </message>
    <message>
        <source>The module speaks protocol version %1: a firmware update needs version 4.</source>
        <translation>模块使用协议版本 %1：固件更新需要版本 4。</translation>
    </message>
    <message>
        <source>The module verifies the body…</source>
        <translation>模块正在校验主体…</translation>
    </message>
    <message>
        <source>The transfer resumed from byte %1, which the module held already.</source>
        <translation>传输从第 %1 字节续传，之前的数据模块已保存。</translation>
    </message>
    <message>
        <source>Update &amp;again</source>
        <translation>再次更新(&amp;A)</translation>
    </message>
    <message>
        <source>Update progress</source>
        <translation>更新进度</translation>
    </message>
    <message>
        <source>Updated: the module runs firmware %1, confirmed.</source>
        <translation>已更新：模块运行固件 %1，已确认。</translation>
    </message>
    <message>
        <source>Waiting for the module to start the new firmware…</source>
        <translation>正在等待模块启动新固件…</translation>
    </message>
    <message>
        <source>confirmed</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>it is for another board</source>
        <translation>它适用于其他板型</translation>
    </message>
    <message>
        <source>it is larger than the module's slot</source>
        <translation>它大于模块的槽位</translation>
    </message>
    <message>
        <source>its security counter is below the module's (a downgrade)</source>
        <translation>它的安全计数器低于模块的（降级）</translation>
    </message>
    <message>
        <source>its signature is not valid, or the module does not trust the key that signed it</source>
        <translation>它的签名无效，或模块不信任签名所用的密钥</translation>
    </message>
    <message>
        <source>the %1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>the module did not take it for a firmware image</source>
        <translation>模块不认为它是固件映像</translation>
    </message>
    <message>
        <source>the module must be confirmed or restarted first</source>
        <translation>模块须先确认或重启</translation>
    </message>
    <message>
        <source>trial (not confirmed yet)</source>
        <translation>试运行(尚未确认)</translation>
    </message>
</context>
</TS>
