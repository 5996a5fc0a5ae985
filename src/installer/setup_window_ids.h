// The setup window and its controls, by the ids its layout gives them.
#pragma once

#include "runtime/window.h"

constexpr RtWindowId SetupWindow = 0x52010001;

constexpr RtControlId StatusLabel = 0x16026285;      // 标签EX_安装进度
constexpr RtControlId ZipExtractor = 0x16024400;     // ZIP压缩1
constexpr RtControlId TryNowButton = 0x1601E989;     // 按钮EX_立即体验
constexpr RtControlId InstallProgress = 0x1601E985;  // 进度条EX1
constexpr RtControlId VersionLabel = 0x160156A1;     // 标签EX6
constexpr RtControlId PublisherLabel = 0x160139A7;   // 标签EX5
constexpr RtControlId StartMenuCheck = 0x1601000A;   // 选择框EX_开始菜单
constexpr RtControlId StartMenuLabel = 0x1601000B;   // 标签EX4
constexpr RtControlId DesktopLabel = 0x16010009;     // 标签EX3
constexpr RtControlId DesktopCheck = 0x16010006;     // 选择框EX_系统桌面
constexpr RtControlId ShortcutsLabel = 0x16010008;   // 标签EX2
constexpr RtControlId InstallPathLabel = 0x16010007; // 标签EX1
constexpr RtControlId InstallButton = 0x16010005;    // 按钮EX_安装按钮
constexpr RtControlId BrowseButton = 0x16010004;     // 图片按钮EX_浏览
constexpr RtControlId InstallPathEdit = 0x16010003;  // 编辑框EX_安装路径
constexpr RtControlId SkinFrame = 0x16010002;        // 窗口EX1
