/*
 * Builds the two messages about receive log rows that could not be written, each with the number
 * of rows put in: one asks whether to exit anyway, the other only reports the loss.
 */
#include "core/form/UnwrittenRowsNotice.h"

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

Text Count(std::size_t rows) { return IntToText(static_cast<std::int64_t>(rows)); }

}  // namespace

Text UnwrittenRowsQuestion(std::size_t rows) {
  return u"还有 " + Count(rows) +
         u" 条记录没能写入接收记录（ovData.dll 被其他程序占用，或数据文件夹所在的磁盘已满）。已收到的文件不受影响。\r\n\r\n"
         u"现在退出，这些记录将丢失。要保留它们，请选“否”，关闭占用 ovData.dll 的程序或腾出磁盘空间后再退出。\r\n\r\n"
         u"仍要退出吗？";
}

Text UnwrittenRowsAtSessionEnd(std::size_t rows) {
  return u"系统关闭时还有 " + Count(rows) +
         u" 条记录没能写入接收记录（ovData.dll 被其他程序占用，或磁盘已满），这些记录已丢失；已收到的文件不受影响。";
}

}  // namespace quorvel
