// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_selection_reader.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "setconv/errors.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void ThrowUnreadable() { throw setconv::Error("Cannot open clipboard"); }

struct TDisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Xlib reports an error of any connection to one handler for the whole
// process, and its default one ends the process. The owner's window may go
// at any moment, so that a request about it fails: such errors are ours to
// ignore while we read.
class TIgnoredErrors {
 public:
  TIgnoredErrors() : previous_(XSetErrorHandler(&Ignore)) {}
  ~TIgnoredErrors() { XSetErrorHandler(previous_); }
  TIgnoredErrors(const TIgnoredErrors&) = delete;
  TIgnoredErrors& operator=(const TIgnoredErrors&) = delete;

 private:
  static int Ignore(Display*, XErrorEvent*) { return 0; }
  int (*previous_)(Display*, XErrorEvent*);
};

// A property's value as Xlib gives it: for format 32 each item is a long.
struct TValue {
  Atom Type = None;
  int Format = 0;
  std::string Bytes;
};

std::size_t ItemSize(int format) {
  switch (format) {
    case 16:
      return sizeof(short);
    case 32:
      return sizeof(long);
    default:
      return 1;
  }
}

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string utf8;
  utf8.reserve(latin1.size() + latin1.size() / 8);
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// The atoms this reader uses, interned in one round trip.
struct TAtoms {
  Atom Clipboard, Property, Targets, Incr, Utf8String, MimeUtf8, MimeUtf8Upper, String, Text,
      MimePlain;

  explicit TAtoms(Display* display) {
    const char* names[] = {"CLIPBOARD",
                           "PELLAMAR_SELECTION",
                           "TARGETS",
                           "INCR",
                           "UTF8_STRING",
                           "text/plain;charset=utf-8",
                           "text/plain;charset=UTF-8",
                           "STRING",
                           "TEXT",
                           "text/plain"};
    Atom atoms[std::size(names)];
    XInternAtoms(display, const_cast<char**>(names), int(std::size(names)), False, atoms);
    Clipboard = atoms[0];
    Property = atoms[1];
    Targets = atoms[2];
    Incr = atoms[3];
    Utf8String = atoms[4];
    MimeUtf8 = atoms[5];
    MimeUtf8Upper = atoms[6];
    String = atoms[7];
    Text = atoms[8];
    MimePlain = atoms[9];
  }

  // The text formats, best first.
  std::vector<Atom> TextTargets() const {
    return {Utf8String, MimeUtf8, MimeUtf8Upper, String, Text, MimePlain};
  }
  bool IsLatin1(Atom target) const { return target == String || target == Text; }
};

class TClipboardReader {
 public:
  TClipboardReader(Display* display, std::chrono::milliseconds silence)
      : display_(display),
        silence_(silence),
        atoms_(display),
        requestor_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {
    XSelectInput(display_, requestor_, PropertyChangeMask);
  }
  ~TClipboardReader() { XDestroyWindow(display_, requestor_); }
  TClipboardReader(const TClipboardReader&) = delete;
  TClipboardReader& operator=(const TClipboardReader&) = delete;

  std::string Read();

 private:
  bool WatchOwner();
  std::vector<Atom> OfferedTextTargets(const TValue& targets) const;
  std::string Utf8Of(Atom target, TValue text) const;
  std::optional<TValue> Convert(Atom target);
  TValue ReadProperty();
  TValue TakeProperty();
  TValue TakeIncrementally(std::size_t sizeHint);
  XEvent NextOwnerEvent();
  void RestartDeadline() { deadline_ = Clock::now() + silence_; }

  Display* display_;
  std::chrono::milliseconds silence_;
  TAtoms atoms_;
  Window requestor_;
  Window owner_ = None;
  Clock::time_point deadline_;
};

std::string TClipboardReader::Read() {
  if (!WatchOwner()) return {};
  const std::optional<TValue> targets = Convert(atoms_.Targets);
  // An owner too old to list its formats is asked for the usual two.
  const bool listed = targets && targets->Format == 32;
  const std::vector<Atom> candidates =
      listed ? OfferedTextTargets(*targets) : std::vector<Atom>{atoms_.Utf8String, atoms_.String};
  for (const Atom target : candidates) {
    if (std::optional<TValue> text = Convert(target); text && text->Format == 8) {
      return Utf8Of(target, std::move(*text));
    }
  }
  // It said it holds text, and sent none.
  if (listed && !candidates.empty()) ThrowUnreadable();
  return {};
}

