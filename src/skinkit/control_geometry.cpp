/*
 * Derives screen rectangles from control states, so that a state change repaints only the area it
 * covers. A progress bar whose position alone changed repaints just the strip between its two
 * filled widths; any other change covers both the old and the new bounds.
 */
#include "skinkit/control_geometry.h"

#include <algorithm>

#include "skinkit/window_painting.h"

namespace skin {

RECT StateRect(const ControlState& s) { return RECT{s.left, s.top, s.left + s.width, s.top + s.height}; }

RECT Union(const RECT& a, const RECT& b) {
  if (::IsRectEmpty(&a)) return b;
  if (::IsRectEmpty(&b)) return a;
  RECT r;
  ::UnionRect(&r, &a, &b);
  return r;
}

RECT TouchedRect(Kind kind, const ControlState& before, const ControlState& after) {
  if (kind == Kind::Progress) {
    // Apart from the position, the fields compared below are taken from `before`, so they match
    // only when the position alone changed.
    ControlState moved = before;
    moved.position = after.position;
    if (moved.left == after.left && moved.top == after.top && moved.width == after.width &&
        moved.height == after.height && moved.visible == after.visible && moved.minimum == after.minimum &&
        moved.maximum == after.maximum && moved.opacity == after.opacity) {
      if (!after.visible) return RECT{0, 0, 0, 0};
      const int from = FilledWidth(before), to = FilledWidth(after);
      // With left 10 and filled widths going from 40 to 70, the strip runs from x 50 to x 80.
      return RECT{after.left + std::min(from, to), after.top, after.left + std::max(from, to), after.top + after.height};
    }
  }
  return Union(StateRect(before), StateRect(after));
}

bool Meets(const RECT& a, const RECT& b) {
  RECT common;
  return ::IntersectRect(&common, &a, &b) != FALSE;
}

}  // namespace skin
