// SPDX-License-Identifier: GPL-3.0-or-later

// The clipboard against a real X server, with owners of every kind: another
// program (xclip, with each text format alone), this program, none, and
// owners that misbehave (x11_clipboard_owner: deaf, silent after listing
// its formats, dying in the middle of a transfer, slow but steady).
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "fakes.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "platform/platform_services.h"
#include "platform/x11/x11_clipboard.h"
#include "setconv/errors.h"
#include "window_probes.h"

#include <X11/Xlib.h>

namespace {

Display* QtDisplay() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

Window Owner() {
  return XGetSelectionOwner(QtDisplay(), XInternAtom(QtDisplay(), "CLIPBOARD", False));
}

bool HasOwner() { return Owner() != None; }

bool OthersOwnTheClipboard() {
  return HasOwner() && !QGuiApplication::clipboard()->ownsClipboard();
}

// A clipboard owner in a process of its own, stopped when this goes.
class TOwnerProcess {
 public:
  // xclip serving the text in one format, or in its usual ones when
  // target is empty.
  static std::unique_ptr<TOwnerProcess> Xclip(const QByteArray& text, const QString& target = {}) {
    QStringList arguments{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                          QStringLiteral("-quiet")};  // serves in the foreground
    if (!target.isEmpty()) arguments << QStringLiteral("-target") << target;
    // Without what -quiet tells on its error output: each request served.
    auto owner = std::make_unique<TOwnerProcess>(QStringLiteral("xclip"), arguments, text,
                                                 QProcess::nullDevice());
    if (!QTest::qWaitFor(OthersOwnTheClipboard)) return nullptr;
    owner->window_ = Owner();
    return owner;
  }

  // x11_clipboard_owner in one of its modes.
  static std::unique_ptr<TOwnerProcess> Helper(const QString& mode, const QByteArray& text = {}) {
    auto owner = std::make_unique<TOwnerProcess>(QStringLiteral(PELLAMAR_CLIPBOARD_OWNER),
                                                 QStringList{mode}, text);
    QProcess& process = owner->process_;
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    if (process.readLine() != "ready\n") return nullptr;
    if (!QTest::qWaitFor(OthersOwnTheClipboard)) return nullptr;
    owner->window_ = Owner();
    return owner;
  }

  TOwnerProcess(const QString& program, const QStringList& arguments, const QByteArray& text,
                const QString& errorFile = {}) {
    if (errorFile.isEmpty()) {
      process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else {
      process_.setStandardErrorFile(errorFile);
    }
    process_.start(program, arguments);
    process_.waitForStarted();
    process_.write(text);
    process_.closeWriteChannel();
  }
  // Until the server has let the clipboard go with the process, the next
  // owner could not be told from this one.
  ~TOwnerProcess() {
    process_.kill();
    process_.waitForFinished();
    if (!QTest::qWaitFor([this] { return Owner() != window_; })) {
      qWarning("the clipboard's owner outlived its process");
    }
  }
  TOwnerProcess(const TOwnerProcess&) = delete;
  TOwnerProcess& operator=(const TOwnerProcess&) = delete;

 private:
  QProcess process_;
  Window window_ = None;
};

std::string ReadClipboard() { return TX11Clipboard().ReadText(); }

QByteArray LargestSet() {
  QByteArray text = "main_setting;";
  text.reserve(16 << 20);
  for (int i = 0; text.size() + 40 < (16 << 20); ++i) {
    text += "InpParameter" + QByteArray::number(i) + "=Лот 0.1;";
  }
  return text;
}

}  // namespace

class TestX11Clipboard : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void otherProgramsTextArrivesAsItsBytes_data();
  void otherProgramsTextArrivesAsItsBytes();
  void largestSetArrivesWhole();
  void ownerThatCannotListItsFormatsIsAskedForText();
  void slowOwnerThatKeepsSendingIsNotCutOff();
  void failedTransferIsClipboardErrorSoon_data();
  void failedTransferIsClipboardErrorSoon();
  void windowAnswersWhatTheClipboardHolds_data();
  void windowAnswersWhatTheClipboardHolds();
  void ownTextNeedsNoQuestion();
  void noOwnerMeansNoText();
};

