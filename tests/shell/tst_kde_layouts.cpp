// SPDX-License-Identifier: GPL-3.0-or-later
// The layout switch through Plasma's keyboard service, against a stand-in
// for it (fake_kde_keyboard) on a private session bus: run it inside
// dbus-run-session.
#include <memory>

#include <QProcess>
#include <QtTest>

#include "platform/kde/kde_layouts.h"
#include "platform/layout_keeper.h"

namespace {

const QString kUs = QStringLiteral("us::English (US)");
const QString kRu = QStringLiteral("ru::Russian");

// The stand-in service, for as long as the object lives.
class TFakePlasma {
 public:
  explicit TFakePlasma(const QStringList& arguments) {
    process_.start(qEnvironmentVariable("PELLAMAR_FAKE_KDE_KEYBOARD"), arguments);
  }
  ~TFakePlasma() {
    process_.kill();
    process_.waitForFinished();
  }
  bool Ready() { return process_.waitForReadyRead(5000) && process_.readAll().startsWith("ready"); }

 private:
  QProcess process_;
};

// Gives the index of the first active layout, or -1 when Read yields no state.
int Active(TLayoutSelector& selector) {
  const std::optional<TLayoutState> state = selector.Read();
  return state ? state->Active.front().Index : -1;
}

}  // namespace

class TestKdeLayouts : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void absentServiceReadsNothing();  // first: before any stand-in ran
  void switchesAndGivesBack();
  void noRussianLayoutSwitchesNothing();
  void slowServiceReadsNothing();
};

void TestKdeLayouts::initTestCase() {
  if (!QDBusConnection::sessionBus().isConnected()) {
    QSKIP("needs a session bus: run it inside dbus-run-session");
  }
}

// The observer reads the real state apart from the keeper. After a switch to Russian the index is
// 2, going inactive gives back layout 0, and coming back active selects 2 again.
void TestKdeLayouts::switchesAndGivesBack() {
  TFakePlasma plasma({kUs, QStringLiteral("de::German"), kRu});
  QVERIFY(plasma.Ready());
  QVERIFY(KdeKeyboardServicePresent(QDBusConnection::sessionBus()));
  TKdeLayoutSelector observer;
  TLayoutKeeper keeper(std::make_unique<TKdeLayoutSelector>());
  keeper.ApplicationStateChanged(Qt::ApplicationActive);

  keeper.SwitchToRussian();
  QCOMPARE(Active(observer), 2);
  keeper.ApplicationStateChanged(Qt::ApplicationInactive);
  QCOMPARE(Active(observer), 0);
  keeper.ApplicationStateChanged(Qt::ApplicationActive);
  QCOMPARE(Active(observer), 2);
}

// With no Russian layout the state lists none, a switch leaves index 0, and selecting index 5,
// beyond both layouts, fails.
void TestKdeLayouts::noRussianLayoutSwitchesNothing() {
  TFakePlasma plasma({kUs, QStringLiteral("de::German")});
  QVERIFY(plasma.Ready());
  TKdeLayoutSelector selector;
  const std::optional<TLayoutState> state = selector.Read();
  QVERIFY(state);
  QVERIFY(state->Russian.empty());
  TSelectingLayoutSwitch(std::make_unique<TKdeLayoutSelector>()).SwitchToRussian();
  QCOMPARE(Active(selector), 0);
  QVERIFY(!selector.Select({{QString(), 5}}));  // no such layout
}

void TestKdeLayouts::absentServiceReadsNothing() {
  // Plasma with one layout only: the service is not there.
  QVERIFY(!KdeKeyboardServicePresent(QDBusConnection::sessionBus()));
  TKdeLayoutSelector selector;
  QVERIFY(!selector.Read());
  QVERIFY(!selector.Select({{QString(), 1}}));
}

void TestKdeLayouts::slowServiceReadsNothing() {
  TFakePlasma plasma({QStringLiteral("--slow"), kUs, kRu});
  QVERIFY(plasma.Ready());
  TKdeLayoutSelector selector;
  QVERIFY(!selector.Read());
}

QTEST_MAIN(TestKdeLayouts)
#include "tst_kde_layouts.moc"
