#include "shell_services.h"

#include "error_box.h"
#include "file_chooser.h"
#include "keyboard_layout.h"
#include "system_clipboard.h"

TShellServices RealShellServices() {
  TShellServices services;
  services.KeyboardLayout = std::make_shared<TXkbLayoutSwitch>();
  services.CreateClipboard = [] { return std::make_unique<TSystemClipboard>(); };
  services.FileChooser = std::make_shared<TQtFileChooser>();
  services.MessageBoxes = std::make_shared<TStandardMessageBoxes>();
  return services;
}
