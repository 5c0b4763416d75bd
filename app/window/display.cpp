/*
 * Decides at construction whether a display can be reached, and otherwise records why in
 * unreachable_. A QT_QPA_PLATFORM that names neither xcb nor wayland needs no check. An existing
 * Wayland socket is enough unless xcb is asked for. Otherwise an X11 connection is tried, and it
 * stays open until destruction.
 */
#include "app/window/display.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include "pickstep/program.h"

namespace {

// A Wayland compositor listens on a socket named by WAYLAND_DISPLAY, under
// XDG_RUNTIME_DIR unless the name is a path.
bool WaylandSocketPresent(const std::string& name) {
  std::string path = name;
  // Callers pass only a non-empty name, so front() is valid; a name such as wayland-0 becomes
  // XDG_RUNTIME_DIR's path followed by /wayland-0.
  if (path.front() != '/') path = pickstep::Environment("XDG_RUNTIME_DIR") + "/" + name;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

DisplayCheck::DisplayCheck() {
  const std::string platform = pickstep::Environment("QT_QPA_PLATFORM");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return;
  const std::string wayland = pickstep::Environment("WAYLAND_DISPLAY");
  // rfind with position 0 tests for a prefix, so a platform such as xcb or xcb:... skips Wayland.
  if (!wayland.empty() && platform.rfind("xcb", 0) != 0 && WaylandSocketPresent(wayland)) return;
  const std::string x11 = pickstep::Environment("DISPLAY");
  if (!x11.empty()) {
    // With a null name, xcb_connect reads DISPLAY itself.
    x11_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x11_) == 0) return;
    unreachable_ = "the display " + x11 + " cannot be reached";
  } else if (!wayland.empty()) {
    unreachable_ = "the Wayland display " + wayland + " cannot be reached";
  } else {
    unreachable_ = "there is no display";
  }
}

DisplayCheck::~DisplayCheck() {
  if (x11_) xcb_disconnect(x11_);
}
