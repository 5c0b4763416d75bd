// The host's texts: file names and the environment pass through this layer as
// UTF-8, and Win32's wide calls take them as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace platform::windows {

std::wstring WideOf(std::string_view utf8);
std::string Utf8Of(std::wstring_view wide);

}  // namespace platform::windows
