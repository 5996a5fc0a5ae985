/*
 * Decodes skin pictures with GDI+ into premultiplied 32-bit DIB sections. GDI+ is loaded at run
 * time and reached only through the gdip wrappers, each of which returns GenericError when the
 * library or its export is missing. A GdiplusSession must be started before decoding.
 * Image::FromResource finds the bytes and hands them to FromBytes. FromBytes wraps them in a
 * memory stream, decodes them, and copies the pixels row by row into a top-down DIB, keeping a
 * pointer to those pixels for PixelAt. Draw then blends that DIB onto a device context with each
 * pixel's alpha.
 */
#include "skinkit/skin_image.h"

#include <objidl.h>

#include <algorithm>
#include <cstring>

// GDI+'s headers use unqualified min and max, which NOMINMAX takes away.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <type_traits>

#include "base/shell_library.h"
#include "base/system_library.h"
#include "skinkit/rcdata_resource.h"

namespace {

// GDI+ from the system folder. It is held for the rest of the process, as an imported library
// would be: its background thread must not lose its code under it.
const SystemLibrary& GdiplusLibrary() {
  // Allocated and never deleted, so the library is never unloaded, not even by static destructors
  // at exit; as a function-local static it is built once, by the first caller.
  static const SystemLibrary* const library = new SystemLibrary(L"gdiplus.dll");
  return *library;
}

// The calls the kit makes, under their own names. Without the library or an entry point each
// one fails as GDI+ reports a failure, so startup fails and no picture decodes.
namespace gdip {

using Gdiplus::BitmapData;
using Gdiplus::GdiplusStartupInput;
using Gdiplus::GdiplusStartupOutput;
using Gdiplus::GpBitmap;
using Gdiplus::GpImage;
using Gdiplus::GpRect;
using Gdiplus::GpStatus;

using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, GdiplusStartupOutput*);
using ShutdownFn = VOID(WINAPI*)(ULONG_PTR);
using CreateBitmapFromStreamFn = GpStatus(WINAPI*)(IStream*, GpBitmap**);
using DisposeImageFn = GpStatus(WINAPI*)(GpImage*);
using GetImageSizeFn = GpStatus(WINAPI*)(GpImage*, UINT*);
using BitmapLockBitsFn = GpStatus(WINAPI*)(GpBitmap*, const GpRect*, UINT, Gdiplus::PixelFormat, BitmapData*);
using BitmapUnlockBitsFn = GpStatus(WINAPI*)(GpBitmap*, BitmapData*);
// Checked against the system's declarations, where a wrong calling convention shows (32-bit).
namespace exports = Gdiplus::DllExports;
// Each assertion stops the build when a local function-pointer type differs from the GDI+ header's
// own declaration of that export.
static_assert(std::is_same<StartupFn, decltype(&Gdiplus::GdiplusStartup)>::value, "GdiplusStartup");
static_assert(std::is_same<ShutdownFn, decltype(&Gdiplus::GdiplusShutdown)>::value, "GdiplusShutdown");
static_assert(std::is_same<CreateBitmapFromStreamFn, decltype(&exports::GdipCreateBitmapFromStream)>::value, "");
static_assert(std::is_same<DisposeImageFn, decltype(&exports::GdipDisposeImage)>::value, "GdipDisposeImage");
static_assert(std::is_same<GetImageSizeFn, decltype(&exports::GdipGetImageWidth)>::value, "GdipGetImageWidth");
static_assert(std::is_same<GetImageSizeFn, decltype(&exports::GdipGetImageHeight)>::value, "GdipGetImageHeight");
static_assert(std::is_same<BitmapLockBitsFn, decltype(&exports::GdipBitmapLockBits)>::value, "GdipBitmapLockBits");
static_assert(std::is_same<BitmapUnlockBitsFn, decltype(&exports::GdipBitmapUnlockBits)>::value, "");

const GpStatus kFailed = Gdiplus::GenericError;

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  return GdiplusLibrary().Call<StartupFn>(kFailed, "GdiplusStartup", token, input, output);
}
void GdiplusShutdown(ULONG_PTR token) {
  // Shutdown returns nothing, so it is looked up with Entry and simply skipped when missing,
  // instead of going through Call with a fallback status.
  if (const ShutdownFn shutdown = GdiplusLibrary().Entry<ShutdownFn>("GdiplusShutdown")) shutdown(token);
}
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  return GdiplusLibrary().Call<CreateBitmapFromStreamFn>(kFailed, "GdipCreateBitmapFromStream", stream, bitmap);
}
GpStatus GdipDisposeImage(GpImage* image) {
  return GdiplusLibrary().Call<DisposeImageFn>(kFailed, "GdipDisposeImage", image);
}
GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  return GdiplusLibrary().Call<GetImageSizeFn>(kFailed, "GdipGetImageWidth", image, width);
}
GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  return GdiplusLibrary().Call<GetImageSizeFn>(kFailed, "GdipGetImageHeight", image, height);
}
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, Gdiplus::PixelFormat format,
                            BitmapData* locked) {
  return GdiplusLibrary().Call<BitmapLockBitsFn>(kFailed, "GdipBitmapLockBits", bitmap, rect, flags, format, locked);
}
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* locked) {
  return GdiplusLibrary().Call<BitmapUnlockBitsFn>(kFailed, "GdipBitmapUnlockBits", bitmap, locked);
}

}  // namespace gdip

}  // namespace

