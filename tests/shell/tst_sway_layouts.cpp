// SPDX-License-Identifier: GPL-3.0-or-later
// The layout switch through sway's IPC, against a fake sway on a local
// socket that answers in pieces, breaks off, or says nothing at all.
#include <functional>
#include <memory>

#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include "platform/layout_keeper.h"
#include "platform/sway/i3_ipc.h"
#include "platform/sway/sway_layouts.h"

namespace {

// What the fake sends for one request: the pieces of its reply, written
// one after another with a pause, so that the client reads them apart.
struct TAnswer {
  // Each piece goes out in its own write, with a 20 ms pause after it. An empty list sends nothing
  // at all.
  QByteArrayList Pieces;
  // When set, Answer disconnects once the pieces are written and returns false, so Serve stops
  // reading from that connection.
  bool Close = false;  // breaks the connection after the pieces
};

// Serves the i3-ipc protocol on its own thread: the client under test
// blocks the test's thread while it waits for a reply.
class TFakeSway : public QThread {
 public:
  using TResponder = std::function<TAnswer(const TI3IpcMessage&)>;

  // Blocks on ready_ until run has called listen, so a client built right after the constructor
  // finds the socket in place. The socket lives in a fresh temporary directory.
  explicit TFakeSway(TResponder responder) : responder_(std::move(responder)) {
    path_ = dir_.filePath(QStringLiteral("sway-ipc.sock"));
    start();
    ready_.acquire();
  }
  // run checks stop_ between its 20 ms waits for a connection. A Serve in progress returns only
  // after its one-second read wait runs out or the connection closes, so wait() can take that
  // long.
  ~TFakeSway() override {
    stop_ = true;
    wait();
  }
  QString Path() const { return path_; }
  // Answer appends from the server thread, so the list is copied under the same mutex.
  QByteArrayList Commands() const {
    QMutexLocker lock(&mutex_);
    return commands_;
  }

 protected:
  // Serves one connection at a time on this thread. The unique_ptr deletes the socket when Serve
  // returns, which ends that connection.
  void run() override {
    QLocalServer server;
    server.listen(path_);
    ready_.release();
    while (!stop_) {
      if (!server.waitForNewConnection(20)) continue;
      std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
      Serve(*socket);
    }
  }

 private:
  // Each request is answered from bytes already buffered before it waits for more, so two requests
  // that arrive in one read both get answers. It returns on bad framing, on a second of silence or
  // a peer that has gone, or after an answer that closes.
  void Serve(QLocalSocket& socket) {
    TI3IpcDecoder decoder;
    for (;;) {
      TI3IpcMessage request;
      const auto status = decoder.Take(request);
      if (status == TI3IpcDecoder::TStatus::Invalid) return;
      if (status == TI3IpcDecoder::TStatus::Complete) {
        if (!Answer(socket, request)) return;
        continue;
      }
      // This is false both on timeout and when the client disconnects. Both end the connection.
      if (!socket.waitForReadyRead(1000)) return;
      decoder.Append(socket.readAll());
    }
  }

  // RUN_COMMAND payloads are recorded before the responder runs, so Commands shows every command
  // that was sent, even one whose reply is broken.
  bool Answer(QLocalSocket& socket, const TI3IpcMessage& request) {
    if (request.Type == static_cast<std::uint32_t>(TI3IpcType::RunCommand)) {
      QMutexLocker lock(&mutex_);
      commands_.append(request.Payload);
    }
    const TAnswer answer = responder_(request);
    for (const QByteArray& piece : answer.Pieces) {
      socket.write(piece);
      socket.waitForBytesWritten(1000);
      // Flushing each piece and then sleeping keeps the pieces in separate reads, so the client
      // has to reassemble a message that arrives in parts.
      QThread::msleep(20);
    }
    if (answer.Close) socket.disconnectFromServer();
    return !answer.Close;
  }

