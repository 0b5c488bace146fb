// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shell_services.h"

// Qt's own file dialog as an open-file chooser that accepts any name, new or
// existing, without an overwrite question.
class TQtFileChooser : public TFileChooser {
 public:
  std::optional<TChosenFile> Choose(QWidget* parent, const TFileChoice& choice) override;
};
