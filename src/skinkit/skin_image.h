// Skin pictures: PNG and JPEG resources decoded once with GDI+ into premultiplied 32-bit
// bitmaps, drawn with per-pixel alpha (and an optional overall opacity) by GdiAlphaBlend.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/handles.h"

namespace skin {

// GDI+ for the lifetime of the object (the kit only uses it to decode pictures).
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  bool Started() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

class Image {
 public:
  // Decodes the RCDATA resource `name` of `module`; null when it is missing or undecodable.
  static std::shared_ptr<const Image> FromResource(HMODULE module, const std::string& name);
  // Decodes picture bytes (PNG, JPEG...); null when they are not a picture.
  static std::shared_ptr<const Image> FromBytes(const void* data, std::size_t size);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Alpha of one pixel (0 outside the picture).
  std::uint8_t AlphaAt(int x, int y) const;
  // Premultiplied colour of one pixel, as 0xAARRGGBB.
  std::uint32_t PixelAt(int x, int y) const;
  HBITMAP Bitmap() const { return bitmap_.Get(); }

  // Draws the picture's part (0, 0, width, height) at (x, y); a width or height of -1 means
  // the whole picture. Opacity 255 draws it as it is.
  void Draw(HDC dc, int x, int y, BYTE opacity = 255, int width = -1, int height = -1) const;

 private:
  Image() = default;
  UniqueBitmap bitmap_;
  const std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A top-down 32-bit DIB section; `bits` receives its pixels. Null on failure.
HBITMAP CreateDib(int width, int height, void** bits);

}  // namespace skin