  TResponder responder_;
  QTemporaryDir dir_;
  QString path_;
  QSemaphore ready_;
  // Atomic because the test thread writes it and the server thread reads it.
  std::atomic<bool> stop_ = false;
  mutable QMutex mutex_;
  QByteArrayList commands_;
};

// The reply is a single piece framed with the given message type, with no close after it.
TAnswer Whole(TI3IpcType type, const QByteArray& payload) {
  return {{EncodeI3IpcMessage(type, payload)}};
}

// A sway with two keyboards that each keep their own layout, and one
// without Russian; RUN_COMMAND selects as sway does.
class TSwayKeyboards {
 public:
  // Index into this keyboard's names, "English (US)" then "Russian". It starts on English. Usb
  // lists them the other way round, so its starting 1 is also English.
  int Laptop = 0;  // us, ru
  int Usb = 1;     // ru, us

  // Any request that is not GET_INPUTS is read as a command list split at ';'. Each part matches
  // the unanchored pattern or fails, and results get one entry per part, in order. The test's
  // two-part command gives [{"success": true},{"success": true}] and sets Laptop=1, Usb=0.
  TAnswer operator()(const TI3IpcMessage& request) {
    if (request.Type == static_cast<std::uint32_t>(TI3IpcType::GetInputs)) {
      return Whole(TI3IpcType::GetInputs, Inputs());
    }
    static const QRegularExpression command(
        QStringLiteral("input \"([^\"]+)\" xkb_switch_layout (\\d+)"));
    QByteArray results = "[";
    for (const QString& one : QString::fromUtf8(request.Payload).split(u';')) {
      const QRegularExpressionMatch match = command.match(one);
      const bool known = match.hasMatch() && Select(match.captured(1), match.captured(2).toInt());
      // While results still holds only "[" (size 1), no comma goes before the first entry.
      results += QByteArray(results.size() > 1 ? "," : "") +
                 (known ? R"({"success": true})" : R"({"success": false})");
    }
    return Whole(TI3IpcType::RunCommand, results + "]");
  }

 private:
  // Only the two keyboards that have Russian accept a switch. Any other identifier counts as a
  // failed command. The index is stored without a range check.
  bool Select(const QString& identifier, int index) {
    if (identifier == QLatin1String("1:1:AT_keyboard"))
      Laptop = index;
    else if (identifier == QLatin1String("2:2:USB_keyboard"))
      Usb = index;
    else
      return false;
    return true;
  }
  // A pointer and the German-only Pad are among the inputs. The switch test expects commands for
  // the two keyboards only.
  QByteArray Inputs() const {
    return R"~([{"identifier": "1:1:AT_keyboard", "type": "keyboard",
                 "xkb_layout_names": ["English (US)", "Russian"],
                 "xkb_active_layout_index": )~" +
           QByteArray::number(Laptop) + R"~(},
               {"identifier": "3:3:Pointer", "type": "pointer"},
               {"identifier": "2:2:USB_keyboard", "type": "keyboard",
                "xkb_layout_names": ["Russian", "English (US)"],
                "xkb_active_layout_index": )~" +
           QByteArray::number(Usb) + R"~(},
               {"identifier": "4:4:Pad", "type": "keyboard",
                "xkb_layout_names": ["German"], "xkb_active_layout_index": 0}])~";
  }
};

}  // namespace

// This registration lets TAnswer serve as a QTest data column.
Q_DECLARE_METATYPE(TAnswer)

class TestSwayLayouts : public QObject {
  Q_OBJECT

 private slots:
  void readsEveryKeyboardWithRussian();
  void switchesEachKeyboardAndGivesBack();
  void refusedCommandIsAFailure();
  void brokenRepliesReadNothing_data();
  void brokenRepliesReadNothing();
  void noSwayReadsNothing();
};

void TestSwayLayouts::readsEveryKeyboardWithRussian() {
  const QByteArray inputs = EncodeI3IpcMessage(TI3IpcType::GetInputs,
                                               R"~([{"identifier": "1:1:kbd", "type": "keyboard",
                              "xkb_layout_names": ["English (US)", "Russian"],
                              "xkb_active_layout_index": 0}])~");
  TFakeSway sway([&](const TI3IpcMessage&) {
    // A 4-byte first piece stops inside the 6-byte magic, and the 20-byte piece runs past the
    // 14-byte header into the payload, so Read must join three reads.
    return TAnswer{{inputs.left(4), inputs.mid(4, 20), inputs.mid(24)}};
  });
  TSwayLayoutSelector selector(sway.Path());
  const std::optional<TLayoutState> state = selector.Read();
  QVERIFY(state);
  // Active is the keyboard's current index, 0. Russian is the position of "Russian" in its names,
  // 1.
  QVERIFY(state->Active == TLayoutChoice({{"1:1:kbd", 0}}));
  QVERIFY(state->Russian == TLayoutChoice({{"1:1:kbd", 1}}));
}

