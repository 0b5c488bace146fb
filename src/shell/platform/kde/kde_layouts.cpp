// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kde/kde_layouts.h"

#include <utility>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kService = QStringLiteral("org.kde.keyboard");
const QString kPath = QStringLiteral("/Layouts");
const QString kInterface = QStringLiteral("org.kde.KeyboardLayouts");

// D-Bus waits 25 seconds by default, which would freeze the window. The
// calls are made as plain messages because a QDBusInterface introspects the
// service in its constructor, outside any time limit we set.
constexpr int kTimeLimitMs = 500;

QDBusMessage Call(const QDBusConnection& bus, const QDBusMessage& message) {
  // QDBus::Block waits for the reply without running the event loop; a reply that is late past the
  // limit comes back as an error message, which callers treat as failure.
  return bus.call(message, QDBus::Block, kTimeLimitMs);
}

QDBusMessage CallLayouts(const QDBusConnection& bus, const QString& method,
                         const QVariantList& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  message.setArguments(arguments);
  return Call(bus, message);
}

// The reply's one argument, when it has that D-Bus signature.
std::optional<QVariant> OnlyArgument(const QDBusMessage& reply, const QString& signature) {
  // An error reply, a timeout or a reply of any other shape all give none, so callers check only
  // the optional.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != signature ||
      reply.arguments().size() != 1) {
    return std::nullopt;
  }
  return reply.arguments().constFirst();
}

std::optional<std::vector<TKdeLayoutName>> LayoutsList(const QDBusConnection& bus) {
  const std::optional<QVariant> list =
      OnlyArgument(CallLayouts(bus, QStringLiteral("getLayoutsList")), QStringLiteral("a(sss)"));
  if (!list) return std::nullopt;
  const auto argument = list->value<QDBusArgument>();
  std::vector<TKdeLayoutName> layouts;
  // The signature was checked as a(sss) above, so every element is read as a structure of three
  // strings.
  argument.beginArray();
  while (!argument.atEnd()) {
    TKdeLayoutName layout;
    argument.beginStructure();
    argument >> layout.ShortName >> layout.Variant >> layout.LongName;
    argument.endStructure();
    layouts.push_back(layout);
  }
  argument.endArray();
  return layouts;
}

std::optional<int> ActiveLayout(const QDBusConnection& bus) {
  const std::optional<QVariant> index =
      OnlyArgument(CallLayouts(bus, QStringLiteral("getLayout")), QStringLiteral("u"));
  if (!index) return std::nullopt;
  // Read compares this index with positions in the list that getLayoutsList returned.
  return static_cast<int>(index->toUInt());
}

}  // namespace

std::optional<int> RussianKdeLayoutIndex(const std::vector<TKdeLayoutName>& layouts) {
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    // The first match wins, so with two Russian layouts the lower index is chosen; a long name
    // such as "Russian (phonetic)" still counts when the short name differs.
    if (layouts[i].ShortName == QLatin1String("ru") ||
        IsRussianGroupName(layouts[i].LongName.toStdString())) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

bool KdeKeyboardServicePresent(const QDBusConnection& bus) {
  // A disconnected bus, a timeout or a reply that is not one boolean all count as absent.
  if (!bus.isConnected()) return false;
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  // Asks the bus daemon whether any process owns the keyboard service's name.
  message.setArguments({kService});
  const std::optional<QVariant> owned = OnlyArgument(Call(bus, message), QStringLiteral("b"));
  return owned && owned->toBool();
}

// The comparison is exact, so an empty mode, which KdeSwitchMode gives when the key is missing,
// counts as global.
bool KdeSwitchModeIsPerWindow(const QString& switchMode) {
  // "WinClass" is how kxkbrc spells the policy that Plasma's settings call
  // "Application".
  return switchMode == QLatin1String("Window") || switchMode == QLatin1String("WinClass") ||
         switchMode == QLatin1String("Application");
}

QString KdeSwitchMode() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // In INI format "Layout/SwitchMode" is key SwitchMode of group [Layout]; a missing file or key
  // gives an empty string.
  const QSettings kxkbrc(folder + QStringLiteral("/kxkbrc"), QSettings::IniFormat);
  return kxkbrc.value(QStringLiteral("Layout/SwitchMode")).toString();
}

TKdeLayoutSelector::TKdeLayoutSelector(QDBusConnection bus) : bus_(std::move(bus)) {}

std::optional<TLayoutState> TKdeLayoutSelector::Read() {
  // The list is read before the active index; if either call fails, the state is none.
  const std::optional<std::vector<TKdeLayoutName>> layouts = LayoutsList(bus_);
  if (!layouts) return std::nullopt;
  const std::optional<int> active = ActiveLayout(bus_);
  if (!active) return std::nullopt;
  TLayoutState state;
  // Plasma keeps one layout for all keyboards, so each choice is one entry with an empty keyboard
  // name, and Active equals Russian exactly when the indices match.
  state.Active = {{QString(), *active}};
  // With no Russian layout, Russian stays empty, which callers take as nothing to select.
  if (const std::optional<int> russian = RussianKdeLayoutIndex(*layouts)) {
    state.Russian = {{QString(), *russian}};
  }
  return state;
}

bool TKdeLayoutSelector::Select(const TLayoutChoice& choice) {
  // Only a one-entry choice with a non-negative index is sent, the shape that Read produces.
  if (choice.size() != 1 || choice.front().Index < 0) return false;
  const QDBusMessage reply =
      CallLayouts(bus_, QStringLiteral("setLayout"), {static_cast<uint>(choice.front().Index)});
  // Plasma answers whether the index was one of its layouts; a service
  // that answers nothing has done it.
  if (reply.type() == QDBusMessage::ReplyMessage && reply.signature().isEmpty()) {
    return true;
  }
  // Otherwise the reply must be one boolean; any other reply counts as failure.
  const std::optional<QVariant> done = OnlyArgument(reply, QStringLiteral("b"));
  return done && done->toBool();
}