void TestX11Clipboard::initTestCase() {
  QVERIFY(QtDisplay() != nullptr);
  QVERIFY(dynamic_cast<TX11Clipboard*>(CreateDesktopClipboard().get()));
}

void TestX11Clipboard::otherProgramsTextArrivesAsItsBytes_data() {
  QTest::addColumn<QString>("target");  // empty: xclip's usual formats
  QTest::addColumn<QByteArray>("offered");
  QTest::addColumn<QByteArray>("read");
  const QByteArray set = "main_setting;Лот=0.1;\r\nКомментарий=a\u00A0b;";
  QTest::addRow("UTF-8") << QString() << set << set;
  QTest::addRow("a byte-order mark first")
      << QString() << "\xEF\xBB\xBF" + set << "\xEF\xBB\xBF" + set;
  QTest::addRow("invalid UTF-8, for the editor to show") << QString()
                                                         << QByteArray(
                                                                "main_setting;a\xFF"
                                                                "b;\xC3(;")
                                                         << QByteArray(
                                                                "main_setting;a\xFF"
                                                                "b;\xC3(;");
  QTest::addRow("a NUL ends it") << QString() << QByteArray("main_setting;a;\0b;", 18)
                                 << QByteArray("main_setting;a;");
  QTest::addRow("text/plain;charset=utf-8 alone")
      << QStringLiteral("text/plain;charset=utf-8") << set << set;
  QTest::addRow("text/plain alone") << QStringLiteral("text/plain") << set << set;
  QTest::addRow("STRING alone, Latin-1")
      << QStringLiteral("STRING") << QByteArray("main_setting;caf\xE9;")
      << QByteArray("main_setting;caf\xC3\xA9;");
  QTest::addRow("TEXT alone, Latin-1") << QStringLiteral("TEXT") << QByteArray("main_setting;\xB5;")
                                       << QByteArray("main_setting;\xC2\xB5;");
  QTest::addRow("no text format at all")
      << QStringLiteral("image/png") << QByteArray("\x89PNG") << QByteArray();
}

void TestX11Clipboard::otherProgramsTextArrivesAsItsBytes() {
  QFETCH(QString, target);
  QFETCH(QByteArray, offered);
  QFETCH(QByteArray, read);
  const auto owner = TOwnerProcess::Xclip(offered, target);
  QVERIFY(owner);
  QCOMPARE(QByteArray::fromStdString(ReadClipboard()), read);
}

void TestX11Clipboard::largestSetArrivesWhole() {
  const QByteArray text = LargestSet();
  const auto owner = TOwnerProcess::Xclip(text);
  QVERIFY(owner);
  QElapsedTimer elapsed;
  elapsed.start();
  const std::string read = ReadClipboard();
  qInfo("%lld bytes in %lld ms", qint64(read.size()), elapsed.elapsed());
  QVERIFY(QByteArray::fromStdString(read) == text);
}

void TestX11Clipboard::ownerThatCannotListItsFormatsIsAskedForText() {
  const auto owner = TOwnerProcess::Helper(QStringLiteral("no-targets"), "main_setting;caf\xE9;");
  QVERIFY(owner);
  QCOMPARE(ReadClipboard(), std::string("main_setting;caf\xC3\xA9;"));
}

