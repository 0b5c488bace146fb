// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/message_boxes.h"

#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

std::unique_ptr<QMessageBox> CreateErrorBox(QWidget* parent, const QString& title,
                                            const QString& text) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

namespace {

// A message box centred on its screen, not over its parent window as Qt
// places a dialog.
class TScreenCentredBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    // QMessageBox gets its final size here.
    QMessageBox::showEvent(event);
    if (event->spontaneous() || screen() == nullptr) return;
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, FramedSize(),
                             screen()->availableGeometry())
             .topLeft());
  }

 private:
  // The window manager has not framed the box yet; its frame will be as
  // wide as its parent window's.
  QSize FramedSize() const {
    QSize framed = size();
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner != nullptr && owner->windowHandle() != nullptr) {
      const QMargins frame = owner->windowHandle()->frameMargins();
      framed += QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    }
    return framed;
  }
};

}  // namespace

std::unique_ptr<QMessageBox> CreateInformationBox(QWidget* parent, const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto box = std::make_unique<TScreenCentredBox>(
      QMessageBox::Information, QStringLiteral("Information"), shown, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

void TStandardMessageBoxes::ShowInformation(QWidget* parent, const QString& text) {
  CreateInformationBox(parent, text)->exec();
}

void TStandardMessageBoxes::ShowError(QWidget* parent, const QString& title, const QString& text) {
  CreateErrorBox(parent, title, text)->exec();
}