// The owner's window goes with the owner; its destruction tells us that
// the owner is gone while we wait for it.
bool TClipboardReader::WatchOwner() {
  owner_ = XGetSelectionOwner(display_, atoms_.Clipboard);
  if (owner_ == None) return false;
  XSelectInput(display_, owner_, StructureNotifyMask);
  // Had the window gone before that, the selection would have lost it as
  // its owner: the clipboard changed hands while we looked.
  if (XGetSelectionOwner(display_, atoms_.Clipboard) != owner_) {
    ThrowUnreadable();
  }
  return true;
}

std::vector<Atom> TClipboardReader::OfferedTextTargets(const TValue& targets) const {
  std::vector<Atom> offered(targets.Bytes.size() / sizeof(Atom));
  std::memcpy(offered.data(), targets.Bytes.data(), offered.size() * sizeof(Atom));
  std::vector<Atom> text;
  for (const Atom target : atoms_.TextTargets()) {
    if (std::find(offered.begin(), offered.end(), target) != offered.end()) {
      text.push_back(target);
    }
  }
  return text;
}

std::string TClipboardReader::Utf8Of(Atom target, TValue text) const {
  if (atoms_.IsLatin1(target) && text.Type != atoms_.Utf8String) {
    return Latin1ToUtf8(text.Bytes);
  }
  return std::move(text.Bytes);
}

// Empty when the owner refuses the target.
std::optional<TValue> TClipboardReader::Convert(Atom target) {
  XConvertSelection(display_, atoms_.Clipboard, target, atoms_.Property, requestor_, CurrentTime);
  RestartDeadline();
  for (;;) {
    const XEvent event = NextOwnerEvent();
    if (event.type != SelectionNotify) continue;  // the property, set first
    if (event.xselection.property == None) return std::nullopt;
    return TakeProperty();
  }
}

// Reads the whole property and deletes it; Xlib hands it in one buffer.
TValue TClipboardReader::ReadProperty() {
  constexpr long kWholeProperty = 0x1FFFFFFF;  // in 32-bit units
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, requestor_, atoms_.Property, 0, kWholeProperty, True,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
    ThrowUnreadable();
  }
  const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, &XFree);
  TValue value{type, format, {}};
  if (data != nullptr) {
    value.Bytes.assign(reinterpret_cast<char*>(data), count * ItemSize(format));
  }
  return value;
}

TValue TClipboardReader::TakeProperty() {
  TValue value = ReadProperty();
  if (value.Type != atoms_.Incr) return value;
  long sizeHint = 0;
  if (value.Format == 32 && value.Bytes.size() >= sizeof(long)) {
    std::memcpy(&sizeHint, value.Bytes.data(), sizeof(long));
  }
  return TakeIncrementally(std::size_t(std::max(sizeHint, 0L)));
}

// The owner sends a large value in chunks, each once we have deleted the
// one before; an empty chunk ends it. The size it announces is a lower
// bound, trusted only as far as the largest set.
TValue TClipboardReader::TakeIncrementally(std::size_t sizeHint) {
  constexpr std::size_t kLargestReservation = 64u << 20;
  TValue value;
  value.Bytes.reserve(std::min(sizeHint, kLargestReservation));
  for (;;) {
    const XEvent event = NextOwnerEvent();
    if (event.type != PropertyNotify) continue;
    const TValue chunk = ReadProperty();
    if (chunk.Bytes.empty()) return value;
    value.Type = chunk.Type;
    value.Format = chunk.Format;
    value.Bytes += chunk.Bytes;
  }
}

// The next event that the owner caused: an answer, or a new chunk on our
// property. Each restarts the wait.
XEvent TClipboardReader::NextOwnerEvent() {
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == DestroyNotify && event.xdestroywindow.window == owner_) {
        ThrowUnreadable();
      }
      const bool answer = event.type == SelectionNotify && event.xselection.requestor == requestor_;
      const bool newChunk = event.type == PropertyNotify && event.xproperty.window == requestor_ &&
                            event.xproperty.atom == atoms_.Property &&
                            event.xproperty.state == PropertyNewValue;
      if (answer || newChunk) {
        RestartDeadline();
        return event;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) ThrowUnreadable();
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    if (poll(&connection, 1, int(left.count())) < 0 && errno != EINTR) {
      ThrowUnreadable();
    }
  }
}

}  // namespace

std::string ReadX11ClipboardText(const char* displayName, std::chrono::milliseconds silence) {
  const TIgnoredErrors ignored;
  const std::unique_ptr<Display, TDisplayCloser> display(XOpenDisplay(displayName));
  if (!display) ThrowUnreadable();
  TClipboardReader reader(display.get(), silence);
  return reader.Read();
}
