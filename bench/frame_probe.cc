// frame_probe WINDOW BUTTON: how long a window takes to show its new
// picture after one press of a mouse button (4 and 5 are the wheel's steps
// up and down; 0 presses none, and waits for the picture to settle). The press and release go to the window's middle; then the
// window is photographed from the display server's memory (MIT-SHM) again
// and again until its picture has stayed the same for half a second (ten
// seconds at most). Prints the milliseconds from the press to the first
// photograph of that picture, the photographs' spacing, and whether the
// picture changed at all: "LATENCY_MS SPACING_MS changed|same".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frame_probe WINDOW BUTTON\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const unsigned button = static_cast<unsigned>(std::atoi(argv[2]));
  Display* display = XOpenDisplay(nullptr);
  if (!display || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "frame_probe: no display with MIT-SHM\n");
    return 1;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    std::fprintf(stderr, "frame_probe: no window %s\n", argv[1]);
    return 1;
  }
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(display, attributes.visual,
                                  static_cast<unsigned>(attributes.depth), ZPixmap, nullptr, &shm,
                                  static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height));
  if (!image) {
    std::fprintf(stderr, "frame_probe: no image\n");
    return 1;
  }
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
  shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    std::fprintf(stderr, "frame_probe: no shared memory for the window: %s\n",
                 std::strerror(errno));
    return 1;
  }
  void* attached = shmat(shm.shmid, nullptr, 0);
  if (attached == reinterpret_cast<void*>(-1)) {
    std::fprintf(stderr, "frame_probe: can not attach the shared memory: %s\n",
                 std::strerror(errno));
    shmctl(shm.shmid, IPC_RMID, nullptr);
    return 1;
  }
  shm.shmaddr = image->data = static_cast<char*>(attached);
  shm.readOnly = False;
  const bool shared = XShmAttach(display, &shm);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  if (!shared) {
    std::fprintf(stderr, "frame_probe: the display server took no shared memory\n");
    return 1;
  }
  const auto photograph = [&] {
    XShmGetImage(display, window, image, 0, 0, AllPlanes);
    return std::hash<std::string_view>{}(std::string_view(image->data, bytes));
  };
  const size_t before = photograph();

  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.display = display;
  press.xbutton.window = window;
  press.xbutton.root = attributes.root;
  press.xbutton.x = attributes.width / 2;
  press.xbutton.y = attributes.height / 2;
  press.xbutton.button = button;
  press.xbutton.same_screen = True;
  XEvent release = press;
  release.xbutton.type = ButtonRelease;
  release.xbutton.state = button >= 1 && button <= 5 ? Button1Mask << (button - 1) : 0;
  const Clock::time_point pressed = Clock::now();
  if (button > 0) {
    XSendEvent(display, window, True, ButtonPressMask, &press);
    XSendEvent(display, window, True, ButtonReleaseMask, &release);
    XFlush(display);
  }

  size_t last = before, shots = 0;
  double since = 0;
  for (;;) {
    const size_t now = photograph();
    const double at = ms_since(pressed);
    ++shots;
    if (now != last) {
      last = now;
      since = at;
    } else if (at - since >= 500 || at >= 10000) {
      std::printf("%.1f %.1f %s\n", since, at / static_cast<double>(shots),
                  last == before ? "same" : "changed");
      break;
    }
  }
  XShmDetach(display, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(display);
  return 0;
}
