#include "frm_set.h"

TfrmSet::TfrmSet(QWidget* parent) : QWidget(parent) {}
