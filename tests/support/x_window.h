// A few lines of Xlib for the end-to-end test: find a top-level window by its title, and
// press its close button the way a window manager does (a WM_DELETE_WINDOW client
// message), since under Xvfb there is no window manager to do it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

// The first mapped child of the root window whose WM_NAME is `title`; 0 when none.
inline Window FindWindowByTitle(const char* title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  Window root_return = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) !=
      0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
          attributes.map_state != IsViewable) {
        continue;
      }
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
        if (std::strcmp(name, title) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return found;
}

// Sends the window WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close button
// does. False when the display cannot be opened.
inline bool SendDeleteWindow(Window window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return true;
}

// The mapped top-level windows and their titles, for a test's failure message: says
// whether the display answers and what it shows instead.
inline std::string DescribeTopLevelWindows() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "the display cannot be opened";
  std::string text;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) !=
      0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
          attributes.map_state != IsViewable) {
        continue;
      }
      char* name = nullptr;
      text += "window " + std::to_string(children[i]) + " \"";
      if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
        text += name;
        XFree(name);
      }
      text += "\"\n";
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return text.empty() ? "no mapped top-level window" : text;
}
