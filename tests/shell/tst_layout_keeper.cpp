// SPDX-License-Identifier: GPL-3.0-or-later
// The layout switch on a desktop whose layout is global: the program gives
// the layout back when it loses the activation and takes its own again when
// it is activated.
#include <memory>
#include <vector>

#include <QtTest>

#include "platform/layout_keeper.h"

namespace {

// One keyboard with the layouts us, ru (index 1) and de, as the desktop
// keeps them; the test plays the user who selects layouts elsewhere.
struct TDesktop {
  int Active = 0;
  std::optional<int> Russian = 1;
  bool Answers = true;
  int Selections = 0;
};

class TFakeSelector : public TLayoutSelector {
 public:
  explicit TFakeSelector(std::shared_ptr<TDesktop> desktop) : desktop_(std::move(desktop)) {}
  std::optional<TLayoutState> Read() override {
    if (!desktop_->Answers) return std::nullopt;
    TLayoutState state;
    state.Active = {{QString(), desktop_->Active}};
    if (desktop_->Russian) state.Russian = {{QString(), *desktop_->Russian}};
    return state;
  }
  bool Select(const TLayoutChoice& choice) override {
    if (!desktop_->Answers) return false;
    ++desktop_->Selections;
    desktop_->Active = choice.front().Index;
    return true;
  }

 private:
  std::shared_ptr<TDesktop> desktop_;
};

constexpr int kUs = 0, kRu = 1, kDe = 2;

}  // namespace

class TestLayoutKeeper : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void leavingGivesBackAndReturningTakesRussianAgain();
  void userChoiceInTheProgramStays();
  void layoutChosenElsewhereIsGivenBackNextTime();
  void pasteAfterUserChoiceSwitchesAgain();
  void alreadyRussianHasNothingToGiveBack();
  void noRussianLayoutChangesNothing();
  void silentDesktopChangesNothing();
  void repeatedInactiveStatesGiveBackOnce();
  void plainSwitchOnlySelects();

 private:
  void Leave() { keeper_->ApplicationStateChanged(Qt::ApplicationInactive); }
  void Return() { keeper_->ApplicationStateChanged(Qt::ApplicationActive); }

  std::shared_ptr<TDesktop> desktop_;
  std::unique_ptr<TLayoutKeeper> keeper_;
};

void TestLayoutKeeper::init() {
  desktop_ = std::make_shared<TDesktop>();
  keeper_ = std::make_unique<TLayoutKeeper>(std::make_unique<TFakeSelector>(desktop_));
  Return();
}

void TestLayoutKeeper::leavingGivesBackAndReturningTakesRussianAgain() {
  keeper_->SwitchToRussian();
  QCOMPARE(desktop_->Active, kRu);
  Leave();
  QCOMPARE(desktop_->Active, kUs);
  Return();
  QCOMPARE(desktop_->Active, kRu);
  Leave();
  QCOMPARE(desktop_->Active, kUs);
}

void TestLayoutKeeper::userChoiceInTheProgramStays() {
  keeper_->SwitchToRussian();
  desktop_->Active = kDe;  // the user's own choice, made in this program
  Leave();
  QCOMPARE(desktop_->Active, kDe);
  desktop_->Active = kUs;
  Return();
  QCOMPARE(desktop_->Active, kUs);
}

void TestLayoutKeeper::layoutChosenElsewhereIsGivenBackNextTime() {
  keeper_->SwitchToRussian();
  Leave();
  desktop_->Active = kDe;  // chosen in another program
  Return();
  QCOMPARE(desktop_->Active, kRu);
  Leave();
  QCOMPARE(desktop_->Active, kDe);
}

void TestLayoutKeeper::pasteAfterUserChoiceSwitchesAgain() {
  keeper_->SwitchToRussian();
  desktop_->Active = kDe;
  keeper_->SwitchToRussian();  // every accepted paste switches again
  QCOMPARE(desktop_->Active, kRu);
  Leave();
  QCOMPARE(desktop_->Active, kDe);  // the layout before the last switch
}

void TestLayoutKeeper::alreadyRussianHasNothingToGiveBack() {
  desktop_->Active = kRu;
  keeper_->SwitchToRussian();
  Leave();
  Return();
  QCOMPARE(desktop_->Active, kRu);
  QCOMPARE(desktop_->Selections, 0);
}

void TestLayoutKeeper::noRussianLayoutChangesNothing() {
  desktop_->Russian.reset();
  keeper_->SwitchToRussian();
  Leave();
  Return();
  QCOMPARE(desktop_->Active, kUs);
  QCOMPARE(desktop_->Selections, 0);
}

void TestLayoutKeeper::silentDesktopChangesNothing() {
  keeper_->SwitchToRussian();
  desktop_->Answers = false;
  Leave();
  desktop_->Answers = true;
  Return();
  QCOMPARE(desktop_->Active, kRu);  // not given back, so nothing to take
  QCOMPARE(desktop_->Selections, 1);
}

void TestLayoutKeeper::repeatedInactiveStatesGiveBackOnce() {
  keeper_->SwitchToRussian();
  Leave();
  keeper_->ApplicationStateChanged(Qt::ApplicationHidden);
  Return();
  QCOMPARE(desktop_->Active, kRu);
  QCOMPARE(desktop_->Selections, 3);
}

void TestLayoutKeeper::plainSwitchOnlySelects() {
  TSelectingLayoutSwitch layoutSwitch(std::make_unique<TFakeSelector>(desktop_));
  layoutSwitch.SwitchToRussian();
  QCOMPARE(desktop_->Active, kRu);
  layoutSwitch.SwitchToRussian();
  QCOMPARE(desktop_->Selections, 1);
}

QTEST_MAIN(TestLayoutKeeper)
#include "tst_layout_keeper.moc"
