/*
 * Maps each fatal error number to the text the error box shows, through a fixed table searched in
 * order, with a general text for any number the table lacks.
 */
#include "runtime/error_numbers.h"

namespace {

struct ErrorEntry {
  RtErrorNumber number;
  const char* text;
};

constexpr ErrorEntry kErrors[] = {
    {kRtErrorIndexPastEnd, "数组成员引用下标超出定义范围"},
    {kRtErrorIndexBelowOne, "数组成员引用下标必须大于等于1"},
    {kRtErrorNoMemory, "没有足够的内存"},
    {kRtErrorLayouts, "载入窗口模板数据段出错!"},
    {kRtErrorStartWindow, "载入启动窗口失败"},
    {kRtErrorWindowNotLoaded, "未载入欲访问窗口组件所在的窗口"},
    {kRtErrorReadDestroyed, "读取组件属性时发现指定窗口尚未载入"},
    {kRtErrorWriteDestroyed, "修改组件属性时发现指定窗口尚未载入"},
    {kRtErrorNoSuchControl, "欲访问的窗口组件不存在"},
    {kRtErrorNoSuchProperty, "窗口组件不具有欲访问的属性"},
    {kRtErrorRegistryRootNumber, "注册表根键编号必须为1到5"},
};

}  // namespace

const char* RtErrorText(int errorNumber) {
  // A linear scan over the few entries; the first entry whose number matches wins.
  for (const ErrorEntry& entry : kErrors)
    if (entry.number == errorNumber) return entry.text;
  // Reached for unlisted numbers such as 0 or 2.
  return "运行时错误";
}
