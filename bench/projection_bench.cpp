// The cost of drawing a show as pictures. Prints figures, asserts nothing.
//
//   frame time     the picture at 1920x1080, eight projectors on four
//                  screens, dissolving all the time, drawn at 50 frames a
//                  second of show time with the slides prepared ahead on
//                  worker threads as the projection window does: median,
//                  p99, max of the state plus the light sum per frame
//   memory         sixteen projectors on eight screens at 1920x1080: the
//                  peak resident size of a process that draws 30 s of such
//                  a show, and the slides held at the end
//   lmrtool video  the demo show at 1280x720, 25 fps, against real time,
//                  and the same frames made beforehand and only encoded
//   lmrtool frame  a 2000-cue show at several moments, as a whole program
//                  run each
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "bench/timed_run.h"
#include "projection/light_sum.h"
#include "projection/picture_state.h"
#include "projection/screen_layout.h"
#include "projection/slide_folder.h"
#include "projection/slide_images.h"
#include "projection/video_writer.h"
#include "show/cue_table.h"
#include "show/show_file.h"

namespace {

using namespace lumora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

CueRecord MakeCue(CueType type, std::uint16_t target, std::uint8_t param, std::uint8_t level, std::int32_t time) {
  CueRecord c = BlankCue();
  c.Type = static_cast<std::uint8_t>(type);
  c.Target = target;
  c.Param = param;
  c.Level = level;
  c.Time = time;
  return c;
}

// Slides of 1200 x 800 (a scan at screen size) with a gradient and noise,
// as JPEG, as scans mostly come.
void WriteSlides(const std::string& dir, int projectors, int slot_count) {
  std::mt19937 rng(5);
  for (int p = 0; p < projectors; ++p) {
    fs::create_directories(dir + "/" + std::string(1, static_cast<char>('A' + p)));
    for (int s = 1; s <= slot_count; ++s) {
      QImage img(1200, 800, QImage::Format_RGB888);
      for (int y = 0; y < img.height(); ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
          const int n = static_cast<int>(rng() % 24);
          row[x * 3] = static_cast<uchar>((x * 255 / 1200 + p * 40 + n) & 255);
          row[x * 3 + 1] = static_cast<uchar>((y * 255 / 800 + s * 20 + n) & 255);
          row[x * 3 + 2] = static_cast<uchar>((128 + p * 15 + s * 7 + n) & 255);
        }
      }
      img.save(QString::fromStdString(dir + "/" + std::string(1, static_cast<char>('A' + p)) + "/" +
                                      std::to_string(s) + ".jpg"),
               "JPEG", 90);
    }
  }
}

// Every projector's tray at 1, the first of each pair on, then a 2 s
// dissolve of all of them every 2 s: each screen always has both lamps
// partly lit, and every lamp going dark moves its tray on.
std::vector<CueRecord> DissolvingShow(int projectors, double seconds) {
  const auto all = static_cast<std::uint16_t>((1u << projectors) - 1);
  std::vector<CueRecord> cues = {MakeCue(CueType::Tray, all, 1, 0, 0),
                                 MakeCue(CueType::Altn, static_cast<std::uint16_t>(all & 0x5555), 0, 0, 0)};
  for (double t = 1; t < seconds; t += 2) cues.push_back(MakeCue(CueType::Diss, all, 4, 0, static_cast<std::int32_t>(t * 20)));
  return cues;
}

struct Figures {
  double median = 0, p99 = 0, max = 0;
};

Figures Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

