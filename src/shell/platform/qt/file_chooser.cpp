// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/file_chooser.h"

#include <unistd.h>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Qt's dialog silently keeps itself open on a new file whose name is longer
// than its folder allows. The user is better told why: such a name is
// accepted here, and the write reports the system's refusal.
class TAnyNameDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() == 1 && IsNewNameTooLong(QFileInfo(files.front()))) {
      // Past QFileDialog's own check, on purpose.
      QDialog::accept();  // NOLINT(bugprone-parent-virtual-call)
      return;
    }
    QFileDialog::accept();
  }

 private:
  static bool IsNewNameTooLong(const QFileInfo& file) {
    if (file.exists()) return false;
    const long longest = pathconf(QFile::encodeName(file.path()).constData(), _PC_NAME_MAX);
    return longest >= 0 && file.fileName().size() > longest;
  }
};

// QFileDialog::selectFile takes a name whose folder does not exist as one
// relative to the folder it showed last, and shows it without its leading
// "/": Enter would then choose another file. Such a name goes into the
// file-name field whole, as it was confirmed.
void OfferName(QFileDialog& dialog, const QString& fileName) {
  if (QFileInfo(fileName).absoluteDir().exists()) {
    dialog.selectFile(fileName);
    return;
  }
  // selectFile is QFileDialog's only way into its field; the field's name
  // is Qt's own, the same since Qt 4.
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field != nullptr) {
    field->setText(fileName);
  } else {
    dialog.selectFile(fileName);
  }
}

QString SuffixFor(const TFileChoice& choice, int filterIndex) {
  return filterIndex == 0 ? choice.DefaultSuffix : QString();
}

}  // namespace

std::optional<TChosenFile> TQtFileChooser::Choose(QWidget* parent, const TFileChoice& choice) {
  TAnyNameDialog dialog(parent, choice.Title);
  // The desktop's native open dialogs insist on an existing file; Qt's own
  // dialog takes any name, which a chooser of a file to write needs.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(choice.NameFilters);
  const int initialFilter = qBound(0, choice.FilterIndex, int(choice.NameFilters.size()) - 1);
  dialog.selectNameFilter(choice.NameFilters.value(initialFilter));
  dialog.setDefaultSuffix(SuffixFor(choice, initialFilter));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    dialog.setDefaultSuffix(SuffixFor(choice, int(choice.NameFilters.indexOf(filter))));
  });
  if (!choice.FileName.isEmpty()) OfferName(dialog, choice.FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return TChosenFile{dialog.selectedFiles().constFirst(),
                     int(choice.NameFilters.indexOf(dialog.selectedNameFilter()))};
}
