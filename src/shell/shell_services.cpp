#include "shell_services.h"

#include "platform/qt/message_boxes.h"
#include "platform/qt/file_chooser.h"
#include "platform/x11/xkb_layout_switch.h"
#include "platform/qt/system_clipboard.h"

TShellServices RealShellServices() {
  TShellServices services;
  services.KeyboardLayout = std::make_shared<TXkbLayoutSwitch>();
  services.CreateClipboard = [] { return std::make_unique<TSystemClipboard>(); };
  services.FileChooser = std::make_shared<TQtFileChooser>();
  services.MessageBoxes = std::make_shared<TStandardMessageBoxes>();
  return services;
}
