// The database administration window `frmBaglantiAyar`: the connection
// settings editor and the SQL Server tools. Opened modally from the control
// panel's "Veri Tabanı İşlemleri" button.
#pragma once

#include <QDialog>

class TfrmBaglantiAyar : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBaglantiAyar(QWidget* parent = nullptr);
};

extern TfrmBaglantiAyar* frmBaglantiAyar;
