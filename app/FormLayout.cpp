/*
 * Keeps the design coordinates of the window's controls and converts them, together with the font,
 * to the density in use. A caller looks up a rectangle by control name and scales it; a shift by
 * the page area comes last, because that area is already scaled.
 */
#include "app/FormLayout.h"

#include <map>

namespace quorvel {

// The four numbers are edges, not sizes: {78, 35, 204, 235} is 126 wide and 200 high.
RECT ControlRect(const quorvel::Text& name) {
  // Lists are given their dropped-down height.
  static const std::map<quorvel::Text, RECT> kPlaces = {
      {u"LblGlobalPath", {4, 10, 78, 28}},
      {u"GlobalPath", {78, 7, 282, 29}},
      {u"RzLabel4", {316, 10, 396, 28}},
      {u"RevNum", {398, 10, 470, 28}},
      {u"LblGlobalStyle", {4, 38, 78, 56}},
      {u"GlobalStyle", {78, 35, 204, 235}},
      {u"LblGlobalFile", {208, 38, 266, 56}},
      {u"GlobalFile", {266, 35, 470, 235}},

      {u"ckAutoRun", {10, 8, 210, 28}},
      {u"ckAutoStart", {220, 8, 480, 28}},
      {u"LblCkFileTimeBefore", {10, 38, 40, 56}},
      {u"EdtCkFileTime", {42, 34, 96, 234}},
      {u"LblCkFileTimeAfter", {100, 38, 480, 56}},
      {u"ckAutoShutDown", {18, 62, 330, 80}},
      {u"LblShutWeek", {20, 88, 40, 106}},
      {u"EdtShutWeek", {42, 84, 124, 284}},
      {u"EdtShutTime", {130, 84, 230, 106}},
      {u"LblShutDelayBefore", {20, 113, 358, 131}},
      {u"EdtShutDelay", {360, 110, 420, 310}},
      {u"LblShutDelayAfter", {424, 113, 460, 131}},
      {u"ckStartMin", {10, 146, 260, 166}},

      {u"CkStart", {10, 6, 165, 26}},
      {u"EdtSatrtMsg", {10, 28, 200, 210}},
      {u"ckEnd", {210, 6, 400, 26}},
      {u"EdtEndMsg", {210, 28, 400, 210}},
      {u"ckFail", {410, 6, 600, 26}},
      {u"EdtFailMsg", {410, 28, 600, 210}},

      {u"EdtRuleChatMode", {10, 6, 300, 206}},
      {u"LblRuleChats", {10, 38, 300, 56}},
      {u"EdtRuleChats", {10, 58, 300, 210}},
      {u"LblRuleTypes", {320, 10, 604, 28}},
      {u"EdtRuleTypes", {320, 30, 604, 150}},
      {u"BtnRuleRunsCode", {320, 158, 500, 182}},
      {u"ckRuleFolders", {320, 190, 500, 210}},

      {u"EdtLog", {0, 322, 630, 380}},
  };
  const auto it = kPlaces.find(name);
  return it == kPlaces.end() ? RECT{} : it->second;
}

// MulDiv rounds to the nearest pixel: 13 becomes 16 at 120 dpi (16.25) and 20 at 144 dpi (19.5).
int Scale(int length, int dpi) { return ::MulDiv(length, dpi, 96); }

GdiObject<HFONT> MakeFormFont(int dpi) {
  // The negative height asks for the size of the characters themselves; a positive one would
  // include the leading above them and give smaller text.
  return GdiObject<HFONT>(::CreateFontW(-Scale(13, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                        L"宋体"));
}

RECT ScaleRect(const RECT& rect, int dpi) {
  // Edges are scaled, not widths, so rectangles that touch at 96 dpi still touch after rounding.
  return RECT{Scale(rect.left, dpi), Scale(rect.top, dpi), Scale(rect.right, dpi), Scale(rect.bottom, dpi)};
}

}  // namespace quorvel
