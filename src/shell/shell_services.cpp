#include "shell_services.h"

#include "error_box.h"
#include "platform/platform_services.h"
#include "platform/qt/file_chooser.h"
#include "platform/qt/system_clipboard.h"

TShellServices RealShellServices() {
  TShellServices services;
  services.KeyboardLayout = PlatformKeyboardLayoutSwitch();
  services.CreateClipboard = [] { return std::make_unique<TSystemClipboard>(); };
  services.FileChooser = std::make_shared<TQtFileChooser>();
  services.MessageBoxes = std::make_shared<TStandardMessageBoxes>();
  return services;
}
