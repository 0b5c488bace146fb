#pragma once

#include <QWidget>

// TODO(shell): the main window.
class TfrmSet : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSet(QWidget* parent = nullptr);
};
