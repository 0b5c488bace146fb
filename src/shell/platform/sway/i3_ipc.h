// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QByteArrayView>

// The framing of sway's IPC, which it shares with i3: the six bytes
// "i3-ipc", the payload's length and the message type as 32-bit numbers in
// the machine's byte order, then the JSON payload.
enum class TI3IpcType : std::uint32_t { RunCommand = 0, GetInputs = 100 };

struct TI3IpcMessage {
  std::uint32_t Type = 0;
  QByteArray Payload;
};

QByteArray EncodeI3IpcMessage(TI3IpcType type, QByteArrayView payload);

// Gathers the bytes of a reply as they arrive, in reads of any size.
class TI3IpcDecoder {
 public:
  enum class TStatus { Incomplete, Complete, Invalid };

  void Append(QByteArrayView bytes);
  // Complete: the first whole message is taken into message. Invalid: the
  // bytes are no i3-ipc message (a wrong magic, or a length no reply of
  // ours reaches), and never will be.
  TStatus Take(TI3IpcMessage& message);

 private:
  QByteArray buffer_;
};
