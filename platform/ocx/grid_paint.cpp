// Drawing a grid's plan into a device context, and the placement rules that
// every renderer shares (text and picture rectangles by alignment code).
#include "platform/ocx/grid_paint.h"

#include <algorithm>

#include "platform/ocx/grid_ids.h"

namespace ocx {

using namespace fw;

namespace {
constexpr int kTextMarginX = 2, kTextMarginY = 1;
}

CRect TextRect(const CRect& cell) {
  CRect r = cell;
  r.DeflateRect(kTextMarginX, kTextMarginY);
  return r;
}

// The code divided by 3 gives the horizontal place, the remainder the vertical one: 7 is right and
// centred. DT_VCENTER and DT_BOTTOM work only with DT_SINGLELINE, and DT_NOPREFIX keeps an
// ampersand as text.
UINT TextFormat(short alignment) {
  UINT f = DT_SINGLELINE | DT_NOPREFIX;
  switch (alignment / 3) {
    case 1: f |= DT_CENTER; break;
    case 2: f |= DT_RIGHT; break;
    default: f |= DT_LEFT; break;
  }
  switch (alignment % 3) {
    case 0: f |= DT_TOP; break;
    case 2: f |= DT_BOTTOM; break;
    default: f |= DT_VCENTER; break;
  }
  return f;
}

// A picture larger than the cell overhangs it: 60 pixels centred in 40 start 10 before the left
// edge. Cutting it is left to the caller's clip.
CRect PictureRect(const CRect& cell, CSize size, short alignment) {
  int x = cell.left, y = cell.top;
  switch (alignment / 3) {
    case 1: x = cell.left + (cell.Width() - size.cx) / 2; break;
    case 2: x = cell.right - size.cx; break;
    default: break;
  }
  switch (alignment % 3) {
    case 1: y = cell.top + (cell.Height() - size.cy) / 2; break;
    case 2: y = cell.bottom - size.cy; break;
    default: break;
  }
  return CRect(x, y, x + size.cx, y + size.cy);
}

void DrawGrid(CDC& dc, const GridPaint& plan) {
  if (!plan.draw) return;
  // The fonts, pen and brush below are locals. Restoring this state at the end deselects them
  // before they are destroyed, and also undoes the clip.
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(&plan.bounds);
  dc.FillSolidRect(&plan.bounds, plan.background);
  CFont normal, bold;
  normal.CreateFontIndirect(&plan.font);
  LOGFONT lf = plan.font;
  lf.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&lf);
  dc.SetBkMode(TRANSPARENT);
  // One pen object whose colour changes: the surface records each line's pen as drawn.
  CPen pen(PS_SOLID, 1, plan.highlight);
  dc.SelectObject(&pen);
  // All cells come before all lines, since each fill also covers the pixels where the lines go.
  for (const GridPaintCell& c : plan.cells) {
    CRect area = c.clip;
    // The cell's area with its lines: lines are drawn over its last pixels.
    area.right += 1;
    area.bottom += 1;
    dc.FillSolidRect(&area, c.back);
    if (c.fixed) {
      pen.CreatePen(PS_SOLID, 1, plan.highlight);
      // One stroke runs up the left edge and then along the top, giving a fixed cell its raised
      // look.
      dc.MoveTo(c.clip.left, c.rect.bottom - 1);
      dc.LineTo(c.clip.left, c.rect.top);
      dc.LineTo(c.clip.right, c.rect.top);
    }
    // Each cell clips to its own area, and the restore lifts that clip before the next one.
    // Contents are placed by the full `rect` but show only within `clip`, so a half-hidden span
    // keeps its text in place.
    const int inner = dc.SaveDC();
    dc.IntersectClipRect(&area);
    if (c.picture) {
      const CRect src(0, 0, c.picture->width, c.picture->height);
      if (c.picture_alignment == grid::kPictureStretch) {
        dc.DrawBitmap(c.rect, c.picture, src);
      } else if (c.picture_alignment == grid::kPictureTile) {
        // The step is at least 1, or a picture of zero size would keep the loop from ending.
        for (int y = c.rect.top; y < c.rect.bottom; y += std::max(c.picture->height, 1))
          for (int x = c.rect.left; x < c.rect.right; x += std::max(c.picture->width, 1))
            dc.DrawBitmap(CRect(x, y, x + c.picture->width, y + c.picture->height), c.picture, src);
      } else {
        dc.DrawBitmap(PictureRect(c.rect, CSize(c.picture->width, c.picture->height), c.picture_alignment), c.picture, src);
      }
    }
    // Text follows the picture and so lies over it.
    if (!c.text.empty()) {
      dc.SelectObject(c.bold ? &bold : &normal);
      dc.SetTextColor(c.fore);
      CRect t = TextRect(c.rect);
      dc.DrawText(c.text, &t, TextFormat(c.alignment));
    }
    dc.RestoreDC(inner);
  }
  for (const GridPaintLine& l : plan.lines) {
    pen.CreatePen(PS_SOLID, 1, l.color);
    dc.MoveTo(l.from);
    // LineTo leaves its last point out.
    dc.LineTo(l.to.x + (l.from.y == l.to.y ? 1 : 0), l.to.y + (l.from.x == l.to.x ? 1 : 0));
  }
  CBrush hollow;
  hollow.CreateNullBrush();
  // The focus comes last, over the lines. Its rectangle holds the last pixels themselves, so 1 is
  // added for calls that leave the right and bottom edges out.
  if (plan.focus) {
    CRect f = plan.focus_rect;
    if (plan.focus_heavy) {
      pen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
      dc.SelectObject(&hollow);
      dc.Rectangle(f.left, f.top, f.right + 1, f.bottom + 1);
    } else {
      f.right += 1;
      f.bottom += 1;
      dc.DrawFocusRect(&f);
    }
  }
  dc.RestoreDC(saved);
}

}  // namespace ocx
