#include <QApplication>

#include "frm_set.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TfrmSet frmSet;
  frmSet.setWindowTitle("Pellamar");
  frmSet.show();
  return app.exec();
}
