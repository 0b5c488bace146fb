// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell_services.h"

#include "platform/desktop_clipboard.h"
#include "platform/platform_services.h"
#include "platform/qt/file_chooser.h"
#include "platform/qt/message_boxes.h"

// Builds the services of the running desktop; the clipboard is given as a factory, so the window
// creates its own object, while the other services are shared.
TShellServices RealShellServices() {
  TShellServices services;
  services.KeyboardLayout = PlatformKeyboardLayoutSwitch();
  services.CreateClipboard = [] { return CreateDesktopClipboard(); };
  services.FileChooser = std::make_shared<TQtFileChooser>();
  services.MessageBoxes = std::make_shared<TStandardMessageBoxes>();
  return services;
}
