#include <memory>

#include "application.h"
#include "platform/qt/message_boxes.h"
#include "frm_set.h"

int main(int argc, char* argv[]) {
  auto boxes = std::make_shared<TStandardMessageBoxes>();
  TGuardedApplication app(argc, argv, boxes);
  SetApplicationIdentity(PELLAMAR_VERSION);
  TShellServices services = RealShellServices();
  services.MessageBoxes = boxes;
  TfrmSet frmSet(std::move(services));
  frmSet.setWindowTitle(QStringLiteral("Pellamar"));
  frmSet.show();
  return app.exec();
}
