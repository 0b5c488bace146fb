/*
 * Runs Qt's own file dialog for a TFileChoice and returns the chosen path with the index of the
 * selected filter, or nothing when the dialog is cancelled.
 */
#include "file_chooser.h"

#include <QFileDialog>

namespace {

QString SuffixFor(const TFileChoice& choice, int filterIndex) {
  // Only the first filter gives a default suffix; any other index, including -1 for a filter not
  // in the list, gives none.
  return filterIndex == 0 ? choice.DefaultSuffix : QString();
}

}  // namespace

std::optional<TChosenFile> TQtFileChooser::Choose(QWidget* parent,
                                                  const TFileChoice& choice) {
  QFileDialog dialog(parent, choice.Title);
  // The desktop's native open dialogs insist on an existing file; Qt's own
  // dialog takes any name, which a chooser of a file to write needs.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(choice.NameFilters);
  // The requested index is clamped into the filter list, e.g. 5 of three filters becomes 2; with
  // no filters the result is 0 and value() yields an empty filter.
  const int initialFilter =
      qBound(0, choice.FilterIndex, int(choice.NameFilters.size()) - 1);
  dialog.selectNameFilter(choice.NameFilters.value(initialFilter));
  dialog.setDefaultSuffix(SuffixFor(choice, initialFilter));
  // The suffix follows whichever filter the user switches to while the dialog is open.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&](const QString& filter) {
                     dialog.setDefaultSuffix(SuffixFor(
                         choice, int(choice.NameFilters.indexOf(filter))));
                   });
  if (!choice.FileName.isEmpty()) dialog.selectFile(choice.FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  // The index is -1 if the selected filter is not found in the list.
  return TChosenFile{
      dialog.selectedFiles().constFirst(),
      int(choice.NameFilters.indexOf(dialog.selectedNameFilter()))};
}
