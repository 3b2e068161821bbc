// What a window repaints while it is left alone, as the X server sees it: the
// damage reported on the screen inside the window's rectangle, summed over
// cycles of a fixed length. A page at rest should repaint only what moves on
// it; a change that repaints a whole view at every step of a slow beat costs
// the user a share of a core for as long as the window is open.
//
//   dayweaver_damage_watch --window ID [--cycle MS] [--cycles N] [--most PX] [--within S]
//
// Prints a line per cycle (pixels repainted in it, the number of rectangles
// and the largest) and ends 0 once N cycles in a row (3) each repainted at
// most PX pixels (50000), or 1 when that has not come within S seconds (30).
// Cycles of two seconds (the default) hold a whole cycle of the beat.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Box {
  long x = 0, y = 0, w = 0, h = 0;
};

Box overlap(const Box& a, const Box& b) {
  long x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  long x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

int usage() {
  std::fprintf(stderr, "usage: dayweaver_damage_watch --window ID [--cycle MS] [--cycles N] [--most PX] [--within S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Window target = 0;
  long cycle_ms = 2000, cycles = 3, most = 50000, within_s = 30;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    char* end = nullptr;
    unsigned long v = std::strtoul(argv[++i], &end, 0);
    if (!end || *end) return usage();
    if (a == "--window") target = v;
    else if (a == "--cycle") cycle_ms = static_cast<long>(v);
    else if (a == "--cycles") cycles = static_cast<long>(v);
    else if (a == "--most") most = static_cast<long>(v);
    else if (a == "--within") within_s = static_cast<long>(v);
    else return usage();
  }
  if (!target || cycle_ms <= 0 || cycles <= 0) return usage();

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(dpy, &event_base, &error_base)) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 2;
  }
  Window root = DefaultRootWindow(dpy);
  XWindowAttributes wa;
  Window child;
  int wx = 0, wy = 0;
  if (!XGetWindowAttributes(dpy, target, &wa) || !XTranslateCoordinates(dpy, target, root, 0, 0, &wx, &wy, &child)) {
    std::fprintf(stderr, "no window 0x%lx\n", target);
    return 2;
  }
  const Box window{wx, wy, wa.width, wa.height};
  // Damage on the root window reports every change on the screen, whichever
  // window drew it (there is no compositor in between here).
  XDamageCreate(dpy, root, XDamageReportRawRectangles);
  XFlush(dpy);

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + std::chrono::seconds(within_s);
  auto cycle_end = start + std::chrono::milliseconds(cycle_ms);
  long pixels = 0, rects = 0, in_a_row = 0, n = 0;
  Box largest;
  std::printf("watching %ldx%ld+%ld+%ld in cycles of %ld ms\n", window.w, window.h, window.x, window.y, cycle_ms);
  for (;;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != event_base + XDamageNotify) continue;
      const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&ev);
      Box hit = overlap({d->area.x, d->area.y, d->area.width, d->area.height}, window);
      if (hit.w == 0) continue;
      pixels += hit.w * hit.h;
      ++rects;
      if (hit.w * hit.h > largest.w * largest.h) largest = hit;
    }
    auto now = clock::now();
    if (now >= cycle_end) {
      ++n;
      std::printf("cycle %ld: %ld px in %ld rectangles, the largest %ldx%ld+%ld+%ld\n", n, pixels, rects, largest.w, largest.h,
                  largest.x - window.x, largest.y - window.y);
      std::fflush(stdout);
      in_a_row = pixels <= most ? in_a_row + 1 : 0;
      if (in_a_row >= cycles) return 0;
      if (now >= deadline) {
        std::printf("not %ld cycles in a row of at most %ld px within %ld s\n", cycles, most, within_s);
        return 1;
      }
      pixels = rects = 0;
      largest = {};
      cycle_end += std::chrono::milliseconds(cycle_ms);
      continue;
    }
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(cycle_end - now).count();
    poll(&p, 1, static_cast<int>(std::max<long>(1, wait)));
  }
}
