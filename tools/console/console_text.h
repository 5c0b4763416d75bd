// The programs' text on a Windows console. Their texts are UTF-8 on every
// host. A console shows bytes in its own code page, which a program should
// not change for the user: one killed before it gives the code page back
// leaves the console showing other characters. So what goes to a console is
// written as UTF-16 (WriteConsoleW), which every console shows as it is;
// output to a file or a pipe stays UTF-8 bytes.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace tools {

// Puts std::cout and std::cerr, each where it is a console, on the console's
// own wide writing. Does nothing on other hosts, or for a stream that goes
// elsewhere.
void WriteConsolesAsText();

#ifdef _WIN32
// A stream buffer that hands UTF-8 text on as UTF-16, whole characters
// only: a character whose bytes come in two writes waits for the rest. It
// hands on at each line end and at each flush.
class WideTextBuffer : public std::streambuf {
 public:
  explicit WideTextBuffer(std::function<void(std::wstring_view)> sink) : sink_(std::move(sink)) {}

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override;

 private:
  void HandOn();

  std::function<void(std::wstring_view)> sink_;
  std::string pending_;
};
#endif

}  // namespace tools
