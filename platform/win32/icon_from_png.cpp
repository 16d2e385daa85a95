#include "platform/win32/icon_from_png.h"

#include <cstring>

#include "package/images.h"
#include "package/win32/wide_text.h"

HICON IconFromPng(const std::vector<uint8_t>& png, std::string* why) {
  Bitmap bitmap;
  if (!DecodePngBitmap(png, &bitmap, why)) return nullptr;

  // A top-down 32-bit colour bitmap with straight alpha: an icon made from
  // one takes its transparency from the alpha and ignores the mask.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = bitmap.width;
  header.bV5Height = -bitmap.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) {
    if (why) *why = "cannot make the icon's bitmap: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(bits);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint8_t* in = bitmap.Pixel(x, y);
      uint8_t* pixel = out + (static_cast<size_t>(y) * bitmap.width + x) * 4;
      pixel[0] = in[0];
      pixel[1] = in[1];
      pixel[2] = in[2];
      pixel[3] = bitmap.hasAlpha ? in[3] : 0xFF;
    }
  }
  // The mask's rows are padded to 16 bits; all zero, it hides nothing.
  const int maskStride = (bitmap.width + 15) / 16 * 2;
  std::vector<uint8_t> maskBits(static_cast<size_t>(maskStride) * bitmap.height, 0);
  HBITMAP mask = CreateBitmap(bitmap.width, bitmap.height, 1, 1, maskBits.data());

  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  if (!icon && why) *why = "cannot make the icon: " + SystemErrorText(GetLastError());
  // The icon holds copies of both bitmaps.
  if (mask) DeleteObject(mask);
  DeleteObject(color);
  return icon;
}