void TestX11Clipboard::slowOwnerThatKeepsSendingIsNotCutOff() {
  // Five chunks, 0.6 s apart: longer in all than the owner may be silent.
  const QByteArray text = "main_setting;" + QByteArray(300'000, 'x') + ';';
  const auto owner = TOwnerProcess::Helper(QStringLiteral("slow-chunks"), text);
  QVERIFY(owner);
  QElapsedTimer elapsed;
  elapsed.start();
  QVERIFY(QByteArray::fromStdString(ReadClipboard()) == text);
  qInfo("read in %lld ms", elapsed.elapsed());
}

void TestX11Clipboard::failedTransferIsClipboardErrorSoon_data() {
  QTest::addColumn<QString>("mode");
  QTest::addRow("an owner that never reads its requests") << "deaf";
  // Qt alone waits five seconds for each of them in turn.
  QTest::addRow("four text formats listed, none sent") << "silent-text";
  QTest::addRow("the owner dies in the middle") << "dies-mid-transfer";
}

void TestX11Clipboard::failedTransferIsClipboardErrorSoon() {
  QFETCH(QString, mode);
  // Large enough to go in chunks.
  const auto owner = TOwnerProcess::Helper(mode, "main_setting;" + QByteArray(1 << 20, 'x') + ';');
  QVERIFY(owner);
  QElapsedTimer elapsed;
  elapsed.start();
  QString error;
  try {
    ReadClipboard();
  } catch (const setconv::Error& e) {
    error = QString::fromUtf8(e.what());
  }
  qInfo("gave up after %lld ms", elapsed.elapsed());
  QCOMPARE(error, QStringLiteral("Cannot open clipboard"));
  // About two seconds of silence; loosely, for a busy machine.
  QVERIFY(elapsed.elapsed() < 5000);
}

void TestX11Clipboard::windowAnswersWhatTheClipboardHolds_data() {
  QTest::addColumn<QString>("helper");  // empty: xclip
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("box");  // empty: none
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<bool>("writable");
  const QStringList before{"main_setting", "alpha"};
  QTest::addRow("a set") << QString() << QByteArray("main_setting;beta;") << QString()
                         << QStringList({"main_setting", "beta"}) << true;
  QTest::addRow("a set after a byte-order mark")
      << QString() << QByteArray("\xEF\xBB\xBFmain_setting;beta;")
      << QStringLiteral("information: Неправильные данные \r\nв буфере обмена") << before << false;
  QTest::addRow("a silent owner") << QStringLiteral("silent-text") << QByteArray()
                                  << QStringLiteral("error: Cannot open clipboard.") << before
                                  << true;
}

void TestX11Clipboard::windowAnswersWhatTheClipboardHolds() {
  QFETCH(QString, helper);
  QFETCH(QByteArray, text);
  QFETCH(QString, box);
  QFETCH(QStringList, lines);
  QFETCH(bool, writable);
  TFakeServices fakes;
  TShellServices services = fakes.Services();
  services.CreateClipboard = [] { return CreateDesktopClipboard(); };
  TfrmSet frm(services);
  {
    const auto first = TOwnerProcess::Xclip("main_setting;alpha;");
    QVERIFY(first);
    frm.frsbCopyFromClip->click();
  }
  QVERIFY(fakes.Boxes->Shown.empty());
  const auto owner = helper.isEmpty() ? TOwnerProcess::Xclip(text) : TOwnerProcess::Helper(helper);
  QVERIFY(owner);
  frm.frsbCopyFromClip->click();

  QStringList shown;
  for (const TShownBox& b : fakes.Boxes->Shown) shown << b.Kind + ": " + b.Text;
  QCOMPARE(shown, box.isEmpty() ? QStringList() : QStringList{box});
  QCOMPARE(EditorLines(*frm.reSet), lines);
  QCOMPARE(frm.frsbWriteSet->isEnabled(), writable);
}

void TestX11Clipboard::ownTextNeedsNoQuestion() {
  // Qt takes the clipboard with the time of the last event it saw, which
  // must not be older than the last owner's: a click would give it one, a
  // property change on a window of its own does too.
  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.setWindowTitle(QStringLiteral("now"));
  QTest::qWait(50);
  QGuiApplication::clipboard()->setText(QStringLiteral("main_setting;своё;"));
  QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard());
  QElapsedTimer elapsed;
  elapsed.start();
  QCOMPARE(ReadClipboard(), std::string("main_setting;своё;"));
  // Asking our own, busy thread would have waited until the time limit.
  QVERIFY(elapsed.elapsed() < TX11Clipboard::kSilenceLimit.count());
}

void TestX11Clipboard::noOwnerMeansNoText() {
  QGuiApplication::clipboard()->clear();
  QTRY_VERIFY(!HasOwner());
  QCOMPARE(ReadClipboard(), std::string());
}

// Without an X server Qt cannot start at all: CTest counts 77 as skipped.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("SKIP: needs an X server (DISPLAY)");
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  TestX11Clipboard test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_clipboard.moc"
