// SPDX-License-Identifier: GPL-3.0-or-later
// A clipboard owner that misbehaves in one chosen way, for the clipboard
// tests under a real X server. Usage: x11_clipboard_owner MODE, with the
// text on standard input where the mode sends one:
//   deaf               never reads the requests that come to it, as a hung
//                      program would
//   silent-text        lists four text formats and answers no request for
//                      any of them
//   dies-mid-transfer  starts a transfer in chunks (INCR), sends the first
//                      chunk and dies before the second
//   slow-chunks        sends the text in five chunks, 0.6 s apart
//   no-targets         refuses to list its formats, answers STRING
// It prints "ready" once it owns the clipboard, and serves until it loses
// the clipboard or is killed.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct TAtoms {
  Atom Clipboard, Targets, Incr, Utf8String, MimeUtf8, Text;
  explicit TAtoms(Display* d)
      : Clipboard(XInternAtom(d, "CLIPBOARD", False)),
        Targets(XInternAtom(d, "TARGETS", False)),
        Incr(XInternAtom(d, "INCR", False)),
        Utf8String(XInternAtom(d, "UTF8_STRING", False)),
        MimeUtf8(XInternAtom(d, "text/plain;charset=utf-8", False)),
        Text(XInternAtom(d, "TEXT", False)) {}
};

// A transfer in chunks to one requestor: the next chunk goes when the
// requestor has deleted the last one.
struct TTransfer {
  Window Requestor = None;
  Atom Property = None;
  Atom Type = None;
  std::vector<std::string> Chunks;  // the last one empty
  std::size_t Next = 0;
};

class TOwner {
 public:
  TOwner(Display* display, std::string mode, std::string text)
      : display_(display),
        atoms_(display_),
        mode_(std::move(mode)),
        text_(std::move(text)),
        window_(XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0)) {}

  int Run() {
    XSetSelectionOwner(display_, atoms_.Clipboard, window_, CurrentTime);
    XSync(display_, False);
    if (XGetSelectionOwner(display_, atoms_.Clipboard) != window_) return 1;
    std::cout << "ready" << std::endl;
    if (mode_ == "deaf") {
      for (;;) pause();
    }
    for (;;) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionClear) return 0;
      if (event.type == SelectionRequest) Answer(event.xselectionrequest);
      if (event.type == PropertyNotify) ChunkDeleted(event.xproperty);
    }
  }

 private:
  void Answer(const XSelectionRequestEvent& request) {
    const Atom property = request.property == None ? request.target : request.property;
    if (request.target == atoms_.Targets) {
      if (mode_ == "no-targets") return Notify(request, None);
      std::vector<Atom> targets{atoms_.Targets, atoms_.Utf8String};
      if (mode_ == "silent-text") {
        targets.insert(targets.end(), {atoms_.MimeUtf8, XA_STRING, atoms_.Text});
      }
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
      return Notify(request, property);
    }
    if (mode_ == "silent-text") return;
    if (mode_ == "no-targets") {
      if (request.target != XA_STRING) return Notify(request, None);
      Send(request.requestor, property, XA_STRING, text_);
      return Notify(request, property);
    }
    if (request.target != atoms_.Utf8String) return Notify(request, None);
    StartTransfer(request, property);
  }

  void StartTransfer(const XSelectionRequestEvent& request, Atom property) {
    transfer_ = TTransfer{request.requestor, property, atoms_.Utf8String, {}, 0};
    const std::size_t chunks = 5;
    const std::size_t size = (text_.size() + chunks - 1) / chunks;
    for (std::size_t at = 0; at < text_.size(); at += size) {
      transfer_.Chunks.push_back(text_.substr(at, size));
    }
    transfer_.Chunks.emplace_back();
    XSelectInput(display_, request.requestor, PropertyChangeMask);
    long total = long(text_.size());
    XChangeProperty(display_, request.requestor, property, atoms_.Incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&total), 1);
    Notify(request, property);
  }

  void ChunkDeleted(const XPropertyEvent& event) {
    if (event.window != transfer_.Requestor || event.atom != transfer_.Property ||
        event.state != PropertyDelete || transfer_.Next >= transfer_.Chunks.size()) {
      return;
    }
    if (mode_ == "dies-mid-transfer" && transfer_.Next == 1) _exit(0);
    if (mode_ == "slow-chunks" && transfer_.Next > 0) usleep(600'000);
    Send(transfer_.Requestor, transfer_.Property, transfer_.Type,
         transfer_.Chunks[transfer_.Next++]);
  }

  void Send(Window requestor, Atom property, Atom type, std::string_view bytes) {
    XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    XFlush(display_);
  }

  void Notify(const XSelectionRequestEvent& request, Atom property) {
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(display_, request.requestor, False, NoEventMask, &notify);
    XFlush(display_);
  }

  Display* display_;
  TAtoms atoms_;
  std::string mode_;
  std::string text_;
  Window window_;
  TTransfer transfer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MODE < text\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  std::string text;
  if (mode != "silent-text" && mode != "deaf") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: no X display\n", argv[0]);
    return 2;
  }
  return TOwner(display, mode, std::move(text)).Run();
}
