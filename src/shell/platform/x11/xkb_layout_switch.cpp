// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/xkb_layout_switch.h"

#include <memory>

#include "platform/x11/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// X11 has at most four keyboard groups; a fifth layout in the list is
// never one of them.
constexpr int kGroupCount = XkbNumKbdGroups;

// Skips index NUL-ended fields and returns the next one, up to its NUL or the end; empty when the
// text has fewer than index NULs. With "evdev\0pc105\0us,ru\0", index 2 gives "us,ru".
std::string_view NulField(std::string_view text, int index) {
  for (int i = 0; i < index; ++i) {
    const auto end = text.find('\0');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  return text.substr(0, text.find('\0'));
}

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

std::optional<int> GroupFromRulesNames(Display* display) {
  // Passing True looks up the atom without creating it, so a server that never set the property
  // gives None here.
  const Atom atom = XInternAtom(display, "_XKB_RULES_NAMES", True);
  if (atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Asks for up to 1024 32-bit units, that is 4096 bytes, of the root window's property as an
  // 8-bit STRING.
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, XA_STRING,
                         &type, &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  // Frees the reply on every return from here on, including the type and format checks below.
  const std::unique_ptr<unsigned char, XFreeDeleter> owner(data);
  if (type != XA_STRING || format != 8 || data == nullptr) return std::nullopt;
  return RussianGroupFromRulesNames(std::string_view(reinterpret_cast<const char*>(data), count));
}

struct KeyboardDeleter {
  void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};

// Walks the names the XKB server gives the four groups and returns the first group whose name
// IsRussianGroupName accepts.
std::optional<int> GroupFromGroupNames(Display* display) {
  const std::unique_ptr<XkbDescRec, KeyboardDeleter> keyboard(XkbAllocKeyboard());
  if (!keyboard) return std::nullopt;
  if (XkbGetNames(display, XkbGroupNamesMask, keyboard.get()) != Success ||
      keyboard->names == nullptr) {
    return std::nullopt;
  }
  for (int group = 0; group < kGroupCount; ++group) {
    const Atom atom = keyboard->names->groups[group];
    if (atom == None) continue;
    const std::unique_ptr<char, XFreeDeleter> name(XGetAtomName(display, atom));
    if (name && IsRussianGroupName(name.get())) return group;
  }
  return std::nullopt;
}

// Qt's X11 display, when it has the XKB extension.
Display* XkbDisplay() {
  Display* display = QtX11Display();
  if (display == nullptr) return nullptr;
  int opcode = 0, event = 0, error = 0;
  // XkbQueryExtension takes the library's version in and writes back the server's.
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
    return nullptr;
  }
  return display;
}

}  // namespace

std::optional<int> RussianGroupFromRulesNames(std::string_view property) {
  std::string_view layouts = NulField(property, 2);
  // Looks at the first kGroupCount comma-separated layouts only: "us,ru" tests "us", drops "us,",
  // then matches "ru" and returns 1.
  for (int group = 0; group < kGroupCount; ++group) {
    const auto comma = layouts.find(',');
    if (layouts.substr(0, comma) == "ru") return group;
    // The last layout has no comma after it, so the walk stops once it has been tested.
    if (comma == std::string_view::npos) break;
    layouts.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

std::optional<TLayoutState> TXkbLayoutSelector::Read() {
  Display* display = XkbDisplay();
  if (display == nullptr) return std::nullopt;
  XkbStateRec keyboard{};
  if (XkbGetState(display, XkbUseCoreKbd, &keyboard) != Success) {
    return std::nullopt;
  }
  TLayoutState state;
  state.Active = {{QString(), keyboard.locked_group}};
  std::optional<int> group = GroupFromRulesNames(display);
  // The group names are asked only when the rules names give no Russian group.
  if (!group) group = GroupFromGroupNames(display);
  if (group) state.Russian = {{QString(), *group}};
  return state;
}

bool TXkbLayoutSelector::Select(const TLayoutChoice& choice) {
  Display* display = XkbDisplay();
  if (display == nullptr || choice.size() != 1) return false;
  const int group = choice.front().Index;
  if (group < 0 || group >= kGroupCount) return false;
  // XkbLockGroup only queues the request and waits for no reply, so the flush is what sends it to
  // the server now.
  XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
  XFlush(display);
  return true;
}
