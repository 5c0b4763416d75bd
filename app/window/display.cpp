#include "app/window/display.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include "pickstep/program.h"

namespace {

// A Wayland compositor listens on a socket named by WAYLAND_DISPLAY, under
// XDG_RUNTIME_DIR unless the name is a path.
bool WaylandSocketPresent(const std::string& name) {
  std::string path = name;
  if (path.front() != '/') path = pickstep::Environment("XDG_RUNTIME_DIR") + "/" + name;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool X11Reachable() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

}  // namespace

std::string UnreachableDisplay() {
  const std::string platform = pickstep::Environment("QT_QPA_PLATFORM");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return "";
  const std::string wayland = pickstep::Environment("WAYLAND_DISPLAY");
  if (!wayland.empty() && platform.rfind("xcb", 0) != 0 && WaylandSocketPresent(wayland)) return "";
  const std::string x11 = pickstep::Environment("DISPLAY");
  if (!x11.empty() && X11Reachable()) return "";
  if (!x11.empty()) return "the display " + x11 + " cannot be reached";
  if (!wayland.empty()) return "the Wayland display " + wayland + " cannot be reached";
  return "there is no display";
}
