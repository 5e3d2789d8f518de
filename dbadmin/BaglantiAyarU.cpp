#include "dbadmin/BaglantiAyarU.h"

TfrmBaglantiAyar* frmBaglantiAyar = nullptr;

TfrmBaglantiAyar::TfrmBaglantiAyar(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBaglantiAyar");
  setWindowTitle(QString::fromUtf8("BAĞLANTI AYARLARI"));
}
