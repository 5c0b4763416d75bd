// grab_window.exe: saves the wizard's window as it stands on the screen,
// frame and all, as a PNG, for the window test's pictures of each page.
// usage: grab_window.exe OUT.png [TITLE] (a Windows path; TITLE another
// window of the wizard's, such as a message box); exits 1 when there is no
// such window or the file cannot be written. The PNG is stored without
// compression (deflate's stored blocks), which needs no zlib.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// The window's pixels as PNG scanlines: a filter byte (none), then RGB.
Bytes Grab(HWND window, int& width, int& height) {
  RECT place{};
  GetWindowRect(window, &place);
  width = place.right - place.left;
  height = place.bottom - place.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
  SelectObject(memory, previous);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bgra.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  Bytes rows;
  for (size_t i = 0; i < bgra.size(); i += 4) {
    if (i % (static_cast<size_t>(width) * 4) == 0) rows += '\0';
    rows += {static_cast<char>(bgra[i + 2]), static_cast<char>(bgra[i + 1]),
             static_cast<char>(bgra[i])};
  }
  return rows;
}

void Put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

uint32_t Crc(const Bytes& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  const Bytes typed = type + data;
  png += typed;
  Put32(png, Crc(typed));
}

// A zlib stream of stored blocks, each at most 65535 bytes.
Bytes Stored(const Bytes& data) {
  Bytes out("\x78\x01", 2);
  uint32_t a = 1, b = 0;
  for (unsigned char byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t at = 0; at == 0 || at < data.size(); at += 65535) {
    const size_t size = std::min<size_t>(65535, data.size() - at);
    const bool last = at + size >= data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(~size),
            static_cast<char>(~size >> 8)};
    out += data.substr(at, size);
  }
  Put32(out, (b << 16) | a);
  return out;
}

Bytes Png(const Bytes& rows, int width, int height) {
  Bytes png("\x89PNG\r\n\x1a\n", 8);
  Bytes header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header += Bytes("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Stored(rows));
  Chunk(png, "IEND", Bytes());
  return png;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: grab_window.exe OUT.png [TITLE]\n", stderr);
    return 2;
  }
  HWND window = argc == 3 ? FindWindowW(nullptr, argv[2]) : FindWindowW(L"Pickstep", nullptr);
  if (!window) {
    std::fputs("grab_window: no wizard window\n", stderr);
    return 1;
  }
  int width = 0, height = 0;
  const Bytes rows = Grab(window, width, height);
  const Bytes png = Png(rows, width, height);
  FILE* out = _wfopen(argv[1], L"wb");
  const bool written = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
  if (out && std::fclose(out) == 0 && written) return 0;
  std::fputs("grab_window: cannot write the picture\n", stderr);
  return 1;
}