namespace skin {

// A default GdiplusStartupInput lets GDI+ run its own background thread, and with that setting no
// output structure is needed.
GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  // A token of 0 marks a session that did not start, whatever the call left in it.
  if (gdip::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

// Only a session that started is shut down; a failed start left nothing to release.
GdiplusSession::~GdiplusSession() {
  if (token_ != 0) gdip::GdiplusShutdown(token_);
}

HBITMAP CreateDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // The negative height gives a top-down DIB, so row y starts y*width*4 bytes into `bits`.
  // FromBytes copies into that layout and PixelAt indexes it.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  // At 32 bits per pixel each row is width*4 bytes, already a multiple of four, so rows carry no
  // padding and width serves as the stride.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

std::shared_ptr<const Image> Image::FromResource(HMODULE module, const std::string& name) {
  const ResourceBytes resource = RcDataResource(module, name.c_str());
  if (!resource.data) return nullptr;
  return FromBytes(resource.data, resource.size);
}

std::shared_ptr<const Image> Image::FromBytes(const void* data, std::size_t size) {
  // Null or empty input is refused before GDI+ is involved.
  if (!data || size == 0) return nullptr;
  ComPtr<IStream> stream(shell::SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size)));
  if (!stream) return nullptr;

  // These traits let UniqueResource dispose of the decoded GDI+ bitmap on every return below, on
  // failure and on success.
  struct BitmapTraits {
    using Handle = Gdiplus::GpBitmap*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { gdip::GdipDisposeImage(h); }
  };
  UniqueResource<BitmapTraits> picture;
  // `!picture` also catches an Ok status that left no bitmap behind.
  if (gdip::GdipCreateBitmapFromStream(stream.Get(), picture.Put()) != Gdiplus::Ok || !picture)
    return nullptr;

  UINT width = 0, height = 0;
  gdip::GdipGetImageWidth(picture.Get(), &width);
  gdip::GdipGetImageHeight(picture.Get(), &height);
  // The size calls' statuses are not checked: a failed call leaves 0, which this test rejects, as
  // it rejects any side above 16384.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;

  // The constructor is private, so make_shared cannot reach it. bits_ will point into the DIB
  // owned by bitmap_, so the pixels live exactly as long as the image.
  std::shared_ptr<Image> image(new Image());
  void* bits = nullptr;
  image->bitmap_.Reset(CreateDib(static_cast<int>(width), static_cast<int>(height), &bits));
  if (!image->bitmap_ || !bits) return nullptr;

  Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData locked{};
  // Locking in PixelFormat32bppPARGB makes GDI+ convert any source format to premultiplied BGRA,
  // the layout GdiAlphaBlend expects with AC_SRC_ALPHA.
  if (gdip::GdipBitmapLockBits(picture.Get(), &all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB,
                               &locked) != Gdiplus::Ok)
    return nullptr;
  // Rows are copied one by one because GDI+'s Stride may be wider than width*4, or negative, while
  // the DIB's rows are packed. For example, width 3 gives 12-byte DIB rows whatever Stride is.
  for (UINT y = 0; y < height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(y) * width * 4,
                static_cast<const std::uint8_t*>(locked.Scan0) + static_cast<std::ptrdiff_t>(y) * locked.Stride,
                static_cast<std::size_t>(width) * 4);
  }
  // After the unlock, GdiFlush makes GDI finish any pending work on the DIB section before its
  // memory is read directly through bits_.
  gdip::GdipBitmapUnlockBits(picture.Get(), &locked);
  ::GdiFlush();

  // The fields are set only once every step has succeeded; any earlier return drops the half-built
  // image together with its DIB.
  image->bits_ = static_cast<const std::uint32_t*>(bits);
  image->width_ = static_cast<int>(width);
  image->height_ = static_cast<int>(height);
  return image;
}

std::uint32_t Image::PixelAt(int x, int y) const {
  // Outside the picture the result is 0, which AlphaAt turns into alpha 0. Inside, with width 4,
  // pixel (1, 2) is bits_[2*4 + 1] = bits_[9].
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return bits_[static_cast<std::size_t>(y) * width_ + x];
}

std::uint8_t Image::AlphaAt(int x, int y) const { return static_cast<std::uint8_t>(PixelAt(x, y) >> 24); }

void Image::Draw(HDC dc, int x, int y, BYTE opacity, int width, int height) const {
  // A negative or too large width or height is clamped to the picture, so -1 draws all of it; the
  // part drawn always starts at the picture's top-left corner.
  if (width < 0 || width > width_) width = width_;
  if (height < 0 || height > height_) height = height_;
  if (width == 0 || height == 0 || opacity == 0) return;
  UniqueMemoryDc source(::CreateCompatibleDC(dc));
  if (!source) return;
  // `select` is declared after `source`, so it is destroyed first and the bitmap leaves the memory
  // DC before that DC is deleted.
  ScopedSelect select(source.Get(), bitmap_.Get());
  // The overall opacity scales every pixel's own premultiplied alpha: opacity 128 halves each
  // pixel's coverage, and 255 draws the picture as it is.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
  ::GdiAlphaBlend(dc, x, y, width, height, source.Get(), 0, 0, width, height, blend);
}

}  // namespace skin
