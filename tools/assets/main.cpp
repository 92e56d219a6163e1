// pellory_assetgen: makes every picture, font strip, sound effect and the music of Pellory's
// data folder from source, so the folder can be rebuilt byte for byte at any time.
//
// Usage:
//   pellory_assetgen --out <data dir> [--fonts <dir>] [--preview <dir>]
//
// --out      the data folder to fill (the build passes <build>/bin/data). Written there:
//              516/*.png (game pictures: tile sets gfx1..gfx9, bandy, trail, menubar, menu,
//              logo), 516/sfx/001..007.wav, 516/sfx/Notified.ogg, common/*.png (particles,
//              Buttons, options, scoreboard, icons, circle, KESPLogo, bandwidth),
//              common/096.wav, 098.wav, 099.wav, and lumo_font.png.
// --fonts    folder holding DejaVuSans-Bold.ttf and DejaVuSansMono.ttf (Debian's
//              fonts-dejavu-core; default /usr/share/fonts/truetype/dejavu). Glyph outlines
//              are read from them and drawn here.
// --preview  also write preview sheets (a board scene, the title screen, text with icons)
//              into this folder for a reviewer to look at.
//
// Everything is drawn and synthesised by this program: there are no input images or sounds.
// Output is deterministic: the same build writes the same bytes every time. The jobs run on a
// few threads, one file per job, so the order of work never changes a file's contents.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "images.h"
#include "preview.h"
#include "sound.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

struct Job {
  std::string path;  // relative to the data folder
  std::function<bool(const std::string& full)> make;
};

}  // namespace

int main(int argc, char** argv) {
  std::string out, font_dir = "/usr/share/fonts/truetype/dejavu", preview;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (a == "--fonts" && i + 1 < argc)
      font_dir = argv[++i];
    else if (a == "--preview" && i + 1 < argc)
      preview = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s --out <data dir> [--fonts <dir>] [--preview <dir>]\n",
                   argv[0]);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: %s --out <data dir> [--fonts <dir>] [--preview <dir>]\n", argv[0]);
    return 2;
  }

  Fonts fonts;
  if (!fonts.bold.load(font_dir + "/DejaVuSans-Bold.ttf") ||
      !fonts.mono.load(font_dir + "/DejaVuSansMono.ttf")) {
    std::fprintf(stderr, "pellory_assetgen: cannot read the DejaVu fonts in %s\n",
                 font_dir.c_str());
    return 1;
  }

  std::error_code ec;
  for (const char* d : {"516/sfx", "common"}) fs::create_directories(fs::path(out) / d, ec);

  // Pictures are kept for the previews once written.
  std::mutex kept_mutex;
  std::map<std::string, Canvas> kept;
  auto image = [&](std::string path, std::function<Canvas()> draw) {
    return Job{path, [&, path, draw](const std::string& full) {
                 Canvas c = draw();
                 const bool ok = write_png(full, c);
                 if (!preview.empty()) {
                   std::lock_guard<std::mutex> lock(kept_mutex);
                   kept[path] = std::move(c);
                 }
                 return ok;
               }};
  };
  auto effect = [](std::string path, int slot) {
    return Job{path, [slot](const std::string& full) {
                 return write_wav(full, make_effect(slot), 1, kSampleRate);
               }};
  };

  std::vector<Job> jobs;
  // The heaviest jobs first, so the threads finish together.
  jobs.push_back({"516/sfx/Notified.ogg", [](const std::string& full) {
                    return write_ogg(full, make_music(), 2, kSampleRate);
                  }});
  jobs.push_back(image("516/menu.png", [&] { return make_title_art(fonts); }));
  jobs.push_back(image("common/KESPLogo.png", [&] { return make_loading_logo(fonts); }));
  jobs.push_back(image("516/logo.png", [&] { return make_logo(fonts); }));
  for (int s = 0; s < 9; ++s)
    jobs.push_back(
        image("516/gfx" + std::to_string(s + 1) + ".png", [s] { return make_tileset(s); }));
  jobs.push_back(image("516/bandy.png", [] { return make_player(); }));
  jobs.push_back(image("516/trail.png", [] { return make_trail(); }));
  jobs.push_back(image("516/menubar.png", [] { return make_menubar(); }));
  const char* particle_names[5] = {"part-shapefull", "parts_shape", "parts_smoke", "parts_cluster",
                                   "parts_stars"};
  for (int k = 0; k < 5; ++k)
    jobs.push_back(image(std::string("common/") + particle_names[k] + ".png",
                         [k] { return make_particles(k); }));
  jobs.push_back(image("common/Buttons.png", [&] { return make_buttons(fonts); }));
  jobs.push_back(image("common/options.png", [&] { return make_options(fonts); }));
  jobs.push_back(image("common/scoreboard.png", [] { return make_scoreboard(); }));
  jobs.push_back(image("common/icons.png", [&] { return make_icons(fonts); }));
  jobs.push_back(image("common/circle.png", [] { return make_circle(); }));
  jobs.push_back(image("common/bandwidth.png", [&] { return make_game_font(fonts); }));
  jobs.push_back(image("lumo_font.png", [&] { return make_builtin_font(fonts); }));
  for (int slot = 1; slot <= 7; ++slot)
    jobs.push_back(effect("516/sfx/00" + std::to_string(slot) + ".wav", slot));
  for (int slot : {96, 98, 99})
    jobs.push_back(effect("common/0" + std::to_string(slot) + ".wav", slot));

  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    for (size_t i; (i = next++) < jobs.size();) {
      const std::string full = (fs::path(out) / jobs[i].path).string();
      if (!jobs[i].make(full)) {
        std::fprintf(stderr, "pellory_assetgen: cannot write %s\n", full.c_str());
        failed = true;
      }
    }
  };
  const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  if (failed) return 1;

  if (!preview.empty() && !write_previews(preview, kept)) {
    std::fprintf(stderr, "pellory_assetgen: cannot write the previews to %s\n", preview.c_str());
    return 1;
  }
  return 0;
}
