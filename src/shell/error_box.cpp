/*
 * Builds the program's error and information boxes and turns the exception being handled into an
 * error box's text. ApplicationTitle makes the title from the program file's name, and
 * CurrentErrorText rethrows the exception to read it. ShowErrorText hands the text to a
 * TMessageBoxes and writes it to the Qt log if that throws. ShowCurrentError chains the two and
 * swallows every failure, so neither can throw out of a catch block.
 */
#include "error_box.h"

#include <exception>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QtDebug>

#include "setconv/errors.h"

QString ApplicationTitle(const QString& programPath) {
  const QString fileName = QFileInfo(programPath).fileName();
  const QString name = fileName.left(fileName.indexOf(u'.'));  // all without a dot
  // The first character is kept as it is and the rest is lower-cased, e.g. "PELLAMAR.exe" gives
  // "Pellamar"; a name with no dot is used whole.
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
  return ApplicationTitle(QCoreApplication::applicationFilePath());
}

std::unique_ptr<QMessageBox> CreateErrorBox(QWidget* parent,
                                            const QString& title,
                                            const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, text,
                                           QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

std::unique_ptr<QMessageBox> CreateInformationBox(QWidget* parent,
                                                  const QString& text) {
  QString shown = text;
  // Each CRLF pair becomes a single line break in the plain-text box.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Information, QStringLiteral("Information"), shown,
      QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

void TStandardMessageBoxes::ShowInformation(QWidget* parent,
                                            const QString& text) {
  CreateInformationBox(parent, text)->exec();
}

void TStandardMessageBoxes::ShowError(QWidget* parent, const QString& title,
                                      const QString& text) {
  CreateErrorBox(parent, title, text)->exec();
}

QString CurrentErrorText() {
  try {
    // Rethrows the exception in flight; outside a catch block this calls std::terminate.
    throw;
  } catch (const std::exception& error) {
    return QString::fromStdString(setconv::ErrorBoxText(error.what()));
  } catch (...) {
    return QStringLiteral("Unexpected error.");
  }
}

void ShowErrorText(TMessageBoxes& boxes, QWidget* parent,
                   const QString& text) noexcept {
  try {
    boxes.ShowError(parent, ApplicationTitle(), text);
  } catch (...) {
    // The log is the fallback when the box itself cannot be shown.
    try {
      qCritical().noquote() << text;
    } catch (...) {
      // Nothing is left to tell the user with.
    }
  }
}

void ShowCurrentError(TMessageBoxes& boxes, QWidget* parent) noexcept {
  QString text;
  try {
    text = CurrentErrorText();
  } catch (...) {
    // Out of memory while building the text: an empty box still tells.
  }
  ShowErrorText(boxes, parent, text);
}
