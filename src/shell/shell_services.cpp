#include "shell_services.h"

#include "error_box.h"
#include "platform/desktop_clipboard.h"
#include "platform/qt/file_chooser.h"
#include "platform/x11/xkb_layout_switch.h"

TShellServices RealShellServices() {
  TShellServices services;
  services.KeyboardLayout = std::make_shared<TXkbLayoutSwitch>();
  services.CreateClipboard = [] { return CreateDesktopClipboard(); };
  services.FileChooser = std::make_shared<TQtFileChooser>();
  services.MessageBoxes = std::make_shared<TStandardMessageBoxes>();
  return services;
}
