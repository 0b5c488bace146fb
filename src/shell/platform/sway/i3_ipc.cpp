// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sway/i3_ipc.h"

#include <cstring>

namespace {

constexpr QByteArrayView kMagic("i3-ipc");
// Fourteen bytes: the six magic bytes, then the payload length and the type, four bytes each.
constexpr qsizetype kHeaderSize = 6 + 2 * sizeof(std::uint32_t);
// A GET_INPUTS reply is a few kilobytes per device.
constexpr std::uint32_t kMaxPayload = 16 * 1024 * 1024;

// The bytes are copied in host byte order, as the framing requires; no conversion to network order
// is done.
void AppendNumber(QByteArray& bytes, std::uint32_t number) {
  char raw[sizeof number];
  std::memcpy(raw, &number, sizeof number);
  bytes.append(raw, sizeof raw);
}

std::uint32_t NumberAt(const QByteArray& bytes, qsizetype offset) {
  std::uint32_t number = 0;
  std::memcpy(&number, bytes.constData() + offset, sizeof number);
  return number;
}

}  // namespace

QByteArray EncodeI3IpcMessage(TI3IpcType type, QByteArrayView payload) {
  QByteArray bytes;
  bytes.reserve(kHeaderSize + payload.size());
  bytes.append(kMagic);
  AppendNumber(bytes, static_cast<std::uint32_t>(payload.size()));
  AppendNumber(bytes, static_cast<std::uint32_t>(type));
  bytes.append(payload);
  return bytes;
}

void TI3IpcDecoder::Append(QByteArrayView bytes) { buffer_.append(bytes); }

TI3IpcDecoder::TStatus TI3IpcDecoder::Take(TI3IpcMessage& message) {
  // The magic is compared over only as many bytes as have arrived. A wrong first byte gives
  // Invalid at once, while "i3-" alone matches the first three bytes and goes on to give
  // Incomplete.
  const qsizetype magicSeen = qMin(buffer_.size(), kMagic.size());
  if (QByteArrayView(buffer_).first(magicSeen) != kMagic.first(magicSeen)) {
    return TStatus::Invalid;
  }
  if (buffer_.size() < kHeaderSize) return TStatus::Incomplete;
  const std::uint32_t length = NumberAt(buffer_, kMagic.size());
  if (length > kMaxPayload) return TStatus::Invalid;
  // Example: a length of 10 with 20 bytes buffered leaves 6 payload bytes, which is fewer than 10,
  // so the status is Incomplete.
  if (buffer_.size() - kHeaderSize < static_cast<qsizetype>(length)) {
    return TStatus::Incomplete;
  }
  message.Type = NumberAt(buffer_, kMagic.size() + sizeof(std::uint32_t));
  message.Payload = buffer_.mid(kHeaderSize, length);
  // Only this message is removed; any bytes after it stay buffered for the next Take.
  buffer_.remove(0, kHeaderSize + length);
  return TStatus::Complete;
}
