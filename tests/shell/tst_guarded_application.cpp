// SPDX-License-Identifier: GPL-3.0-or-later

#include <memory>
#include <stdexcept>

#include <QtTest>

#include "application.h"
#include "error_guard.h"
#include "fakes.h"

namespace {

// Stands for any object of Qt's or ours whose event handler fails.
class TFailingObject : public QObject {
 public:
  // Throwing from event() lets the exception escape Qt's own dispatch, which is the case the
  // guarded application must catch; every other event goes on to QObject as usual.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("Broken");
    return QObject::event(event);
  }
};

}  // namespace

class TestGuardedApplication : public QObject {
  Q_OBJECT

 public:
  explicit TestGuardedApplication(std::shared_ptr<TFakeMessageBoxes> boxes)
      : boxes_(std::move(boxes)) {}

 private slots:
  // The posted User event throws, and the event loop spins until one box shows the application's
  // title and the message with a full stop added. A zero-delay timer must then still fire, so the
  // loop kept running after the error.
  void escapedErrorIsShownAndLoopGoesOn() {
    TFailingObject failing;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QTRY_COMPARE(boxes_->Shown.size(), std::size_t{1});
    QCOMPARE(boxes_->Shown[0].Title, ApplicationTitle());
    QCOMPARE(boxes_->Shown[0].Text, QStringLiteral("Broken."));

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QTRY_VERIFY(ran);
  }

 private:
  std::shared_ptr<TFakeMessageBoxes> boxes_;
};

int main(int argc, char* argv[]) {
  auto boxes = std::make_shared<TFakeMessageBoxes>();
  // The application is made before qExec and shares the fake boxes with the test, so every box it
  // shows lands where the slots look.
  TGuardedApplication app(argc, argv, boxes);
  TestGuardedApplication test(boxes);
  return QTest::qExec(&test, argc, argv);
}

#include "tst_guarded_application.moc"