// The processor time of the whole process so far, in ms: the drawing
// thread, its helpers and the slide workers together.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Draws `seconds` of a show at `fps`, one frame after the other; returns the
// time of each frame in ms, and in `cpu` the processor time the process
// used meanwhile (on a shared machine the wall time also holds the waits
// for a free processor; this does not).
std::vector<double> DrawShow(const std::vector<CueRecord>& cues, const std::string& slides, int width, int height,
                             double seconds, int fps, SlideCache** keep = nullptr, std::vector<double>* cpu = nullptr) {
  ShowTimeline timeline(cues);
  const ScreenLayout layout = DefaultLayout(ProjectorsUsed(cues), static_cast<double>(width) / height);
  auto* cache = new SlideCache(SlideIndex(slides), [](const std::string& f, const std::string& r) {
    std::fprintf(stderr, "%s: %s\n", f.c_str(), r.c_str());
  });
  RgbFrame frame;
  frame.Width = width;
  frame.Height = height;
  std::vector<double> times;
  for (int k = 0; k < seconds * fps; ++k) {
    const auto t0 = Clock::now();
    const double c0 = ProcessCpuMs();
    ComposePicture(timeline.At(static_cast<double>(k) / fps), layout, *cache, frame);
    times.push_back(Ms(Clock::now() - t0));
    if (cpu) cpu->push_back(ProcessCpuMs() - c0);
    // The window draws at 50 Hz; the rest of each 20 ms is the slides' time
    // to be prepared, as on screen.
    const double spare = 1000.0 / fps - times.back();
    if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(spare));
  }
  if (keep) {
    *keep = cache;
  } else {
    delete cache;
  }
  return times;
}

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return -1;
}

// Wall time of a program run in milliseconds, or a negative value when it
// failed.
double TimeRun(const std::vector<std::string>& args) {
  const double s = TimedRunSeconds(args);
  return s < 0 ? -1 : s * 1000;
}

void WriteShowFile(const std::string& path, const std::vector<CueRecord>& cues) {
  CueTable table;
  for (std::size_t i = 0; i < cues.size(); ++i) table[i] = cues[i];
  table[cues.size()] = BlankCue();
  table.SetCueCount(static_cast<std::uint16_t>(cues.size()));
  const std::vector<std::uint8_t> bytes = ShowBytes(table, false);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// 2000 cues of every kind that moves a lamp or a tray, half a second apart,
// on eight projectors.
std::vector<CueRecord> LongShow() {
  const CueType kinds[] = {CueType::Diss, CueType::Altn, CueType::Fade, CueType::Tray, CueType::Next,
                           CueType::Back, CueType::Puls, CueType::Unp,  CueType::Estb, CueType::Volt,
                           CueType::Zoom, CueType::Fade, CueType::Diss, CueType::Home};
  std::mt19937 rng(11);
  std::vector<CueRecord> cues;
  for (int i = 0; i < 2000; ++i) {
    const CueType type = kinds[rng() % std::size(kinds)];
    const auto target = static_cast<std::uint16_t>(1 + rng() % 255);
    cues.push_back(MakeCue(type, target, static_cast<std::uint8_t>(1 + rng() % 20),
                           static_cast<std::uint8_t>(type == CueType::Fade ? rng() % 11 : 0), 10 * (i + 1)));
  }
  return cues;
}

}  // namespace

