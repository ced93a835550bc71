// Drives and watches a program on an X screen from outside it, as a player's machine sees it:
// input through the XTest extension, the screen read back from the X server, CPU from /proc.
//
//   x_probe startup X Y R,G,B -- PROGRAM [ARG ...]
//       starts the program and prints `first_frame_ms T` once the screen pixel at (X, Y) shows
//       that colour (each channel within 24), then stops the program
//   x_probe wait X Y R,G,B [TIMEOUT_MS]
//       returns once the screen pixel at (X, Y) shows that colour (default at most 20 s)
//   x_probe click X Y
//   x_probe drag PID X Y STEPS PACE_MS
//       presses at (X, Y) and moves the pointer one pixel right and back STEPS times, each move
//       after the screen showed the one before and PACE_MS passed; prints the time from each move
//       to the first change of the screen row through the pointer (median, p99), and the CPU of
//       all the program's threads per move less what it spends idle over as long
//
// The X server's XTest library is loaded at run time, so that only its runtime is needed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct XTest {
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, int, unsigned long) = nullptr;
  bool load() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib) return false;
    motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
    button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
    return motion && button;
  }
};

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The pixels of one screen row, [x0, x0 + width).
std::vector<unsigned long> row(Display* d, int x0, int y, int width) {
  std::vector<unsigned long> out;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y, static_cast<unsigned>(width), 1,
                            AllPlanes, ZPixmap);
  if (!image) return out;
  for (int x = 0; x < width; ++x) out.push_back(XGetPixel(image, x, 0));
  XDestroyImage(image);
  return out;
}

bool near(unsigned long pixel, int r, int g, int b) {
  auto close = [](long a, long c) { return std::labs(a - c) <= 24; };
  return close((pixel >> 16) & 0xff, r) && close((pixel >> 8) & 0xff, g) && close(pixel & 0xff, b);
}

// CPU of every thread of the process so far, in ns, from the scheduler's own counts.
double cpuNs(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double ran = 0;
    if (in >> ran) total += ran;
  }
  closedir(dir);
  return total;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1,
                    static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

int startup(Display* d, int x, int y, int r, int g, int b, char** command) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  if (child < 0) return 1;
  double shown = -1;
  while (msSince(start) < 20000) {
    std::vector<unsigned long> p = row(d, x, y, 1);
    if (!p.empty() && near(p[0], r, g, b)) {
      shown = msSince(start);
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (shown < 0) {
    std::fprintf(stderr, "x_probe: %s never showed the colour\n", command[0]);
    return 1;
  }
  std::printf("first_frame_ms %.3f\n", shown);
  return 0;
}

int waitFor(Display* d, int x, int y, int r, int g, int b, double timeoutMs) {
  const auto start = Clock::now();
  while (msSince(start) < timeoutMs) {
    std::vector<unsigned long> p = row(d, x, y, 1);
    if (!p.empty() && near(p[0], r, g, b)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::fprintf(stderr, "x_probe: the screen never showed the colour\n");
  return 1;
}

int drag(Display* d, const XTest& xt, pid_t pid, int x, int y, int steps, int paceMs) {
  constexpr int kRow = 800;  // wide enough to cross the dragged item's edges
  const int screenWidth = DisplayWidth(d, DefaultScreen(d));
  const int x0 = std::max(0, x - kRow / 2), width = std::min(kRow, screenWidth - x0);
  xt.motion(d, -1, x, y, 0);
  xt.button(d, 1, True, 0);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // What the program spends while the item is held still, over as long as the moves take.
  const auto pace = std::chrono::milliseconds(paceMs);
  const double idleStart = cpuNs(pid);
  const auto idleWall = Clock::now();
  std::this_thread::sleep_for(pace * steps);
  const double idleRate = (cpuNs(pid) - idleStart) / msSince(idleWall);

  std::vector<double> latencies;
  int missed = 0;
  const double before = cpuNs(pid);
  const auto wall = Clock::now();
  for (int i = 0; i < steps; ++i) {
    const std::vector<unsigned long> then = row(d, x0, y, width);
    const int at = x + (i % 2 == 0 ? 1 : 0);
    const auto fed = Clock::now();
    xt.motion(d, -1, at, y, 0);
    XFlush(d);
    bool changed = false;
    while (msSince(fed) < 500) {
      if (row(d, x0, y, width) != then) {
        changed = true;
        break;
      }
    }
    if (changed)
      latencies.push_back(msSince(fed));
    else
      ++missed;
    std::this_thread::sleep_until(fed + pace);
  }
  const double wallMs = msSince(wall);
  const double cpu = cpuNs(pid) - before - idleRate * wallMs;
  xt.button(d, 1, False, 0);
  XFlush(d);
  std::printf(
      "drag steps %d shown %zu missed %d median_ms %.4f p99_ms %.4f cpu_per_step_ms %.4f "
      "idle_cpu_share %.4f\n",
      steps, latencies.size(), missed, percentile(latencies, 0.5), percentile(latencies, 0.99),
      cpu / steps / 1e6, idleRate / 1e6);
  return missed == steps ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x_probe: no X display\n");
    return 2;
  }
  const std::string what = argc > 1 ? argv[1] : "";
  XTest xt;
  if (what == "startup" && argc > 6 && std::strcmp(argv[5], "--") == 0) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(argv[4], "%d,%d,%d", &r, &g, &b) != 3) return 2;
    return startup(d, std::atoi(argv[2]), std::atoi(argv[3]), r, g, b, argv + 6);
  }
  if (what == "wait" && (argc == 5 || argc == 6)) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(argv[4], "%d,%d,%d", &r, &g, &b) != 3) return 2;
    return waitFor(d, std::atoi(argv[2]), std::atoi(argv[3]), r, g, b,
                   argc == 6 ? std::atof(argv[5]) : 20000);
  }
  if (!xt.load()) {
    std::fprintf(stderr, "x_probe: no XTest library (libxtst6)\n");
    return 2;
  }
  if (what == "click" && argc == 4) {
    xt.motion(d, -1, std::atoi(argv[2]), std::atoi(argv[3]), 0);
    xt.button(d, 1, True, 0);
    xt.button(d, 1, False, 0);
    XFlush(d);
    XSync(d, False);
    return 0;
  }
  if (what == "drag" && argc == 7)
    return drag(d, xt, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                std::atoi(argv[5]), std::atoi(argv[6]));
  std::fprintf(stderr, "usage: see the top of x_probe.cpp\n");
  return 2;
}
