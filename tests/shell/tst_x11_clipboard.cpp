// The system clipboard against a real X server, with owners of every kind:
// another program (xclip), this program, none, and one that never answers.
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include "platform/qt/system_clipboard.h"

#include <X11/Xlib.h>

namespace {

Display* QtDisplay() {
  const auto* x11 =
      qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

Atom ClipboardAtom() { return XInternAtom(QtDisplay(), "CLIPBOARD", False); }

bool HasOwner() { return XGetSelectionOwner(QtDisplay(), ClipboardAtom()) != None; }

// Takes the clipboard on a connection of its own and never reads the
// requests that come to it, as a hung program would.
class TSilentOwner {
 public:
  TSilentOwner() : display_(XOpenDisplay(DisplayString(QtDisplay()))) {
    const Window window = XCreateSimpleWindow(
        display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False),
                       window, CurrentTime);
    XSync(display_, False);
  }
  ~TSilentOwner() { XCloseDisplay(display_); }
  TSilentOwner(const TSilentOwner&) = delete;
  TSilentOwner& operator=(const TSilentOwner&) = delete;

 private:
  Display* display_;
};

}  // namespace

class TestX11Clipboard : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void textOfAnotherProgramArrivesUnchanged();
  void ownTextNeedsNoQuestion();
  void noOwnerMeansNoText();
  void silentOwnerMeansNoTextSoon();
};

void TestX11Clipboard::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") ||
      QtDisplay() == nullptr) {
    QSKIP("needs an X server");
  }
}

void TestX11Clipboard::textOfAnotherProgramArrivesUnchanged() {
  const QByteArray text = "main_setting;Лот=0.1;\r\nКомментарий=a\u00A0b;";
  QProcess xclip;
  // -quiet keeps it in the foreground, serving until it is stopped.
  xclip.start(QStringLiteral("xclip"),
              {QStringLiteral("-selection"), QStringLiteral("clipboard"),
               QStringLiteral("-quiet")});
  QVERIFY(xclip.waitForStarted());
  xclip.write(text);
  xclip.closeWriteChannel();
  QTRY_VERIFY(HasOwner() && !QGuiApplication::clipboard()->ownsClipboard());

  TSystemClipboard clipboard;
  QCOMPARE(QByteArray::fromStdString(clipboard.ReadText()), text);
  xclip.kill();
  xclip.waitForFinished();
}

void TestX11Clipboard::ownTextNeedsNoQuestion() {
  QGuiApplication::clipboard()->setText(QStringLiteral("main_setting;своё;"));
  QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard());
  QElapsedTimer elapsed;
  elapsed.start();
  TSystemClipboard clipboard;
  QCOMPARE(clipboard.ReadText(), std::string("main_setting;своё;"));
  // Asking our own, busy thread would have waited the whole timeout.
  QVERIFY(elapsed.elapsed() < TSystemClipboard::kOwnerTimeout.count());
}

void TestX11Clipboard::noOwnerMeansNoText() {
  QGuiApplication::clipboard()->clear();
  QTRY_VERIFY(!HasOwner());
  TSystemClipboard clipboard;
  QCOMPARE(clipboard.ReadText(), std::string());
}

void TestX11Clipboard::silentOwnerMeansNoTextSoon() {
  const TSilentOwner owner;
  QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());
  QVERIFY(!TSystemClipboard::OwnerAnswers(std::chrono::milliseconds(200)));

  // Qt alone would wait fifteen seconds for it.
  QElapsedTimer elapsed;
  elapsed.start();
  TSystemClipboard clipboard;
  QCOMPARE(clipboard.ReadText(), std::string());
  QVERIFY(elapsed.elapsed() < TSystemClipboard::kOwnerTimeout.count() + 2000);
}

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11_clipboard.moc"