int main() {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string lmrtool = (bin / "lmrtool").string();
  const std::string work = (fs::temp_directory_path() / ("lumora-projection-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(work);
  const std::string slides = work + "/slides";
  std::printf("writing 16 x 10 slides of 1200x800 (JPEG) ...\n");
  std::fflush(stdout);
  WriteSlides(slides, 16, 10);

  // Memory first, in a child of its own, so that nothing else counts.
  std::fflush(stdout);
  if (const pid_t child = fork(); child == 0) {
    SlideCache* cache = nullptr;
    const auto times = DrawShow(DissolvingShow(16, 30), slides, 1920, 1080, 30, 50, &cache);
    const Figures f = Spread(times);
    std::printf("memory, 16 projectors on 8 screens at 1920x1080, 30 s at 50 fps:\n"
                "  peak RSS %.1f MB (goal <= 300 MB), slides held %zu; frame median %.2f ms, p99 %.2f ms\n",
                StatusKb("VmHWM:") / 1024.0, cache->HeldCount(), f.median, f.p99);
    std::fflush(stdout);
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
  }

  {
    std::vector<double> cpu;
    const auto times = DrawShow(DissolvingShow(8, 30), slides, 1920, 1080, 30, 50, nullptr, &cpu);
    const Figures f = Spread(times), c = Spread(cpu);
    std::printf("frame time, 8 projectors on 4 screens at 1920x1080, %zu frames:\n"
                "  median %.2f ms, p99 %.2f ms (goal <= 10 ms), max %.2f ms\n"
                "  processor time per frame, all threads: median %.2f ms, p99 %.2f ms\n",
                times.size(), f.median, f.p99, f.max, c.median, c.p99);
  }

  // lmrtool video of the demo show against real time, and the encoder alone.
  const std::string demo = (bin.parent_path() / "docs" / "demo.LMR").string();
  const std::string demo_slides = (bin.parent_path() / "docs" / "demo.slides").string();
  {
    CueTable table;
    ShowDocument doc;
    doc.CurrentFileName = demo;
    if (!LoadFile(doc, table)) {
      std::printf("no demo show at %s\n", demo.c_str());
      return 1;
    }
    std::vector<CueRecord> cues(&table[0], &table[0] + table.CueCount());
    std::int32_t last = 0;
    for (const auto& c : cues) last = std::max(last, c.Time);
    const double length = CueSeconds(last) + 3.0;
    for (const char* ext : {"mp4", "mkv"}) {
      const std::string out = work + "/demo." + ext;
      const double ms = TimeRun({lmrtool, "video", demo, out, "--size", "1280x720", "--fps", "25", "--slides", demo_slides});
      // The same frames, made beforehand a hundred at a time, and encoded.
      ShowTimeline timeline(cues);
      const ScreenLayout layout = DefaultLayout(ProjectorsUsed(cues), 1280.0 / 720);
      SlideCache cache(SlideIndex(demo_slides), {});
      VideoSettings settings;
      settings.NamePath = settings.WritePath = work + "/encoder-only." + ext;
      VideoWriter writer;
      std::string error;
      if (!writer.Open(settings, error)) {
        std::printf("encoder: %s\n", error.c_str());
        return 1;
      }
      const int frames = static_cast<int>(std::ceil(length * 25 - 1e-9));
      double encode_ms = 0, draw_ms = 0;
      std::vector<RgbFrame> batch(100);
      for (int k = 0; k < frames;) {
        const int n = std::min(100, frames - k);
        const auto d0 = Clock::now();
        for (int i = 0; i < n; ++i) {
          batch[static_cast<std::size_t>(i)].Width = 1280;
          batch[static_cast<std::size_t>(i)].Height = 720;
          ComposePicture(timeline.At(static_cast<double>(k + i) / 25), layout, cache, batch[static_cast<std::size_t>(i)]);
        }
        draw_ms += Ms(Clock::now() - d0);
        const auto e0 = Clock::now();
        for (int i = 0; i < n; ++i) writer.AddFrame(batch[static_cast<std::size_t>(i)], error);
        encode_ms += Ms(Clock::now() - e0);
        k += n;
      }
      const auto f0 = Clock::now();
      writer.Finish(error);
      encode_ms += Ms(Clock::now() - f0);
      std::printf("lmrtool video %s, demo show (%.1f s) at 1280x720, 25 fps (%s):\n"
                  "  %.2f s, %.1fx real time (goal >= 4x); encoder alone %.2f s (%.1fx real time), "
                  "lmrtool / encoder alone %.2f; drawing alone %.2f s\n",
                  ext, length, writer.VideoCodecName().c_str(), ms / 1000, length * 1000 / ms, encode_ms / 1000,
                  length * 1000 / encode_ms, ms / encode_ms, draw_ms / 1000);
    }
  }

  // lmrtool frame on a 2000-cue show.
  {
    const std::vector<CueRecord> cues = LongShow();
    const std::string show = work + "/long.LMR";
    WriteShowFile(show, cues);
    std::vector<double> runs;
    std::printf("lmrtool frame, 2000-cue show, 1280x720 (goal <= 100 ms):\n ");
    for (const char* at : {"0", "100", "250", "500", "750", "999", "1003"}) {
      double best = 1e9;
      for (int round = 0; round < 3; ++round) {
        best = std::min(best, TimeRun({lmrtool, "frame", show, "--at", at, work + "/f.png", "--slides", slides}));
      }
      runs.push_back(best);
      std::printf(" at %s s %.0f ms;", at, best);
    }
    std::printf("\n  max %.0f ms\n", *std::max_element(runs.begin(), runs.end()));
    ShowTimeline timeline(cues);
    const auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) {
      ShowTimeline fresh(cues);
      fresh.At(1003);
    }
    std::printf("  of which the state at the end, replayed from the start: %.3f ms\n", Ms(Clock::now() - t0) / 100);
  }
  fs::remove_all(work);
  return 0;
}
