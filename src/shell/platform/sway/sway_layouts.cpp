// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sway/sway_layouts.h"

#include <algorithm>
#include <utility>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include "platform/sway/i3_ipc.h"

namespace {

// The whole exchange runs on the user-interface thread.
constexpr int kTimeLimitMs = 500;

// For this finite deadline the value is 0 once it has expired, so a wait given that value returns
// at once.
int Remaining(const QDeadlineTimer& deadline) { return static_cast<int>(deadline.remainingTime()); }

// Only the first matching name counts. With no Russian name the keyboard is skipped by the caller.
std::optional<int> RussianIndex(const QJsonArray& layoutNames) {
  for (qsizetype i = 0; i < layoutNames.size(); ++i) {
    if (IsRussianGroupName(layoutNames[i].toString().toStdString())) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// The input must be of type "keyboard", with a string identifier, a numeric active index and a
// Russian layout name; anything else gives nullopt. A fractional index would be truncated by
// toInt.
std::optional<TSwayKeyboard> RussianKeyboard(const QJsonObject& input) {
  if (input.value(QLatin1String("type")).toString() != QLatin1String("keyboard")) {
    return std::nullopt;
  }
  const QJsonValue identifier = input.value(QLatin1String("identifier"));
  const QJsonValue active = input.value(QLatin1String("xkb_active_layout_index"));
  const std::optional<int> russian =
      RussianIndex(input.value(QLatin1String("xkb_layout_names")).toArray());
  if (!identifier.isString() || !active.isDouble() || !russian) {
    return std::nullopt;
  }
  return TSwayKeyboard{identifier.toString(), active.toInt(), *russian};
}

// An empty identifier is refused as well, since the quoted command would then name no device.
bool Quotable(const QString& identifier) {
  return !identifier.isEmpty() && std::none_of(identifier.begin(), identifier.end(), [](QChar c) {
    // Inside double quotes sway takes everything else literally; a
    // backslash or a quote could end the quoted text, a dollar sign
    // starts a variable of the user's configuration.
    return c == u'"' || c == u'\\' || c == u'$' || c.category() == QChar::Other_Control;
  });
}

// The connect, the write and the reply share the one 500 ms deadline, so a slow connect leaves
// less time to read. Any failure, short reply or reply of another type gives nullopt.
std::optional<QByteArray> Call(const QString& socketPath, TI3IpcType type,
                               const QByteArray& payload) {
  const QDeadlineTimer deadline(kTimeLimitMs);
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(Remaining(deadline))) return std::nullopt;
  socket.write(EncodeI3IpcMessage(type, payload));
  // A single write may leave bytes queued, so the wait repeats until the queue is empty or the
  // deadline fails it.
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(Remaining(deadline))) return std::nullopt;
  }
  TI3IpcDecoder decoder;
  TI3IpcMessage reply;
  for (;;) {
    // The first read may be empty. Take then reports Incomplete: an empty buffer matches zero
    // bytes of magic and is shorter than the header.
    decoder.Append(socket.readAll());
    switch (decoder.Take(reply)) {
      case TI3IpcDecoder::TStatus::Complete:
        // Sway answers with the type of the request, so a different type means the exchange went
        // wrong.
        if (reply.Type != static_cast<std::uint32_t>(type)) return std::nullopt;
        return reply.Payload;
      case TI3IpcDecoder::TStatus::Invalid:
        return std::nullopt;
      case TI3IpcDecoder::TStatus::Incomplete:
        break;
    }
    // A closed connection or the deadline: the reply stays short.
    if (deadline.hasExpired() || !socket.waitForReadyRead(Remaining(deadline))) {
      return std::nullopt;
    }
  }
}

// The reply holds one result object per command. An empty array, unparsable JSON, or any result
// without success set to true counts as failure.
bool AllSucceeded(const QByteArray& runCommandReply) {
  const QJsonArray results = QJsonDocument::fromJson(runCommandReply).array();
  return !results.isEmpty() &&
         std::all_of(results.begin(), results.end(), [](const QJsonValue& result) {
           return result.toObject().value(QLatin1String("success")).toBool();
         });
}

}  // namespace

// A reply that is not a JSON array parses to an empty array here, so it yields no keyboards.
std::vector<TSwayKeyboard> SwayRussianKeyboards(const QByteArray& inputsJson) {
  std::vector<TSwayKeyboard> keyboards;
  for (const auto& input : QJsonDocument::fromJson(inputsJson).array()) {
    const std::optional<TSwayKeyboard> keyboard = RussianKeyboard(input.toObject());
    // A keyboard whose identifier cannot be quoted is dropped here, because Select could build no
    // command for it.
    if (!keyboard || !Quotable(keyboard->Identifier)) continue;
    // Devices of one kind share an identifier; one command serves them all.
    const bool known = std::any_of(keyboards.begin(), keyboards.end(), [&](const TSwayKeyboard& k) {
      return k.Identifier == keyboard->Identifier;
    });
    // The first keyboard with a given identifier is kept; later ones are dropped even if their
    // indexes differ.
    if (!known) keyboards.push_back(*keyboard);
  }
  return keyboards;
}

std::optional<QByteArray> SwaySwitchCommand(const QString& identifier, int index) {
  if (!Quotable(identifier) || index < 0) return std::nullopt;
  // Example: the identifier 1:1:AT with index 1 gives the command input "1:1:AT" xkb_switch_layout
  // 1.
  return "input \"" + identifier.toUtf8() + "\" xkb_switch_layout " + QByteArray::number(index);
}

TSwayLayoutSelector::TSwayLayoutSelector(QString socketPath) : socketPath_(std::move(socketPath)) {}

// nullopt means the IPC call failed. A successful call with no Russian keyboards gives an empty
// state instead.
std::optional<TLayoutState> TSwayLayoutSelector::Read() {
  const std::optional<QByteArray> inputs = Call(socketPath_, TI3IpcType::GetInputs, {});
  if (!inputs) return std::nullopt;
  TLayoutState state;
  for (const TSwayKeyboard& keyboard : SwayRussianKeyboards(*inputs)) {
    state.Active.push_back({keyboard.Identifier, keyboard.ActiveIndex});
    state.Russian.push_back({keyboard.Identifier, keyboard.RussianIndex});
  }
  return state;
}

// All commands are built before any is sent, so one unquotable identifier or negative index fails
// the whole choice with nothing changed. They then go together in one RUN_COMMAND, separated by ";
// ".
bool TSwayLayoutSelector::Select(const TLayoutChoice& choice) {
  QByteArrayList commands;
  for (const TKeyboardLayout& layout : choice) {
    const std::optional<QByteArray> command = SwaySwitchCommand(layout.Keyboard, layout.Index);
    if (!command) return false;
    commands.append(*command);
  }
  // An empty choice succeeds without opening a connection.
  if (commands.isEmpty()) return true;
  const std::optional<QByteArray> reply =
      Call(socketPath_, TI3IpcType::RunCommand, commands.join("; "));
  return reply && AllSucceeded(*reply);
}
