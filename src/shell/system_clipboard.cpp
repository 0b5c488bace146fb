#include "system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "setconv/errors.h"

std::string TSystemClipboard::ReadText() {
  const QMimeData* data =
      QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr) throw setconv::Error("Cannot open clipboard");
  std::string text = data->text().toStdString();
  // The plain text of a clipboard ends at its first NUL.
  if (const auto nul = text.find('\0'); nul != std::string::npos) {
    text.resize(nul);
  }
  return text;
}
