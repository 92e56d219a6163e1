// A host game object for tests above the host: no window, a scripted device size, display
// modes, joysticks, clock, window requests, local date and state file.
#pragma once

#include <vector>

#include "host/game.h"

class ScriptedHost : public QVGame {
 public:
  int width = 640;
  int height = 480;
  std::vector<std::pair<int, int>> modes;
  bool has_desktop = false;
  int desktop_width = 0;
  int desktop_height = 0;
  int present_joysticks = 0;              // units 0..present-1 answer a poll
  std::vector<int> polled;                // units asked, in order
  std::vector<int> pressed_buttons;       // buttons reported pressed on every unit
  int millis = 0;                         // the milliseconds clock
  std::vector<std::vector<int>> windows;  // SetDeviceWindow calls: width, height, flags
  std::vector<int> date;        // year, month, day, hour, minute, second; empty = real date
  bool scripted_state = false;  // true: the state file is `state` and saves go to `saved`
  String state;
  std::vector<String> saved;

  int Millisecs() override { return millis; }

  void GetDate(Array<int> out) override {
    if (date.empty()) return QVGame::GetDate(out);
    for (int i = 0; i < out.Length(); ++i) out[i] = i < static_cast<int>(date.size()) ? date[i] : 0;
  }

  String LoadState() override { return scripted_state ? state : QVGame::LoadState(); }

  int SaveState(String text) override {
    if (!scripted_state) return QVGame::SaveState(text);
    saved.push_back(text);
    return 0;
  }

  void SetDeviceWindow(int w, int h, int flags) override {
    windows.push_back({w, h, flags});
    width = w;
    height = h;
  }

  int GetDeviceWidth() override { return width; }
  int GetDeviceHeight() override { return height; }

  Array<QVDisplayMode*> GetDisplayModes() override {
    Array<QVDisplayMode*> out(static_cast<int>(modes.size()));
    for (int i = 0; i < out.Length(); ++i) {
      auto* mode = new QVDisplayMode();
      mode->width = modes[i].first;
      mode->height = modes[i].second;
      gc_assign(out[i], mode);
    }
    return out;
  }

  QVDisplayMode* GetDesktopMode() override {
    if (!has_desktop) return nullptr;
    auto* mode = new QVDisplayMode();
    mode->width = desktop_width;
    mode->height = desktop_height;
    return mode;
  }

  bool PollJoystick(int port, Array<float> x, Array<float> y, Array<float> z,
                    Array<bool> buttons) override {
    polled.push_back(port);
    if (port >= present_joysticks) return false;
    x[0] = 0.5f;
    y[1] = -0.25f;
    z[0] = 1;
    for (int b = 0; b < 32; ++b) buttons[b] = false;
    for (int b : pressed_buttons) buttons[b] = true;
    return true;
  }
};
