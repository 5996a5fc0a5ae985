/*
 * Builds the window's shape from the background picture's alpha: each row's runs of opaque-enough
 * pixels become one-pixel-high rectangles, which are packed after an RGNDATA header into a single
 * region.
 */
#include "skinkit/face_region.h"

#include <algorithm>
#include <vector>

namespace skin {
namespace {

constexpr BYTE kOpaqueEnough = 128;  // background pixels at least this opaque belong to the face

}  // namespace

UniqueRegion FaceRegion(const Image& background) {
  std::vector<RECT> runs;
  for (int y = 0; y < background.Height(); ++y) {
    int x = 0;
    while (x < background.Width()) {
      while (x < background.Width() && background.AlphaAt(x, y) < kOpaqueEnough) ++x;
      int start = x;
      while (x < background.Width() && background.AlphaAt(x, y) >= kOpaqueEnough) ++x;
      // In a row whose pixels 3 to 7 are opaque, the run is RECT{3, y, 8, y + 1}, since its right
      // edge is exclusive.
      if (x > start) runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  // RGNDATA layout: the header is followed directly by the rectangles, all in one buffer.
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(runs.size());
  header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header->rcBound = RECT{0, 0, background.Width(), background.Height()};
  std::copy(runs.begin(), runs.end(), reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER)));
  return UniqueRegion(
      ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data())));
}

}  // namespace skin