// Once the keeper is active, SwitchToRussian sends both keyboards in one command, joined by "; ".
// Going inactive restores what was read before (Laptop 0, Usb 1). Becoming active again selects
// Russian once more.
void TestSwayLayouts::switchesEachKeyboardAndGivesBack() {
  auto keyboards = std::make_shared<TSwayKeyboards>();
  TFakeSway sway([keyboards](const TI3IpcMessage& request) { return (*keyboards)(request); });
  TLayoutKeeper keeper(std::make_unique<TSwayLayoutSelector>(sway.Path()));
  keeper.ApplicationStateChanged(Qt::ApplicationActive);

  keeper.SwitchToRussian();
  // Exactly one RUN_COMMAND appears, because the GET_INPUTS reads are not recorded.
  QCOMPARE(sway.Commands(), QByteArrayList{R"(input "1:1:AT_keyboard" xkb_switch_layout 1; )"
                                           R"(input "2:2:USB_keyboard" xkb_switch_layout 0)"});
  QCOMPARE(keyboards->Laptop, 1);
  QCOMPARE(keyboards->Usb, 0);
  keeper.ApplicationStateChanged(Qt::ApplicationInactive);
  QCOMPARE(keyboards->Laptop, 0);
  QCOMPARE(keyboards->Usb, 1);
  keeper.ApplicationStateChanged(Qt::ApplicationActive);
  QCOMPARE(keyboards->Laptop, 1);
  QCOMPARE(keyboards->Usb, 0);
}

void TestSwayLayouts::refusedCommandIsAFailure() {
  TFakeSway sway([](const TI3IpcMessage&) {
    return Whole(TI3IpcType::RunCommand,
                 R"([{"success": true}, {"success": false, "error": "no"}])");
  });
  TSwayLayoutSelector selector(sway.Path());
  // One false entry among two makes the whole Select fail. An empty choice succeeds without
  // connecting, so the count stays at 1.
  QVERIFY(!selector.Select({{"1:1:a", 1}, {"2:2:b", 1}}));
  QVERIFY(selector.Select({}));  // nothing to select: no call
  QCOMPARE(sway.Commands().size(), 1);
}

void TestSwayLayouts::brokenRepliesReadNothing_data() {
  QTest::addColumn<TAnswer>("answer");
  const QByteArray reply = EncodeI3IpcMessage(TI3IpcType::GetInputs, "[]");
  // The reply is one byte short and the connection closes. In the next rows, the magic is corrupt,
  // the framing is right but the type is RUN_COMMAND, the fake closes silently, or it stays open
  // and silent until the client's own time limit.
  QTest::addRow("short read") << TAnswer{{reply.chopped(1)}, true};
  QTest::addRow("wrong magic") << TAnswer{{"i3-ipX" + reply.mid(6)}};
  QTest::addRow("reply to another request") << Whole(TI3IpcType::RunCommand, "[]");
  QTest::addRow("closed without a word") << TAnswer{{}, true};
  QTest::addRow("no reply in time") << TAnswer{};
}

void TestSwayLayouts::brokenRepliesReadNothing() {
  QFETCH(TAnswer, answer);
  TFakeSway sway([&](const TI3IpcMessage&) { return answer; });
  TSwayLayoutSelector selector(sway.Path());
  QVERIFY(!selector.Read());
}

void TestSwayLayouts::noSwayReadsNothing() {
  QTemporaryDir dir;
  // No socket exists at this path, so Read and Select must both fail without waiting on a server.
  TSwayLayoutSelector selector(dir.filePath(QStringLiteral("none.sock")));
  QVERIFY(!selector.Read());
  QVERIFY(!selector.Select({{"1:1:a", 1}}));
}

QTEST_MAIN(TestSwayLayouts)
#include "tst_sway_layouts.moc"
